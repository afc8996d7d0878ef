/* hello-c: a door in C on the door kit's C face. It greets the caller with
 * the host's whole security level and the time left, and offers a menu:
 * the node list, a message to another node, a line typed through the
 * kit's editor. It ends by returning from main: what it wrote still
 * reaches the caller and the terminal is restored.
 *
 * Run it as a host runs a door: hello-c <node directory>, or
 * hello-c --dropfile <path of the drop file>. */
#include <doorkit/doorkit.h>

/* Names of the door's own, beside the kit's: the kit's are all dk_. */
static int door = 1;
static const char *platform = "any";
static void wait_ms(void) {}
static void clear_screen(void) {}
static int nopen(void) { return 0; }
static const char *username(void) { return "mine"; }

static void send_a_message(void)
{
    char text[61] = "";
    int node;
    dk_put_text("\001h\001wTo which node? \001n");
    node = dk_get_number(99);
    if (node <= 0)
        return;
    dk_put_text("\001h\001wMessage: \001n");
    dk_edit_line(text, 60, DK_MODE_FIELD);
    if (text[0] && dk_put_node_msg(node, text) != 0)
        dk_print_text("\001rNo message sent: %s\r\n", dk_error_text());
}

static void type_a_line(void)
{
    char line[41] = "";
    dk_put_text("\001h\001wType a line: \001n");
    dk_edit_line(line, 40, DK_MODE_FIELD | DK_MODE_CAPITALISE);
    dk_print_text("\001n\001gYou typed \001y%s\001g.\r\n", line);
}

int main(int argc, char **argv)
{
    int started = dk_start(argc, argv);
    if (started == DK_END)
        return 0;
    if (started != 0)
        return 1; /* dk_error_text() says why; the kit wrote it to standard error */
    (void)door; (void)platform; wait_ms(); clear_screen(); (void)nopen(); (void)username();

    dk_clear_screen();
    dk_print_text("\001h\001cHello \001y%s\001c, level \001y%u\001c, node %d", dk_caller_name(), dk_caller_level(),
                  dk_this_node());
    if (dk_node_count() > 0) /* 0: the board does not say how many it has */
        dk_print_text(" of %d", dk_node_count());
    dk_put_text(".\r\n");
    dk_print_text("\001n\001gYou have %ld minutes left.\r\n", dk_seconds_left() / 60);
    for (;;) {
        int key;
        dk_put_text("\r\n\001h\001w[N]odes  [M]essage  [L]ine  [Q]uit: \001n");
        do
            key = dk_wait_key(DK_MODE_UPPER);
        while (key > 255); /* the special keys, DK_KEY_UP ..., mean nothing here */
        dk_print_text("%c\r\n", key);
        if (key == 'N')
            dk_list_nodes(1);
        else if (key == 'M')
            send_a_message();
        else if (key == 'L')
            type_a_line();
        else if (key == 'Q' || key == '\r')
            break;
    }
    dk_put_text("\001n\001cBack to the board. Bye!\r\n\001n");
    return 0;
}

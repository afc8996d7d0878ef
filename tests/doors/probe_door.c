/* probe-c: a door in C that the end-to-end tests drive through the kit's C
 * face. After the kit's own arguments, its first argument names what it
 * does:
 *   keys                 prints "key N (I)" for the Ith key, its code N,
 *                        until q
 *   exit FILE            appends "exit action" to FILE as the door ends;
 *                        waits for keys: r returns from main, x ends
 *                        through dk_door_exit(5)
 */
#include <doorkit/doorkit.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *exit_file = "";

static void note_exit(void)
{
    FILE *f = fopen(exit_file, "a");
    if (f) {
        fputs("exit action\n", f);
        fclose(f);
    }
}

static int print_keys(void)
{
    int count = 0;
    dk_put_text("keys:\r\n");
    for (;;) {
        int key = dk_wait_key(0);
        dk_print_text("key %d (%d)\r\n", key, ++count);
        if (key == 'q')
            return 0;
    }
}

static int wait_for_the_end(const char *file)
{
    exit_file = file;
    dk_set_exit_action(note_exit);
    dk_put_text("waiting\r\n");
    for (;;) {
        int key = dk_wait_key(0);
        if (key == 'r')
            return 0;
        if (key == 'x')
            dk_door_exit(5);
    }
}

int main(int argc, char **argv)
{
    int started = dk_start_args(&argc, argv);
    if (started == DK_END)
        return 0;
    if (started != 0)
        return started == DK_USAGE ? 2 : 1;
    if (argc >= 2 && strcmp(argv[1], "keys") == 0)
        return print_keys();
    if (argc >= 3 && strcmp(argv[1], "exit") == 0)
        return wait_for_the_end(argv[2]);
    dk_put_text("probe-c: nothing to do\r\n");
    return 3;
}

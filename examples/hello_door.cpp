// hello-door: a small door built on the door kit. It greets the caller in
// colour, asks for a line through the kit's line editor and a yes/no
// question, and ends. At every key wait the kit's hot keys work: Ctrl-U
// lists who is on line, Ctrl-P sends a message to another node.
//
// Run it as a host runs a door: hello-door <node directory> (or CRVNNODE),
// or hello-door --dropfile <path>; --help lists the kit's options.
#include <doorkit/door.h> // the door context `door` and every kit routine

using namespace doorkit;

int main(int argc, char **argv)
{
    // The line, the command line, the drop file and the host's files.
    int started = start(argc, argv);
    if (started == start_end)
        return 0; // --help or --version answered
    if (started != 0)
        return 1; // error_text() says why; it went to standard error too

    clear_screen();
    // Ctrl-A codes: h bright, c cyan, y yellow, g green, w white, n normal.
    print_text("\001h\001cHello \001y%s\001c, caller on node %u of \001y%s\001c.\r\n", door.caller_name.c_str(),
               door.this_node, door.board_name.c_str());
    print_text("\001n\001gYou have %u minutes left. Press Ctrl-U at any prompt to see who is on line.\r\n\r\n",
               door.seconds_left / 60u);

    for (;;) {
        put_text("\001h\001wWhat is your favourite door game? \001n");
        fixed_text<30> game;
        edit_line(game.data(), 30, MODE_FIELD | MODE_CAPITALISE);
        if (game.empty())
            put_text("\001n\001yNothing at all? A quiet one, then.\r\n");
        else
            print_text("\001n\001y%s\001g is a fine choice.\r\n", game.c_str());
        if (!ask_default_yes("Tell me another one"))
            break;
    }
    put_text("\001n\001cBack to the board. Bye!\r\n\001n");
    door_exit(0);
}

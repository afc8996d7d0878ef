// hello-door: a small door built on the door kit. It greets the caller in
// colour, asks for a line through the kit's line editor and a yes/no
// question, and ends. At every key wait the kit's hot keys work: Ctrl-U
// lists who is on line, Ctrl-P sends a message to another node.
//
// Run it as a host runs a door: hello-door <node directory> (or CRVNNODE).
#include <cstdlib>

#include <doorkit/door.h>     // the door context `door` and every kit routine
#include <doorkit/platform.h> // platform_start and drain_keys, the start-up steps

using namespace doorkit;

int main(int argc, char **argv)
{
    platform_start(); // the caller's line in raw mode, the signal handlers
    drain_keys();     // keys typed before the door started are not answers
    bool debug = false;
    if (read_door_command_line(argc, argv, std::getenv("CRVNNODE"), debug) != DOOR_COMMAND_RUN) {
        console_print("usage: hello-door <node directory>\n");
        door_exit(0);
    }
    door_init(); // reads the drop file and opens NODE.DAB; ends with 1 on failure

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

// The verifier's command line: the node directory and the switch /D, in any
// order; CRVNNODE when no directory is given.
#include "platform.h"
#include "verifier.h"

verifier_state_record verifier_state;

command_action read_command_line(int argc, const char *const *argv, const char *environment_node)
{
    bool debug = false;
    door_command command = read_door_command_line(argc, argv, environment_node, debug);
    if (command == DOOR_COMMAND_HELP)
        return COMMAND_HELP;
    if (command == DOOR_COMMAND_VERSION)
        return COMMAND_VERSION;
    verifier_state.debug_mode = debug ? 1 : 0;
    return command == DOOR_COMMAND_RUN ? COMMAND_RUN : COMMAND_USAGE;
}

void show_usage()
{
    put_text("usage: quizgate <node directory> [/options]\r\n");
    put_text("\r\noptions: Must Specify NODE DIRECTORY in command line.\r\n");
}

void show_help()
{
    console_print("usage: quizgate [options] <node directory>\n"
                  "       CRVNNODE=<node directory> quizgate [options]\n"
                  "\n"
                  "Asks the caller on this node one question whose answer the board holds.\n"
                  "QUIZGATE.CFG is read from the current directory.\n"
                  "\n"
                  "options:\n"
                  "  /D, -d, --debug     ask every caller and show the values behind each decision\n"
                  "  --utf8              the caller's terminal speaks UTF-8 (or QUIZGATE_UTF8=1)\n"
                  "  -h, --help          show this text\n"
                  "  -V, --version       show the door's and the kit's versions\n");
}

void show_version() { console_print("quizgate %s (door kit %s)\n", verifier_version, kit_version); }

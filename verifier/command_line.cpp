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

void show_version() { console_print("quizgate %s (door kit %s)\n", verifier_version, kit_version); }

// The verifier's command line: the node directory and the switch /D, in any
// order; CRVNNODE when no directory is given.
#include <strings.h>

#include "platform.h"
#include "verifier.h"

verifier_state_record verifier_state;

namespace {

bool is_switch(const char *arg, const char *name) { return strcmp(arg, name) == 0; }

} // namespace

command_action read_command_line(int argc, const char *const *argv, const char *environment_node)
{
    for (int i = 1; i < argc; ++i) {
        if (is_switch(argv[i], "--help"))
            return COMMAND_HELP;
        if (is_switch(argv[i], "--version"))
            return COMMAND_VERSION;
    }
    door.node_path.clear();
    verifier_state.debug_mode = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "/D") == 0)
            verifier_state.debug_mode = 1;
        else
            door.node_path.assign(argv[i]);
    }
    if (door.node_path.empty() && environment_node)
        door.node_path.assign(environment_node);
    if (door.node_path.empty())
        return COMMAND_USAGE;
    native_path(door.node_path.data());
    if (door.node_path.last() != path_sep)
        door.node_path.append_char(path_sep);
    return COMMAND_RUN;
}

void show_usage()
{
    put_text("usage: quizgate <node directory> [/options]\r\n");
    put_text("\r\noptions: Must Specify NODE DIRECTORY in command line.\r\n");
}

void show_version() { console_print("quizgate %s (door kit %s)\n", verifier_version, kit_version); }

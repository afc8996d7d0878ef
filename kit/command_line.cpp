// The command line both programs take: the node directory and the switch
// /D in any order, CRVNNODE when no directory is given.
#include <cstring>
#include <strings.h>

#include "door.h"

door_command read_door_command_line(int argc, const char *const *argv, const char *environment_node,
                                    bool &debug_switch)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return DOOR_COMMAND_HELP;
        if (std::strcmp(argv[i], "--version") == 0)
            return DOOR_COMMAND_VERSION;
    }
    door.node_path.clear();
    debug_switch = false;
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "/D") == 0)
            debug_switch = true;
        else
            door.node_path.assign(argv[i]); // the last directory wins
    }
    if (door.node_path.empty() && environment_node)
        door.node_path.assign(environment_node);
    if (door.node_path.empty())
        return DOOR_COMMAND_USAGE;
    native_path(door.node_path.data());
    if (door.node_path.last() != path_sep)
        door.node_path.append_char(path_sep);
    return DOOR_COMMAND_RUN;
}

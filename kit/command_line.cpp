// The command line both programs take: the node directory and the switch
// /D in any order, CRVNNODE when no directory is given.
#include <cstring>
#include <strings.h>

#include "door.h"

namespace {

// The directory with its separator must fit node_path whole: a cut one
// would name another directory.
void take_node_directory(const char *dir)
{
    std::size_t length = std::strlen(dir);
    bool needs_separator = length == 0 || (dir[length - 1] != path_sep && dir[length - 1] != '\\');
    std::size_t limit = door.node_path.capacity() - (needs_separator ? 1 : 0);
    if (length > limit) {
        console_print("The node directory is longer than %zu characters: %s\r\n", limit, dir);
        door_exit(1);
    }
    door.node_path.assign(dir);
}

} // namespace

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
    const char *dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcasecmp(argv[i], "/D") == 0)
            debug_switch = true;
        else
            dir = argv[i]; // the last directory wins
    }
    if ((!dir || !*dir) && environment_node)
        dir = environment_node;
    if (dir)
        take_node_directory(dir);
    if (door.node_path.empty())
        return DOOR_COMMAND_USAGE;
    native_path(door.node_path.data());
    if (door.node_path.last() != path_sep)
        door.node_path.append_char(path_sep);
    return DOOR_COMMAND_RUN;
}

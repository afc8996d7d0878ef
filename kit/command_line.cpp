// The command line both programs take: the node directory, the switch /D
// and --dropfile PATH in any order; without a directory, the drop file's
// directory, else CRVNNODE.
#include <cstring>
#include <strings.h>

#include "door.h"

namespace {

// Without a node directory, the drop file's own directory is the node's.
void node_path_from_dropfile()
{
    const char *name = door.dropfile_name.c_str();
    const char *slash = std::strrchr(name, path_sep);
    if (slash)
        door.node_path.assign(name, static_cast<std::size_t>(slash - name + 1));
    else
        door.node_path.assign(".");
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
    door.dropfile_name.clear();
    debug_switch = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dropfile") == 0) {
            if (i + 1 == argc)
                return DOOR_COMMAND_USAGE;
            door.dropfile_name.assign(argv[++i]);
        } else if (strcasecmp(argv[i], "/D") == 0) {
            debug_switch = true;
        } else {
            door.node_path.assign(argv[i]); // the last directory wins
        }
    }
    if (door.node_path.empty() && !door.dropfile_name.empty())
        node_path_from_dropfile();
    if (door.node_path.empty() && environment_node)
        door.node_path.assign(environment_node);
    if (door.node_path.empty())
        return DOOR_COMMAND_USAGE;
    native_path(door.node_path.data());
    if (door.node_path.last() != path_sep)
        door.node_path.append_char(path_sep);
    return DOOR_COMMAND_RUN;
}

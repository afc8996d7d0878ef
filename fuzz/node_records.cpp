// NODE.DAB: reading records, the status lines and the node list, a flag
// change. The first byte is the node count, the second this node's number,
// the rest the file.
#include <fcntl.h>
#include <unistd.h>

#include "kit_state.h"
#include "fuzz_support.h"

using namespace doorkit;

namespace {

char name_a[] = "Trade Wars";
char name_b[] = "";
char *names[] = {name_a, name_b};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string &board = fuzz_board();
    const std::string path = board + "ctrl/NODE.DAB";
    fuzz_begin(nullptr, 0);
    fuzz_write_file(path, data + 2, size - 2);
    door.node_status_dir.assign((board + "ctrl/").c_str());
    door.board_data_dir.assign((board + "data/").c_str());
    kit.name_width = 25;
    door.node_count = data[0] % 17; // more nodes than this show nothing new
    door.this_node = data[1];
    door.caller_term = data[1] & 3;
    door.xtrn_count = 2;
    door.xtrn_names = names;
    kit.node_handle = open(path.c_str(), O_RDWR);
    if (kit.node_handle < 0)
        return 0;
    fuzz_run([] {
        int shown = door.node_count < 8 ? door.node_count : 8;
        for (int node = 1; node <= shown; ++node) {
            node_record record;
            if (read_node(node, record, false))
                print_node_status(node, record);
        }
        list_nodes(1);
        change_node_flags(1, flag_node_msg, flag_user_msg);
    });
    close(kit.node_handle);
    door.xtrn_names = nullptr;
    door.xtrn_count = 0;
    return 0;
}

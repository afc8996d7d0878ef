// Message files: a user's and a node's file shown and emptied, and text
// appended to them, which must arrive as the message rule cleans it. The first byte sets the
// terminal, the rest is both the files' bytes and the text to append.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "board_writer.h"
#include "kit_state.h"
#include "fuzz_support.h"

using namespace doorkit;


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string &board = fuzz_board();
    const std::string msgs = board + "data/MSGS/";
    fuzz_begin(nullptr, 0);
    fuzz_write_file(msgs + "0007.MSG", data + 1, size - 1);
    fuzz_write_file(msgs + "N001.MSG", data + 1, size - 1);
    door.board_data_dir.assign((board + "data/").c_str());
    door.node_status_dir.assign((board + "ctrl/").c_str());
    door.caller_term = data[0] & 3;
    door.caller_rows = static_cast<std::int8_t>(data[0] >> 2);
    door.node_count = 4;
    door.this_node = 1;
    door.caller_number = 7;
    kit.node_handle = open((board + "ctrl/NODE.DAB").c_str(), O_RDWR);
    if (kit.node_handle < 0)
        return 0;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    bool finished = false;
    fuzz_run([&] {
        read_user_msgs(7);
        read_node_msgs();
        put_user_msg(7, text.c_str());
        put_node_msg(1, text.c_str());
        finished = true;
    });
    // What was appended is the text as the message rule keeps it.
    const std::string clean = clean_text(text.c_str(), CLEAN_MESSAGE);
    for (const char *name : {"0007.MSG", "N001.MSG"}) {
        std::string file = read_file(msgs + name);
        if (finished && (file.size() < clean.size() || file.compare(file.size() - clean.size(), clean.size(), clean) != 0))
            __builtin_trap();
    }
    close(kit.node_handle);
    return 0;
}

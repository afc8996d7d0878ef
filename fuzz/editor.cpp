// The key stream into the line editor. Header: two bytes of mode, the
// field's width (0 to 80), the terminal, the length of the starting text
// and that text; the rest are the keys. The buffer is exactly width + 1
// bytes, so a write past the field shows.
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "kit_state.h"
#include "fuzz_support.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    const std::string &board = fuzz_board();
    std::uint16_t mode = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    int max = data[2] % 81;
    std::size_t start = std::min<std::size_t>(data[4], static_cast<std::size_t>(max));
    start = std::min(start, size - 5);
    const std::uint8_t *keys = data + 5 + start;
    fuzz_begin(keys, size - 5 - start);
    door.caller_term = data[3] & 3;
    door.caller_rows = 24;
    door.seconds_left = 3600;
    door.started_at = 1700000000;
    door.idle_warn = 180;
    door.idle_limit = 300;
    door.node_count = 4;
    door.this_node = 1;
    door.board_data_dir.assign((board + "data/").c_str());
    door.node_status_dir.assign((board + "ctrl/").c_str());
    kit.name_width = 25;
    kit.node_handle = open((board + "ctrl/NODE.DAB").c_str(), O_RDWR);
    if (kit.node_handle < 0)
        return 0;
    std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(max) + 1]);
    for (std::size_t i = 0; i < start; ++i)
        buf[i] = data[5 + i] ? static_cast<char>(data[5 + i]) : ' ';
    buf[start] = '\0';
    fuzz_run([&] { edit_line(buf.get(), max, mode); });
    if (std::strlen(buf.get()) > static_cast<std::size_t>(max))
        __builtin_trap();
    close(kit.node_handle);
    return 0;
}

// CHAIN.TXT, read into the door context. Of its 31 lines (CR LF or LF):
//    1 user number         2 alias              3 real name
//   10 screen rows        11 security level    14 ANSI: 1 yes, 0 no
//   16 seconds left       23 board name        24 sysop's name
// The rest (age, gender, columns, the port and speed) the kit does not
// use. It names no node: the node is 1. Of the answers it holds the real
// name beside the alias.
#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

bool read_chain_txt(const char *path)
{
    drop_lines lines;
    if (!load_drop_lines(path, lines))
        return false;
    clear_xtrn_fields();
    door.caller_number = static_cast<std::uint16_t>(number_at(lines, 1, 65535));
    set_caller_name(line_at(lines, 3), line_at(lines, 2));
    door.caller_rows = static_cast<std::int16_t>(number_at(lines, 10, max_screen_rows));
    door.caller_level = static_cast<std::uint16_t>(number_at(lines, 11, 65535));
    set_ansi_colour(number_at(lines, 14, 1) == 1);
    set_seconds_left(number_at(lines, 16, 65535));
    door.board_name.assign(line_at(lines, 23).c_str());
    door.sysop_name.assign(line_at(lines, 24).c_str());
    door.this_node = door.named_node != 0 ? door.named_node : 1; // the file names no node
    set_board_directories();
    return true;
}

} // namespace doorkit

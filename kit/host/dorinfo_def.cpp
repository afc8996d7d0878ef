// DORINFOn.DEF (n the node; DORINFO1.DEF on a board of one node), read into
// the door context. Thirteen lines, CR LF (LF alone is taken too):
//    1 board name        2 sysop's first name   3 sysop's last name
//    4 COM port (COM0 local)                    5 line settings
//    6 reserved          7 caller's first name  8 caller's last name
//    9 caller's town    10 graphics: 0 plain, 1 ANSI, 2 Avatar
//   11 security level   12 minutes left        13 -1
// The node is the n of its name. Of the answers it holds the town.
#include <cctype>
#include <cstring>

#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

namespace {

std::string joined(const std::string &first, const std::string &last)
{
    return last.empty() ? first : first.empty() ? last : first + " " + last;
}

// DORINFO1.DEF is node 1, DORINFO12.DEF node 12; a name without digits
// there (DORINFO.DEF) is node 1. --node N names the node of a DORINFO1.DEF.
std::uint8_t node_of_name(const char *path)
{
    const char *name = std::strrchr(path, path_sep);
    name = name ? name + 1 : path;
    unsigned node = 0;
    for (const char *p = name + (std::strlen(name) > 7 ? 7 : 0); std::isdigit(static_cast<unsigned char>(*p)); ++p)
        node = node * 10 + static_cast<unsigned>(*p - '0');
    return static_cast<std::uint8_t>(node == 0 || node > 255 ? 1 : node);
}

} // namespace

bool read_dorinfo_def(const char *path)
{
    drop_lines lines;
    if (!load_drop_lines(path, lines))
        return false;
    clear_xtrn_fields();
    door.board_name.assign(line_at(lines, 1).c_str());
    door.sysop_name.assign(joined(line_at(lines, 2), line_at(lines, 3)).c_str());
    set_caller_name(joined(line_at(lines, 7), line_at(lines, 8)), "");
    door.caller_city.assign(line_at(lines, 9).c_str());
    set_ansi_colour(number_at(lines, 10, 255) >= 1);
    door.caller_level = static_cast<std::uint16_t>(number_at(lines, 11, 65535));
    set_seconds_left(number_at(lines, 12, 65535) * 60);
    door.caller_rows = 0;
    door.caller_number = 0; // not in the file
    door.this_node = node_of_name(path);
    if (door.this_node == 1 && door.named_node != 0)
        door.this_node = door.named_node; // a host that writes DORINFO1.DEF on every node
    set_board_directories();
    return true;
}

} // namespace doorkit

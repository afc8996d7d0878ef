/*
 * Turns the global door context into text, one named field at a time, so that a test can compare
 * it with an expected string. A lookup goes from the field's name through a table of small reader
 * functions to the value in `door`; integers pass through one formatter and the line's kind
 * through another. Nothing here changes the context.
 */
#include "door_fields.h"

#include <functional>

#include "kit_state.h"

using namespace doorkit;

namespace {

std::string num(long long v) { return std::to_string(v); }

// The number or written text is added only for the kinds that carry one: a socket line with socket
// 5 reads "socket 5", while a bad socket shows the text as written. A kind outside the listed
// cases falls out of the switch and gives "?".
std::string line_text(const dropfile_line &line)
{
    switch (line.kind) {
    case DROPFILE_LINE_CONSOLE:
        return "console";
    case DROPFILE_LINE_SOCKET:
        return "socket " + num(line.socket);
    case DROPFILE_LINE_NO_SOCKET:
        return "no socket";
    case DROPFILE_LINE_BAD_SOCKET:
        return std::string("bad socket ") + line.written.c_str();
    case DROPFILE_LINE_SERIAL:
        return "serial";
    }
    return "?";
}

} // namespace

std::string door_field(const std::string &name)
{
    // Built once, on the first call, but it holds functions and not values: each reads `door` when
    // called, so a later lookup sees what the context holds by then. Stored strings would stay at
    // the first call's values.
    static const std::map<std::string, std::function<std::string()>> table = {
        {"this_node", [] { return num(door.this_node); }},
        {"caller_name", [] { return std::string(door.caller_name.c_str()); }},
        {"caller_level", [] { return num(door.caller_level); }},
        {"seconds_left", [] { return num(door.seconds_left); }},
        {"caller_term", [] { return num(door.caller_term); }},
        {"caller_rows", [] { return num(door.caller_rows); }},
        {"caller_number", [] { return num(door.caller_number); }},
        {"caller_phone", [] { return std::string(door.caller_phone.c_str()); }},
        {"caller_birth", [] { return std::string(door.caller_birth.c_str()); }},
        {"caller_zip", [] { return std::string(door.caller_zip.c_str()); }},
        {"board_name", [] { return std::string(door.board_name.c_str()); }},
        {"sysop_name", [] { return std::string(door.sysop_name.c_str()); }},
        {"status_check", [] { return num(door.status_check); }},
        {"xtrn_count", [] { return num(door.xtrn_count); }},
        {"line", [] { return line_text(door.board.line); }},
        {"host_software", [] { return std::string(door.host_software.c_str()); }},
        {"format", [] { return std::string(door.board.format_name); }},
        {"holds_phone", [] { return num(board_holds(door.board, DATUM_PHONE)); }},
        {"holds_birth", [] { return num(board_holds(door.board, DATUM_BIRTH)); }},
        {"holds_real_name", [] { return num(board_holds(door.board, DATUM_REAL_NAME)); }},
        {"holds_city", [] { return num(board_holds(door.board, DATUM_CITY)); }},
        {"caller_real_name", [] { return std::string(door.caller_real_name.c_str()); }},
        {"caller_handle", [] { return std::string(door.caller_handle.c_str()); }},
        {"caller_city", [] { return std::string(door.caller_city.c_str()); }},
    };
    auto read = table.find(name);
    // An unknown name does not throw; "zip" comes back as "<no such field zip>", so a mistyped
    // name shows up in the comparison.
    return read == table.end() ? "<no such field " + name + ">" : read->second();
}

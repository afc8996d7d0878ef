// DOOR32.SYS, the drop file of today's hosts, read into the door context.
//
// Eleven lines, CR LF (LF alone is taken too):
//    1 comm type: 0 local, 1 serial, 2 telnet   2 the socket's descriptor
//    3 baud rate                                4 the host's name and version
//    5 the caller's user record number          6 real name
//    7 alias                                    8 security level
//    9 minutes left                            10 emulation: 0 plain, 1 and up ANSI
//   11 node number
// It holds no telephone number, birth date or town: those come from a
// DOOR.SYS in the same directory that names the same caller.
#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

namespace {

// A day's minutes: more than that is a host writing seconds in the field.
constexpr std::uint32_t most_minutes = 1440;

void set_minutes_left(std::uint32_t minutes)
{
    if (minutes > most_minutes) {
        tell_operator("DOOR32.SYS gives %u minutes left, more than a day: read as seconds", minutes);
        set_seconds_left(minutes);
        return;
    }
    set_seconds_left(minutes * 60);
}

// DOOR.SYS names the caller by the real name or by the alias, as its host
// chooses.
void take_answers_beside(const char *path, const std::string &alias)
{
    path_text door_sys = host_path(directory_of(path).c_str(), door.board.answers_beside);
    bool found = file_exists(door_sys.c_str()) &&
                 take_door_sys_answers(door_sys.c_str(), door.caller_name.c_str(), alias.c_str());
    // The beside file's answers: its telephone, birth date and town.
    constexpr std::uint8_t beside = datum_bit(DATUM_PHONE) | datum_bit(DATUM_BIRTH) | datum_bit(DATUM_CITY);
    door.board.holds = static_cast<std::uint8_t>(found ? door.board.holds | beside : door.board.holds & ~beside);
    if (found)
        door.answers_path.assign(door_sys.c_str());
}

// Line 1, the comm type: 0 local (standard input and output), 1 serial, 2
// telnet. Line 2, a telnet line's socket: -1 for none, else the descriptor
// as a whole decimal number; anything else is kept as written, for
// start-up to refuse when the line is to be used.
dropfile_line line_named(std::uint32_t comm_type, const std::string &handle)
{
    dropfile_line line;
    line.written.assign(handle.c_str());
    line.socket_line = 2;
    std::uint32_t fd = 0;
    if (comm_type == 1)
        line.kind = DROPFILE_LINE_SERIAL;
    else if (comm_type != 2)
        line.kind = DROPFILE_LINE_CONSOLE;
    else if (handle == "-1")
        line.kind = DROPFILE_LINE_NO_SOCKET;
    else if (!parse_whole_number(handle.c_str(), 65535, fd))
        line.kind = DROPFILE_LINE_BAD_SOCKET;
    else {
        line.kind = DROPFILE_LINE_SOCKET;
        line.socket = static_cast<std::int32_t>(fd);
    }
    return line;
}

} // namespace

bool read_door32_sys(const char *path)
{
    drop_lines lines;
    if (!load_drop_lines(path, lines))
        return false;
    clear_xtrn_fields();
    door.board.line = line_named(number_at(lines, 1, 255), line_at(lines, 2));
    door.host_software.assign(line_at(lines, 4).c_str());
    door.caller_number = static_cast<std::uint16_t>(number_at(lines, 5, 65535));
    set_caller_name(line_at(lines, 6), line_at(lines, 7));
    door.caller_level = static_cast<std::uint16_t>(number_at(lines, 8, 65535));
    set_minutes_left(number_at(lines, 9, 1000000));
    set_ansi_colour(number_at(lines, 10, 255) >= 1);
    door.caller_rows = 0; // the line tells
    door.this_node = static_cast<std::uint8_t>(number_at(lines, 11, 255));
    set_board_directories();
    take_answers_beside(path, line_at(lines, 7));
    return true;
}

} // namespace doorkit

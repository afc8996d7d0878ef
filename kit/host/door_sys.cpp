// The common drop file DOOR.SYS that most other hosts write, read into the
// door context.
//
// DOOR.SYS is a text file of lines ending in CR LF (LF alone is taken too):
// 31 lines in its short form, 52 in its long form. The lines used here,
// numbered from 1:
//    4 node number            10 caller's full name
//   11 the caller's town or location
//   12 home telephone         13 work or data telephone (when 12 has no digits)
//   15 security level         17 date of the last call (the host's own)
//   18 seconds left (19: minutes, when 18 is empty)
//   20 graphics mode (GR: ANSI colour)
//   21 page length            26 the caller's record number in the user file
//   32 birth date (MM/DD/YY, MM-DD-YYYY, ...)
//   35 the system operator's name   36 the caller's alias (long form only)
// Every other line is read past. A missing or empty line is an empty value.
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

namespace {

// The board's own layout of a telephone number, which the phone question
// reads: eight characters shown in front of the answer field, then the last
// four digits. The digits before those four (at most six) are written
// "555-123-", right-aligned with spaces when there are fewer. Fewer than
// four digits hold no answer: the field stays empty.
void set_phone(const std::string &digits)
{
    door.caller_phone.clear();
    if (digits.size() < 4)
        return;
    std::string last_four = digits.substr(digits.size() - 4);
    std::string before = digits.substr(0, digits.size() - 4);
    if (before.size() > 6)
        before = before.substr(before.size() - 6);
    std::string shown;
    if (before.size() > 3)
        shown = before.substr(0, before.size() - 3) + "-" + before.substr(before.size() - 3) + "-";
    else if (!before.empty())
        shown = before + "-";
    shown.insert(0, 8 - shown.size(), ' ');
    door.caller_phone.assign((shown + last_four).c_str());
}

// Seconds left: line 18, or line 19's minutes when line 18 is empty.
void set_time_left(const drop_lines &lines)
{
    std::uint32_t seconds = line_at(lines, 18).empty() ? number_at(lines, 19, 65535) * 60
                                                       : number_at(lines, 18, 65535);
    set_seconds_left(seconds);
}

// A run of `narrowest` to `widest` digits at `at`, its value in `value`;
// `at` moves past it.
bool date_part(const std::string &text, std::size_t &at, int narrowest, int widest, int &value)
{
    std::size_t end = at;
    auto digit_at = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    while (end - at < static_cast<std::size_t>(widest) && digit_at(end))
        ++end;
    if (end - at < static_cast<std::size_t>(narrowest))
        return false;
    value = std::atoi(text.substr(at, end - at).c_str());
    at = end;
    return true;
}

// A birth date as hosts write it (MM/DD/YY, MM/DD/YYYY, MM-DD-YY or
// MM-DD-YYYY, the month and day with or without a leading zero) as the
// caller answers it: MM/DD/YY. False for anything else.
bool birth_date_as_asked(const std::string &text, std::string &asked)
{
    std::size_t at = 0;
    int month = 0, day = 0, year = 0;
    if (!date_part(text, at, 1, 2, month) || at >= text.size() || (text[at] != '/' && text[at] != '-'))
        return false;
    char separator = text[at++];
    if (!date_part(text, at, 1, 2, day) || at >= text.size() || text[at++] != separator)
        return false;
    std::size_t year_at = at;
    if (!date_part(text, at, 2, 4, year) || at != text.size() || (at - year_at != 2 && at - year_at != 4))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    char out[16];
    std::snprintf(out, sizeof out, "%02d/%02d/%02d", month, day, year % 100);
    asked = out;
    return true;
}

// The answers DOOR.SYS holds: the telephone numbers, the birth date (any
// other text kept as it stands) and the town; and the date of the last
// call, a date of the host's own.
void set_answers(const drop_lines &lines)
{
    std::string phone = digits_of(line_at(lines, 12));
    set_phone(phone.empty() ? digits_of(line_at(lines, 13)) : phone);
    std::string birth = line_at(lines, 32);
    std::string asked;
    door.caller_birth.assign(birth_date_as_asked(birth, asked) ? asked.c_str() : birth.c_str());
    door.host_date.assign(birth_date_as_asked(line_at(lines, 17), asked) ? asked.c_str() : "");
    door.caller_city.assign(line_at(lines, 11).c_str());
}

} // namespace

bool read_door_sys(const char *path)
{
    drop_lines lines;
    if (!load_drop_lines(path, lines))
        return false;
    clear_xtrn_fields();
    door.this_node = static_cast<std::uint8_t>(number_at(lines, 4, 255));
    set_caller_name(line_at(lines, 10), line_at(lines, 36));
    set_answers(lines);
    door.caller_level = static_cast<std::uint16_t>(number_at(lines, 15, 65535));
    set_time_left(lines);
    set_ansi_colour(strcasecmp(line_at(lines, 20).c_str(), "GR") == 0);
    door.caller_rows = static_cast<std::int16_t>(number_at(lines, 21, max_screen_rows));
    door.caller_number = static_cast<std::uint16_t>(number_at(lines, 26, 65535));
    door.sysop_name.assign(line_at(lines, 35).c_str());
    trim_line(door.sysop_name.data());
    set_board_directories();
    return true;
}

bool take_door_sys_answers(const char *path, const char *caller, const char *alias)
{
    drop_lines lines;
    if (!load_drop_lines(path, lines))
        return false;
    fixed_text<25> name;
    name.assign(line_at(lines, 10).c_str()); // cut as the caller's name is
    trim_line(name.data());
    bool same = !name.empty() && (strcasecmp(name.c_str(), caller) == 0 || strcasecmp(name.c_str(), alias) == 0);
    if (!same)
        return false;
    set_answers(lines);
    return true;
}

} // namespace doorkit

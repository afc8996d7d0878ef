// The common drop file DOOR.SYS that most other hosts write, read into the
// door context.
//
// DOOR.SYS is a text file of lines ending in CR LF (LF alone is taken too):
// 31 lines in its short form, 52 in its long form. The lines used here,
// numbered from 1:
//    4 node number            10 caller's full name
//   12 home telephone         13 work or data telephone (when 12 has no digits)
//   15 security level         18 seconds left (19: minutes, when 18 is empty)
//   20 graphics mode (GR: ANSI colour)
//   21 page length            26 the caller's record number in the user file
//   32 birth date mm/dd/yy    35 the system operator's name (long form only)
// Every other line is read past. A missing or empty line is an empty value.
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "doorkit/door.h"
#include "dropfile_readers.h"

namespace {

constexpr std::size_t lines_used = 52;

bool load_lines(const char *path, std::vector<std::string> &lines)
{
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    lines.clear();
    std::size_t at = 0;
    while (at < bytes.size() && lines.size() < lines_used) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return true;
}

// Line `number` (from 1) without its surrounding white space; empty when
// the file ends before it.
std::string line_at(const std::vector<std::string> &lines, std::size_t number)
{
    if (number == 0 || number > lines.size())
        return "";
    const std::string &line = lines[number - 1];
    std::size_t first = 0, last = line.size();
    while (first < last && static_cast<unsigned char>(line[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(line[last - 1]) <= 32)
        --last;
    return line.substr(first, last - first);
}

// A decimal line limited to 0..max; empty or no digits gives 0.
std::uint32_t number_at(const std::vector<std::string> &lines, std::size_t number, std::uint32_t max)
{
    std::string text = line_at(lines, number);
    std::uint64_t value = 0;
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            break;
        value = value * 10 + static_cast<unsigned>(ch - '0');
        if (value > max)
            return max;
    }
    return static_cast<std::uint32_t>(value);
}

std::string digits_of(const std::string &text)
{
    std::string digits;
    for (char ch : text)
        if (std::isdigit(static_cast<unsigned char>(ch)))
            digits.push_back(ch);
    return digits;
}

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

void set_terminal(const std::string &mode)
{
    door.caller_term = strcasecmp(mode.c_str(), "GR") == 0 ? (TERM_ANSI | TERM_COLOR) : 0;
}

// Seconds left: line 18, or line 19's minutes when line 18 is empty.
void set_time_left(const std::vector<std::string> &lines)
{
    std::uint32_t seconds = line_at(lines, 18).empty() ? number_at(lines, 19, 65535) * 60
                                                       : number_at(lines, 18, 65535);
    door.seconds_left = static_cast<std::uint16_t>(seconds > 65535 ? 65535 : seconds);
}

// Everything that only XTRN.DAT gives starts empty: no board name, no ZIP
// code, no host status word to watch, no names of external programs.
void clear_xtrn_fields()
{
    door.board_name.clear();
    door.chat_name.clear();
    door.sysop_name.clear();
    door.caller_birth.clear();
    door.caller_zip.clear();
    door.dropline_12 = 0;
    door.dropline_16 = 0;
    door.status_check = 0;
    door.dropline_20 = 0;
    door.dropline_21 = 0;
    door.dropline_22 = 0;
    door.dropline_flags = 0;
    for (auto &field : door.dropline_25_30)
        field.clear();
    door.status_word_addr = 0;
    release_program_names();
    door.xtrn_count = 0;
    for (auto &field : door.dropline_b1_b4)
        field.clear();
    door.dropline_b5 = 0;
    door.dropline_b6.clear();
    door.dropline_b7.clear();
    door.dropline_b9.clear();
    door.dropline_b10.clear();
    door.idle_options = 0;
    door.dropline_b12.clear();
}

// The optional files are looked for in the node directory; the node
// count is what NODE.DAB holds there, when it is there.
void set_board_directories()
{
    door.node_status_dir.assign(door.node_path.c_str());
    door.board_data_dir.assign(door.node_path.c_str());
    path_text node_file = host_path(door.node_status_dir.c_str(), "NODE.DAB");
    std::int32_t size = file_size(node_file.c_str());
    std::int32_t records = size < 0 ? 0 : size / node_record_size;
    door.node_count = static_cast<std::uint8_t>(records > 255 ? 255 : records);
}

} // namespace

bool read_door_sys(const char *path)
{
    std::vector<std::string> lines;
    if (!load_lines(path, lines))
        return false;
    clear_xtrn_fields();
    door.this_node = static_cast<std::uint8_t>(number_at(lines, 4, 255));
    door.caller_name.assign(line_at(lines, 10).c_str());
    trim_line(door.caller_name.data());
    std::string phone = digits_of(line_at(lines, 12));
    set_phone(phone.empty() ? digits_of(line_at(lines, 13)) : phone);
    door.caller_level = static_cast<std::uint16_t>(number_at(lines, 15, 65535));
    set_time_left(lines);
    set_terminal(line_at(lines, 20));
    door.caller_rows = static_cast<std::int8_t>(number_at(lines, 21, 127));
    door.caller_number = static_cast<std::uint16_t>(number_at(lines, 26, 65535));
    door.caller_birth.assign(line_at(lines, 32).c_str());
    door.sysop_name.assign(line_at(lines, 35).c_str());
    trim_line(door.sysop_name.data());
    set_board_directories();
    return true;
}

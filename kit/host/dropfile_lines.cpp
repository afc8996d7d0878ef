// What the line-numbered drop files of other hosts (DOOR.SYS, DOOR32.SYS,
// DORINFOn.DEF, CHAIN.TXT) share: their lines, read whole and numbered from
// 1, values taken from them, and the fields only XTRN.DAT gives, which
// start empty.
#include <cctype>
#include <string>

#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

// Splits a file read whole into lines, and line_at picks one of them by number, trimmed, for
// number_at to turn into a capped value. The setters below store such values in the shared door
// context. clear_xtrn_fields must run before a reader stores its own values, since it also empties
// the board name, sysop name and town. A missing line reads as empty or 0, so a short file is no
// error here.
bool load_drop_lines(const char *path, drop_lines &lines)
{
    std::string bytes;
    if (!read_whole_file(path, bytes))
        return false;
    lines.clear();
    std::size_t at = 0;
    while (at < bytes.size() && lines.size() < drop_lines_kept) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        // Steps past the LF; after a last line without one this exceeds the size and ends the
        // loop. A final LF adds no empty line.
        at = end + 1;
    }
    return true;
}

std::string line_at(const drop_lines &lines, std::size_t number)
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

// Reading stops at the first non-digit, so "45 min" gives 45 and "-1" gives 0.
std::uint32_t number_at(const drop_lines &lines, std::size_t number, std::uint32_t max)
{
    std::string text = line_at(lines, number);
    std::uint64_t value = 0;
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            break;
        value = value * 10 + static_cast<unsigned>(ch - '0');
        // Checked at each digit, so the 64-bit value can't overflow: "70000" with max 65535
        // returns 65535.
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

void clear_xtrn_fields()
{
    door.board_name.clear();
    door.chat_name.clear();
    door.sysop_name.clear();
    door.caller_birth.clear();
    door.host_date.clear();
    door.caller_phone.clear();
    door.caller_zip.clear();
    door.caller_city.clear();
    door.host_software.clear();
    door.board.line = dropfile_line{};
    door.status_check = 0;
    door.xtrn_unused = xtrn_unused_values{};
    door.status_word_addr = 0;
    release_program_names();
    door.xtrn_count = 0;
    door.idle_options = 0;
}

void set_board_directories()
{
    door.node_status_dir.assign(door.node_path.c_str());
    door.board_data_dir.assign(door.node_path.c_str());
    path_text node_file = host_path(door.node_status_dir.c_str(), "NODE.DAB");
    std::int32_t size = file_size(node_file.c_str());
    // A missing file has size -1 and counts as no records; a partial record at the end is dropped
    // by the division.
    std::int32_t records = size < 0 ? 0 : size / node_record_size;
    door.node_count = static_cast<std::uint8_t>(records > 255 ? 255 : records);
}

void set_seconds_left(std::uint32_t seconds)
{
    // The field has 16 bits: 1092 minutes (65520 seconds) fit, while 1093 (65580) are held at
    // 65535 instead of wrapping to 44.
    door.seconds_left = static_cast<std::uint16_t>(seconds > 65535 ? 65535 : seconds);
}

void set_ansi_colour(bool ansi) { door.caller_term = ansi ? (TERM_ANSI | TERM_COLOR) : 0; }

void set_caller_datum(caller_datum datum, const char *value)
{
    switch (datum) {
    case DATUM_PHONE: door.caller_phone.assign(value); break;
    case DATUM_ZIP: door.caller_zip.assign(value); break;
    case DATUM_BIRTH: door.caller_birth.assign(value); break;
    case DATUM_REAL_NAME:
        // The name in use is kept as the handle; caller_name itself does not change.
        door.caller_handle = door.caller_name;
        door.caller_real_name.assign(value);
        break;
    case DATUM_CITY: door.caller_city.assign(value); break;
    case DATUM_COUNT: break;
    }
}

// With no real name, "" and "Ace" give Ace as both name and handle, and caller_real_name stays
// empty.
void set_caller_name(const std::string &real_name, const std::string &alias)
{
    door.caller_name.assign((real_name.empty() ? alias : real_name).c_str());
    trim_line(door.caller_name.data());
    door.caller_real_name.assign(real_name.c_str());
    trim_line(door.caller_real_name.data());
    door.caller_handle.assign(alias.c_str());
    trim_line(door.caller_handle.data());
}

} // namespace doorkit

// The board's own drop file XTRN.DAT, read line by line into the door
// context: lines 1 to 32, the names of the external programs, then lines B1
// to B12 (B6 to B12 optional).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

namespace {

// What a line keeps: every field is cut to its width (at most 80), and a
// directory must fit whole into its 255-character field.
constexpr std::size_t drop_line_keep = 1023;
// The widest text field a line gives: an external program's name.
constexpr std::size_t drop_name_width = 80;
using drop_line = fixed_text<drop_line_keep>;

// A file read in text mode: a carriage return before a line feed is dropped.
struct text_file {
    std::string bytes;
    std::size_t at = 0;
    bool line_cut = false; // the last line read was longer than a drop_line
    int line_number = 0;   // of the last line read, from 1
    const char *path = "";
};

bool load_text_file(const char *path, text_file &file)
{
    std::string raw;
    if (!read_whole_file(path, raw))
        return false;
    file.bytes.clear();
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            file.bytes.push_back(raw[i]);
    file.at = 0;
    return true;
}

// One whole line, its line feed included, however long it is: a line never
// spills into the next. At the end of the file the line is empty and the
// result false.
bool read_drop_line(text_file &file, drop_line &line)
{
    line.clear();
    file.line_cut = false;
    if (file.at >= file.bytes.size())
        return false;
    ++file.line_number;
    std::size_t end = file.bytes.find('\n', file.at);
    end = end == std::string::npos ? file.bytes.size() : end + 1;
    std::size_t length = end - file.at;
    file.line_cut = length > line.capacity();
    // assign stops at a NUL byte, as the line's text does.
    line.assign(file.bytes.c_str() + file.at, length);
    file.at = end;
    return true;
}

// A decimal line as the number its field holds: leading white space, an
// optional sign, the digits up to the first non-digit (none: 0). A value
// outside the field's range is taken as the nearest end of it and the
// operator is told, so that a level of 200 never reads as -56.
std::int64_t ranged_number(const text_file &file, const drop_line &line, std::int64_t min, std::int64_t max)
{
    const char *p = line.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= max)
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    if (value >= min && value <= max)
        return value;
    std::int64_t taken = value < min ? min : max;
    drop_line shown = line;
    trim_line(shown.data());
    tell_operator("line %d of %s: %s is outside %lld to %lld; taken as %lld", file.line_number, file.path,
                  shown.c_str(), static_cast<long long>(min), static_cast<long long>(max),
                  static_cast<long long>(taken));
    return taken;
}

std::uint32_t trimmed_hex(const drop_line &line)
{
    drop_line trimmed = line;
    trim_line(trimmed.data());
    return parse_hex(trimmed.c_str());
}

// Lines 5 and 6: a directory below the node directory when it starts with a
// dot, otherwise the line itself; trimmed either way. A directory that does
// not fit its field whole is a start-up failure, never cut.
void directory_rule(path_text &field, const text_file &file, const drop_line &line)
{
    drop_line dir = line;
    trim_line(dir.data());
    fixed_text<path_text::capacity() + drop_line_keep> full;
    if (dir.s[0] == '.')
        full.assign(door.node_path.c_str());
    full.append(dir.c_str());
    if (file.line_cut || full.len() > field.capacity()) {
        tell_operator("line %d of %s: the directory is longer than %zu characters", file.line_number, file.path,
                      field.capacity());
        console_print("Line %d of %s: the directory is longer than %zu characters\r\n", file.line_number, file.path,
                      field.capacity());
        fail_start();
    }
    field = full;
    native_path(field.data());
}

bool first_is_yes(const drop_line &line)
{
    return line.s[0] == 'Y' || line.s[0] == 'y';
}

} // namespace

void release_program_names()
{
    if (!door.xtrn_names)
        return;
    for (std::uint16_t i = 0; i < door.xtrn_count; ++i)
        std::free(door.xtrn_names[i]);
    std::free(door.xtrn_names);
    door.xtrn_names = nullptr;
}

namespace {

void read_names(text_file &file)
{
    if (door.xtrn_count == 0)
        return;
    std::size_t table_bytes = door.xtrn_count * sizeof(char *);
    door.xtrn_names = static_cast<char **>(std::calloc(door.xtrn_count, sizeof(char *)));
    if (!door.xtrn_names) {
        tell_operator_failure("can't allocate the program names of", file.path, errno);
        console_print("Allocation error 1: %u\r\n", static_cast<unsigned>(table_bytes));
        fail_start();
    }
    drop_line line;
    for (std::uint16_t i = 0; i < door.xtrn_count; ++i) {
        read_drop_line(file, line);
        line.cut(drop_name_width);
        trim_line(line.data());
        std::size_t size = line.len() + 1;
        door.xtrn_names[i] = static_cast<char *>(std::malloc(size));
        if (!door.xtrn_names[i]) {
            tell_operator_failure("can't allocate the program names of", file.path, errno);
            console_print("Allocation error 2 (%u): %u\r\n", static_cast<unsigned>(i),
                          static_cast<unsigned>(size));
            fail_start();
        }
        std::memcpy(door.xtrn_names[i], line.c_str(), size);
    }
}

void read_main_lines(text_file &file)
{
    drop_line line;
    auto next = [&]() { return read_drop_line(file, line); };
    // The next line as a number of the field's type, checked for its range.
    auto number = [&](auto &field) {
        using type = std::remove_reference_t<decltype(field)>;
        next();
        field = static_cast<type>(ranged_number(file, line, std::numeric_limits<type>::min(),
                                                std::numeric_limits<type>::max()));
    };

    next(); cut_then_trim(door.caller_name, line, 25);
    next(); cut_then_trim(door.board_name, line, 40);
    next(); cut_then_trim(door.sysop_name, line, 40);
    next(); cut_then_trim(door.chat_name, line, 40);
    next(); directory_rule(door.node_status_dir, file, line);
    next(); directory_rule(door.board_data_dir, file, line);
    number(door.node_count);
    number(door.this_node);
    number(door.seconds_left);
    next();
    door.caller_term = line.s[0] == 'Y' ? (TERM_ANSI | TERM_COLOR) : line.s[0] == 'M' ? TERM_ANSI : 0;
    next(); // the rows: a signed byte in this file
    door.caller_rows = static_cast<std::int16_t>(ranged_number(file, line, -128, 127));
    number(door.xtrn_unused.signed_numbers[0]);
    next(); // the level: 0 to 255, as the host keeps it
    door.caller_level = static_cast<std::uint16_t>(ranged_number(file, line, 0, 255));
    next(); // line 14 is not used
    next(); door.caller_birth.assign(line.c_str(), 8);
    next(); door.xtrn_unused.first_char = line.s[0];
    number(door.caller_number);
    next(); door.caller_phone.assign(line.c_str(), 12);
    number(door.status_check);
    number(door.xtrn_unused.number);
    next(); door.xtrn_unused.hex_word = static_cast<std::uint16_t>(trimmed_hex(line));
    number(door.xtrn_unused.signed_numbers[1]);
    door.xtrn_unused.yes_flags = 0;
    next(); if (first_is_yes(line)) door.xtrn_unused.yes_flags |= 0x01;
    next(); if (first_is_yes(line)) door.xtrn_unused.yes_flags |= 0x02;
    for (auto &field : door.xtrn_unused.texts) {
        next();
        cut_then_trim(field, line, 40);
    }
    number(door.status_word_addr);
    number(door.xtrn_count);
}

void read_trailing_lines(text_file &file)
{
    drop_line line;
    xtrn_unused_values &unused = door.xtrn_unused;
    for (int i = 0; i < 4; ++i) {
        read_drop_line(file, line);
        unused.untrimmed[i].assign(line.c_str(), 26);
    }
    read_drop_line(file, line);
    unused.hex_number = trimmed_hex(line);
    read_drop_line(file, line); cut_then_trim(unused.trimmed[0], line, 30);
    read_drop_line(file, line); cut_then_trim(unused.trimmed[1], line, 30);
    read_drop_line(file, line); cut_then_trim(door.caller_zip, line, 10);
    read_drop_line(file, line); unused.untrimmed[4].assign(line.c_str(), 26);
    read_drop_line(file, line); unused.untrimmed[5].assign(line.c_str(), 26);
    if (read_drop_line(file, line))
        door.idle_options = static_cast<std::uint16_t>(ranged_number(file, line, 0, UINT16_MAX));
    read_drop_line(file, line); trim_then_cut(unused.trimmed[2], line, 25);
}

} // namespace

bool read_xtrn_dat(const char *path)
{
    text_file file;
    if (!load_text_file(path, file))
        return false;
    file.path = path;
    release_program_names();
    door.board.line = dropfile_line{}; // standard input and output
    door.host_software.clear();
    read_main_lines(file);
    read_names(file);
    read_trailing_lines(file);
    return true;
}

} // namespace doorkit

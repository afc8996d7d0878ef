// The command line of every door on the kit: the node directory and
// --dropfile PATH in any order; without a directory, the drop file's
// directory, else CRVNNODE. -h/--help, -V/--version, --utf8 for a caller's
// terminal that speaks UTF-8, --local [NAME], and the caller's line when
// the host does not give it on standard input and output: --socket FD,
// --raw-socket FD or --connect TARGET, and --node N where the drop file
// names no node. A program may add the switch /D
// (-d, --debug) and a variable asking for UTF-8 (command_extras).
#include <algorithm>
#include <unistd.h>
#include <cstdarg>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "kit_state.h"
#include "doorkit/platform.h"
#include "utf8_line.h"

namespace doorkit {

namespace {

bool is_any_of(const char *arg, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

bool is_debug_switch(const char *arg)
{
    return command_extras.debug_switch && (strcasecmp(arg, "/D") == 0 || is_any_of(arg, {"-d", "--debug"}));
}

// The program's variable set to 1, yes or on (any case) asks for UTF-8.
bool environment_asks_utf8()
{
    if (!command_extras.utf8_variable)
        return false;
    const char *value = std::getenv(command_extras.utf8_variable);
    return value && (std::strcmp(value, "1") == 0 || strcasecmp(value, "yes") == 0 || strcasecmp(value, "on") == 0);
}

// Without a node directory, the drop file's own directory is the node's.
void node_path_from_dropfile()
{
    door.node_path = directory_of(door.dropfile_name.c_str());
    if (door.node_path.empty())
        door.node_path.assign(".");
}

// The directory with its separator must fit node_path whole: a cut one
// would name another directory.
// A path that does not fit its field whole is reported and ends the
// program: a cut one would name another file.
void refuse_when_too_long(const char *what, const char *path, std::size_t limit)
{
    if (std::strlen(path) <= limit)
        return;
    tell_operator("the %s is longer than %zu characters: %s", what, limit, path);
    console_print("The %s is longer than %zu characters: %s\r\n", what, limit, path);
    fail_start();
}

void take_node_directory(const char *dir)
{
    std::size_t length = std::strlen(dir);
    bool needs_separator = length == 0 || (dir[length - 1] != path_sep && dir[length - 1] != '\\');
    refuse_when_too_long("node directory", dir, door.node_path.capacity() - (needs_separator ? 1 : 0));
    door.node_path.assign(dir);
}

// Standard error, whatever the caller's line is: the one who typed the
// command line reads it there.
void refuse_option(const char *arg)
{
    tell_starter("unknown option '%s'", arg);
}

// An option's value: false after a line on standard error when it has none.
bool take_value(int argc, const char *const *argv, int &i, const char *&value)
{
    if (i + 1 == argc) {
        tell_starter("%s needs a value", argv[i]);
        return false;
    }
    value = argv[++i];
    return true;
}

bool parse_descriptor(const char *option, const char *text, int &fd)
{
    std::uint32_t value = 0;
    if (!parse_whole_number(text, 65535, value)) {
        tell_starter("%s takes a descriptor number, not \"%s\"", option, text);
        return false;
    }
    fd = static_cast<int>(value);
    return true;
}

// --node N, a node from 1 to 255; false after a line on standard error.
bool take_node_option(int argc, const char *const *argv, int &i)
{
    const char *value = nullptr;
    if (!take_value(argc, argv, i, value))
        return false;
    std::uint32_t node = 0;
    if (!parse_whole_number(value, 255, node) || node == 0) {
        tell_starter("--node takes a node number from 1 to 255, not \"%s\"", value);
        return false;
    }
    door.named_node = static_cast<std::uint8_t>(node);
    return true;
}

// A target without a '/' is HOST:PORT, its port a number from 1 to 65535.
bool connect_target_has_port(const char *target)
{
    if (std::strchr(target, '/'))
        return true; // a Unix socket's path
    const char *colon = std::strrchr(target, ':');
    std::uint32_t port = 0;
    return colon && colon != target && parse_whole_number(colon + 1, 65535, port) && port >= 1;
}

// --socket FD, --raw-socket FD, --connect TARGET; the last one given wins.
// False after a line on standard error for a missing or wrong value.
bool take_line_option(int argc, const char *const *argv, int &i)
{
    const char *option = argv[i];
    const char *value = nullptr;
    if (!take_value(argc, argv, i, value))
        return false;
    if (std::strcmp(option, "--connect") == 0) {
        if (!*value || std::strlen(value) > door.line_named_target.capacity()) {
            tell_starter("--connect takes HOST:PORT or a socket's path of 1 to %zu characters",
                         door.line_named_target.capacity());
            return false;
        }
        if (!connect_target_has_port(value)) {
            tell_starter("--connect takes HOST:PORT with a port from 1 to 65535, or a socket's path, not \"%s\"",
                         value);
            return false;
        }
        door.line_named = LINE_NAMED_CONNECT;
        door.line_named_target.assign(value);
        return true;
    }
    door.line_named = std::strcmp(option, "--socket") == 0 ? LINE_NAMED_SOCKET : LINE_NAMED_RAW_SOCKET;
    return parse_descriptor(option, value, door.line_named_socket);
}

} // namespace

command_line_extras command_extras;

bool looks_like_option(const char *arg)
{
    bool slash_letter = arg[0] == '/' && std::isalpha(static_cast<unsigned char>(arg[1])) && arg[2] == '\0';
    return arg[0] == '-' || slash_letter;
}

door_command help_or_version(int argc, const char *const *argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (is_any_of(argv[i], {"-h", "--help"}))
            return DOOR_COMMAND_HELP;
        if (is_any_of(argv[i], {"-V", "--version"}))
            return DOOR_COMMAND_VERSION;
    }
    return DOOR_COMMAND_RUN;
}

void help_print(const char *format, ...)
{
    formatted_text text;
    va_list args;
    va_start(args, format);
    vformat_text(text, format, args);
    va_end(args);
    if (isatty(STDOUT_FILENO)) {
        out_bytes(text.bytes, text.len);
        return;
    }
    out_flush();
    std::fwrite(text.bytes, 1, text.len, stdout);
    std::fflush(stdout);
}

std::string help_entry(const char *lead, const std::string &text, int column)
{
    constexpr std::size_t width = 79;
    std::string out = lead;
    if (out.size() >= static_cast<std::size_t>(column))
        out += "\n";
    std::size_t line_start = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
    out.resize(std::max(out.size(), line_start + column), ' ');
    std::size_t at = 0;
    bool first_word = true;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (!first_word && out.size() - line_start + 1 + word.size() > width) {
            out += "\n";
            line_start = out.size();
            out.append(column, ' ');
            first_word = true;
        }
        out += (first_word ? "" : " ") + word;
        first_word = false;
    }
    return out + "\n";
}

std::string dropfile_options_help(int column)
{
    std::string named, other, by_option;
    for (const dropfile_format_row &row : dropfile_formats()) {
        if (row.any_other_name)
            other = row.file_name;
        else
            named += (named.empty() ? "" : ", ") + std::string(row.file_name);
        if (row.node_named_by_option)
            by_option += (by_option.empty() ? "" : " or ") + std::string(row.format_name);
    }
    return help_entry("  --dropfile PATH",
                      "the drop file; its name says its format: " + named + ", else " + other +
                          " (default: the first of these in the node directory); its directory is the node "
                          "directory when none is given",
                      column) +
           help_entry("  --node N",
                      "the node (1 to 255) where the drop file names none or is named for node 1 on every node (" +
                          by_option + ")",
                      column);
}

door_command read_door_command_line(int argc, const char *const *argv, const char *environment_node,
                                    bool &debug_switch)
{
    if (door_command early = help_or_version(argc, argv); early != DOOR_COMMAND_RUN)
        return early;
    door.node_path.clear();
    door.dropfile_name.clear();
    door.local_mode = false;
    door.local_name.clear();
    door.line_named = LINE_AS_DROPFILE_SAYS;
    door.line_named_socket = -1;
    door.line_named_target.clear();
    door.named_node = 0;
    debug_switch = false;
    line_utf8 = environment_asks_utf8();
    const char *dir = nullptr;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        if (options_ended) {
            dir = argv[i];
        } else if (std::strcmp(argv[i], "--") == 0) {
            options_ended = true;
        } else if (std::strcmp(argv[i], "--dropfile") == 0) {
            const char *value = nullptr;
            if (!take_value(argc, argv, i, value))
                return DOOR_COMMAND_BAD_OPTION;
            refuse_when_too_long("drop file's path", value, door.dropfile_name.capacity());
            door.dropfile_name.assign(value);
        } else if (std::strcmp(argv[i], "--local") == 0) {
            door.local_mode = true;
            if (i + 1 < argc && !looks_like_option(argv[i + 1]))
                door.local_name.assign(argv[++i]); // cut to the width of a caller's name
        } else if (std::strcmp(argv[i], "--node") == 0) {
            if (!take_node_option(argc, argv, i))
                return DOOR_COMMAND_BAD_OPTION;
        } else if (is_any_of(argv[i], {"--socket", "--raw-socket", "--connect"})) {
            if (!take_line_option(argc, argv, i))
                return DOOR_COMMAND_BAD_OPTION;
        } else if (is_debug_switch(argv[i])) {
            debug_switch = true;
        } else if (std::strcmp(argv[i], "--utf8") == 0) {
            line_utf8 = true;
        } else if (looks_like_option(argv[i])) {
            refuse_option(argv[i]);
            return DOOR_COMMAND_BAD_OPTION;
        } else {
            dir = argv[i]; // the last directory wins
        }
    }
    if (door.local_mode && !dir && door.dropfile_name.empty())
        dir = "."; // files the door creates, in the current directory
    if (dir && *dir)
        take_node_directory(dir);
    else if (!door.dropfile_name.empty())
        node_path_from_dropfile();
    else if (environment_node)
        take_node_directory(environment_node);
    if (door.node_path.empty())
        return DOOR_COMMAND_USAGE;
    native_path(door.node_path.data());
    if (door.node_path.last() != path_sep)
        door.node_path.append_char(path_sep);
    return DOOR_COMMAND_RUN;
}

} // namespace doorkit

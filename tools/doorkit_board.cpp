// doorkit-board: makes a whole board in a directory, so that a door built
// on the kit can be run and tested without a host: the drop file of the
// chosen format for each node, and NODE.DAB, USER/NAME.DAT and MSGS/ where
// that format's host keeps them. Prints the command line that runs a door
// on node 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board_writer.h"
#include "doorkit/door.h"

namespace {

using doorkit::dropfile_format_row;

struct request {
    std::string dir;
    const dropfile_format_row *format = nullptr; // the kit's first format unless --format says otherwise
    int nodes = 4;
    door_sys_values caller;
    std::string zip = "10001";
    std::string door_name = "DOOR";
    bool lower_case = false;
};

// XTRN.DAT: the host's own drop file, from the same values as the others.
std::vector<std::string> xtrn_lines(const request &r, const door_sys_values &v)
{
    drop_values d;
    d.caller_name = v.caller_name;
    d.node_count = r.nodes;
    d.this_node = v.node;
    d.level = std::atoi(v.level.c_str());
    d.rows = std::atoi(v.rows.c_str());
    d.seconds_left = std::atol(v.seconds_left.c_str());
    d.terminal.assign(1, v.graphics == "GR" ? 'Y' : 'N');
    d.birth = v.birth;
    d.user_number = std::atoi(v.user_number.c_str());
    d.phone = v.home_phone;
    d.zip = r.zip;
    d.xtrn_names = {r.door_name, "Trade Wars", "Chess"};
    return drop_lines(d);
}

// The drop file's lines for a node's caller, by the kit's format.
using lines_writer = std::vector<std::string> (*)(const request &, const door_sys_values &);
struct format_writer {
    doorkit::dropfile_format kind;
    lines_writer lines;
};
const format_writer writers[] = {
    {doorkit::DROPFILE_XTRN, xtrn_lines},
    {doorkit::DROPFILE_DOOR_SYS, [](const request &, const door_sys_values &v) { return door_sys_lines(v); }},
    {doorkit::DROPFILE_DOOR32_SYS, [](const request &, const door_sys_values &v) { return door32_sys_lines(v); }},
    {doorkit::DROPFILE_DORINFO, [](const request &, const door_sys_values &v) { return dorinfo_lines(v); }},
    {doorkit::DROPFILE_CHAIN_TXT, [](const request &, const door_sys_values &v) { return chain_txt_lines(v); }},
};

lines_writer writer_of(const dropfile_format_row &format)
{
    for (const format_writer &w : writers)
        if (w.kind == format.kind)
            return w.lines;
    return nullptr;
}

// The kit's formats that a board can be made of, the first the default.
std::vector<const dropfile_format_row *> board_formats()
{
    std::vector<const dropfile_format_row *> rows;
    for (const dropfile_format_row &row : doorkit::dropfile_formats())
        if (writer_of(row))
            rows.push_back(&row);
    return rows;
}

// "xtrn, door32.sys, ...": the --format values.
std::string format_options()
{
    std::string list;
    for (const dropfile_format_row *row : board_formats())
        list += (list.empty() ? "" : ", ") + std::string(row->board_option);
    return list;
}

// The names of the formats whose row `what` is true of.
std::string formats_where(bool (*what)(const dropfile_format_row &row))
{
    std::string list;
    for (const dropfile_format_row *row : board_formats())
        if (what(*row))
            list += (list.empty() ? "" : ", ") + std::string(row->format_name);
    return list;
}

std::string format_help()
{
    std::string text = "the drop file and the host's files beside it: ";
    bool first = true;
    for (const dropfile_format_row *row : board_formats()) {
        text += std::string(first ? "" : ", ") + row->board_option + " (" + (first ? "the default: " : "") +
                row->board_files + ")";
        first = false;
    }
    return doorkit::help_entry("  --format F", text, 18);
}

void show_help()
{
    std::printf("usage: doorkit-board DIR [options]\n"
                "\n"
                "Makes a board in DIR (made anew) on which a door built on the door kit runs,\n"
                "and prints the command line that runs a door on node 1. Nodes 2 to 4 have\n"
                "callers of their own, and on the board's own host (%s) a message from\n"
                "node 3 waits for the caller on node 2.\n"
                "\n"
                "options:\n"
                "%s",
                board_formats().front()->board_option, format_help().c_str());
    std::printf("  --nodes N       nodes 1 to N (1 to 255; default 4)\n"
                "  --name NAME     the caller on node 1 (default JOHN CALLER)\n"
                "  --level N       the caller's security level (default 50)\n"
                "  --phone TEXT    the telephone number (default 555-123-4567)\n"
                "  --birth MM/DD/YY  the birth date (default 04/15/71)\n"
                "  --zip TEXT      the ZIP code (default 10001; %s only)\n"
                "  --door NAME     the door's name in the host's list of programs, which\n"
                "                  other nodes' callers see (default DOOR; %s only)\n"
                "  --rows N        the caller's screen rows (default 24)\n"
                "  --minutes N     the caller's time left, 0 to 1092 minutes (default 60)\n"
                "  --no-ansi       a caller without ANSI: plain text, no colours\n"
                "  --lower-case    every file name in lower case\n"
                "  -h, --help      show this text\n",
                formats_where([](const dropfile_format_row &row) {
                    return (row.holds & doorkit::datum_bit(doorkit::DATUM_ZIP)) != 0;
                }).c_str(),
                formats_where([](const dropfile_format_row &row) { return row.host_files_required; }).c_str());
}

bool fail(const char *what, const char *value)
{
    std::fprintf(stderr, "doorkit-board: %s: %s\n", what, value);
    return false;
}

bool number_in(const char *text, long low, long high)
{
    char *end = nullptr;
    long value = std::strtol(text, &end, 10);
    return *text && !*end && value >= low && value <= high;
}

// False after a line on standard error.
bool read_request(int argc, char **argv, request &r)
{
    r.format = board_formats().front();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--lower-case") {
            r.lower_case = true;
            continue;
        }
        if (arg == "--no-ansi") {
            r.caller.graphics = "NG"; // every format's plain terminal
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            r.dir = arg;
            continue;
        }
        if (i + 1 == argc)
            return fail("needs a value", argv[i]);
        const char *value = argv[++i];
        if (arg == "--format") {
            r.format = nullptr;
            for (const dropfile_format_row *row : board_formats())
                if (std::strcmp(row->board_option, value) == 0)
                    r.format = row;
            if (!r.format)
                return fail(("no such format (" + format_options() + ")").c_str(), value);
        } else if (arg == "--nodes") {
            if (!number_in(value, 1, 255))
                return fail("--nodes takes 1 to 255", value);
            r.nodes = std::atoi(value);
        } else if (arg == "--name") {
            r.caller.caller_name = value;
        } else if (arg == "--level") {
            if (!number_in(value, 0, 65535))
                return fail("--level takes 0 to 65535", value);
            r.caller.level = value;
        } else if (arg == "--phone") {
            r.caller.home_phone = value;
        } else if (arg == "--birth") {
            r.caller.birth = value;
        } else if (arg == "--door") {
            r.door_name = value;
        } else if (arg == "--zip") {
            r.zip = value;
        } else if (arg == "--minutes") {
            if (!number_in(value, 0, 1092))
                return fail("--minutes takes 0 to 1092", value);
            r.caller.minutes_left = value;
            r.caller.seconds_left = std::to_string(std::atoi(value) * 60);
        } else if (arg == "--rows") {
            if (!number_in(value, 0, 127))
                return fail("--rows takes 0 to 127", value);
            r.caller.rows = value;
        } else {
            return fail("unknown option", argv[i - 1]);
        }
    }
    if (r.dir.empty())
        return fail("no board directory", "give it as an argument");
    return true;
}

// The board's other callers, on nodes 2 to 4 (users 3, 5 and 6 of the name
// file), each doing something else; node 1's caller runs the door.
struct other_caller {
    const char *name;
    int user;
    const char *phone;
    std::uint8_t activity; // in the node record: 0 main menu, 1 reading messages, 11 downloading
    std::uint16_t speed;
    std::uint16_t detail;
};

const other_caller other_callers[] = {
    {"MARY MODEM", 3, "555-987-6543", 0, 28800, 0},
    {"PAT PACKET", 5, "555-246-8101", 1, 14400, 0},
    {"LEE LURKER", 6, "555-369-1212", 11, 9600, 23 * 60 + 30},
};

// The other caller on `node`, or null on node 1 and past node 4.
const other_caller *other_caller_on(int node)
{
    return node >= 2 && node <= 4 ? &other_callers[node - 2] : nullptr;
}

constexpr std::uint8_t node_in_use = 3;
constexpr std::uint8_t running_a_door = 8;
constexpr std::uint16_t flag_message_waiting = 0x0008;
constexpr int callers_user_number = 7;

// The caller of `node` (1-based): node 1's from the command line.
door_sys_values caller_of(const request &r, int node)
{
    door_sys_values v = r.caller;
    v.node = node;
    v.user_number = std::to_string(callers_user_number);
    if (const other_caller *c = other_caller_on(node)) {
        v.caller_name = c->name;
        v.user_number = std::to_string(c->user);
        v.home_phone = c->phone;
    }
    return v;
}

node_values record_of(const request &r, int node)
{
    node_values n;
    if (node == 1) {
        n.state = node_in_use;
        n.user = callers_user_number;
        n.activity = running_a_door;
        n.speed = 33600;
        n.detail = 1; // the first program of the drop file's list: this door
    } else if (const other_caller *c = other_caller_on(node)) {
        n.state = node_in_use;
        n.user = static_cast<std::uint16_t>(c->user);
        n.activity = c->activity;
        n.speed = c->speed;
        n.detail = c->detail;
        if (node == 2 && r.nodes >= 3)
            n.flags = flag_message_waiting;
    }
    return n;
}

board_options options_of(const request &r)
{
    board_options o;
    o.nodes.clear();
    for (int node = 1; node <= r.nodes; ++node)
        o.nodes.push_back(record_of(r, node));
    o.xtrn_dat = false; // every drop file is written below, node by node
    o.door_sys = false;
    o.host_files = r.format->host_files_required;
    o.lower_case_names = r.lower_case;
    o.user_names[callers_user_number - 1] = r.caller.caller_name;
    return o;
}

// Node `node`'s drop file, written; returns its path.
std::string write_drop_file(const request &r, const board_layout &b, const board_options &o, int node)
{
    std::string name = r.format->format_name; // "DORINFOn.DEF": n is the node
    if (std::size_t n = name.find('n'); n != std::string::npos)
        name.replace(n, 1, std::to_string(node));
    std::string path = b.root + "node" + std::to_string(node) + "/" + board_name(o, name);
    write_file(path, join_lines(writer_of(*r.format)(r, caller_of(r, node))));
    return path;
}

// A message from the caller on node 3 waits for the caller on node 2.
void write_waiting_message(const request &r, const board_layout &b, const board_options &o)
{
    if (!r.format->host_files_required || r.nodes < 3)
        return;
    write_file(b.data_dir + board_name(o, "MSGS/0003.MSG"),
               "\001_\001w\001hNode  3: \001gPAT PACKET\001n\001g sent you a message:\r\n"
               "\001w\001h\0014Lunch at noon?\001n\r\n");
}

// A board this tool made holds this file, so that making it again may
// empty the directory: any other directory with files in it is refused.
constexpr const char *board_mark = ".doorkit-board";

// DIR ready for a new board: made when missing, emptied when it is a board
// made before, left alone (false, after saying why) otherwise.
bool prepare_directory(const std::filesystem::path &dir)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::file_status status = fs::symlink_status(dir, error);
    if (fs::exists(status) && !fs::is_directory(status))
        return fail("is there and is no directory; give a new or empty one", dir.c_str());
    if (!fs::exists(status)) {
        if (!fs::create_directories(dir, error) && error)
            return fail(("can't make the directory (" + error.message() + ")").c_str(), dir.c_str());
        return true;
    }
    bool marked = fs::exists(dir / board_mark, error);
    if (!marked && !fs::is_empty(dir, error))
        return fail("holds files that doorkit-board did not make; give a new or empty directory", dir.c_str());
    // The entries first, then their removal: the iterator is stepped without
    // throwing, and never over a directory that is changing under it.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    for (const fs::path &entry : entries)
        if (!error)
            fs::remove_all(entry, error);
    if (error)
        return fail(("can't empty the board made before (" + error.message() + ")").c_str(), dir.c_str());
    return true;
}

// The board's files; false, after saying why, when one cannot be written.
bool make_whole_board(const request &r, const std::filesystem::path &dir, std::string &node1_drop)
{
    try {
        write_file((dir / board_mark).string(), "made by doorkit-board\n");
        board_options o = options_of(r);
        board_layout b = make_board(dir.string(), o);
        for (int node = 1; node <= r.nodes; ++node) {
            std::string drop = write_drop_file(r, b, o, node);
            if (node == 1)
                node1_drop = drop;
        }
        write_waiting_message(r, b, o);
    } catch (const std::exception &e) {
        return fail("can't make the board", e.what());
    }
    if (!std::filesystem::exists(node1_drop))
        return fail("could not write", node1_drop.c_str());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            show_help();
            return 0;
        }
    request r;
    if (!read_request(argc, argv, r))
        return 2;
    std::error_code error;
    std::filesystem::path dir = std::filesystem::absolute(r.dir, error).lexically_normal();
    std::string node1_drop;
    if (!prepare_directory(dir) || !make_whole_board(r, dir, node1_drop))
        return 1;
    std::printf("cd %s && DOOR --dropfile %s\n", (dir / "door/").c_str(), node1_drop.c_str());
    return 0;
}

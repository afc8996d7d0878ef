// doorkit-board: makes a whole board in a directory, so that a door built
// on the kit can be run and tested without a host: the drop file of the
// chosen format for each node, and NODE.DAB, USER/NAME.DAT and MSGS/ where
// that format's host keeps them. Prints the command line that runs a door
// on node 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board_fixture.h"

namespace {

struct format_row {
    const char *option;    // --format's value
    const char *file_name; // node 1's drop file ("n" becomes the node)
    bool host_files;       // NODE.DAB, USER/NAME.DAT and MSGS/ kept by the host
};

const format_row formats[] = {
    {"xtrn", "XTRN.DAT", true},       {"door.sys", "DOOR.SYS", false}, {"door32.sys", "DOOR32.SYS", false},
    {"dorinfo", "DORINFOn.DEF", false}, {"chain", "CHAIN.TXT", false},
};

struct request {
    std::string dir;
    const format_row *format = &formats[0];
    int nodes = 4;
    door_sys_values caller;
    std::string zip = "10001";
    bool lower_case = false;
};

void show_help()
{
    std::printf("usage: doorkit-board DIR [options]\n"
                "\n"
                "Makes a board in DIR (made anew) on which a door built on the door kit runs,\n"
                "and prints the command line that runs a door on node 1.\n"
                "\n"
                "options:\n"
                "  --format F      the drop file: xtrn (the default: XTRN.DAT, NODE.DAB,\n"
                "                  USER/NAME.DAT, MSGS/), door.sys, door32.sys, dorinfo, chain\n"
                "  --nodes N       nodes 1 to N (1 to 255; default 4)\n"
                "  --name NAME     the caller on node 1 (default JOHN CALLER)\n"
                "  --level N       the caller's security level (default 50)\n"
                "  --phone TEXT    the telephone number (default 555-123-4567)\n"
                "  --birth MM/DD/YY  the birth date (default 04/15/71)\n"
                "  --zip TEXT      the ZIP code (default 10001; XTRN.DAT only)\n"
                "  --rows N        the caller's screen rows (default 24)\n"
                "  --lower-case    every file name in lower case\n"
                "  -h, --help      show this text\n");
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
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--lower-case") {
            r.lower_case = true;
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
            for (const format_row &row : formats)
                if (std::strcmp(row.option, value) == 0)
                    r.format = &row;
            if (!r.format)
                return fail("no such format (xtrn, door.sys, door32.sys, dorinfo, chain)", value);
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
        } else if (arg == "--zip") {
            r.zip = value;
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

board_options options_of(const request &r)
{
    board_options o;
    o.nodes = std::vector<node_values>(static_cast<std::size_t>(r.nodes));
    o.xtrn_dat = r.format == &formats[0];
    o.door_sys = std::strcmp(r.format->option, "door.sys") == 0;
    o.host_files = r.format->host_files;
    o.lower_case_names = r.lower_case;
    o.drop.caller_name = r.caller.caller_name;
    o.drop.level = std::atoi(r.caller.level.c_str());
    o.drop.phone = r.caller.home_phone;
    o.drop.birth = r.caller.birth;
    o.drop.zip = r.zip;
    o.drop.rows = std::atoi(r.caller.rows.c_str());
    o.drop.node_count = r.nodes;
    o.door_sys_drop = r.caller;
    return o;
}

// The formats the board writer does not write itself.
std::string write_other_drop_file(const request &r, const board_layout &b, const board_options &o, int node)
{
    door_sys_values v = r.caller;
    v.node = node;
    std::string dir = b.root + "node" + std::to_string(node) + "/";
    std::string name = r.format->file_name;
    std::vector<std::string> lines;
    if (name == "DOOR32.SYS") {
        lines = door32_sys_lines(v);
    } else if (name == "DORINFOn.DEF") {
        name = "DORINFO" + std::to_string(node) + ".DEF";
        lines = dorinfo_lines(v);
    } else if (name == "CHAIN.TXT") {
        lines = chain_txt_lines(v);
    } else {
        return dir + board_name(o, name); // written by the board writer
    }
    write_file(dir + board_name(o, name), join_lines(lines));
    return dir + board_name(o, name);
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
    std::filesystem::path dir = std::filesystem::absolute(r.dir, error);
    remove_tree(dir.string());
    board_options o = options_of(r);
    board_layout b = make_board(dir.string(), o);
    std::string node1_drop;
    for (int node = 1; node <= r.nodes; ++node) {
        std::string drop = write_other_drop_file(r, b, o, node);
        if (node == 1)
            node1_drop = drop;
    }
    if (!std::filesystem::exists(node1_drop)) {
        fail("could not write", node1_drop.c_str());
        return 1;
    }
    std::printf("cd %s && DOOR --dropfile %s\n", b.door_dir.c_str(), node1_drop.c_str());
    return 0;
}

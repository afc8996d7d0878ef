/*
 * Builds a sample bulletin board on disk for tests: a directory per node with its drop files, the
 * host's node and name files, and the door's configuration. Pure functions turn plain value
 * structs into lines or packed bytes, join_lines gives lines their ending, and write_file puts the
 * result on disk unchanged. make_board ties these together and returns the paths it used.
 * Directories have to exist before write_file runs, since it creates none. No state is kept
 * between calls; everything lives in the arguments and the file system.
 */
#include "board_writer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<std::string> drop_lines(const drop_values &v)
{
    std::vector<std::string> lines = {
        v.caller_name, v.board_name, v.sysop_name, v.chat_name, v.status_dir, v.data_dir,
        std::to_string(v.node_count), std::to_string(v.this_node), std::to_string(v.seconds_left),
        v.terminal, std::to_string(v.rows), std::to_string(v.line_12), std::to_string(v.level),
        v.line_14, v.birth, v.line_16, std::to_string(v.user_number), v.phone,
        std::to_string(v.status_check), std::to_string(v.line_20), v.line_21, std::to_string(v.line_22),
        v.line_23, v.line_24,
    };
    lines.insert(lines.end(), v.lines_25_30.begin(), v.lines_25_30.end());
    lines.push_back(std::to_string(v.status_addr));
    // The count goes ahead of the names so a reader knows how many to take. Everything after them
    // moves with it: two names push b1_b4 two lines further down than none would.
    lines.push_back(std::to_string(v.xtrn_names.size()));
    lines.insert(lines.end(), v.xtrn_names.begin(), v.xtrn_names.end());
    lines.insert(lines.end(), v.b1_b4.begin(), v.b1_b4.end());
    for (const std::string &line : {v.b5, v.b6, v.b7, v.zip, v.b9, v.b10, v.idle_options, v.b12})
        lines.push_back(line);
    return lines;
}

std::vector<std::string> door_sys_lines(const door_sys_values &v)
{
    std::vector<std::string> lines = {
        "COM0:", "38400", "8", std::to_string(v.node), "Y", "Y", "N", "N", "N", v.caller_name,
        v.city, v.home_phone, v.work_phone, "SECRET", v.level, "12", v.last_call, v.seconds_left,
        v.minutes_left, v.graphics, v.rows, "N", "1,2", "1", "12/31/99", v.user_number, "Z", "0", "0", "0",
        "9999",
    };
    // The short form ends here at 31 lines; the long form adds 21 more, making 52.
    if (!v.long_form)
        return lines;
    const std::vector<std::string> long_lines = {
        v.birth, "/bbs/data/", "/bbs/gen/", v.sysop_name, v.alias, "00:00", "Y", "N", "Y", "7", "0",
        "12/21/26", "06:00", "05:00", "9999", "0", "0", "0", "A comment", "3", "10",
    };
    lines.insert(lines.end(), long_lines.begin(), long_lines.end());
    return lines;
}

// The minutes go through a number, so empty becomes "0" and "007" becomes "7"; text that doesn't
// start with a number makes std::stol throw. Only the exact string "GR" gives graphics "1".
std::vector<std::string> door32_sys_lines(const door_sys_values &v)
{
    long minutes = std::stol(v.minutes_left.empty() ? "0" : v.minutes_left);
    return {"0", "0", "115200", "doorkit-board 2.24", v.user_number, v.caller_name, "", v.level,
            std::to_string(minutes), v.graphics == "GR" ? "1" : "0", std::to_string(v.node)};
}

std::vector<std::string> dorinfo_lines(const door_sys_values &v)
{
    // Splits at the first space only: "Mary Ann Smith" gives "Mary" and "Ann Smith". With no
    // space, substr up to npos takes the whole name and the last name stays an empty line, so
    // later lines keep their places.
    std::size_t space = v.caller_name.find(' ');
    std::string first = v.caller_name.substr(0, space);
    std::string last = space == std::string::npos ? "" : v.caller_name.substr(space + 1);
    return {"The Sample Board", "SAM", "SYSOP", "COM0", "38400 BAUD,N,8,1", "0", first, last, v.city,
            v.graphics == "GR" ? "1" : "0", v.level, v.minutes_left, "-1"};
}

std::vector<std::string> chain_txt_lines(const door_sys_values &v)
{
    long seconds = std::stol(v.seconds_left.empty() ? "0" : v.seconds_left);
    return {v.user_number, "", v.caller_name, "", "25", "M", "100", "12/21/26", "80", v.rows, v.level, "0", "0",
            v.graphics == "GR" ? "1" : "0", "0", std::to_string(seconds), "/bbs/gfiles/", "/bbs/data/",
            "261221.LOG", "BBS.LOG", "KB", "0", "The Sample Board", "SAM SYSOP", "64000", "0", "0", "0", "0", "0",
            "8N1"};
}

// The last line gets an ending too, and no lines at all give an empty string.
std::string join_lines(const std::vector<std::string> &lines, const std::string &line_end)
{
    std::string out;
    for (const std::string &line : lines)
        out += line + line_end;
    return out;
}

// Replaces the whole file. Binary mode keeps each "\r\n" and control byte exactly as passed.
void write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as an empty string, the same as an empty file; use path_exists
// to tell them apart.
std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool path_exists(const std::string &path) { return fs::exists(path); }

void make_dirs(const std::string &path) { fs::create_directories(path); }

void remove_tree(const std::string &path)
{
    // Taking an error_code keeps remove_all from throwing on file system errors, so cleanup can go
    // on to the next directory.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// mkdtemp overwrites the X's in place, hence the writable string. The result ends in "/" so names
// can be appended directly; it is empty on failure, which callers must check.
std::string temp_dir(const std::string &tag)
{
    std::string pattern = (fs::temp_directory_path() / ("quizgate-" + tag + "-XXXXXX")).string();
    char *made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string();
}

// Packs 15 bytes without padding: three single bytes, then six 16-bit values, low byte first.
// extra goes low half first, so 0x12345678 is stored as 78 56 34 12.
std::string node_record_bytes(const node_values &n)
{
    std::string r;
    auto u8 = [&](unsigned v) { r.push_back(static_cast<char>(v & 0xFF)); };
    auto u16 = [&](unsigned v) { u8(v); u8(v >> 8); };
    u8(n.state);
    u8(n.error_count);
    u8(n.activity);
    u16(n.user);
    u16(n.speed);
    u16(n.flags);
    u16(n.detail);
    u16(n.extra & 0xFFFF);
    u16(n.extra >> 16);
    return r;
}

// Fixed-length records of width + 2 bytes, so record n starts at n * (width + 2). At width 25,
// "Ann" gets 22 bytes of \x03 and then CR LF; longer names are cut to the width.
std::string name_file_bytes(const std::vector<std::string> &names, int width)
{
    std::string out;
    for (const std::string &name : names) {
        std::string field = name.substr(0, static_cast<std::size_t>(width));
        field.resize(static_cast<std::size_t>(width), '\x03');
        out += field + "\r\n";
    }
    return out;
}

// Settings are read by position, so the empty strings hold places and must stay. The relative
// paths lead to the board's data and logs when resolved from a directory one level below its root,
// such as node1.
std::vector<std::string> sample_config_lines()
{
    const std::string a = "\001";
    return {
        "2",                           // run chance
        "10",                          // reduce level
        "", "", "", "",                // flags to add
        "", "", "", "",                // flags to remove
        "", "", "", "",                // exemptions and restrictions
        "0",                           // credits
        "../data/MSGS/",               // notify path
        "0001",                        // user to notify
        "../logs/",                    // log path
        "60",                          // skip level
        "YYY",                         // questions
        a + "h" + a + "c" + a + "h" + a + "y",  // header 1: bright cyan, bright yellow
        a + "h" + a + "g" + a + "h" + a + "w",  // header 2
        a + "n" + a + "b" + a + "h" + a + "m",  // header 3
        a + "h" + a + "w",             // prompt colour
        a + "h" + a + "r" + a + "h" + a + "y",  // notice 1
        a + "h" + a + "c" + a + "h" + a + "w",  // notice 2
        a + "h" + a + "g" + a + "h" + a + "w",  // notice 3
        a + "h" + a + "rThat is not what the board has on file.",
        a + "h" + a + "iYou have FAILED the caller verification.",
    };
}

std::string board_name(const board_options &options, const std::string &name)
{
    std::string out = name;
    if (options.lower_case_names)
        for (char &ch : out)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Slashes and digits pass through, so "USER/NAME.DAT" becomes "user/name.dat". The cast to
    // unsigned char matters because tolower is undefined for negative values.
    return out;
}

// root must not be empty, because back() needs a last character. The top-level directory names
// stay lower case whatever the options say; only names passed through named() change.
board_layout make_board(const std::string &root, const board_options &options)
{
    auto named = [&](const std::string &name) { return board_name(options, name); };
    board_layout b;
    b.root = root.back() == '/' ? root : root + "/";
    b.node_dir = b.root + "node1/";
    b.ctrl_dir = b.root + "ctrl/";
    b.data_dir = b.root + "data/";
    b.door_dir = b.root + "door/";
    for (const std::string &dir : {b.door_dir, b.root + "logs/"})
        make_dirs(dir);
    // Without host_files these directories aren't made, though ctrl_dir and data_dir are still
    // filled in the result.
    if (options.host_files)
        for (const std::string &dir : {b.ctrl_dir, b.data_dir + named("USER/"), b.data_dir + named("MSGS/")})
            make_dirs(dir);
    std::size_t node_count = options.nodes.size();
    for (std::size_t i = 0; i < node_count; ++i) {
        std::string dir = b.root + "node" + std::to_string(i + 1) + "/";
        make_dirs(dir);
        // Node 1 gets options.drop untouched, including its own node numbers. Later nodes get a
        // copy with theirs set: in a board of three, the last has this_node 3 and node_count 3.
        drop_values drop = options.drop;
        drop.this_node = static_cast<int>(i + 1);
        drop.node_count = static_cast<int>(node_count);
        if (options.xtrn_dat)
            write_file(dir + named("XTRN.DAT"),
                       join_lines(drop_lines(i == 0 ? options.drop : drop), options.drop_line_end));
        door_sys_values door_sys = options.door_sys_drop;
        if (i != 0)
            door_sys.node = static_cast<int>(i + 1);
        if (options.door_sys)
            write_file(dir + named("DOOR.SYS"), join_lines(door_sys_lines(door_sys), options.drop_line_end));
    }
    if (options.host_files) {
        // Records are joined in node order with nothing between them, so node n starts at byte (n
        // - 1) * 15.
        std::string records;
        for (const node_values &node : options.nodes)
            records += node_record_bytes(node);
        write_file(b.ctrl_dir + named("NODE.DAB"), records);
        write_file(b.data_dir + named("USER/NAME.DAT"), name_file_bytes(options.user_names, options.name_width));
    }
    // Always CR LF here; drop_line_end applies to the drop files alone.
    write_file(b.door_dir + named("QUIZGATE.CFG"), join_lines(options.config, "\r\n"));
    return b;
}

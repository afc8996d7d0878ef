// Writes the host's files of a board byte by byte, from their documented
// layouts, without the kit's readers or structures: XTRN.DAT, DOOR.SYS,
// INTRCRVN.DAT, NODE.DAB, USER/NAME.DAT, MSGS/ and QUIZGATE.CFG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The values of a drop file, as the host writes them.
struct drop_values {
    std::string caller_name = "JOHN CALLER";
    std::string board_name = "The Sample Board";
    std::string sysop_name = "SAM SYSOP";
    std::string chat_name = "CHAT GUEST";
    std::string status_dir = "../ctrl/";   // line 5
    std::string data_dir = "../data/";     // line 6
    int node_count = 4;
    int this_node = 1;
    long seconds_left = 3600;
    std::string terminal = "Y";            // Y colour ANSI, M monochrome ANSI, N none
    int rows = 24;
    long line_12 = 0;
    int level = 50;
    std::string line_14 = "";
    std::string birth = "04/15/71";
    std::string line_16 = "N";
    int user_number = 7;
    std::string phone = "555-123-4567";
    int status_check = 0;
    long line_20 = 0;
    std::string line_21 = "0";
    long line_22 = 0;
    std::string line_23 = "N";
    std::string line_24 = "N";
    std::vector<std::string> lines_25_30 = {"", "", "", "", "", ""};
    unsigned long status_addr = 0;
    std::vector<std::string> xtrn_names = {"Trade Wars", "Lord", "Chess"};
    std::vector<std::string> b1_b4 = {"", "", "", ""};
    std::string b5 = "0";
    std::string b6 = "";
    std::string b7 = "";
    std::string zip = "10001";
    std::string b9 = "";
    std::string b10 = "";
    std::string idle_options = "0";
    std::string b12 = "";
};

// Lines 1 to 32, the name lines and B1 to B12, without line ends.
std::vector<std::string> drop_lines(const drop_values &values);

// The values of the common drop file DOOR.SYS that other hosts write; the
// lines the door does not read hold typical values of their own.
struct door_sys_values {
    int node = 1;                            // line 4
    std::string caller_name = "JOHN CALLER"; // line 10
    std::string home_phone = "555-123-4567"; // line 12
    std::string work_phone = "555 123-9999"; // line 13
    std::string level = "50";                // line 15
    std::string seconds_left = "3600";       // line 18
    std::string minutes_left = "60";         // line 19
    std::string graphics = "GR";             // line 20: GR, NG or 7E
    std::string last_call = "12/21/26";      // line 17: a date of the host's own
    std::string rows = "24";                 // line 21
    std::string user_number = "7";           // line 26
    std::string birth = "04/15/71";          // line 32, long form only
    std::string sysop_name = "SAM SYSOP";    // line 35, long form only
    std::string alias = "JOHNNY";            // line 36, long form only
    std::string city = "SPRINGFIELD, IL";    // line 11
    bool long_form = true;                   // 52 lines, else 31
};

// Its 52 or 31 lines, without line ends.
std::vector<std::string> door_sys_lines(const door_sys_values &values);

// The drop files of today's other hosts, from the same values as DOOR.SYS:
// DOOR32.SYS (comm type 0: standard input and output), DORINFOn.DEF and
// CHAIN.TXT.
std::vector<std::string> door32_sys_lines(const door_sys_values &values);
std::vector<std::string> dorinfo_lines(const door_sys_values &values);
std::vector<std::string> chain_txt_lines(const door_sys_values &values);

// Joins lines with `line_end` after each one.
std::string join_lines(const std::vector<std::string> &lines, const std::string &line_end = "\r\n");

void write_file(const std::string &path, const std::string &bytes);
std::string read_file(const std::string &path);
bool path_exists(const std::string &path);
void make_dirs(const std::string &path);
void remove_tree(const std::string &path);
// A fresh, empty directory under the system's temporary directory.
std::string temp_dir(const std::string &tag);

// One 15-byte record of NODE.DAB, little-endian.
struct node_values {
    std::uint8_t state = 0;
    std::uint8_t error_count = 0;
    std::uint8_t activity = 0;
    std::uint16_t user = 0;
    std::uint16_t speed = 0;
    std::uint16_t flags = 0;
    std::uint16_t detail = 0;
    std::uint32_t extra = 0;
};
std::string node_record_bytes(const node_values &node);

// USER/NAME.DAT: each name padded with 0x03 to `width` (25 or 30), then CR LF.
std::string name_file_bytes(const std::vector<std::string> &names, int width);

// The 29 lines of QUIZGATE.CFG (colours as raw 0x01 codes).
std::vector<std::string> sample_config_lines();

// A whole board under `root`:
//   root/node1/ .. nodeN/   XTRN.DAT (and/or DOOR.SYS) per node
//   root/ctrl/NODE.DAB
//   root/data/USER/NAME.DAT, root/data/MSGS/
//   root/door/QUIZGATE.CFG  (the door's current directory)
//   root/logs/
struct board_layout {
    std::string root;
    std::string node_dir;  // node 1, ending in '/'
    std::string ctrl_dir;
    std::string data_dir;
    std::string door_dir;  // holds QUIZGATE.CFG
};

struct board_options {
    drop_values drop;
    std::vector<std::string> user_names = {"SAM SYSOP", "JOHN CALLER", "MARY MODEM", "", "PAT PACKET",
                                           "LEE LURKER", "JOHN CALLER"};
    int name_width = 25;
    std::vector<node_values> nodes = std::vector<node_values>(4);
    std::vector<std::string> config = sample_config_lines();
    std::string drop_line_end = "\r\n";
    bool xtrn_dat = true;            // XTRN.DAT in each node directory
    bool door_sys = false;           // DOOR.SYS in each node directory
    door_sys_values door_sys_drop;
    bool host_files = true;          // NODE.DAB, USER/NAME.DAT and MSGS/
    bool lower_case_names = false;   // every file name above in lower case
};

// `name` as the board of `options` writes it.
std::string board_name(const board_options &options, const std::string &name);

board_layout make_board(const std::string &root, const board_options &options = board_options{});

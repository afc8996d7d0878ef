// Creates the sample board that `make demo` runs the door against: four
// nodes, each with a caller of its own in its drop file and its node record,
// and a message waiting for the caller on node 2.
#include <cstdio>
#include <string>

#include "board_fixture.h"

namespace {

struct demo_caller {
    const char *name;
    int user;
    const char *phone;
    std::uint8_t activity; // what the node record says the caller is doing
    std::uint16_t speed;
};

// Users 7, 3, 5 and 6 of the sample name file.
const demo_caller callers[] = {
    {"JOHN CALLER", 7, "555-123-4567", 8, 33600},  // running an external program: this door
    {"MARY MODEM", 3, "555-987-6543", 0, 28800},   // at the main menu
    {"PAT PACKET", 5, "555-246-8101", 1, 14400},   // reading messages
    {"LEE LURKER", 6, "555-369-1212", 11, 9600},   // downloading
};

constexpr std::uint16_t flag_user_msg = 0x0008;

void usage(const char *program) { std::fprintf(stderr, "usage: %s <board directory>\n", program); }

} // namespace

int main(int argc, char **argv)
{
    // The directory is made anew: an option (--help) is no directory to clear.
    if (argc != 2 || argv[1][0] == '-') {
        usage(argv[0]);
        return 2;
    }
    remove_tree(argv[1]);
    board_options options;
    options.drop.xtrn_names = {"Quizgate", "Trade Wars", "Chess"};
    for (std::size_t i = 0; i < options.nodes.size(); ++i) {
        node_values &node = options.nodes[i];
        node.state = 3; // in use
        node.user = static_cast<std::uint16_t>(callers[i].user);
        node.activity = callers[i].activity;
        node.speed = callers[i].speed;
        node.detail = node.activity == 8 ? 1 : node.activity == 11 ? 23 * 60 + 30 : 0;
    }
    options.nodes[1].flags = flag_user_msg;
    board_layout board = make_board(argv[1], options);
    for (std::size_t i = 0; i < options.nodes.size(); ++i) {
        drop_values drop = options.drop;
        drop.caller_name = callers[i].name;
        drop.user_number = callers[i].user;
        drop.phone = callers[i].phone;
        drop.this_node = static_cast<int>(i + 1);
        drop.node_count = static_cast<int>(options.nodes.size());
        write_file(board.root + "node" + std::to_string(i + 1) + "/XTRN.DAT", join_lines(drop_lines(drop)));
    }
    write_file(board.data_dir + "MSGS/0003.MSG",
               "\001_\001w\001hNode  3: \001gPAT PACKET\001n\001g sent you a message:\r\n\001w\001h\0014Lunch at noon?\001n\r\n");
    std::printf("%s\n", board.root.c_str());
    return 0;
}

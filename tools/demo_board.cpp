// Creates the sample board that `make demo` runs the door against.
#include <cstdio>

#include "board_fixture.h"

int main(int argc, char **argv)
{
    // The directory is made anew: an option (--help) is no directory to clear.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <board directory>\n", argv[0]);
        return 2;
    }
    remove_tree(argv[1]);
    board_options options;
    options.nodes[1].state = 3; // node 2 in use by MARY MODEM at the main menu
    options.nodes[1].user = 3;
    options.nodes[1].speed = 28800;
    board_layout board = make_board(argv[1], options);
    std::printf("%s\n", board.root.c_str());
    return 0;
}

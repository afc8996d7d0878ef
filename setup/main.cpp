// quizgate-setup: the system operator's dialog that creates or changes
// QUIZGATE.CFG.
//
// Exit status: 0 when the file was written or the operator left without
// writing (declined to create it, aborted at the last question); 1 when it
// could not start (the kit's start-up failures, an unreadable file) or the
// write failed; 2 for a wrong command line.
#include <cstdlib>

#include "doorkit/platform.h"
#include "setup.h"

using namespace doorkit;

int main(int argc, char **argv)
{
    platform_start();
    switch (read_setup_command_line(argc, argv, std::getenv("CRVNNODE"))) {
    case SETUP_HELP:
        show_setup_help();
        door_exit(0);
    case SETUP_VERSION:
        show_setup_version();
        door_exit(0);
    case SETUP_BAD_OPTION:
        show_setup_usage();
        door_exit(setup_exit_usage);
    case SETUP_RUN:
        break;
    }
    door_init();
    drain_keys(); // type-ahead on the caller's line, once it is chosen
    bool new_file = load_setup_config();
    show_title();
    ask_board_kind();
    if (new_file)
        take_directories_from_board();
    if (!run_passes())
        door_exit(setup_exit_done);
    write_and_exit();
}

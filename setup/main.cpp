// quizgate-setup: the system operator's dialog that creates or changes
// QUIZGATE.CFG.
//
// Exit status: 1 after the file was written and after the usage text; 0
// when the operator declined to create the file, aborted at the last
// question, or the file could not be written; 1 from the kit's start-up
// failures.
#include <cstdlib>

#include "platform.h"
#include "setup.h"

int main(int argc, char **argv)
{
    platform_start();
    drain_keys();
    switch (read_setup_command_line(argc, argv, std::getenv("CRVNNODE"))) {
    case SETUP_HELP:
        show_setup_help();
        door_exit(0);
    case SETUP_VERSION:
        show_setup_version();
        door_exit(0);
    case SETUP_USAGE:
        show_setup_usage();
        console_key();
        door_exit(1);
    case SETUP_RUN:
        break;
    }
    door_init();
    load_setup_config();
    show_title();
    if (!run_passes())
        door_exit(0);
    write_and_exit();
}

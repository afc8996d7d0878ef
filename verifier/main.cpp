// quizgate: asks a caller one question whose answer the board holds.
#include <cstdio>
#include <cstdlib>

#include "config_file.h"
#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;

int main(int argc, char **argv)
{
    command_action action = read_command_line(argc, argv, std::getenv("CRVNNODE"));
    // The kept answers' commands act on QUIZGATE.ANS in the current
    // directory, without a node.
    if (action == COMMAND_KEPT_ANSWERS)
        return list_kept_answers();
    if (action == COMMAND_FORGET)
        return forget_kept_answers(verifier_run.options.forget_user.c_str());
    if (action == COMMAND_CHECK)
        run_check(); // on the system operator's own terminal, as it is
    if (action == COMMAND_USAGE && verifier_run.options.check) {
        tell_starter("--check needs the node directory or --dropfile");
        door_exit(2);
    }
    platform_start();
    switch (action) {
    case COMMAND_HELP:
        show_help();
        door_exit(0);
    case COMMAND_BAD_OPTION:
        show_usage();
        door_exit(2);
    case COMMAND_VERSION:
        show_version();
        door_exit(0);
    case COMMAND_USAGE:
        tell_operator("no node directory: give it as the last argument, or in CRVNNODE");
        show_usage();
        drain_keys();
        console_key();
        door_exit(0);
    case COMMAND_RUN:
    case COMMAND_CHECK:
    case COMMAND_KEPT_ANSWERS:
    case COMMAND_FORGET:
        break;
    }
    door_init();
    // Type-ahead is thrown away on the caller's line, once it is chosen: a
    // socket line never reads standard input, whose end is no hang-up.
    drain_keys();
    if (door.local_mode)
        make_up_local_answers();
    load_config(verifier_run.config);
    keep_operator_notes_in_the_log();
    seed_random(static_cast<unsigned>(platform.now_seconds() & 0xFFFF));
    int r = draw_run_chance(run_chance_value(verifier_run.config.run_chance.c_str()));
    show_header();
    if (door.local_mode)
        show_local_answers();
    run_gate(r);
    run_questions();
}

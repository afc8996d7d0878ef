// The door's run after its gate: the record of its state, the questions'
// two tries and what follows them (the failure, the debug screen of the
// settings, the verdict's pause).
#include <string>

#include "config_screen.h"
#include "verifier.h"

using namespace doorkit;

verifier_run_record verifier_run;

void show_configuration()
{
    const quizgate_config &c = verifier_run.config;
    clear_screen();
    put_text("\001r\001hDEBUG MODE \001bSysOp Configuration Info\r\n\001n");
    const char *notice = verifier_run.asked.notice_name.empty() ? c.notify_path.c_str() : verifier_run.asked.notice_name.c_str();
    auto notify = static_cast<std::uint16_t>(parse_number(c.notify_user.c_str()));
    fixed_text<25> name;
    name.assign(username(notify));
    std::string skip = std::to_string(skip_level_value(c));
    show_config_lines(c, {.notice = notice, .notify_user = notify, .notify_name = name.c_str(),
                          .log = log_file_path(c).c_str(), .skip_level = skip.c_str()},
                      0);
    print_text("\001b\001hWrong Answer Message: %s\r\n", c.wrong_msg.c_str());
    print_text("\001b\001hFAILED Message: %s\r\n", c.failed_msg.c_str());
}

namespace {

bool pause_wanted()
{
    if (verifier_run.options.pause_at_end >= 0)
        return verifier_run.options.pause_at_end == 1;
    return !door.board.host_pauses_after_door;
}

} // namespace

void end_after_verdict(int code)
{
    if (pause_wanted()) {
        set_limit_exit_code(code); // a hang-up or the idle limit at the pause changes nothing
        pause_screen();
    }
    door_exit(code);
}

[[noreturn]] void run_questions()
{
    question_kind q = verifier_run.asked.question;
    verifier_run.asked.second_try = false;
    if (q != QUESTION_NONE) {
        ask_once(q);
        if (!verifier_run.asked.passed)
            print_text("%s ,Try Again\r\n", verifier_run.config.wrong_msg.c_str());
    }
    door_reload();
    if (door.local_mode)
        make_up_local_answers(); // read afresh, as a drop file would be
    if (q != QUESTION_NONE && !verifier_run.asked.passed) {
        verifier_run.asked.second_try = true;
        ask_once(q);
        if (!verifier_run.asked.passed)
            carry_out_failure();
    }
    bool sysop = door.caller_level >= 90;
    // A system operator is let off: no account change of any kind.
    bool failed = q != QUESTION_NONE && !verifier_run.asked.passed && !sysop;
    if (failed)
        run_failure_hook(failure_hook_timeout_ms);
    if (verifier_run.options.debug_mode == 1 && sysop)
        show_configuration();
    if (verifier_run.asked.passed)
        put_text("\001r\001h\001iCongratulations!!!   \001n\001h\001bYou passed with Flying Colors\r\n");
    int code = failed ? verifier_run.options.fail_exit : 0;
    if (sysop) {
        pause_screen(); // a system operator's pause, on every board
        put_text("\001n\001h");
        door_exit(code);
    }
    put_text("\001n\001h");
    if (q == QUESTION_NONE)
        door_exit(code); // no verdict to read: the caller is not held at a pause
    end_after_verdict(code);
}

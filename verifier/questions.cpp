// The chosen question, its form checks and comparison, the second try, and
// the end of the run.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "config_file.h"
#include "verifier.h"

namespace {

struct question_form {
    const char *asked;
    int width;
    std::uint16_t mode;
};

const question_form forms[] = {
    {"", 0, 0},
    {"Please Enter Last 4 Digits", 4, MODE_FIELD | MODE_KEEP_TEXT},
    {"Please Enter Your Zip Code", 10, MODE_FIELD | MODE_KEEP_TEXT | MODE_UPPER},
    {"Please Enter Your Birthdate", 8, MODE_FIELD | MODE_KEEP_TEXT | MODE_UPPER},
};

const char *prompt_colour() { return verifier_config.prompt_color.c_str(); }

void show_prompt(question_kind q)
{
    switch (q) {
    case QUESTION_PHONE:
        print_text("\n\r%sPlease Enter Last 4 Digits \001w%.8s \001w", prompt_colour(), door.caller_phone.c_str());
        break;
    case QUESTION_ZIP:
        print_text("\r\n%sPlease Enter Your ZIP CODE\001w: \001y", prompt_colour());
        break;
    case QUESTION_BIRTH:
        print_text("\r\n%sPlease Enter Your Birthdate (MM/DD/YY) : ", prompt_colour());
        break;
    case QUESTION_NONE:
        break;
    }
}

void show_complaint(question_kind q)
{
    switch (q) {
    case QUESTION_PHONE:
        print_text("\n\r%sMake Sure at Least 4 Digits are Entered", prompt_colour());
        break;
    case QUESTION_ZIP:
        print_text("\n\r%sMake Sure Proper Format Was Entered", prompt_colour());
        break;
    case QUESTION_BIRTH:
        print_text("\n\rMake Sure Correct Format was Entered MM/DD/YY");
        break;
    case QUESTION_NONE:
        break;
    }
}

// The answer the board holds for the question.
void expected_answer(question_kind q, fixed_text<10> &expected)
{
    expected.clear();
    switch (q) {
    case QUESTION_PHONE:
        if (door.caller_phone.len() > 8)
            expected.assign(door.caller_phone.c_str() + 8);
        break;
    case QUESTION_ZIP:
        expected.assign(door.caller_zip.c_str());
        cut_zip_code(expected.data());
        break;
    case QUESTION_BIRTH:
        expected.assign(door.caller_birth.c_str());
        break;
    case QUESTION_NONE:
        break;
    }
}

// The question being asked, and whether it is its second try.
question_kind asking = QUESTION_NONE;
bool second_try = false;

// Runs when the door ends while a question waits for its answer.
void log_leaving_caller()
{
    fixed_text<10> expected;
    expected_answer(asking, expected);
    log_left_without_answering(expected.c_str(),
                               second_try ? verifier_state.answer_text.c_str() : nullptr);
}

// Asks until the answer has the question's form. A caller who leaves in
// the meantime (hang-up, a limit, the host) leaves a log entry.
void read_answer(question_kind q, fixed_text<10> &answer)
{
    asking = q;
    set_exit_action(log_leaving_caller);
    for (;;) {
        show_prompt(q);
        answer.clear();
        edit_line(answer.data(), forms[q].width, forms[q].mode);
        if (answer_has_form(q, answer.c_str()))
            break;
        show_complaint(q);
    }
    set_exit_action(nullptr);
}

} // namespace

bool answer_has_form(question_kind q, const char *answer)
{
    std::size_t length = visible_length(answer);
    switch (q) {
    case QUESTION_PHONE: return length == 4;
    case QUESTION_ZIP: return length >= 4;
    case QUESTION_BIRTH: return length == 8 && std::strchr(answer, '/') != nullptr;
    case QUESTION_NONE: break;
    }
    return false;
}

void cut_zip_code(char *zip)
{
    for (std::size_t i = 1; zip[0] && zip[i]; ++i) {
        if (zip[i] == '-' && zip[i - 1] != '-') {
            zip[i] = '\0';
            return;
        }
    }
}

// The ZIP code is compared without regard to case: the answer arrives
// upper-cased, and a postal code may be stored in lower case.
bool answer_matches(question_kind q, const char *answer, const char *expected)
{
    if (q == QUESTION_ZIP)
        return strcasecmp(answer, expected) == 0;
    return std::strcmp(answer, expected) == 0;
}

void ask_once(question_kind q)
{
    verifier_state.asked_text.assign(forms[q].asked);
    fixed_text<10> answer;
    read_answer(q, answer);
    if (q == QUESTION_ZIP)
        cut_zip_code(answer.data());
    fixed_text<10> expected;
    expected_answer(q, expected);
    if (answer_matches(q, answer.c_str(), expected.c_str()))
        verifier_state.passed = 1;
    verifier_state.answer_text = answer;
    verifier_state.expected_text = expected;
}

void show_configuration()
{
    const verifier_config_record &c = verifier_config;
    clear_screen();
    put_text("\001r\001hDEBUG MODE \001bSysOp Configuration Info\r\n\001n");
    print_text("\001h\001bRun Chance: \001h\001y%.2s\r\n\001n", c.run_chance.c_str());
    print_text("\001h\001bLevel to Reduce User: \001h\001y%.2s\r\n\001n", c.reduce_level.c_str());
    print_text("\001h\001bRemove Flag set 1: \001y%.27s\r\n\001n", c.flags_remove[0].c_str());
    print_text("\001b\001hRemove Flag set 2: \001y%.27s\r\n\001n", c.flags_remove[1].c_str());
    print_text("\001b\001hRemove Flag Set 3: \001y%.27s\r\n\001n", c.flags_remove[2].c_str());
    print_text("\001b\001hRemove Flag Set 4: \001y%.27s\r\n\001n", c.flags_remove[3].c_str());
    for (int i = 0; i < 4; ++i)
        print_text("\001b\001hFlag Add Set %d: \001y%.27s\r\n\001n", i + 1, c.flags_add[i].c_str());
    print_text("\001b\001hExemption Add Set: \001y%.27s\r\n\001n", c.exempt_add.c_str());
    print_text("\001b\001hExemption Remove Set: \001y%.27s\r\n\001n", c.exempt_remove.c_str());
    print_text("\001b\001hRestriction Add Set: \001y%.27s\r\n\001n", c.restrict_add.c_str());
    print_text("\001b\001hRestriction Remove Set: \001y%.27s\r\n\001n", c.restrict_remove.c_str());
    print_text("\001b\001hRemove Credits: \001y%.10s\r\n\001n", c.credits.c_str());
    print_text("\001b\001hNotify Message Path: \001y%s\r\n\001n", c.notify_path.c_str());
    int notify = static_cast<int>(parse_number(c.notify_user.c_str()));
    print_text("\001b\001hUser to Notify: \001y#%d %s\r\n\001n", notify,
               username(static_cast<std::uint16_t>(notify)));
    print_text("\001b\001hLog File Path: \001y%s\r\n\001n", c.log_file.c_str());
    print_text("\001b\001hSecurity level to Skip: \001y%d\r\n\001n", c.skip_level);
    print_text("\001b\001hWrong Answer Message: %s\r\n", c.wrong_msg.c_str());
    print_text("\001b\001hFAILED Message: %s\r\n", c.failed_msg.c_str());
}

[[noreturn]] void run_questions()
{
    question_kind q = verifier_state.question;
    second_try = false;
    if (q != QUESTION_NONE) {
        ask_once(q);
        if (!verifier_state.passed)
            print_text("%s ,Try Again\r\n", verifier_config.wrong_msg.c_str());
    }
    door_reload();
    if (q != QUESTION_NONE && !verifier_state.passed) {
        second_try = true;
        ask_once(q);
        if (!verifier_state.passed)
            carry_out_failure();
    }
    bool sysop = door.caller_level >= 90;
    // A system operator is let off: no account change of any kind.
    bool failed = q != QUESTION_NONE && !verifier_state.passed && !sysop;
    if (failed)
        run_failure_hook(failure_hook_timeout_ms);
    if (verifier_state.debug_mode == 1 && sysop)
        show_configuration();
    if (verifier_state.passed)
        put_text("\001r\001h\001iCongratulations!!!   \001n\001h\001bYou passed with Flying Colors\r\n");
    if (sysop)
        pause_screen();
    put_text("\001n\001h");
    door_exit(failed ? failure_options.fail_exit : 0);
}

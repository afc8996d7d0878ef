// The chosen question, its form checks and comparison, the second try, and
// the end of the run.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "config_file.h"
#include "doorkit/platform.h"
#include "config_screen.h"
#include "verifier.h"

using namespace doorkit;

namespace {

const char *prompt_colour() { return verifier_run.config.prompt_color.c_str(); }

// A line feed that an untrimmed drop-file field keeps is no answer.
bool has_content(const char *text)
{
    for (const char *p = text; *p; ++p)
        if (*p != '\n' && *p != '\r')
            return true;
    return false;
}

// The telephone number as the board writes it: "555-123-" shown in front
// of the field, then the four digits asked for.
const char *phone_digits() { return door.caller_phone.len() > 8 ? door.caller_phone.c_str() + 8 : ""; }

void prompt_phone(const char *lead, const char *colour)
{
    print_text("%s%sPlease Enter Last 4 Digits \001w%.8s \001w", lead, colour, door.caller_phone.c_str());
}
void prompt_zip(const char *lead, const char *colour)
{
    print_text("%s%sPlease Enter Your ZIP CODE\001w: \001y", lead, colour);
}
void prompt_birth(const char *lead, const char *colour)
{
    print_text("%s%sPlease Enter Your Birthdate (MM/DD/YY) : ", lead, colour);
}

void complain_phone() { print_text("\n\r%sMake Sure at Least 4 Digits are Entered", prompt_colour()); }
void complain_zip() { print_text("\n\r%sMake Sure Proper Format Was Entered", prompt_colour()); }
void complain_birth() { print_text("\n\rMake Sure Correct Format was Entered MM/DD/YY"); }

bool phone_form(const char *answer) { return visible_length(answer) == 4; }
bool zip_form(const char *answer) { return visible_length(answer) >= 4; }
bool birth_form(const char *answer) { return visible_length(answer) == 8 && std::strchr(answer, '/') != nullptr; }

void expect_phone(fixed_text<10> &expected) { expected.assign(phone_digits()); }
void expect_zip(fixed_text<10> &expected)
{
    expected.assign(door.caller_zip.c_str());
    cut_zip_code(expected.data());
}
void expect_birth(fixed_text<10> &expected) { expected.assign(door.caller_birth.c_str()); }

// A value that is there but looks made up; null when absent or real-looking.
const char *phone_made_up()
{
    if (!door.board.holds_phone || !has_content(phone_digits()))
        return nullptr;
    return phone_placeholder(door.caller_phone.c_str());
}
const char *zip_made_up() { return nullptr; } // no host writes one in place of a code
const char *birth_made_up()
{
    if (!door.board.holds_birth || !has_content(door.caller_birth.c_str()))
        return nullptr;
    return birth_placeholder(door.caller_birth.c_str(), platform.now_seconds());
}

bool phone_held() { return door.board.holds_phone && has_content(phone_digits()) && !phone_made_up(); }
bool zip_held() { return door.board.holds_zip && has_content(door.caller_zip.c_str()); }
bool birth_held() { return door.board.holds_birth && has_content(door.caller_birth.c_str()) && !birth_made_up(); }

// Every fact of a question kind, in the order of QUIZGATE.CFG line 20's
// letters.
const question_row rows[] = {
    {.kind = QUESTION_PHONE,
     .asked = "Please Enter Last 4 Digits",
     .show_prompt = prompt_phone,
     .prompt_lead = "\n\r",
     .show_complaint = complain_phone,
     .width = 4,
     .mode = MODE_FIELD | MODE_KEEP_TEXT,
     .has_form = phone_form,
     .expected = expect_phone,
     .held = phone_held,
     .made_up = phone_made_up,
     .value_name = "telephone number",
     .cut_at_dash = false,
     .case_blind = false,
     .hook_word = "phone"},
    {.kind = QUESTION_ZIP,
     .asked = "Please Enter Your Zip Code",
     .show_prompt = prompt_zip,
     .prompt_lead = "\r\n",
     .show_complaint = complain_zip,
     .width = 10,
     .mode = MODE_FIELD | MODE_KEEP_TEXT | MODE_UPPER,
     .has_form = zip_form,
     .expected = expect_zip,
     .held = zip_held,
     .made_up = zip_made_up,
     .value_name = "ZIP code",
     // The answer is cut like the stored code, and compared without regard
     // to case: it arrives upper-cased, a postal code may be stored in
     // lower case.
     .cut_at_dash = true,
     .case_blind = true,
     .hook_word = "zip"},
    {.kind = QUESTION_BIRTH,
     .asked = "Please Enter Your Birthdate",
     .show_prompt = prompt_birth,
     .prompt_lead = "\r\n",
     .show_complaint = complain_birth,
     .width = 8,
     .mode = MODE_FIELD | MODE_KEEP_TEXT | MODE_UPPER,
     .has_form = birth_form,
     .expected = expect_birth,
     .held = birth_held,
     .made_up = birth_made_up,
     .value_name = "birth date",
     .cut_at_dash = false,
     .case_blind = false,
     .hook_word = "birthdate"},
};

// The answer the board holds for the question.
void expected_answer(question_kind q, fixed_text<10> &expected)
{
    expected.clear();
    if (const question_row *row = question_of(q))
        row->expected(expected);
}

// Runs when the door ends while a question waits for its answer.
void log_leaving_caller()
{
    fixed_text<10> expected;
    expected_answer(verifier_run.asked.asking, expected);
    log_left_without_answering(expected.c_str(),
                               verifier_run.asked.second_try ? verifier_run.asked.answer_text.c_str() : nullptr);
}

// Asks until the answer has the question's form. A caller who leaves in
// the meantime (hang-up, a limit, the host) leaves a log entry.
void read_answer(const question_row &row, fixed_text<10> &answer)
{
    verifier_run.asked.asking = row.kind;
    set_exit_action(log_leaving_caller);
    for (;;) {
        row.show_prompt(row.prompt_lead, prompt_colour());
        answer.clear();
        edit_line(answer.data(), row.width, row.mode);
        if (row.has_form(answer.c_str()))
            break;
        row.show_complaint();
    }
    set_exit_action(nullptr);
}

} // namespace

const question_row *question_of(question_kind q)
{
    for (const question_row &row : rows)
        if (row.kind == q)
            return &row;
    return nullptr;
}

const question_row *question_at(int letter)
{
    return letter >= 0 && letter < static_cast<int>(sizeof rows / sizeof rows[0]) ? &rows[letter] : nullptr;
}

bool answer_has_form(question_kind q, const char *answer)
{
    const question_row *row = question_of(q);
    return row && row->has_form(answer);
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

bool answer_matches(question_kind q, const char *answer, const char *expected)
{
    const question_row *row = question_of(q);
    if (row && row->case_blind)
        return strcasecmp(answer, expected) == 0;
    return std::strcmp(answer, expected) == 0;
}

void ask_once(question_kind q)
{
    const question_row *row = question_of(q);
    if (!row)
        return;
    verifier_run.asked.asked_text.assign(row->asked);
    fixed_text<10> answer;
    read_answer(*row, answer);
    if (row->cut_at_dash)
        cut_zip_code(answer.data());
    fixed_text<10> expected;
    expected_answer(q, expected);
    if (answer_matches(q, answer.c_str(), expected.c_str()))
        verifier_run.asked.passed = 1;
    verifier_run.asked.answer_text = answer;
    verifier_run.asked.expected_text = expected;
}

// The chosen question, its form checks and comparison, the second try, and
// the end of the run.
#include <cctype>
#include <cstring>
#include <string>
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
void prompt_real_name(const char *lead, const char *colour)
{
    print_text("%s%sPlease Enter Your Real Name\001w: \001y", lead, colour);
}
void prompt_city(const char *lead, const char *colour)
{
    print_text("%s%sPlease Enter Your City\001w: \001y", lead, colour);
}

void complain_phone() { print_text("\n\r%sMake Sure at Least 4 Digits are Entered", prompt_colour()); }
void complain_zip() { print_text("\n\r%sMake Sure Proper Format Was Entered", prompt_colour()); }
void complain_birth() { print_text("\n\rMake Sure Correct Format was Entered MM/DD/YY"); }
void complain_empty() { print_text("\n\r%sMake Sure an Answer Was Entered", prompt_colour()); }

bool phone_form(const char *answer) { return visible_length(answer) == 4; }
bool zip_form(const char *answer) { return visible_length(answer) >= 4; }
bool birth_form(const char *answer) { return visible_length(answer) == 8 && std::strchr(answer, '/') != nullptr; }
std::string compared_words(const char *text);
bool some_text(const char *answer) { return !compared_words(answer).empty(); }

// A name or a town as compared: its words in upper case, one space apart.
std::string compared_words(const char *text)
{
    std::string words;
    for (const char *p = text; *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            if (!words.empty() && words.back() != ' ')
                words.push_back(' ');
        } else {
            words.push_back(static_cast<char>(std::toupper(ch)));
        }
    }
    if (!words.empty() && words.back() == ' ')
        words.pop_back();
    return words;
}
// A town up to its first comma ("Springfield, IL": Springfield).
std::string town_of(const char *city)
{
    const char *comma = std::strchr(city, ',');
    return compared_words(std::string(city, comma ? static_cast<std::size_t>(comma - city) : std::strlen(city)).c_str());
}

bool same_text(const char *answer, const char *expected) { return std::strcmp(answer, expected) == 0; }
bool same_ignoring_case(const char *answer, const char *expected) { return strcasecmp(answer, expected) == 0; }
bool same_name(const char *answer, const char *expected)
{
    return compared_words(answer) == compared_words(expected);
}
bool same_town(const char *answer, const char *expected) { return town_of(answer) == town_of(expected); }

// The forms of answers the door keeps: as typed, upper-cased as compared,
// or the town.
std::string as_typed(const char *answer) { return answer; }
std::string upper_cased(const char *answer) { return compared_words(answer); }
std::string town_form(const char *answer) { return town_of(answer); }

void expect_phone(answer_value &expected) { expected.assign(phone_digits()); }
void expect_zip(answer_value &expected)
{
    expected.assign(door.caller_zip.c_str());
    cut_zip_code(expected.data());
}
void expect_birth(answer_value &expected) { expected.assign(door.caller_birth.c_str()); }
void expect_real_name(answer_value &expected) { expected.assign(door.caller_real_name.c_str()); }
void expect_city(answer_value &expected) { expected.assign(door.caller_city.c_str()); }

// A value that is there but looks made up; null when absent or real-looking.
const char *phone_made_up()
{
    if (!board_holds(door.board, DATUM_PHONE) || !has_content(phone_digits()))
        return nullptr;
    return phone_placeholder(door.caller_phone.c_str());
}
const char *not_made_up() { return nullptr; } // no host writes one in its place
const char *birth_made_up()
{
    if (!board_holds(door.board, DATUM_BIRTH) || !has_content(door.caller_birth.c_str()))
        return nullptr;
    return birth_placeholder(door.caller_birth.c_str(), platform.now_seconds());
}
const char *city_made_up()
{
    if (!board_holds(door.board, DATUM_CITY) || !some_text(door.caller_city.c_str()))
        return nullptr;
    return city_placeholder(door.caller_city.c_str());
}

bool phone_held() { return board_holds(door.board, DATUM_PHONE) && has_content(phone_digits()) && !phone_made_up(); }
bool zip_held() { return board_holds(door.board, DATUM_ZIP) && has_content(door.caller_zip.c_str()); }
bool birth_held()
{
    return board_holds(door.board, DATUM_BIRTH) && has_content(door.caller_birth.c_str()) && !birth_made_up();
}
// A real name is an answer only beside a handle that differs from it: a
// host that writes the handle twice holds no real name.
bool real_name_held()
{
    const char *real = door.caller_real_name.c_str();
    return board_holds(door.board, DATUM_REAL_NAME) && some_text(real) && some_text(door.caller_handle.c_str()) &&
           !same_name(real, door.caller_handle.c_str());
}
bool city_held() { return board_holds(door.board, DATUM_CITY) && some_text(door.caller_city.c_str()) && !city_made_up(); }

// Every fact of a question kind, in the order of QUIZGATE.CFG line 20's
// letters.
const question_row rows[] = {
    {.kind = QUESTION_PHONE,
     .datum = DATUM_PHONE,
     .asked = "Please Enter Last 4 Digits",
     .setup_label = "ASK USER FOR LAST FOUR DIGITS OF PHONE NUMBER?:",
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
     .cut_answer = nullptr,
     .same = same_text,
     .hook_word = "phone",
     .local_value = "555-123-4567",
     .kept_form = as_typed},
    {.kind = QUESTION_ZIP,
     .datum = DATUM_ZIP,
     .asked = "Please Enter Your Zip Code",
     .setup_label = "ASK USER FOR 5 DIGIT ZIP CODE?:",
     .show_prompt = prompt_zip,
     .prompt_lead = "\r\n",
     .show_complaint = complain_zip,
     .width = 10,
     .mode = MODE_FIELD | MODE_KEEP_TEXT | MODE_UPPER,
     .has_form = zip_form,
     .expected = expect_zip,
     .held = zip_held,
     .made_up = not_made_up,
     .value_name = "ZIP code",
     // The answer is cut like the stored code, and compared without regard
     // to case: it arrives upper-cased, a postal code may be stored in
     // lower case.
     .cut_answer = cut_zip_code,
     .same = same_ignoring_case,
     .hook_word = "zip",
     .local_value = "10001",
     .kept_form = upper_cased},
    {.kind = QUESTION_BIRTH,
     .datum = DATUM_BIRTH,
     .asked = "Please Enter Your Birthdate",
     .setup_label = "ASK USER FOR BIRTH DATE?:",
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
     .cut_answer = nullptr,
     .same = same_text,
     .hook_word = "birthdate",
     .local_value = "04/15/71",
     .kept_form = as_typed},
    // The real name beside the handle: its words, whatever their case and
    // spacing.
    {.kind = QUESTION_REAL_NAME,
     .datum = DATUM_REAL_NAME,
     .asked = "Please Enter Your Real Name",
     .setup_label = "ASK USER FOR REAL NAME?:",
     .show_prompt = prompt_real_name,
     .prompt_lead = "\r\n",
     .show_complaint = complain_empty,
     .width = 30,
     .mode = MODE_FIELD | MODE_KEEP_TEXT,
     .has_form = some_text,
     .expected = expect_real_name,
     .held = real_name_held,
     .made_up = not_made_up,
     .value_name = "real name",
     .cut_answer = nullptr,
     .same = same_name,
     .hook_word = "realname",
     .local_value = "JOHN DOE",
     .kept_form = nullptr},
    // The town, up to the first comma of the board's value ("Springfield,
    // IL"), whatever its case and spacing.
    {.kind = QUESTION_CITY,
     .datum = DATUM_CITY,
     .asked = "Please Enter Your City",
     .setup_label = "ASK USER FOR CITY?:",
     .show_prompt = prompt_city,
     .prompt_lead = "\r\n",
     .show_complaint = complain_empty,
     .width = 30,
     .mode = MODE_FIELD | MODE_KEEP_TEXT,
     .has_form = some_text,
     .expected = expect_city,
     .held = city_held,
     .made_up = city_made_up,
     .value_name = "city",
     .cut_answer = nullptr,
     .same = same_town,
     .hook_word = "city",
     .local_value = "Springfield, IL",
     .kept_form = town_form},
};
static_assert(sizeof rows / sizeof rows[0] == question_kinds, "a letter of line 20 for each question kind");

// The answer the board holds for the question.
void expected_answer(question_kind q, answer_value &expected)
{
    expected.clear();
    if (const question_row *row = question_of(q))
        row->expected(expected);
}

// Runs when the door ends while a question waits for its answer.
void log_leaving_caller()
{
    answer_value expected;
    if (!verifier_run.asked.kept_hash.empty())
        expected.assign("the caller's kept answer");
    else
        expected_answer(verifier_run.asked.asking, expected);
    log_left_without_answering(expected.c_str(),
                               verifier_run.asked.second_try ? verifier_run.asked.answer_text.c_str() : nullptr);
}

// Asks until the answer has the question's form. A caller who leaves in
// the meantime (hang-up, a limit, the host) leaves a log entry.
void read_answer(const question_row &row, answer_value &answer)
{
    verifier_run.asked.asking = row.kind;
    set_exit_action(log_leaving_caller);
    ask_for_answer(row, answer);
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
    return row ? row->same(answer, expected) : std::strcmp(answer, expected) == 0;
}

void ask_for_answer(const question_row &row, answer_value &answer)
{
    for (;;) {
        row.show_prompt(row.prompt_lead, prompt_colour());
        answer.clear();
        edit_line(answer.data(), row.width, row.mode);
        if (row.has_form(answer.c_str()))
            break;
        row.show_complaint();
    }
    if (row.cut_answer)
        row.cut_answer(answer.data());
}

void ask_once(question_kind q)
{
    const question_row *row = question_of(q);
    if (!row)
        return;
    verifier_run.asked.asked_text.assign(row->asked);
    answer_value answer;
    read_answer(*row, answer);
    answer_value expected;
    bool kept = !verifier_run.asked.kept_hash.empty();
    if (kept)
        expected.assign("the caller's kept answer"); // never its value
    else
        expected_answer(q, expected);
    if (kept ? kept_answer_matches(q, answer.c_str()) : answer_matches(q, answer.c_str(), expected.c_str()))
        verifier_run.asked.passed = 1;
    verifier_run.asked.answer_text = answer;
    verifier_run.asked.expected_text = expected;
}

// Whether this caller is asked at all, and which question.
#include <cctype>
#include <cstring>
#include <cstdlib>

#include "config_file.h"
#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;

int run_chance_value(const char *text)
{
    // Narrowed to 16 bits, so even the lowest value, -32768, has an absolute value that fits an
    // int in draw_run_chance.
    return static_cast<std::int16_t>(parse_number(text));
}

// A chance of 1 means every caller, and 0 (an empty or non-numeric line)
// acts as 1: there is nothing to divide by.
int draw_run_chance(int n)
{
    // Drawn before the early return, so the generator advances once per call whatever the chance
    // is.
    int v = next_random();
    int divisor = std::abs(n);
    if (divisor <= 1)
        return 1;
    // decide_gate lets only a 1 through: with n = 5 or -5 the remainder is 1 for about one caller
    // in five.
    return v % divisor;
}

gate_outcome decide_gate(bool debug, int r, int skip_level, int caller_level)
{
    if (debug)
        return GATE_ASK;
    if (r != 1)
        return GATE_NOT_DRAWN;
    // Tested before the sysop case, so at a skip level of 50 callers from 50 to 90 are trusted, 91
    // and up count as sysops, and 49 is asked.
    if (skip_level <= caller_level && caller_level <= 90)
        return GATE_TRUSTED;
    if (caller_level >= 90)
        return GATE_SYSOP;
    return GATE_ASK;
}

namespace {

void show_debug_lines(int r, int n)
{
    put_text("\001h\001mDebug MODE is \001wON");
    print_text("\001m Die Roll =\001w %d ", r);
    print_text("\001m User Level = \001w %d\r\n", door.caller_level);
    print_text("\r\n\r\001hAlways Run in DeBUG / Run Chance Configed for\001y %.2d\001b /\001y 01\001r odds\r\n",
               n);
    print_text("\001hDrop File Read:\001w %s\r\n", door.dropfile_path.c_str());
}

} // namespace

void run_gate(int r)
{
    bool debug = verifier_run.options.debug_mode == 1;
    if (debug)
        show_debug_lines(r, run_chance_value(verifier_run.config.run_chance.c_str()));
    switch (decide_gate(debug, r, skip_level_value(verifier_run.config), door.caller_level)) {
    case GATE_NOT_DRAWN:
        door_exit(0);
    case GATE_TRUSTED:
        put_text("\r\n\001b\001hYou are trusted and \001r\001iNot Required \001n\001h\001bto pass this test\r\n");
        end_after_verdict(0);
    case GATE_SYSOP:
        put_text("\r\n\001b\001hSysops are \001r\001iNot Required \001n\001h\001bto pass this test\r\n");
        end_after_verdict(0);
    case GATE_ASK:
        break;
    }
    seed_random(static_cast<unsigned>(platform.now_seconds() & 0xFFFF));
    if (debug)
        print_text("Question = %s", verifier_run.config.questions.c_str());
    verifier_run.asked.question = choose_question(verifier_run.config.questions.c_str(), answers_held());
    if (verifier_run.asked.question == QUESTION_NONE)
        use_kept_answers();
    if (verifier_run.asked.question == QUESTION_NONE)
        report_unasked(verifier_run.config.questions.c_str());
    if (debug)
        print_text(" Random Roll = %d", static_cast<int>(verifier_run.asked.question));
}

held_answers answers_held()
{
    held_answers held;
    for (int i = 0; i < question_kinds; ++i)
        held.present[i] = question_at(i)->held();
    return held;
}

bool question_letters_valid(const char *letters)
{
    int count = static_cast<int>(std::strlen(letters));
    if (count < question_letters_required || count > question_kinds)
        return false;
    for (int i = 0; i < count; ++i) {
        int letter = std::toupper(static_cast<unsigned char>(letters[i]));
        if (letter != 'Y' && letter != 'N')
            return false;
    }
    return true;
}

question_kind choose_question(const char *letters, const held_answers &held)
{
    if (!question_letters_valid(letters))
        return QUESTION_NONE;
    question_kind possible[question_kinds];
    int count = 0;
    for (int i = 0; letters[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(letters[i])) == 'Y' && held.present[i])
            possible[count++] = question_at(i)->kind;
    if (count == 0)
        return QUESTION_NONE;
    if (count == 1)
        return possible[0];
    return possible[next_random() % count];
}

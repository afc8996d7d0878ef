// The gate as the caller sees it: the trusted and system-operator
// exemptions with their messages, run chances that ask everybody, debug
// mode's lines, and (with the wall clock stopped, so that the seeds repeat)
// the run-chance draw and the question drawn in the same second.
#include "door_run.h"

#include <regex>

// Everything here is local to this file: other test files of the same
// executable use names of their own.
namespace {

// A table's cases print as their names in failure messages.
template <class Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    return os << c.name;
}

constexpr int ansi_red = 1, ansi_blue = 4, ansi_magenta = 5, ansi_white = 7;

const char *const trusted_text = "You are trusted and Not Required to pass this test";
const char *const sysop_text = "Sysops are Not Required to pass this test";

// A clock value well inside the 32-bit range; the seeds are its low 16 bits.
constexpr long long first_frozen_second = 1700000000;
constexpr int frozen_tries = 64;
// Enough seconds that a question drawn from an unrelated value would
// disagree with the die at least once.
constexpr int same_second_runs = 16;

// ---- Exemptions, with a run chance of 1 so that the draw lets all through ----

struct exemption_case {
    const char *name;
    int level;
    const char *skip_level;
    bool trusted; // else the system operator's message
};

using Exemption = DoorParamTest<exemption_case>;

TEST_P(Exemption, ShowsItsMessageAndEndsWithCodeZero)
{
    const exemption_case &tc = GetParam();
    options.drop.level = tc.level;
    options.config[cfg_run_chance] = "1";
    options.config[cfg_skip_level] = tc.skip_level;
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0);

    // ^Ab^Ah<lead>^Ar^AiNot Required ^An^Ah^Abto pass this test
    std::string lead = tc.trusted ? "You are trusted and " : "Sysops are ";
    // Then the normal attribute as the door ends.
    std::string tail = lead + "\x1b[31m\x1b[5mNot Required \x1b[0m\x1b[1m\x1b[34mto pass this test\r\r\n\x1b[0m";
    ASSERT_GE(s.raw.size(), tail.size()) << s.raw;
    EXPECT_EQ(s.raw.substr(s.raw.size() - tail.size()), tail);
    EXPECT_EQ(find_row(s, tc.trusted ? sysop_text : trusted_text), -1);

    int row = find_row(s, tc.trusted ? trusted_text : sysop_text);
    ASSERT_NE(row, -1) << s.raw;
    EXPECT_EQ(row_text(s, row - 1), "") << "the message begins with a line break";
    std::size_t not_required = lead.size();
    screen_cell first = cell_at(s, row, 0);
    screen_cell blinking = cell_at(s, row, static_cast<int>(not_required));
    screen_cell after = cell_at(s, row, static_cast<int>(not_required + 13));
    EXPECT_TRUE(first.fg == ansi_blue && first.bold && !first.blink);
    EXPECT_TRUE(blinking.fg == ansi_red && blinking.bold && blinking.blink);
    EXPECT_TRUE(after.fg == ansi_blue && after.bold && !after.blink) << after.text;
}

INSTANTIATE_TEST_SUITE_P(
    LevelAgainstSkipLevel, Exemption,
    ::testing::Values(exemption_case{"SystemOperator", 99, "60", false},
                      exemption_case{"TrustedAtSkipLevel", 60, "60", true},
                      exemption_case{"TrustedAtNinety", 90, "60", true},
                      exemption_case{"AboveNinetyIsOperator", 95, "60", false},
                      exemption_case{"NinetyAboveSkipLevelIsOperator", 90, "91", false},
                      exemption_case{"SkipLevelZeroTrustsEveryone", 0, "0", true}),
    [](const ::testing::TestParamInfo<exemption_case> &info) { return std::string(info.param.name); });

// 1 asks every caller; 0, an empty line or one without digits act as 1,
// and a negative chance as its absolute value.
class EveryCallerDrawn : public DoorParamTest<const char *> {};

TEST_P(EveryCallerDrawn, ReachesTheExemption)
{
    options.drop.level = 99;
    options.config[cfg_run_chance] = GetParam();
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(find_row(s, sysop_text), -1) << s.raw;
}

INSTANTIATE_TEST_SUITE_P(RunChance, EveryCallerDrawn, ::testing::Values("1", "0", "", "x", "-1"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name;
                             for (const char *p = info.param; *p; ++p)
                                 name += *p == '-' ? std::string("Minus") : *p == 'x' ? "Letter" : std::string(1, *p);
                             return name.empty() ? std::string("Empty") : name;
                         });

// ---- Debug mode ----

struct debug_case {
    const char *name;
    const char *run_chance;
    const char *shown_as;
    int n;
};

using DebugMode = DoorParamTest<debug_case>;

// A system operator is asked in debug mode, and the lines show the draw,
// the level, the configured chance and the question.
TEST_P(DebugMode, ShowsTheValuesAndAsksEvenAnOperator)
{
    const debug_case &tc = GetParam();
    options.drop.level = 99;
    options.config[cfg_run_chance] = tc.run_chance;
    build_board();
    pty_session s;
    start(s, {board.node_dir, "/D"});
    ASSERT_TRUE(wait_for_output_after(s, " Random Roll = ", 1)) << s.raw;

    int row = find_row(s, "Debug MODE is ON");
    ASSERT_NE(row, -1) << s.raw;
    std::smatch m;
    std::string debug_line = row_text(s, row);
    ASSERT_TRUE(std::regex_match(debug_line, m, std::regex("Debug MODE is ON Die Roll = (\\d+)  User Level =  99")))
        << debug_line;
    int die = std::stoi(m[1]);
    EXPECT_TRUE(die >= 0 && die < tc.n) << die;
    EXPECT_EQ(row_text(s, row + 1), "");
    EXPECT_EQ(row_text(s, row + 2),
              std::string("Always Run in DeBUG / Run Chance Configed for ") + tc.shown_as + " / 01 odds");
    EXPECT_EQ(row_text(s, row + 3), "Drop File Read: " + board.node_dir + "XTRN.DAT");
    std::string question_line = row_text(s, row + 4);
    EXPECT_TRUE(std::regex_match(question_line, std::regex("Question = YYY Random Roll = [1-3]"))) << question_line;
    EXPECT_EQ(find_row(s, "Not Required"), -1);

    screen_cell debug = cell_at(s, row, 0);
    screen_cell on = cell_at(s, row, 14);
    EXPECT_TRUE(debug.fg == ansi_magenta && debug.bold);
    EXPECT_TRUE(on.fg == ansi_white && on.bold);

    hang_up(s); // a run that goes on to ask waits for the answer
    EXPECT_EQ(wait_exit(s), 0);
}

INSTANTIATE_TEST_SUITE_P(RunChance, DebugMode,
                         ::testing::Values(debug_case{"Chance2", "2", "02", 2}, debug_case{"Chance5", "5", "05", 5}),
                         [](const ::testing::TestParamInfo<debug_case> &info) { return std::string(info.param.name); });

// ---- The draw, with the wall clock stopped ----

struct debug_rolls {
    int die = -1;      // the run-chance draw
    int question = -1; // the question drawn
};

class FrozenClock : public DoorTest {
protected:
    // One run in debug mode at `second`: the values its lines show.
    debug_rolls rolls_at(long long second)
    {
        debug_rolls rolls;
        pty_session s;
        start(s, {board.node_dir, "/D"}, frozen_clock(second));
        if (!wait_for_output_after(s, " Random Roll = ", 1)) {
            ADD_FAILURE() << s.raw;
            return rolls;
        }
        int row = find_row(s, "Debug MODE is ON");
        std::smatch m;
        std::string line = row_text(s, row);
        if (std::regex_search(line, m, std::regex("Die Roll = (\\d+) ")))
            rolls.die = std::stoi(m[1]);
        line = row_text(s, row + 4);
        if (std::regex_search(line, m, std::regex("Random Roll = (\\d+)$")))
            rolls.question = std::stoi(m[1]);
        hang_up(s);
        EXPECT_EQ(wait_exit(s), 0);
        return rolls;
    }

    // The first stopped second at which the draw comes out as `die`.
    long long second_with_die(int die)
    {
        for (long long t = first_frozen_second; t < first_frozen_second + frozen_tries; ++t)
            if (rolls_at(t).die == die)
                return t;
        return -1;
    }
};

// With a chance of 2, a drawn 1 lets the run go on to the gate, where the
// operator's message ends it; any other draw ends the run after the header.
TEST_F(FrozenClock, TheDrawDecidesWhoGoesOn)
{
    options.drop.level = 99;
    options.config[cfg_run_chance] = "2";
    build_board();
    long long drawn = second_with_die(1);
    long long not_drawn = second_with_die(0);
    ASSERT_NE(drawn, -1);
    ASSERT_NE(not_drawn, -1);

    pty_session passes;
    start(passes, {board.node_dir}, frozen_clock(drawn));
    EXPECT_EQ(wait_exit(passes), 0);
    EXPECT_NE(find_row(passes, sysop_text), -1) << passes.raw;

    pty_session fails;
    start(fails, {board.node_dir}, frozen_clock(not_drawn));
    EXPECT_EQ(wait_exit(fails), 0);
    EXPECT_EQ(row_text(fails, 1), " Corvane Information Verifier 2.01");
    EXPECT_EQ(row_text(fails, 2), "         SDK Version v2.24");
    EXPECT_FALSE(row_text(fails, 3).empty());
    for (int row = 4; row < 25; ++row)
        EXPECT_EQ(row_text(fails, row), "") << "row " << row << " after the header";
}

// The gate seeds again from the same clock, so within one second the
// question draw takes the run-chance draw's value v again: with a chance
// of 2 the die shows v mod 2, which fixes the question for two letters.
struct same_second_case {
    const char *letters;
    int if_even; // question when v is even
    int if_odd;
};

void PrintTo(const same_second_case &c, std::ostream *os) { *os << c.letters; }

class SameSecond : public FrozenClock, public ::testing::WithParamInterface<same_second_case> {};

TEST_P(SameSecond, QuestionFollowsTheDrawnValue)
{
    const same_second_case &tc = GetParam();
    options.drop.level = 50;
    options.config[cfg_run_chance] = "2";
    options.config[cfg_questions] = tc.letters;
    build_board();
    bool seen[2] = {false, false};
    for (long long t = first_frozen_second; t < first_frozen_second + same_second_runs; ++t) {
        debug_rolls rolls = rolls_at(t);
        ASSERT_TRUE(rolls.die == 0 || rolls.die == 1) << rolls.die;
        EXPECT_EQ(rolls.question, rolls.die == 0 ? tc.if_even : tc.if_odd) << "second " << t;
        seen[rolls.die] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both parities within " << same_second_runs << " seconds";
}

INSTANTIATE_TEST_SUITE_P(Letters, SameSecond,
                         ::testing::Values(same_second_case{"YYN", 1, 2}, same_second_case{"YNY", 1, 3},
                                           same_second_case{"NYY", 2, 3}),
                         [](const ::testing::TestParamInfo<same_second_case> &info) {
                             return std::string(info.param.letters);
                         });

} // namespace

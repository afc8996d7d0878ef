// The gate: the random generator, the run chance, who is trusted, and the
// gate's messages.
#include <gmock/gmock.h>
#include <ctime>
#include <gtest/gtest.h>

#include <vector>

#include "kit_state.h"
#include "config_file.h"
#include "fake_platform.h"
#include "utf8_line.h"
#include "verifier.h"

using namespace doorkit;

TEST(Generator, ClassicSequenceAndRange)
{
    // These are the values the well-known sample rand() of the C standard gives after seed 1, so a
    // change to the multiplier, the increment or the shift shows at once.
    seed_random(1);
    EXPECT_EQ(next_random(), 16838);
    EXPECT_EQ(next_random(), 5758);
    EXPECT_EQ(next_random(), 10113);
    // Both start at the opposite end, so the first draw replaces them. The exact comparison below
    // demands that 0 and 32767 both turn up, which shows that the range includes its two ends.
    int low = 32767;
    int high = 0;
    seed_random(12345);
    for (int i = 0; i < 200000; ++i) {
        int v = next_random();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
    // Seeding must replace the whole state: nothing of the draws made in between may carry over.
    seed_random(4242);
    int first = next_random();
    seed_random(4242);
    EXPECT_EQ(next_random(), first);
}

TEST(RunChance, ValueIsSignedSixteenBit)
{
    EXPECT_EQ(run_chance_value("5"), 5);
    EXPECT_EQ(run_chance_value(" -3"), -3);
    // Text without a number gives 0, and a chance of 0 draws 1 for any seed tried below, so an
    // empty setting leads to asking, not to skipping.
    EXPECT_EQ(run_chance_value(""), 0);
    EXPECT_EQ(run_chance_value("x"), 0);
    EXPECT_EQ(run_chance_value("99"), 99);
}

// For N of 2 or more the run goes on when v mod |N| is 1.
TEST(RunChance, DrawFollowsFirstValueAfterSeed)
{
    for (unsigned seed = 0; seed < 64; ++seed) {
        for (int n : {2, 3, 7, -4}) {
            // The first draw reveals v, and seeding again puts the generator back so that
            // draw_run_chance consumes the same v. With seed 1, v is 16838, and for n = 7 the
            // result is 3, so that run would not go on.
            seed_random(seed);
            int v = next_random();
            seed_random(seed);
            EXPECT_EQ(draw_run_chance(n), v % std::abs(n)) << "seed " << seed << " n " << n;
        }
    }
}

// The modulo rule cannot serve these three: v mod 1 is 0 and could not equal 1, and a division by
// 0 is undefined. They need a fixed result of 1.
TEST(RunChance, OneZeroAndMinusOneAskEveryCaller)
{
    for (unsigned seed = 0; seed < 64; ++seed) {
        for (int n : {1, 0, -1}) {
            seed_random(seed);
            EXPECT_EQ(draw_run_chance(n), 1) << "seed " << seed << " n " << n;
        }
    }
}

TEST(RunChance, TwoAsksAboutHalf)
{
    // The fixed seed makes the count the same on every run, so the wide limits around 5000 cannot
    // fail by chance.
    seed_random(99);
    int asked = 0;
    for (int i = 0; i < 10000; ++i)
        asked += draw_run_chance(2) == 1;
    EXPECT_GT(asked, 4500);
    EXPECT_LT(asked, 5500);
}

struct gate_case {
    const char *name;
    bool debug;
    int r;
    int skip_level;
    int caller_level;
    gate_outcome outcome;
};

class Gate : public ::testing::TestWithParam<gate_case> {};

TEST_P(Gate, Decides)
{
    const gate_case &tc = GetParam();
    // Levels are narrowed to signed bytes, so rows must stay within -128 to 127.
    EXPECT_EQ(decide_gate(tc.debug, tc.r, static_cast<std::int8_t>(tc.skip_level),
                          static_cast<std::int8_t>(tc.caller_level)),
              tc.outcome);
}

// The order of the decisions shows in the rows. Debug comes first and asks whatever the draw or
// level; then any draw other than 1 ends the run, even for level 99. Trust is tested before sysop
// and reaches up to 90: level 90 is trusted with a skip level of 60, but a sysop with 95, where
// trust does not apply.
INSTANTIATE_TEST_SUITE_P(
    Levels, Gate,
    ::testing::Values(
        gate_case{"NotDrawn", false, 0, 60, 50, GATE_NOT_DRAWN},
        gate_case{"NotDrawnBeatsSysop", false, 2, 60, 99, GATE_NOT_DRAWN},
        gate_case{"BelowSkipIsAsked", false, 1, 60, 59, GATE_ASK},
        gate_case{"AtSkipIsTrusted", false, 1, 60, 60, GATE_TRUSTED},
        gate_case{"Level90Trusted", false, 1, 60, 90, GATE_TRUSTED},
        gate_case{"Level90SysopWhenSkipAbove", false, 1, 95, 90, GATE_SYSOP},
        gate_case{"Level95Sysop", false, 1, 60, 95, GATE_SYSOP},
        gate_case{"SkipZeroTrustsAll", false, 1, 0, 0, GATE_TRUSTED},
        gate_case{"SkipZeroSysopAbove90", false, 1, 0, 91, GATE_SYSOP},
        gate_case{"SkipAbove90TrustsNobody", false, 1, 91, 89, GATE_ASK},
        gate_case{"DebugAsksSysop", true, 1, 60, 99, GATE_ASK},
        gate_case{"DebugIgnoresDraw", true, 0, 60, 50, GATE_ASK},
        gate_case{"DebugIgnoresTrust", true, 7, 0, 60, GATE_ASK}),
    [](const ::testing::TestParamInfo<gate_case> &info) { return std::string(info.param.name); });

// The gate's messages, as the caller sees them on a colour terminal.
class GateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        // verifier_run, door and kit are globals, so what an earlier test left in them has to be
        // overwritten here.
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
        verifier_run.config = quizgate_config{};
        verifier_run.config.skip_level.assign("60");
        verifier_run.config.run_chance.assign("5");
        // With one question enabled the random choice has a single outcome, which makes the roll
        // in the debug output predictable.
        verifier_run.config.questions.assign("YNN");
        door.caller_term = 3;
        kit.current_attr = 7;
        door.caller_phone.assign("555-123-4567");
        door.dropfile_path.assign("/node1/XTRN.DAT");
    }
};

TEST_F(GateRun, NotDrawnEndsSilently)
{
    door.caller_level = 20;
    // run_gate ends the process here, so it runs in a child. The pattern is matched against the
    // child's error stream and allows no output at all.
    EXPECT_EXIT(run_gate(0), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(GateRun, TrustedAndSysopMessages)
{
    door.caller_level = 75;
    EXPECT_EXIT(run_gate(1), ::testing::ExitedWithCode(0),
                "^\r\r\n\x1b\\[34m\x1b\\[1mYou are trusted and \x1b\\[31m\x1b\\[5mNot Required "
                "\x1b\\[0m\x1b\\[1m\x1b\\[34mto pass this test\r\r\n\x1b\\[0m$");
    // The first run changed nothing in this process, so the same fixture serves again. Level 99 is
    // past the trusted range of 60 to 90.
    door.caller_level = 99;
    EXPECT_EXIT(run_gate(1), ::testing::ExitedWithCode(0), "^\r\r\n.*Sysops are .*Not Required .*to pass this test\r\r\n\x1b\\[0m$");
}

TEST_F(GateRun, DebugShowsTheValuesAndGoesOn)
{
    verifier_run.options.debug_mode = 1;
    door.caller_level = 99;
    // A draw of 3 and level 99 would each end a normal run; in debug mode run_gate returns, so no
    // child process is needed.
    run_gate(3);
    EXPECT_EQ(take_output(),
              "\x1b[1m\x1b[35mDebug MODE is \x1b[37mON\x1b[35m Die Roll =\x1b[37m 3 "
              "\x1b[35m User Level = \x1b[37m 99\r\r\n"
              "\r\r\n\rAlways Run in DeBUG / Run Chance Configed for\x1b[33m 05\x1b[34m /\x1b[33m 01"
              "\x1b[31m odds\r\r\n"
              "Drop File Read:\x1b[37m /node1/XTRN.DAT\r\r\n"
              "Question = YNN Random Roll = 1");
    EXPECT_EQ(verifier_run.asked.question, QUESTION_PHONE);
}

TEST_F(GateRun, NoQuestionPossibleShowsZero)
{
    verifier_run.options.debug_mode = 1;
    verifier_run.config.questions.assign("NNN");
    run_gate(0);
    std::string out = take_output();
    // SetUp leaves door.caller_level alone, so the check searches for the question part and does
    // not depend on the level printed before it.
    EXPECT_NE(out.find("Question = NNN Random Roll = 0"), std::string::npos) << out;
    EXPECT_EQ(verifier_run.asked.question, QUESTION_NONE);
}

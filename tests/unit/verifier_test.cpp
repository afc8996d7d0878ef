// The verifier's command line, gate and question selection.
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

// One command line and what it must give. The arguments leave out the program's name, which the
// test puts in front. The node path and debug flag are compared just for COMMAND_RUN and
// COMMAND_USAGE; in rows that expect another action they merely fill the fields.
struct command_case {
    const char *name;
    std::vector<const char *> args;
    const char *environment;
    command_action action;
    const char *node_path;
    int debug;
};

// Directories at the edge of node_path's 255 characters.
const std::string longest_dir = "/" + std::string(253, 'd'); // 254: room for the separator
// 254 characters and the slash make 255, so this one fits as it is and must come back without a
// second slash. The rows keep pointers into these strings, which is why the strings live at
// namespace scope and outlast the tests.
const std::string longest_node_path = longest_dir + "/";
// 255 characters without a separator: the text alone would fit, but the slash that has to follow
// it would be the 256th.
const std::string one_too_long = longest_dir + "x";
// 256 characters with the separator already there, so it is the path itself that is over, not the
// slash to be added.
const std::string one_too_long_with_separator = longest_dir + "x/";
// 257 characters, given through the environment in the table of paths that are too long.
const std::string three_too_long = longest_dir + "xyz";

class CommandLine : public ::testing::TestWithParam<command_case> {
protected:
    // verifier_run and door are globals shared by the tests of the program, so what an earlier row
    // left behind must not be taken for the result of this one.
    void SetUp() override
    {
        install_fake_platform();
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
    }
};

TEST_P(CommandLine, TakesDirectoryAndSwitch)
{
    // The vector has no null pointer at its end as main's argv has, so the count passed along is
    // the only mark of where the arguments stop.
    const command_case &tc = GetParam();
    std::vector<const char *> argv = {"quizgate"};
    argv.insert(argv.end(), tc.args.begin(), tc.args.end());
    EXPECT_EQ(read_command_line(static_cast<int>(argv.size()), argv.data(), tc.environment), tc.action);
    // A usage outcome is compared too: it must leave the node path empty, yet keep a debug switch
    // that was read. The OnlySwitchNoEnvironment row expects exactly that, an empty path with
    // debug 1.
    if (tc.action == COMMAND_RUN || tc.action == COMMAND_USAGE) {
        EXPECT_STREQ(door.node_path.c_str(), tc.node_path);
        EXPECT_EQ(verifier_run.options.debug_mode, tc.debug);
    }
}

// The rows fix an order of sources: a directory argument comes before the drop file's directory,
// and that before the environment. Between two directory arguments the later one counts.
// Backslashes become slashes and a missing final separator is added, so D:\CRVN\NODE1 ends as
// D:/CRVN/NODE1/. A slash with one unknown letter, as /X, is an option to refuse, while the longer
// /bb is a path. A request for help wins even after an option with a bad value.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        command_case{"DirectoryThenLowerSwitch", {"D:\\CRVN\\NODE1", "/d"}, nullptr, COMMAND_RUN, "D:/CRVN/NODE1/", 1},
        command_case{"SwitchFirst", {"/D", "/bbs/node1/"}, nullptr, COMMAND_RUN, "/bbs/node1/", 1},
        command_case{"SwitchWithEnvironment", {"/D"}, "/bbs/node2", COMMAND_RUN, "/bbs/node2/", 1},
        command_case{"ArgumentBeatsEnvironment", {"/bbs/node3"}, "/bbs/node2", COMMAND_RUN, "/bbs/node3/", 0},
        command_case{"LastArgumentWins", {"A", "B"}, nullptr, COMMAND_RUN, "B/", 0},
        command_case{"NothingGiven", {}, nullptr, COMMAND_USAGE, "", 0},
        command_case{"OnlySwitchNoEnvironment", {"/D"}, nullptr, COMMAND_USAGE, "", 1},
        command_case{"EmptyEnvironment", {}, "", COMMAND_USAGE, "", 0},
        // an option nobody knows is refused, never taken as the directory
        command_case{"OtherSwitchIsRefused", {"/X"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"UnknownLongOptionIsRefused", {"--bogus"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"MisspeltOptionBesideADirectory", {"--utf-8", "/bbs/node1"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"UnknownShortOptionIsRefused", {"/bbs/node1", "-x"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"SlashPathIsADirectory", {"/bb"}, nullptr, COMMAND_RUN, "/bb/", 0},
        // after "--" every argument is a directory
        command_case{"DoubleDashEndsTheOptions", {"/D", "--", "-odd-dir"}, nullptr, COMMAND_RUN, "-odd-dir/", 1},
        command_case{"FailureOptionAfterDoubleDashIsADirectory", {"--", "--fail-exit"}, nullptr, COMMAND_RUN,
                     "--fail-exit/", 0},
        command_case{"LongPathWhole", {"/0123456789/0123456789/0123456789/0123456789/0123456789"}, nullptr,
                     COMMAND_RUN, "/0123456789/0123456789/0123456789/0123456789/0123456789/", 0},
        // 254 characters and the separator fill node_path exactly
        command_case{"Longest", {longest_dir.c_str()}, nullptr, COMMAND_RUN, longest_node_path.c_str(), 0},
        command_case{"LongestWithItsSeparator", {longest_node_path.c_str()}, nullptr, COMMAND_RUN,
                     longest_node_path.c_str(), 0},
        command_case{"LongestFromEnvironment", {"/D"}, longest_dir.c_str(), COMMAND_RUN, longest_node_path.c_str(), 1},
        command_case{"Help", {"/bbs/node1", "--help"}, nullptr, COMMAND_HELP, "", 0},
        command_case{"Version", {"--version"}, nullptr, COMMAND_VERSION, "", 0},
        command_case{"ShortHelp", {"-h", "/bbs/node1"}, nullptr, COMMAND_HELP, "", 0},
        command_case{"ShortVersion", {"/bbs/node1", "-V"}, nullptr, COMMAND_VERSION, "", 0},
        command_case{"ShortDebug", {"-d", "/bbs/node1"}, nullptr, COMMAND_RUN, "/bbs/node1/", 1},
        command_case{"LongDebug", {"/bbs/node1", "--debug"}, nullptr, COMMAND_RUN, "/bbs/node1/", 1},
        command_case{"Utf8IsNoDirectory", {"--utf8", "/bbs/node1"}, nullptr, COMMAND_RUN, "/bbs/node1/", 0},
        command_case{"LowerVIsRefused", {"-v"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        // the drop file's directory is the node's when none is given
        command_case{"DropFileGivesTheDirectory", {"--dropfile", "/bbs/node4/DOOR.SYS"}, nullptr, COMMAND_RUN,
                     "/bbs/node4/", 0},
        command_case{"DropFileBeatsEnvironment", {"--dropfile", "/bbs/node4/door.sys"}, "/bbs/node2", COMMAND_RUN,
                     "/bbs/node4/", 0},
        command_case{"DirectoryBeatsDropFile", {"--dropfile", "/x/DOOR.SYS", "/bbs/node1"}, nullptr, COMMAND_RUN,
                     "/bbs/node1/", 0},
        command_case{"DropFileInTheCurrentDirectory", {"--dropfile", "DOOR.SYS"}, nullptr, COMMAND_RUN, "./", 0},
        command_case{"DropFileWithoutName", {"/bbs/node1", "--dropfile"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"FailureOptionValuesAreNoDirectory",
                     {"--fail-exit", "3", "/bbs/node1", "--on-fail", "/bbs/hook"}, nullptr, COMMAND_RUN,
                     "/bbs/node1/", 0},
        command_case{"FailExitTooLarge", {"/bbs/node1", "--fail-exit", "256"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"FailExitNotANumber", {"/bbs/node1", "--fail-exit", "-1"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"OnFailWithoutCommand", {"/bbs/node1", "--on-fail"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"OnFailEmptyCommand", {"/bbs/node1", "--on-fail", ""}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"HelpBeatsABadOption", {"--fail-exit", "x", "--help"}, nullptr, COMMAND_HELP, "", 0},
        // --node N: a node from 1 to 255, no directory
        command_case{"NodeIsNoDirectory", {"--node", "3", "/bbs/node3"}, nullptr, COMMAND_RUN, "/bbs/node3/", 0},
        command_case{"NodeZero", {"--node", "0", "/bbs/node1"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"NodePast255", {"--node", "256", "/bbs/node1"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"NodeNotANumber", {"--node", "3x", "/bbs/node1"}, nullptr, COMMAND_BAD_OPTION, "", 0},
        command_case{"NodeWithoutValue", {"/bbs/node1", "--node"}, nullptr, COMMAND_BAD_OPTION, "", 0}),
    [](const ::testing::TestParamInfo<command_case> &info) { return std::string(info.param.name); });

// No directory argument and no environment are given, so COMMAND_RUN here also depends on the drop
// file's path supplying the directory. The exit code 255 is the largest one taken; the table above
// has 256 refused.
TEST(CommandLineOptions, TakesTheirValues)
{
    const char *argv[] = {"quizgate", "--on-fail", "lower-level", "--dropfile", "/bbs/node4/DOOR.SYS",
                          "--fail-exit", "255"};
    ASSERT_EQ(read_command_line(7, argv, nullptr), COMMAND_RUN);
    EXPECT_EQ(verifier_run.options.fail_exit, 255);
    EXPECT_STREQ(verifier_run.options.on_fail.c_str(), "lower-level");
    EXPECT_STREQ(door.dropfile_name.c_str(), "/bbs/node4/DOOR.SYS");

    // Nothing is reset between the two readings, so values of the first would still show here if
    // read_command_line did not clear them itself.
    const char *plain[] = {"quizgate", "/bbs/node1"};
    ASSERT_EQ(read_command_line(2, plain, nullptr), COMMAND_RUN);
    EXPECT_EQ(verifier_run.options.fail_exit, 0) << "each reading starts from the defaults";
    EXPECT_TRUE(verifier_run.options.on_fail.empty());
    EXPECT_TRUE(door.dropfile_name.empty());
}

// Being a plain TEST, this does not run the SetUp of the CommandLine fixture, although it shares
// the name. The option switches UTF-8 on even where the environment says 0; without the option, 1,
// yes and ON switch it on, and 0, an empty value or no variable leave it off.
TEST(CommandLine, Utf8FromTheOptionOrTheEnvironment)
{
    struct {
        const char *environment; // QUIZGATE_UTF8, or null for unset
        bool option;
        bool utf8;
    } cases[] = {
        {nullptr, false, false}, {nullptr, true, true}, {"1", false, true},  {"yes", false, true},
        {"ON", false, true},     {"0", false, false},   {"", false, false}, {"0", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.environment ? c.environment : "(unset)") + (c.option ? " --utf8" : ""));
        if (c.environment)
            setenv("QUIZGATE_UTF8", c.environment, 1);
        else
            unsetenv("QUIZGATE_UTF8");
        std::vector<const char *> argv = {"quizgate", "/bbs/node1"};
        if (c.option)
            argv.push_back("--utf8");
        // The flag starts as the opposite of what is expected, so a reading that leaves it
        // untouched fails in the off cases as well as in the on cases.
        line_utf8 = !c.utf8;
        EXPECT_EQ(read_command_line(static_cast<int>(argv.size()), argv.data(), nullptr), COMMAND_RUN);
        EXPECT_EQ(line_utf8, c.utf8);
    }
    // The environment and line_utf8 both belong to the whole process and would carry over into
    // later tests.
    unsetenv("QUIZGATE_UTF8");
    line_utf8 = false;
}

// A directory that does not fit node_path with its separator ends the
// program with its message, before anything else is read.
struct too_long_case {
    // The limit is the number the message must name: 254 when a separator still has to be added,
    // 255 when the path is measured as given. Rows that leave out the last field get the node
    // directory's wording.
    const char *name;
    std::vector<const char *> args;
    const char *environment;
    std::size_t limit;
    const char *what = "node directory";
};

class TooLongNodeDirectory : public ::testing::TestWithParam<too_long_case> {
protected:
    void SetUp() override { install_fake_platform(); }
};

// EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
// program. The message is looked for in what the child wrote to stderr.
TEST_P(TooLongNodeDirectory, EndsWithCodeOne)
{
    const too_long_case &tc = GetParam();
    std::vector<const char *> argv = {"quizgate"};
    argv.insert(argv.end(), tc.args.begin(), tc.args.end());
    EXPECT_EXIT(read_command_line(static_cast<int>(argv.size()), argv.data(), tc.environment),
                ::testing::ExitedWithCode(1),
                ::testing::HasSubstr(std::string("The ") + tc.what + " is longer than " + std::to_string(tc.limit) +
                                     " characters"));
}

// The first row has 255 characters and no separator, so it breaks the limit of 254; the second has
// 256 with its separator and breaks the limit of 255. The drop file's path is held to 255
// characters and has a name of its own in the message.
INSTANTIATE_TEST_SUITE_P(
    Arguments, TooLongNodeDirectory,
    ::testing::Values(too_long_case{"NoRoomForTheSeparator", {one_too_long.c_str()}, nullptr, 254},
                      too_long_case{"OverWithItsSeparator", {one_too_long_with_separator.c_str()}, nullptr, 255},
                      too_long_case{"FromEnvironment", {"/d"}, three_too_long.c_str(), 254},
                      too_long_case{"DropFile", {"--dropfile", one_too_long_with_separator.c_str()}, nullptr, 255,
                                    "drop file's path"}),
    [](const ::testing::TestParamInfo<too_long_case> &info) { return std::string(info.param.name); });

// The three values are those of the C standard's sample rand for seed 1. The first comes from 1 *
// 1103515245 + 12345 = 1103527590, which divided by 65536 gives 16838. Another generator would
// change which callers and questions a given seed selects.
TEST(Generator, ClassicSequenceAndRange)
{
    seed_random(1);
    EXPECT_EQ(next_random(), 16838);
    EXPECT_EQ(next_random(), 5758);
    EXPECT_EQ(next_random(), 10113);
    // Both marks start at the wrong end of the range, so the checks pass only if 0 and 32767
    // really turn up and nothing lies outside them. With 200000 draws over 32768 values there are
    // about six for each value, and the fixed seed makes the outcome the same on every run.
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
    // Seeding again must restart the sequence. The tests below count on it: they look at a value
    // first, seed again and let the code under test draw the same one.
    seed_random(4242);
    int first = next_random();
    seed_random(4242);
    EXPECT_EQ(next_random(), first);
}

// Leading blanks and a sign are accepted, and text that does not begin with a number reads as 0.
// By the rule for 0 in draw_run_chance, an empty or unreadable setting therefore asks every
// caller.
TEST(RunChance, ValueIsSignedSixteenBit)
{
    EXPECT_EQ(run_chance_value("5"), 5);
    EXPECT_EQ(run_chance_value(" -3"), -3);
    EXPECT_EQ(run_chance_value(""), 0);
    EXPECT_EQ(run_chance_value("x"), 0);
    EXPECT_EQ(run_chance_value("99"), 99);
}

// For N of 2 or more the run goes on when v mod |N| is 1.
TEST(RunChance, DrawFollowsFirstValueAfterSeed)
{
    // The expected remainder is worked out from the value read first. With seed 1 that value is
    // 16838, so N of 7 gives 3 and N of -4 gives 2; neither is the 1 that lets the run go on. A
    // negative N counts by its size.
    for (unsigned seed = 0; seed < 64; ++seed) {
        for (int n : {2, 3, 7, -4}) {
            seed_random(seed);
            int v = next_random();
            seed_random(seed);
            EXPECT_EQ(draw_run_chance(n), v % std::abs(n)) << "seed " << seed << " n " << n;
        }
    }
}

// The remainder rule cannot serve these three: a remainder by 1 or -1 is 0 and would ask nobody,
// and 0 cannot be divided by. They must give 1 whatever the seed.
TEST(RunChance, OneZeroAndMinusOneAskEveryCaller)
{
    for (unsigned seed = 0; seed < 64; ++seed) {
        for (int n : {1, 0, -1}) {
            seed_random(seed);
            EXPECT_EQ(draw_run_chance(n), 1) << "seed " << seed << " n " << n;
        }
    }
}

// An even split would be 5000 of 10000, and the bounds leave 500 either way. The seed is fixed, so
// this cannot pass on one run and fail on the next.
TEST(RunChance, TwoAsksAboutHalf)
{
    seed_random(99);
    int asked = 0;
    for (int i = 0; i < 10000; ++i)
        asked += draw_run_chance(2) == 1;
    EXPECT_GT(asked, 4500);
    EXPECT_LT(asked, 5500);
}

// The field r is the result of the run chance draw, where 1 means the caller was drawn. The levels
// are plain ints here and are narrowed to the signed eight bits decide_gate takes.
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
    EXPECT_EQ(decide_gate(tc.debug, tc.r, static_cast<std::int8_t>(tc.skip_level),
                          static_cast<std::int8_t>(tc.caller_level)),
              tc.outcome);
}

// The order of the tests matters. Debug asks whatever the other values are; then any draw but 1
// ends the matter, for a sysop too. Next, a caller from the skip level up to 90 is trusted, and
// one of 90 or more who was not trusted is a sysop. Level 90 is thus trusted with skip level 60
// but a sysop with 95. Whoever is left is asked.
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

// The two expected questions are indexed by the first generator value modulo 2. Where just one
// question is possible both entries are the same, and takes_value is false because there is
// nothing to draw for.
struct selection_case {
    const char *name;
    const char *letters;
    held_answers held;
    int expected[2]; // question for an even and an odd first value; 0 none
    bool takes_value;
};

class Selection : public ::testing::TestWithParam<selection_case> {};

constexpr held_answers all_held = {{true, true, true}};

// Two values are read ahead and the seed is set again, so the next value after choose_question
// shows whether it drew: the second value if it took one, the first if it took none. A needless
// draw would shift every later random choice.
TEST_P(Selection, PicksByTheLetters)
{
    const selection_case &tc = GetParam();
    for (unsigned seed = 0; seed < 32; ++seed) {
        seed_random(seed);
        int v = next_random();
        int second = next_random();
        seed_random(seed);
        question_kind q = choose_question(tc.letters, tc.held);
        // With two candidates an even value picks the first and an odd one the second. Seed 1
        // starts with 16838, which is even, so YNY gives question 1.
        EXPECT_EQ(static_cast<int>(q), tc.expected[v % 2]) << "seed " << seed;
        EXPECT_EQ(next_random(), tc.takes_value ? second : v) << "generator values taken, seed " << seed;
    }
}

// The letters stand for questions 1 to 3 in order, in either case, and a question also needs its
// answer to be held. YYY without the second answer leaves 1 and 3, and the draw is between those
// two. A string that is too short or has another letter in it gives no question at all, even if
// its first letters are Y.
INSTANTIATE_TEST_SUITE_P(
    Letters, Selection,
    ::testing::Values(
        selection_case{"YYN", "YYN", all_held, {1, 2}, true},
        selection_case{"YNY", "YNY", all_held, {1, 3}, true},
        selection_case{"NYY", "NYY", all_held, {2, 3}, true},
        selection_case{"LowerCase", "yyn", all_held, {1, 2}, true},
        selection_case{"YNN", "YNN", all_held, {1, 1}, false},
        selection_case{"NYN", "NYN", all_held, {2, 2}, false},
        selection_case{"NNY", "NNY", all_held, {3, 3}, false},
        selection_case{"NNN", "NNN", all_held, {0, 0}, false},
        selection_case{"OtherLetter", "YYX", all_held, {0, 0}, false},
        selection_case{"TooShort", "YY", all_held, {0, 0}, false},
        selection_case{"NoZipHeld", "YYY", {{true, false, true}}, {1, 3}, true},
        selection_case{"OnlyPhoneHeldOfTwo", "YYN", {{true, false, true}}, {1, 1}, false},
        selection_case{"NothingHeld", "YYY", {{false, false, false}}, {0, 0}, false}),
    [](const ::testing::TestParamInfo<selection_case> &info) { return std::string(info.param.name); });

// With three candidates the value modulo 3 picks: 16838 leaves 2, which is question 3.
TEST(Selection, ThreeQuestionsByValueModThree)
{
    for (unsigned seed = 0; seed < 64; ++seed) {
        seed_random(seed);
        int v = next_random();
        seed_random(seed);
        EXPECT_EQ(static_cast<int>(choose_question("YYY", all_held)), v % 3 + 1);
    }
}

// The three answers as the drop file might give them, some with a line feed still at the end, and
// which of them can be used for a question.
struct held_case {
    const char *phone;
    const char *zip;
    const char *birth;
    held_answers expected;
};

struct placeholder_case {
    const char *value;
    const char *why; // null: may be real
};

// Only the digits are judged, so dashes, blanks and brackets do not hide a run. A run may go up or
// down and may pass from 9 to 0, as in 123-456-7890. The number 123-4568 is close to a run, but
// its step from 6 to 8 breaks it. A blank area code does not make a number a placeholder.
TEST(Placeholders, TelephoneNumbers)
{
    const placeholder_case cases[] = {
        {"123-456-7890", "a straight run of digits"}, {"0123456789", "a straight run of digits"},
        {"987-654-3210", "a straight run of digits"}, {"555-555-5555", "one digit throughout"},
        {"000-0000", "one digit throughout"},         {"12-3", "fewer than four digits"},
        {"555-123-4567", nullptr},                    {"    123-4568", nullptr},
        {"(555) 867-5309", nullptr},                  {"+1 212 555 0100", nullptr},
    };
    for (const placeholder_case &c : cases) {
        // A null reason is turned into the word real on both sides, so a failure shows readable
        // text for either outcome.
        const char *why = phone_placeholder(c.value);
        EXPECT_STREQ(why ? why : "real", c.why ? c.why : "real") << c.value;
    }
}

TEST(Placeholders, BirthDates)
{
    // 25 December 2026, noon in the test's time zone.
    std::tm noon = {};
    // The year counts from 1900 and the month from 0, so 126 and 11 mean December 2026.
    noon.tm_year = 126;
    noon.tm_mon = 11;
    noon.tm_mday = 25;
    noon.tm_hour = 12;
    // A negative value leaves it to mktime to find out whether daylight saving time applies on
    // that day.
    noon.tm_isdst = -1;
    std::int64_t now = static_cast<std::int64_t>(std::mktime(&noon));
    // A two-digit year beyond the current one belongs to the last century: 12/31/27 is 1927, while
    // 12/28/26 is read as 2026 and lies ahead. Leap years count, so 02/29/24 is a date and
    // 02/29/23 is not. The day before and the day after today are refused with a reason of their
    // own, since the host may be in another time zone. A line feed at the end is ignored.
    const placeholder_case cases[] = {
        {"12/25/26", "today's date"},
        {"12/26/26", "today's or yesterday's date in some time zone"}, // already tomorrow east of here
        {"12/28/26", "a date to come"},
        {"13/01/80", "no valid date"}, {"02/30/80", "no valid date"},
        {"00/10/80", "no valid date"}, {"02/29/23", "no valid date"},
        {"1/2/85", "not a date in the form MM/DD/YY"}, {"04-15-71", "not a date in the form MM/DD/YY"},
        {"04/15/71", nullptr},         {"02/29/24", nullptr},
        // yesterday here is today somewhere else; the day before is a date
        {"12/24/26", "today's or yesterday's date in some time zone"},
        {"12/23/26", nullptr},         {"12/31/27", nullptr} /* 1927 */,
        {"04/15/71\n", nullptr},
    };
    install_fake_platform();
    for (const placeholder_case &c : cases) {
        const char *why = birth_placeholder(c.value, now);
        EXPECT_STREQ(why ? why : "real", c.why ? c.why : "real") << c.value;
    }
}

// The host's own dates and the values of hosts that write one for every
// caller: the drop file's date of the last call, and Envy's 01/01/71 where
// DOOR32.SYS names Envy (from another host it is a birth date).
TEST(Placeholders, HostsOwnBirthDates)
{
    install_fake_platform();
    const std::int64_t now = 1782388800; // 25 June 2026, noon UTC
    // The match must be exact: the very next day, 03/04/80, is accepted while this host date is
    // set.
    door.host_date.assign("03/03/80");
    EXPECT_STREQ(birth_placeholder("03/03/80", now), "the drop file's own date, of the last call (line 17)");
    EXPECT_EQ(birth_placeholder("03/04/80", now), nullptr);
    // The host date stays set, but it differs from 01/01/71, so the reason found here can come
    // only from the host's name. That name is followed by a version and must still be recognised.
    door.host_software.assign("Envy v0.1-3c1f2e");
    EXPECT_STREQ(birth_placeholder("01/01/71", now), "Envy's value for every caller");
    door.host_software.assign("Some Host 1.0");
    EXPECT_EQ(birth_placeholder("01/01/71", now), nullptr);
}

// The line feed must not count towards a phone number's length: 555-1234 with one is nine
// characters long but counts as eight and is not held, whereas 555-123-4 has nine of its own and
// is. A birth answer of just a line feed is an empty one. The postal code may contain letters and
// a blank.
TEST(Selection, AnswersHeldIgnoreKeptLineFeeds)
{
    const held_case cases[] = {
        {"555-123-4567", "10001", "04/15/71", {{true, true, true}}},
        {"555-1234", "", "\n", {{false, false, false}}},
        // no answer of the birth question's form can match 1/2/85
        {"555-1234\n", "K1H 8K9", "1/2/85\n", {{false, true, false}}},
        {"555-1234\n", "K1H 8K9", "01/02/85", {{false, true, true}}},
        {"555-123-4\n", "", "", {{true, false, false}}},
    };
    for (const held_case &tc : cases) {
        // Each row begins with a fresh platform before its three answers are put into door, where
        // answers_held reads them.
        install_fake_platform();
        door.caller_phone.assign(tc.phone);
        door.caller_zip.assign(tc.zip);
        door.caller_birth.assign(tc.birth);
        held_answers held = answers_held();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(held.present[i], tc.expected.present[i]) << tc.phone << " question " << i + 1;
    }
}

// The gate's messages, as the caller sees them on a colour terminal.
class GateRun : public ::testing::Test {
protected:
    // A state in which a single question is possible: YNN allows just the first, and the phone
    // number is long enough to count as held. The choice then takes no generator value, so these
    // tests need no seed. The escape sequences expected below go with this terminal type and
    // starting attribute.
    void SetUp() override
    {
        install_fake_platform();
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
        verifier_run.config = quizgate_config{};
        verifier_run.config.skip_level.assign("60");
        verifier_run.config.run_chance.assign("5");
        verifier_run.config.questions.assign("YNN");
        door.caller_term = 3;
        kit.current_attr = 7;
        door.caller_phone.assign("555-123-4567");
        door.dropfile_path.assign("/node1/XTRN.DAT");
    }
};

// Level 20 is far below the skip level of 60, so only the draw of 0 can end this run. The pattern
// matches nothing but empty output.
TEST_F(GateRun, NotDrawnEndsSilently)
{
    door.caller_level = 20;
    EXPECT_EXIT(run_gate(0), ::testing::ExitedWithCode(0), "^$");
}

// Level 75 lies between the skip level and 90, which makes the caller trusted; 99 makes a sysop.
// Both runs end in a child process, so the text is matched on its stderr and not through
// take_output, and the parent can go on to the second case.
TEST_F(GateRun, TrustedAndSysopMessages)
{
    door.caller_level = 75;
    EXPECT_EXIT(run_gate(1), ::testing::ExitedWithCode(0),
                "^\r\r\n\x1b\\[34m\x1b\\[1mYou are trusted and \x1b\\[31m\x1b\\[5mNot Required "
                "\x1b\\[0m\x1b\\[1m\x1b\\[34mto pass this test\r\r\n\x1b\\[0m$");
    door.caller_level = 99;
    EXPECT_EXIT(run_gate(1), ::testing::ExitedWithCode(0), "^\r\r\n.*Sysops are .*Not Required .*to pass this test\r\r\n\x1b\\[0m$");
}

// Neither a draw of 3 nor level 99 would lead to a question without debug mode. Here run_gate
// returns instead of exiting, which is why its output can be taken in the same process.
TEST_F(GateRun, DebugShowsTheValuesAndGoesOn)
{
    verifier_run.options.debug_mode = 1;
    door.caller_level = 99;
    run_gate(3);
    // The run chance of 5 is shown with two digits, as 05. The number after Random Roll is the
    // question chosen, here 1, and not the draw of 3 shown at the top.
    EXPECT_EQ(take_output(),
              "\x1b[1m\x1b[35mDebug MODE is \x1b[37mON\x1b[35m Die Roll =\x1b[37m 3 "
              "\x1b[35m User Level = \x1b[37m 99\r\r\n"
              "\r\r\n\rAlways Run in DeBUG / Run Chance Configed for\x1b[33m 05\x1b[34m /\x1b[33m 01"
              "\x1b[31m odds\r\r\n"
              "Drop File Read:\x1b[37m /node1/XTRN.DAT\r\r\n"
              "Question = YNN Random Roll = 1");
    EXPECT_EQ(verifier_run.asked.question, QUESTION_PHONE);
}

// With no letter set to Y the gate still returns in debug mode and stores QUESTION_NONE, so
// whoever calls run_gate has to expect a run without a question. Only the end of the output is
// checked, as the test above covers the rest.
TEST_F(GateRun, NoQuestionPossibleShowsZero)
{
    verifier_run.options.debug_mode = 1;
    verifier_run.config.questions.assign("NNN");
    run_gate(0);
    std::string out = take_output();
    EXPECT_NE(out.find("Question = NNN Random Roll = 0"), std::string::npos) << out;
    EXPECT_EQ(verifier_run.asked.question, QUESTION_NONE);
}

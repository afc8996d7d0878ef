// The door's command line: the node directory, its switch and options.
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

// Feeds argument lists and environment values to read_command_line, then checks the action it
// returns and the settings it leaves in the globals door, verifier_run and line_utf8. One table
// holds calls that return; a second holds directories too long to store, where the call ends the
// process and so has to run in a child. The globals outlive a test, so state is set up before a
// call and read before the next call overwrites it. The rows keep raw pointers, so the long
// strings behind them are constants defined above both tables.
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
// 254 + 1 = 255 characters, the exact fit. Given longest_dir, the reader must produce this string;
// given this string, it must not add a second separator.
const std::string longest_node_path = longest_dir + "/";
// 255 characters without a closing separator: the text alone would fit, but the separator it still
// needs makes 256.
const std::string one_too_long = longest_dir + "x";
// 256 characters with the separator already there, so it is one over with nothing left to add.
const std::string one_too_long_with_separator = longest_dir + "x/";
// 257 characters, too long with or without a separator.
const std::string three_too_long = longest_dir + "xyz";

// Runs the rows whose call returns. The globals reset here are shared by the whole process, so
// without the reset a row could see what the row before it left behind.
class CommandLine : public ::testing::TestWithParam<command_case> {
protected:
    void SetUp() override
    {
        install_fake_platform();
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
    }
};

TEST_P(CommandLine, TakesDirectoryAndSwitch)
{
    const command_case &tc = GetParam();
    // The program's name takes argv[0], so a row's arguments start at index 1. No null pointer
    // closes the vector; the count passed is its bound. SwitchFirst passes 3 entries and must
    // leave "/bbs/node1/" and debug 1.
    std::vector<const char *> argv = {"quizgate"};
    argv.insert(argv.end(), tc.args.begin(), tc.args.end());
    EXPECT_EQ(read_command_line(static_cast<int>(argv.size()), argv.data(), tc.environment), tc.action);
    // After help, version or a refused option the settings are not compared, so node_path and
    // debug merely fill those rows.
    if (tc.action == COMMAND_RUN || tc.action == COMMAND_USAGE) {
        EXPECT_STREQ(door.node_path.c_str(), tc.node_path);
        EXPECT_EQ(verifier_run.options.debug_mode, tc.debug);
    }
}

// The rows settle which source wins: a directory argument beats the drop file's directory, which
// beats the environment, and of two directories the last one counts. A leading slash alone does
// not make a switch: "/D" is one, "/X" is refused, and "/bb" is a directory. Values that follow an
// option must not be taken for the directory, and numbers must be numeric to the end, so "3x" is
// refused as a node. Help wins even when a bad value comes before it.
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

// A plain TEST under its own suite name, so the fixture's SetUp does not run here. It reads the
// values the table above only accepts or refuses.
TEST(CommandLineOptions, TakesTheirValues)
{
    const char *argv[] = {"quizgate", "--on-fail", "lower-level", "--dropfile", "/bbs/node4/DOOR.SYS",
                          "--fail-exit", "255"};
    // Seven entries including the program's name. ASSERT, because the stored values mean nothing
    // if the reading failed. 255 is the largest exit code taken; the table has 256 refused.
    ASSERT_EQ(read_command_line(7, argv, nullptr), COMMAND_RUN);
    EXPECT_EQ(verifier_run.options.fail_exit, 255);
    EXPECT_STREQ(verifier_run.options.on_fail.c_str(), "lower-level");
    EXPECT_STREQ(door.dropfile_name.c_str(), "/bbs/node4/DOOR.SYS");

    // A second reading in the same process with none of those options. If the reader kept old
    // values, 255, "lower-level" and the DOOR.SYS path would still be here.
    const char *plain[] = {"quizgate", "/bbs/node1"};
    ASSERT_EQ(read_command_line(2, plain, nullptr), COMMAND_RUN);
    EXPECT_EQ(verifier_run.options.fail_exit, 0) << "each reading starts from the defaults";
    EXPECT_TRUE(verifier_run.options.on_fail.empty());
    EXPECT_TRUE(door.dropfile_name.empty());
}

// TEST does not use the fixture class of the same name, so no SetUp runs before this; the test
// prepares and restores the state it touches itself.
TEST(CommandLine, Utf8FromTheOptionOrTheEnvironment)
{
    // The option turns UTF-8 on even against "0" in the variable. Without the option, "1", "yes"
    // and "ON" turn it on, while "0", an empty value and an unset variable leave it off.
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
        // Unset and empty are separate cases, so a null has to remove the variable, which also
        // drops the value set by the case before.
        if (c.environment)
            setenv("QUIZGATE_UTF8", c.environment, 1);
        else
            unsetenv("QUIZGATE_UTF8");
        std::vector<const char *> argv = {"quizgate", "/bbs/node1"};
        if (c.option)
            argv.push_back("--utf8");
        // Starts from the opposite of the expected value, so a reader that leaves line_utf8 alone
        // fails in both directions.
        line_utf8 = !c.utf8;
        EXPECT_EQ(read_command_line(static_cast<int>(argv.size()), argv.data(), nullptr), COMMAND_RUN);
        EXPECT_EQ(line_utf8, c.utf8);
    }
    // The environment and line_utf8 belong to the whole process; left set, they would carry over
    // into later tests.
    unsetenv("QUIZGATE_UTF8");
    line_utf8 = false;
}

// A directory that does not fit node_path with its separator ends the
// program with its message, before anything else is read.
struct too_long_case {
    const char *name;
    std::vector<const char *> args;
    const char *environment;
    // The length the message must name: 254 when a separator still has to be added, 255 when the
    // text brings its own or is a drop file's path.
    std::size_t limit;
    // Rows that leave this out get the default; the drop file's row replaces it, since the message
    // then names another thing.
    const char *what = "node directory";
};

// Kept apart from CommandLine because these calls must not return.
class TooLongNodeDirectory : public ::testing::TestWithParam<too_long_case> {
protected:
    void SetUp() override { install_fake_platform(); }
};

TEST_P(TooLongNodeDirectory, EndsWithCodeOne)
{
    const too_long_case &tc = GetParam();
    std::vector<const char *> argv = {"quizgate"};
    argv.insert(argv.end(), tc.args.begin(), tc.args.end());
    // EXPECT_EXIT runs the call in a child process, so its exit does not end the test program, and
    // matches what the child wrote to stderr. For NoRoomForTheSeparator the text must contain "The
    // node directory is longer than 254 characters". A call that returns fails the test.
    EXPECT_EXIT(read_command_line(static_cast<int>(argv.size()), argv.data(), tc.environment),
                ::testing::ExitedWithCode(1),
                ::testing::HasSubstr(std::string("The ") + tc.what + " is longer than " + std::to_string(tc.limit) +
                                     " characters"));
}

// The environment's directory and the drop file's path are held to the same kind of limit as an
// argument, so each has a row.
INSTANTIATE_TEST_SUITE_P(
    Arguments, TooLongNodeDirectory,
    ::testing::Values(too_long_case{"NoRoomForTheSeparator", {one_too_long.c_str()}, nullptr, 254},
                      too_long_case{"OverWithItsSeparator", {one_too_long_with_separator.c_str()}, nullptr, 255},
                      too_long_case{"FromEnvironment", {"/d"}, three_too_long.c_str(), 254},
                      too_long_case{"DropFile", {"--dropfile", one_too_long_with_separator.c_str()}, nullptr, 255,
                                    "drop file's path"}),
    [](const ::testing::TestParamInfo<too_long_case> &info) { return std::string(info.param.name); });

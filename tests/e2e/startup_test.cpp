// Start-up as the caller sees it: the usage text, --help and --version, the
// node directory from the command line or CRVNNODE, the start-up failures
// with their messages and exit codes, and a lost carrier.
#include "question_run.h"

#include <csignal>
#include <cstdio>

// Everything here is local to this file: other test files of the same
// executable use names of their own.
namespace {

// A table's cases print as their names in failure messages.
template <class Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    return os << c.name;
}

const std::string usage_text = "usage: quizgate <node directory> [/options]\r\n"
                               "\r\noptions: Must Specify NODE DIRECTORY in command line.\r\n";

// ---- No node directory: the usage text and one key ----

struct usage_case {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

using Usage = DoorParamTest<usage_case>;

TEST_P(Usage, ShowsUsageAndWaitsForOneKey)
{
    pty_session s;
    start(s, GetParam().args, GetParam().env, root);
    ASSERT_TRUE(wait_for_output(s, "in command line.\r\r\n")) << s.raw;
    EXPECT_EQ(s.raw, wire(usage_text));
    EXPECT_TRUE(still_running(s)) << "ended before the key";
    EXPECT_EQ(row_text(s, 0), "usage: quizgate <node directory> [/options]");
    EXPECT_EQ(row_text(s, 1), "");
    EXPECT_EQ(row_text(s, 2), "options: Must Specify NODE DIRECTORY in command line.");
    send_keys(s, "x");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(s.raw, wire(usage_text)) << "nothing follows the key";
}

INSTANTIATE_TEST_SUITE_P(
    NoDirectory, Usage,
    ::testing::Values(usage_case{"NoArguments", {}, {}}, usage_case{"EmptyEnvironment", {}, {"CRVNNODE="}},
                      usage_case{"OnlyTheSwitch", {"/D"}, {}}),
    [](const ::testing::TestParamInfo<usage_case> &info) { return std::string(info.param.name); });

TEST_F(DoorTest, HelpShowsEveryOptionWithoutWaiting)
{
    for (const char *option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        pty_session s;
        start(s, {option}, {}, root);
        EXPECT_EQ(wait_exit(s), 0);
        for (const char *line : {"usage: quizgate [options] <node directory>\r\n", "  /D, -d, --debug ",
                                 "  --dropfile PATH ", "  --fail-exit N ", "  --on-fail COMMAND ", "  --utf8 ",
                                 "  -h, --help ", "  -V, --version "})
            EXPECT_NE(s.raw.find(line), std::string::npos) << line << "\n" << s.raw;
    }
}

TEST_F(DoorTest, VersionShowsProgramAndKitVersions)
{
    pty_session s;
    start(s, {"--version"}, {}, root);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(s.raw.find("2.01"), std::string::npos) << s.raw;
    EXPECT_NE(s.raw.find("2.24"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("usage"), std::string::npos) << s.raw;
}

// ---- Where the node directory comes from ----

// In arguments and the environment, "{node}" stands for the node directory
// (ending in '/'), "{bare}" for it without the final '/', "{dos}" for it
// written with backslashes.
struct directory_case {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool debug;
};

class NodeDirectory : public DoorParamTest<directory_case> {
protected:
    std::string expand(const std::string &text) const
    {
        std::string bare = board.node_dir.substr(0, board.node_dir.size() - 1);
        std::string dos = bare;
        for (char &ch : dos)
            if (ch == '/')
                ch = '\\';
        std::string out = text;
        for (auto [token, value] : {std::pair<std::string, std::string>{"{node}", board.node_dir},
                                    {"{bare}", bare}, {"{dos}", dos}}) {
            std::size_t at = out.find(token);
            if (at != std::string::npos)
                out.replace(at, token.size(), value);
        }
        return out;
    }

    std::vector<std::string> expand_all(const std::vector<std::string> &texts) const
    {
        std::vector<std::string> out;
        for (const std::string &text : texts)
            out.push_back(expand(text));
        return out;
    }
};

// A system operator and a run chance that asks everybody: without /D the
// run ends with the operator's message, with /D the debug lines show.
TEST_P(NodeDirectory, FindsTheBoardAndTheSwitch)
{
    const directory_case &tc = GetParam();
    sysop_always_drawn();
    build_board();
    pty_session s;
    start(s, expand_all(tc.args), expand_all(tc.env));
    if (tc.debug) {
        ASSERT_TRUE(wait_for_output_after(s, " Random Roll = ", 1)) << s.raw;
        EXPECT_NE(find_row(s, "Debug MODE is ON"), -1);
        EXPECT_EQ(find_row(s, "Sysops are"), -1);
        hang_up(s);
        EXPECT_EQ(wait_exit(s), 0);
    } else {
        EXPECT_EQ(wait_exit(s), 0);
        EXPECT_NE(find_row(s, "Sysops are Not Required to pass this test"), -1) << s.raw;
        EXPECT_EQ(find_row(s, "Debug"), -1);
    }
    EXPECT_EQ(row_text(s, 1), " Corvane Information Verifier 2.01");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLineAndEnvironment, NodeDirectory,
    ::testing::Values(directory_case{"LowerSwitchFirst", {"/d", "{node}"}, {}, true},
                      directory_case{"LowerSwitchLast", {"{node}", "/d"}, {}, true},
                      directory_case{"SwitchWithEnvironment", {"/D"}, {"CRVNNODE={node}"}, true},
                      directory_case{"EnvironmentAlone", {}, {"CRVNNODE={node}"}, false},
                      directory_case{"ArgumentBeforeEnvironment", {"{node}"}, {"CRVNNODE=/nowhere/"}, false},
                      directory_case{"LastArgumentWins", {"/nowhere/", "{node}"}, {}, false},
                      directory_case{"SeparatorAppended", {"{bare}"}, {}, false},
                      directory_case{"Backslashes", {"{dos}"}, {}, false}),
    [](const ::testing::TestParamInfo<directory_case> &info) { return std::string(info.param.name); });

// The drop file's directories may be written the host's way, ..\ctrl\.
TEST_F(DoorTest, BackslashDirectoriesInTheDropFile)
{
    sysop_always_drawn();
    options.drop.status_dir = "..\\ctrl\\";
    options.drop.data_dir = "..\\data\\";
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(s.raw.find("Error opening"), std::string::npos) << s.raw;
    EXPECT_NE(find_row(s, "Sysops are Not Required to pass this test"), -1) << s.raw;
}

// ---- Start-up failures: message, exit code 1, no key wait ----

struct failure_case {
    const char *name;
    const char *removed;      // below the board's root
    const char *before;       // sent ahead of the message
    const char *format_head;  // the message up to the path
    const char *path;         // below the node directory
    const char *format_tail;
};

using StartupFailure = DoorParamTest<failure_case>;

TEST_P(StartupFailure, ReportsTheFileAndEndsWithCodeOne)
{
    const failure_case &tc = GetParam();
    build_board();
    ASSERT_EQ(std::remove((board.root + tc.removed).c_str()), 0);
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 1);
    std::string message = std::string(tc.format_head) + board.node_dir + tc.path + tc.format_tail;
    EXPECT_EQ(s.raw, tc.before + wire(message)) << "standard error on the caller's line adds no copy";

    // With standard error apart from the caller's line (a host's log), the
    // failure is one line there too, and the caller's screen is the same.
    pty_session logged;
    stderr_path = root + "/stderr.log";
    start(logged, {board.node_dir});
    EXPECT_EQ(wait_exit(logged), 1);
    EXPECT_EQ(logged.raw, s.raw);
    EXPECT_EQ(read_file(stderr_path),
              "quizgate: can't open " + board.node_dir + tc.path + ": No such file or directory\n");
}

INSTANTIATE_TEST_SUITE_P(
    MissingFiles, StartupFailure,
    ::testing::Values(
        // Before the drop file is read nothing is known of the terminal.
        failure_case{"DropFile", "node1/XTRN.DAT", "", "Can't open ", "XTRN.DAT", "\n"},
        // door_init has set attribute 7 on the caller's ANSI terminal first.
        failure_case{"NodeFile", "ctrl/NODE.DAB", "\x1b[0m", "\r\n\aError opening ", "../ctrl/NODE.DAB", "\r\n"},
        failure_case{"NameFile", "data/USER/NAME.DAT", "\x1b[0m", "\r\n\aError opening ", "../data/USER/NAME.DAT",
                     "\r\n"}),
    [](const ::testing::TestParamInfo<failure_case> &info) { return std::string(info.param.name); });

// Without QUIZGATE.CFG: two messages, each followed by the pause, then the
// run ends as a start-up failure without asking or writing anything.
TEST_F(DoorTest, MissingConfigurationPausesTwiceAndEndsWithCodeOne)
{
    build_board();
    ASSERT_EQ(std::remove((board.door_dir + "QUIZGATE.CFG").c_str()), 0);
    const std::string erase = [] {
        std::string e;
        for (int i = 0; i < 12; ++i)
            e += "\b \b";
        return e;
    }();
    const std::string opening = "\x1b[0m"                                        // door_init
                                "\x1b[1m\x1b[31m\x1b[5mError\x1b[0m\x1b[31m\x1b[1m"  // ^Ah^Ar^AiError^An^Ar^Ah
                                " opening QUIZGATE.CFG\r\r\n"
                                "\x1b[37m" // ^Aw^Ah, bright already
                                "Make sure the file QUIZGATE.CFG exists in the current directory, " +
                                board.door_dir.substr(0, board.door_dir.size() - 1) + "."
                                "\x1b[31m[Hit a key] "; // ^A_^Ar^Ah of the pause prompt
    const std::string converting = erase + "\x1b[37m" // the erased prompt, the colour before it
                                   "\x1b[31m\x1b[5mError\x1b[0m\x1b[31m\x1b[1m converting quizgate.cfg to stream\r\r\n"
                                   "[Hit a key] ";
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, "[Hit a key] ")) << s.raw;
    EXPECT_EQ(s.raw, opening);
    EXPECT_TRUE(still_running(s)) << "the pause must wait for a key";
    EXPECT_EQ(row_text(s, 0), "Error opening QUIZGATE.CFG");
    screen_cell e = cell_at(s, 0, 0);
    EXPECT_TRUE(e.blink && e.bold && e.fg == 1) << "Error in blinking bright red";
    send_keys(s, "x");
    ASSERT_TRUE(wait_for_output(s, opening + converting)) << s.raw;
    EXPECT_TRUE(still_running(s)) << "the second pause must wait for a key";
    send_keys(s, "x");
    EXPECT_EQ(wait_exit(s), 1);
    // The start-up failure leaves the terminal in the normal attribute.
    EXPECT_EQ(s.raw, opening + converting + erase + "\x1b[0m");
    EXPECT_FALSE(path_exists(board.node_dir + "MODUSER.DAT"));
    EXPECT_FALSE(path_exists(board.root + "logs/QUIZGATE.LOG"));
}

// The other start-up failures reach a host's log as one line each too.
TEST_F(DoorTest, StartupFailuresWriteOneLineToStandardError)
{
    build_board();
    ASSERT_EQ(std::remove((board.door_dir + "QUIZGATE.CFG").c_str()), 0);
    const std::string too_long = "/" + std::string(260, 'n');
    struct {
        const char *what;
        std::vector<std::string> args;
        std::string line;
        int keys; // pauses to answer
    } cases[] = {
        {"no QUIZGATE.CFG", {board.node_dir},
         "quizgate: can't open " + board.door_dir + "QUIZGATE.CFG: No such file or directory\n", 2},
        {"a node directory too long", {too_long},
         "quizgate: the node directory is longer than 254 characters: " + too_long + "\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pty_session s;
        stderr_path = root + "/stderr.log";
        start(s, c.args);
        for (int i = 1; i <= c.keys; ++i) {
            ASSERT_TRUE(wait_for_nth(s, "[Hit a key] ", static_cast<std::size_t>(i))) << s.raw;
            send_keys(s, "x");
        }
        EXPECT_EQ(wait_exit(s), 1);
        EXPECT_EQ(read_file(stderr_path), c.line);
    }
}

// ---- An option that neither program knows ----

// It is named on standard error, the usage line follows, the program ends
// with exit code 2 and opens nothing: not even a drop file named like the
// option.
TEST_F(DoorTest, UnknownOptionIsNamedAndEndsWithTwo)
{
    build_board();
    struct {
        const char *program;
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {QUIZGATE_BIN, {"--bogus"}, "--bogus"},
        {QUIZGATE_BIN, {"-x", board.node_dir}, "-x"},
        {QUIZGATE_BIN, {"--utf-8", board.node_dir}, "--utf-8"},
        {QUIZGATE_BIN, {board.node_dir, "/X"}, "/X"},
        {QUIZGATE_SETUP_BIN, {"--bogus", board.node_dir}, "--bogus"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        session_options o;
        o.program = c.program;
        o.args = c.args;
        o.cwd = board.door_dir;
        o.stderr_path = root + "/stderr.log";
        pty_session s;
        ASSERT_TRUE(start_session(s, o));
        EXPECT_EQ(wait_exit(s), 2) << s.raw;
        std::string program = std::string(c.program).substr(std::string(c.program).rfind('/') + 1);
        EXPECT_EQ(read_file(o.stderr_path), program + ": unknown option '" + c.named + "'\n");
        EXPECT_NE(s.raw.find("usage: quizgate"), std::string::npos) << s.raw;
        EXPECT_EQ(s.raw.find("Can't open"), std::string::npos) << s.raw;
    }
    EXPECT_FALSE(path_exists(board.root + "logs/QUIZGATE.LOG"));
}

// ---- A lost carrier while the door waits for a key ----

struct hangup_case {
    const char *name;
    bool with_board;   // false: no node directory, the usage text waits
    const char *waits_after;
};

using HangUp = DoorParamTest<hangup_case>;

TEST_P(HangUp, EndsWithCodeZero)
{
    const hangup_case &tc = GetParam();
    pty_session s;
    start_at_a_key_wait(s, tc.with_board);
    ASSERT_TRUE(wait_for_output(s, tc.waits_after)) << s.raw;
    ASSERT_TRUE(still_running(s));
    hang_up(s);
    EXPECT_EQ(wait_exit(s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    WaitingForAKey, HangUp,
    ::testing::Values(hangup_case{"AtTheUsageText", false, "in command line.\r\r\n"},
                      hangup_case{"AtThePause", true, "[Hit a key] "}),
    [](const ::testing::TestParamInfo<hangup_case> &info) { return std::string(info.param.name); });

// ---- The caller's line: raw while the door runs, as before at the end ----

struct line_case {
    const char *name;
    bool with_board; // false: no node directory, the usage text waits
    const char *waits_after;
    int end_signal;  // 0: a key ends the wait
    int exit_code;
};

bool is_raw(const termios &t)
{
    return !(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR)) &&
           !(t.c_oflag & OPOST);
}

bool same_modes(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

using CallerLine = DoorParamTest<line_case>;

TEST_P(CallerLine, RawWhileRunningRestoredAtTheEnd)
{
    const line_case &tc = GetParam();
    pty_session s;
    start_at_a_key_wait(s, tc.with_board);
    ASSERT_FALSE(is_raw(s.initial_settings)) << "the line starts cooked";
    ASSERT_TRUE(wait_for_output(s, tc.waits_after)) << s.raw;
    termios during{};
    ASSERT_TRUE(line_settings(s, during));
    EXPECT_TRUE(is_raw(during));
    if (tc.end_signal)
        send_signal(s, tc.end_signal);
    else
        send_keys(s, "x");
    EXPECT_EQ(wait_exit(s), tc.exit_code);
    termios after{};
    ASSERT_TRUE(line_settings(s, after));
    EXPECT_TRUE(same_modes(after, s.initial_settings));
}

INSTANTIATE_TEST_SUITE_P(
    WaysToEnd, CallerLine,
    ::testing::Values(line_case{"ExitAfterTheKey", false, "in command line.\r\r\n", 0, 0},
                      line_case{"HangUpSignal", false, "in command line.\r\r\n", SIGHUP, 0},
                      line_case{"TerminateSignal", true, "[Hit a key] ", SIGTERM, 128 + SIGTERM}),
    [](const ::testing::TestParamInfo<line_case> &info) { return std::string(info.param.name); });

} // namespace

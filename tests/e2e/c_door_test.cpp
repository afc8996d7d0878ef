// A door in C on the kit's C face (tests/doors/probe_door.c), driven as a
// caller and a host drive it: its special keys, its exit action however it
// ends.
#include "door_run.h"

#include <csignal>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "doorkit/doorkit.h"

namespace {

class CDoor : public DoorTest {
protected:
    void SetUp() override
    {
        DoorTest::SetUp();
        build_board();
    }
    // The probe door on the board's node, told what to do by `args`.
    session_options probe(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
    {
        session_options o;
        o.env = env;
        o.program = PROBE_C_DOOR_BIN;
        o.args = {board.node_dir};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.cwd = board.door_dir;
        o.stderr_path = root + "stderr.log";
        return o;
    }
    void start_probe(pty_session &s, const std::vector<std::string> &args, const std::vector<std::string> &env = {})
    {
        ASSERT_TRUE(start_session(s, probe(args, env)));
    }
};

// What a terminal sends for a key, and the code the door gets.
struct key_case {
    const char *sent;
    int code;
};

} // namespace

// Every terminal's sequences of the special keys reach a C door as the
// keys' own codes, none of them a character or Enter.
TEST_F(CDoor, SpecialKeysArriveByTheirNames)
{
    const key_case keys[] = {
        {"\x1b[A", DK_KEY_UP},    {"\x1b[B", DK_KEY_DOWN},  {"\x1bOB", DK_KEY_DOWN},  {"\x1b[D", DK_KEY_LEFT},
        {"\x1b[C", DK_KEY_RIGHT}, {"\x1b[H", DK_KEY_HOME},  {"\x1b[1~", DK_KEY_HOME}, {"\x1b[F", DK_KEY_END},
        {"\x1b[4~", DK_KEY_END},  {"\x1b[5~", DK_KEY_PGUP}, {"\x1b[6~", DK_KEY_PGDN}, {"\x1b[2~", DK_KEY_INS},
        {"\x1b[3~", DK_KEY_DEL},  {"\x1bOP", DK_KEY_F1},    {"\x1b[11~", DK_KEY_F1},  {"\x1bOS", DK_KEY_F4},
        {"\x1b[15~", DK_KEY_F5},  {"\x1b[21~", DK_KEY_F10}, {"\x1b[24~", DK_KEY_F12}, {"\r", '\r'},
    };
    pty_session s;
    start_probe(s, {"keys"});
    ASSERT_TRUE(wait_for_output(s, "keys:")) << s.raw;
    int count = 0;
    for (const key_case &k : keys) {
        SCOPED_TRACE(testing::PrintToString(std::string(k.sent)));
        send_keys(s, k.sent);
        ++count;
        ASSERT_TRUE(wait_for_output(s, "key " + std::to_string(k.code) + " (" + std::to_string(count) + ")"))
            << s.raw;
    }
    send_keys(s, "q");
    EXPECT_EQ(wait_exit(s), 0);
}

namespace {

// A way a door ends, and the exit code it ends with.
struct ending_case {
    const char *name;
    void (*end)(pty_session &s);
    int exit_code; // -2: not looked at (a hung-up line's program may be ended by the line)
    const char *idle_limit = nullptr; // seconds, for the door to set
};
void PrintTo(const ending_case &c, std::ostream *os) { *os << c.name; }

class DoorEnding : public CDoor, public ::testing::WithParamInterface<ending_case> {};

} // namespace

// The exit action runs once, whatever ends the door.
TEST_P(DoorEnding, RunsTheExitActionOnce)
{
    const std::string file = root + "ended";
    pty_session s;
    std::vector<std::string> args = {"exit", file};
    if (GetParam().idle_limit)
        args.push_back(GetParam().idle_limit);
    start_probe(s, args);
    ASSERT_TRUE(wait_for_output(s, "waiting")) << s.raw;
    GetParam().end(s);
    int code = wait_exit(s);
    if (GetParam().exit_code != -2) {
        EXPECT_EQ(code, GetParam().exit_code);
    }
    EXPECT_EQ(read_file(file), "exit action\n") << s.raw << read_file(root + "stderr.log");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, DoorEnding,
    ::testing::Values(ending_case{"MainReturns", [](pty_session &s) { send_keys(s, "r"); }, 0},
                      ending_case{"DoorExit", [](pty_session &s) { send_keys(s, "x"); }, 5},
                      ending_case{"HangUp", [](pty_session &s) { hang_up(s); }, -2},
                      ending_case{"Terminated", [](pty_session &s) { send_signal(s, SIGTERM); }, 128 + SIGTERM},
                      ending_case{"HungUpBySignal", [](pty_session &s) { send_signal(s, SIGHUP); }, 0},
                      ending_case{"IdleLimit", [](pty_session &) {}, 0, "1"}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines wider than the screen take their rows: the pause comes before the
// first line scrolls away, the prompt on the last row.
TEST_F(CDoor, LongLinesPageByTheRowsTheyTake)
{
    pty_session s;
    start_probe(s, {"lines", "30", "100"});
    ASSERT_TRUE(wait_for_output(s, "[Hit a key] ")) << s.raw;
    EXPECT_EQ(row_text(s, 0).substr(0, 4), "001x");
    EXPECT_EQ(row_text(s, 22).substr(0, 4), "012x") << "line 12's first row";
    EXPECT_EQ(row_text(s, 23), "[Hit a key]");
    send_keys(s, "x");
    ASSERT_TRUE(wait_for_output_after(s, "[Hit a key] ", 1)) << s.raw;
    send_keys(s, "x");
    ASSERT_TRUE(wait_for_output(s, "all written")) << s.raw;
    send_keys(s, "x");
    EXPECT_EQ(wait_exit(s), 0);
}

// Doors on many nodes appending to one file at once leave every line whole.
TEST_F(CDoor, LockedAppendsOfManyDoorsStayWhole)
{
    const std::string file = root + "shared.txt";
    std::string command = "cd '" + board.door_dir + "' && for i in $(seq 1 20); do '" PROBE_C_DOOR_BIN "' '" +
                          board.node_dir + "' append '" + file + "' door$i </dev/null >/dev/null & done; wait";
    int code = -1;
    command_output(command, &code);
    ASSERT_EQ(code, 0);
    std::string text = read_file(file);
    std::set<std::string> tags;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        std::size_t fill = line.find('=');
        ASSERT_EQ(line.size(), 4000u) << "a torn line: " << line.substr(0, 40);
        EXPECT_EQ(line.find_first_not_of('=', fill), std::string::npos);
        tags.insert(line.substr(0, fill));
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(tags.size(), 20u);
}

// DOORKIT_TEST_CLOCK stops the kit's clock: the time left stands still; a
// value that is no number is said, and the clock runs.
TEST_F(CDoor, TestClockStopsTheTimeLeft)
{
    struct {
        const char *clock;
        bool stands_still;
    } cases[] = {{"DOORKIT_TEST_CLOCK=1767225600", true}, {"DOORKIT_TEST_CLOCK=soon", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clock);
        pty_session s;
        start_probe(s, {"time"}, {c.clock});
        EXPECT_EQ(wait_exit(s), 0);
        std::size_t first = s.raw.find("left ");
        std::size_t second = s.raw.find("left ", first + 1);
        ASSERT_NE(second, std::string::npos) << s.raw;
        long before = std::stol(s.raw.substr(first + 5)), after = std::stol(s.raw.substr(second + 5));
        EXPECT_EQ(before == after, c.stands_still) << s.raw;
        EXPECT_EQ(read_file(root + "stderr.log").find("DOORKIT_TEST_CLOCK=soon is not a number") != std::string::npos,
                  !c.stands_still)
            << read_file(root + "stderr.log");
    }
}

// A node message that comes while the door waits for a key is shown at
// once, the waiting line written again after it; no message, no wake-up.
TEST_F(CDoor, MessageThatComesWhileWaitingIsShown)
{
    pty_session s;
    if (!traced_session(s, probe({"messages"}), root + "trace"))
        GTEST_SKIP() << "strace is not installed";
    ASSERT_TRUE(wait_for_output(s, "watching 0")) << s.raw;
    ASSERT_TRUE(wait_for_output(s, "keys:")) << s.raw;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LE(count_of(read_file(root + "trace"), " ppoll("), 2u) << "woken while no message came";
    std::ofstream(board.data_dir + "MSGS/N001.MSG", std::ios::app) << "\001h\001yHello from node 2\r\n";
    ASSERT_TRUE(wait_for_output(s, "Hello from node 2", 2000)) << s.raw;
    send_keys(s, "q");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(board.data_dir + "MSGS/N001.MSG"), "") << "taken from the file as it was shown";
}

// doorkit-screen's named keys reach a C door by the kit's names.
TEST_F(CDoor, NamedKeysOfTheScreenRunnerArriveAsTheKitsCodes)
{
    const std::string screen = command_output("cd '" + board.door_dir + "' && " DOORKIT_SCREEN_BIN
                                              " --keys '{down}' --keys '{f1}' --keys q -- " PROBE_C_DOOR_BIN " '" +
                                              board.node_dir + "' keys");
    EXPECT_NE(screen.find("key " + std::to_string(DK_KEY_DOWN) + " (1)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("key " + std::to_string(DK_KEY_F1) + " (2)"), std::string::npos) << screen;
}

// The door's own options and arguments, wherever the kit's stand.
TEST_F(CDoor, OwnArgumentsAreLeftToTheDoor)
{
    pty_session s;
    session_options o = probe({"args", "--wall", "x", "--utf8", "extra"});
    ASSERT_TRUE(start_session(s, o));
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(s.raw.find("args: [--wall] [x] [extra]"), std::string::npos) << s.raw;
}

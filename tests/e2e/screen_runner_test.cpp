// doorkit-screen as a door author runs it: the final screen of a door on a
// board made by doorkit-board, the door's exit code as its own, a door that
// never ends stopped at the timeout, keys in both character sets, colours
// marked. DOORKIT_SCREEN_BIN names another build of it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_writer.h"

namespace {

// Forks the doorkit-screen binary, collects what it writes and its exit code, and compares them
// with literal expected screens, messages and codes. Tests reach the tool through run_screen,
// which asks screen_runner for the path and returns a tool_run. The fixture supplies a temporary
// directory for each test, and a board only where a test asks for one. The doors are the example
// programs or small shell and printf commands, chosen so that the expected screen can be worked
// out by hand.
std::string screen_runner()
{
    const char *other = std::getenv("DOORKIT_SCREEN_BIN");
    return other && *other ? other : DOORKIT_SCREEN_BIN;
}

struct tool_run {
    std::string out; // standard output: the screen
    std::string err;
    // Stays -1 when the pipes can't be made, and is -1 when the tool itself dies of a signal; no
    // normal exit status is negative.
    int code = -1;
};

// Runs doorkit-screen with `args` in `cwd` and takes everything it prints.
tool_run run_screen(const std::vector<std::string> &args, const std::string &cwd = ".")
{
    tool_run run;
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        // The argv pointers point into these strings, so the vector is filled completely before
        // the first pointer is taken; growing it later could move them.
        std::vector<std::string> all = {screen_runner()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Only the child changes directory, so the test process stays where it is. A relative
        // program path would be resolved from `cwd`, as execv comes after the change.
        if (chdir(cwd.c_str()) == 0)
            execv(argv[0], argv.data());
        // Reached only when chdir or execv failed. _exit skips the exit handlers and stdio buffers
        // copied from the test process, which could otherwise be flushed twice.
        _exit(126);
    }
    // While the parent holds a write end, read never reports the end of the stream and the loop
    // below would not finish.
    close(out[1]);
    close(err[1]);
    // Both pipes are read as output comes: draining one to its end first could hang once the tool
    // filled the other and blocked.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open_pipes = 2; open_pipes > 0;) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A finished pipe has fd -1, which poll skips. POLLHUP counts too, since a closed pipe
            // may report it without POLLIN and the end must still be read.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char chunk[4096];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                (i == 0 ? run.out : run.err).append(chunk, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class ScreenRunner : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override { root = temp_dir("screen-runner"); }
    void TearDown() override { remove_tree(root); }

    // A board of doorkit-board's defaults under root/board.
    std::string make_default_board()
    {
        std::string dir = root + "/board";
        std::string command = std::string(DOORKIT_BOARD_BIN) + " '" + dir + "' >/dev/null";
        // The command goes through a shell, so the quotes around the directory keep a path with
        // spaces whole.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return dir;
    }
};

} // namespace

TEST_F(ScreenRunner, PrintsTheDoorsFinalScreenAndEndsWithItsCode)
{
    std::string board = make_default_board();
    // The tool receives a backslash and an r, not a carriage return, and turns them into Enter
    // itself. The door starts in board/door, which makes ../node1 the board's node directory.
    tool_run run = run_screen({"--keys", "Bob\\r", "--keys", "n", "--", EXAMPLE_DOOR_BIN, "../node1"}, board + "/door");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Hello JOHN CALLER, caller on node 1 of The Sample Board.\n"
                       "You have 60 minutes left. Press Ctrl-U at any prompt to see who is on line.\n"
                       "\n"
                       "What is your favourite door game? Bob\n"
                       "Bob is a fine choice.\n"
                       "Tell me another one (Y/n) ? No\n"
                       "Back to the board. Bye!\n");
}

TEST_F(ScreenRunner, WaitsForTextBeforeTypingAndLocalModeNeedsNoBoard)
{
    tool_run run = run_screen({"--rows", "10", "--wait", "[Q]uit:", "--keys", "n", "--wait", "[Q]uit:", "--keys", "q",
                               "--", EXAMPLE_C_DOOR_BIN, "--local", "MARY MODEM"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Hello MARY MODEM, level 100, node 1 of 1.\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("This board offers no node list or messages."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Back to the board. Bye!\n"), std::string::npos) << run.out;
}

struct exit_case {
    const char *name;
    std::vector<std::string> args;
    int code;
    const char *err; // on standard error
};

// GoogleTest finds this by the argument's namespace, so it must stay beside exit_case.
void PrintTo(const exit_case &c, std::ostream *os) { *os << c.name; }

class ScreenRunnerExit : public ScreenRunner, public ::testing::WithParamInterface<exit_case> {};

TEST_P(ScreenRunnerExit, EndsWithTheCommandsCodeOrItsOwn)
{
    tool_run run = run_screen(GetParam().args);
    EXPECT_EQ(run.code, GetParam().code) << run.err;
    EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
}

// The tool's own codes are 124 for a timeout, 125 for wrong usage and 127 for a command not found.
// A door killed by SIGTERM (15) gives 128 + 15 = 143.
INSTANTIATE_TEST_SUITE_P(
    Codes, ScreenRunnerExit,
    ::testing::Values(exit_case{"CommandsOwn", {"--", "sh", "-c", "exit 3"}, 3, ""},
                      exit_case{"Signal", {"--", "sh", "-c", "kill -TERM $$"}, 128 + SIGTERM, ""},
                      exit_case{"NotFound", {"--", "no-such-door-anywhere"}, 127, ""},
                      exit_case{"UnknownKey", {"--keys", "{up", "--", "true"}, 125, "unknown key {up"},
                      exit_case{"UnknownOption", {"--speed", "9600", "--", "true"}, 125, "unknown option --speed"},
                      exit_case{"NoCommand", {"--keys", "x"}, 125, "no command"},
                      exit_case{"BadRows", {"--rows", "1", "--", "true"}, 125, "--rows takes"},
                      exit_case{"EndedBeforeTheText",
                                {"--wait", "never", "--keys", "x", "--", "sh", "-c", "echo done; exit 4"}, 4,
                                "the command ended before 'never' was on the screen"},
                      exit_case{"WaitedForTextNeverShown",
                                {"--timeout", "1", "--wait", "never", "--keys", "x", "--", "sh", "-c",
                                 "stty raw -echo; echo waiting; sleep 30"},
                                124, "did not end within 1 s"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScreenRunner, DoorThatNeverEndsIsStoppedAtTheTimeout)
{
    // It ignores the hang-up too, so only the kill that follows ends it.
    std::string pid_file = root + "/pid";
    tool_run run = run_screen({"--timeout", "1", "--", "sh", "-c",
                               "trap '' HUP; echo $$ >" + pid_file + "; echo waiting; while :; do sleep 0.1; done"});
    EXPECT_EQ(run.code, 124);
    EXPECT_EQ(run.out, "waiting\n");
    EXPECT_NE(run.err.find("did not end within 1 s"), std::string::npos) << run.err;
    pid_t pid = static_cast<pid_t>(std::atol(read_file(pid_file).c_str()));
    // Must come before the kill below: pid 0 would mean the test's own process group, which
    // exists.
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. An unreaped one still does, so the door must
    // be both dead and reaped.
    EXPECT_NE(kill(pid, 0), 0) << "the door still runs";
}

TEST_F(ScreenRunner, ReadsTheDoorsBytesAndTypesKeysInTheTerminalsCharacterSet)
{
    // Raw mode hands over keys without Enter, and -echo keeps them off the screen. head waits for
    // exactly two bytes: in CP437 é is the single byte 82, so "!" (21) makes the second, while in
    // UTF-8 é alone is c3 a9.
    const std::string echo_keys = "stty raw -echo; printf 'h\\260\\303\\251|'; head -c 2 | od -An -tx1";
    tool_run cp437 = run_screen({"--keys", "\xc3\xa9!", "--", "sh", "-c", echo_keys});
    EXPECT_EQ(cp437.out, "h\xe2\x96\x91\xe2\x94\x9c\xe2\x8c\x90| 82 21\n") << "░├⌐, and é typed as its CP437 byte";
    tool_run utf8 = run_screen({"--utf8", "--keys", "\xc3\xa9", "--", "sh", "-c", echo_keys});
    EXPECT_EQ(utf8.out, "h\xef\xbf\xbd\xc3\xa9| c3 a9\n") << "a lone 0xB0 is no UTF-8; é is";
}

TEST_F(ScreenRunner, MarksColoursAndKeepsToTheTerminalsSize)
{
    tool_run colours = run_screen({"--attrs", "--", "printf", "\\033[1;31mred\\033[0m plain \\033[5;44mblue\\033[0m\\n"});
    EXPECT_EQ(colours.out, "{fg=1 bold}red{} plain {bg=4 blink}blue\n");
    // The eleven characters of the last line take two rows, making five, and its newline moves to
    // a sixth. The three rows left are 4567890123, 4 and an empty one, which isn't printed.
    tool_run small = run_screen({"--rows", "3", "--cols", "10", "--", "printf", "1\\n2\\n3\\n45678901234\\n"});
    EXPECT_EQ(small.out, "4567890123\n4\n") << "ten columns wrap, three rows scroll";
}

// The screen library takes 16 parameters a sequence: colours given in more
// are all shown, 256-colour and RGB groups whole; other sequences with
// more are left out. None of it ends the runner.
TEST_F(ScreenRunner, SurvivesSequencesWithMoreParametersThanTheScreenTakes)
{
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "0;";
    // Forty zeros come before the real parameters, so 1;31 makes 42. In 38;5;4;5 the first three
    // are colour 4 and the last 5 is blink. The long H and J are dropped, so "end" follows "rgb"
    // directly and nothing is erased.
    tool_run run = run_screen({"--attrs", "--", "printf",
                               "\\033[" + many + "1;31mred\\033[" + many + "38;5;4;5mblue\\033[" + many +
                                   "44;38;2;1;2;3mrgb\\033[" + many + "2Hend\\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18J\\n"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "{fg=1 bold}red{fg=4 blink}blue{fg=rgb bg=4}rgbend\n");
}

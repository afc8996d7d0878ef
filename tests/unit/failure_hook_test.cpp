// The --on-fail command: started without a shell, found on PATH, the
// caller's data only in its environment, waited for within its bound and
// killed with its children after it, every end logged.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "board_writer.h"
#include "config_file.h"
#include "fake_platform.h"
#include "test_dirs.h"
#include "test_text.h"
#include "verifier.h"

using namespace doorkit;

namespace {

class FailureHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        dir = temp_dir("hook");
        ASSERT_FALSE(dir.empty());
        const char *path = std::getenv("PATH");
        saved_path = path ? path : "";
        ASSERT_TRUE(home.keep());
        verifier_run.config = quizgate_config{};
        verifier_run.config.log_dir.assign(dir.c_str());
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
        verifier_run.asked.question = QUESTION_BIRTH;
        door.caller_name.assign("JOHN CALLER");
        door.caller_number = 42;
        door.this_node = 3;
        door.caller_level = 20;
        door.dropfile_path.assign("/bbs/node3/DOOR.SYS");
        verifier_run.options = verifier_options{};
    }
    void TearDown() override
    {
        setenv("PATH", saved_path.c_str(), 1);
        if (!home.go_back())
            ADD_FAILURE() << "cannot return to " << home.path();
        unsetenv("QUIZGATE_NAME");
        unsetenv("QUIZGATE_USER");
        remove_tree(dir);
    }

    std::string script(const std::string &name, const std::string &body)
    {
        std::string path = dir + name;
        write_file(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0700);
        return path;
    }

    // The environment as the command was given it: /proc/$$/environ holds
    // the block the program started with, a name given twice included,
    // which the shell's own environment would have merged.
    std::string record_script(const std::string &name)
    {
        return script(name, "{ echo \"args=$#\"; /usr/bin/tr '\\0' '\\n' < /proc/$$/environ | /usr/bin/sort | "
                            "/bin/grep '^QUIZGATE_'; } > '" + dir + "record'\n");
    }

    // Runs the command with the door's standard output and error one file,
    // as a host's single terminal is: its output then goes to the log.
    std::string line_file() const { return dir + "callers-line"; }
    void run_with_error_on_the_callers_line()
    {
        int line = open(line_file().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(line, 0);
        int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
        ASSERT_GE(saved_out, 0);
        ASSERT_GE(saved_err, 0);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(line, STDOUT_FILENO);
        dup2(line, STDERR_FILENO);
        run_failure_hook(5000);
        dup2(saved_out, STDOUT_FILENO);
        dup2(saved_err, STDERR_FILENO);
        close(saved_out);
        close(saved_err);
        close(line);
    }

    // The log takes the case of the names beside it (the scripts').
    std::string log() const { return masked_log(read_file(host_path(dir.c_str(), "QUIZGATE.LOG").c_str())); }

    std::string dir;
    std::string saved_path;
    cwd_keeper home;
};

// Shell syntax in the caller's name stays text: nothing interprets it.
TEST_F(FailureHook, CallerDataOnlyInTheEnvironment)
{
    door.caller_name.assign("$(touch x) `touch y`;z");
    setenv("QUIZGATE_NAME", "a stale value", 1);
    setenv("QUIZGATE_USER", "1", 1);
    verifier_run.options.on_fail.assign(record_script("hook").c_str());
    ASSERT_EQ(chdir(dir.c_str()), 0);
    run_failure_hook(5000);
    EXPECT_EQ(read_file(dir + "record"), "args=0\n"
                                         "QUIZGATE_DROPFILE=/bbs/node3/DOOR.SYS\n"
                                         "QUIZGATE_LEVEL=20\n"
                                         "QUIZGATE_NAME=$(touch x) `touch y`;z\n"
                                         "QUIZGATE_NODE=3\n"
                                         "QUIZGATE_QUESTION=birthdate\n"
                                         "QUIZGATE_USER=42\n");
    EXPECT_FALSE(path_exists(dir + "x"));
    EXPECT_FALSE(path_exists(dir + "y"));
    EXPECT_EQ(log(), "    On-fail command " + dir + "hook ended with exit status 0\r\n" + call_line(3, 42));
}

// Whatever the host left open (here a socket pair at descriptors the door
// does not close on exec, as a caller's socket is) is not the command's:
// it starts with 0, 1 and 2 only.
TEST_F(FailureHook, StartsWithTheStandardDescriptorsOnly)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    verifier_run.options.on_fail.assign(
        script("hook", "ls /proc/$$/fd > '" + dir + "fds'; printf leak >&" + std::to_string(pair[1]) + "\n").c_str());
    run_failure_hook(5000);
    char got[8] = {};
    EXPECT_EQ(recv(pair[0], got, sizeof got, MSG_DONTWAIT), -1) << "the command wrote to the socket: " << got;
    close(pair[0]);
    close(pair[1]);
    std::string fds = read_file(dir + "fds");
    for (int fd : {pair[0], pair[1]})
        EXPECT_EQ(("\n" + fds).find("\n" + std::to_string(fd) + "\n"), std::string::npos) << fds;
    EXPECT_EQ(fds.substr(0, 2), "0\n") << "the command ran and listed its descriptors";
}

// The command never reads the caller's keys: its input is /dev/null,
// whatever the door's own input holds.
TEST_F(FailureHook, InputIsTheNullDevice)
{
    int keys[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    ASSERT_EQ(write(keys[1], "1234\n", 5), 5);
    int saved_input = dup(STDIN_FILENO);
    ASSERT_GE(saved_input, 0);
    ASSERT_EQ(dup2(keys[0], STDIN_FILENO), STDIN_FILENO);
    verifier_run.options.on_fail.assign(
        script("hook", "{ /usr/bin/readlink /proc/$$/fd/0; read line && echo \"read $line\"; } > '" + dir +
                           "record'\n")
            .c_str());
    run_failure_hook(5000);
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    close(keys[0]);
    close(keys[1]);
    EXPECT_EQ(read_file(dir + "record"), "/dev/null\n");
}

// An empty entry of PATH is the current directory, as for a shell.
TEST_F(FailureHook, EmptyPathEntryIsTheCurrentDirectory)
{
    record_script("my-hook");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const char *path : {":/nonexistent", "/nonexistent::/also-not", "/nonexistent:"}) {
        unlink((dir + "record").c_str());
        setenv("PATH", path, 1);
        verifier_run.options.on_fail.assign("my-hook");
        run_failure_hook(5000);
        EXPECT_TRUE(path_exists(dir + "record")) << "PATH=" << path;
    }
}

TEST_F(FailureHook, FoundOnPath)
{
    record_script("my-hook");
    setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
    verifier_run.options.on_fail.assign("my-hook");
    run_failure_hook(5000);
    EXPECT_TRUE(path_exists(dir + "record"));
    EXPECT_EQ(log(), "    On-fail command " + dir + "my-hook ended with exit status 0\r\n" + call_line(3, 42));
}

struct start_case {
    const char *name;
    const char *body;    // of the script; null: a file that cannot be run
    const char *logged;  // after "On-fail command <path> "
};
void PrintTo(const start_case &c, std::ostream *os) { *os << c.name; }

class HookEnd : public FailureHook, public ::testing::WithParamInterface<start_case> {};

TEST_P(HookEnd, IsLogged)
{
    const start_case &c = GetParam();
    std::string path = dir + "hook";
    if (c.body) {
        script("hook", c.body);
    } else {
        write_file(path, "#!/bin/sh\n");
        chmod(path.c_str(), 0600);
    }
    verifier_run.options.on_fail.assign(path.c_str());
    run_failure_hook(5000);
    EXPECT_EQ(log(), "    On-fail command " + path + " " + c.logged + "\r\n" + call_line(3, 42));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HookEnd,
    ::testing::Values(start_case{"ExitStatus", "exit 7\n", "ended with exit status 7"},
                      start_case{"Signal", "kill -TERM $$\n", "ended by signal 15"},
                      start_case{"NotExecutable", nullptr, "could not be started: Permission denied"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FailureHook, NotOnPath)
{
    setenv("PATH", dir.c_str(), 1);
    verifier_run.options.on_fail.assign("no-such-hook");
    run_failure_hook(5000);
    EXPECT_EQ(log(), "    On-fail command no-such-hook could not be started: not found on PATH\r\n" + call_line(3, 42));
}

bool process_gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    std::size_t paren = line.rfind(')');
    return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z';
}

// A command that hangs is killed at its bound, and so is what it started.
TEST_F(FailureHook, HangingCommandIsKilledAtItsBound)
{
    verifier_run.options.on_fail.assign(
        script("hook", "/bin/sleep 60 &\necho $! > '" + dir + "child'\nwait\n").c_str());
    auto start = std::chrono::steady_clock::now();
    run_failure_hook(1000);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::milliseconds(4000));
    EXPECT_EQ(log(), "    On-fail command " + dir + "hook did not end within 1 seconds and was killed\r\n" + call_line(3, 42));
    pid_t child = static_cast<pid_t>(std::atoi(read_file(dir + "child").c_str()));
    ASSERT_GT(child, 0);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = process_gone(child);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the command's own child still runs";
}

// Standard error on the caller's line (one file for standard output and
// error, as a host with one pseudo-terminal gives it): what the command
// writes to either goes to QUIZGATE.LOG, marked as its own, and nothing to
// that file. With standard error apart it goes there, as before.
TEST_F(FailureHook, OutputOnTheCallersLineGoesToTheLog)
{
    std::string hook = script("hook", "echo 'lowering user 2'\necho 'no such user' >&2\nprintf 'bell\\007 last'\n");
    verifier_run.options.on_fail.assign(hook.c_str());
    run_with_error_on_the_callers_line();
    EXPECT_EQ(read_file(line_file()), "") << "nothing reaches the caller's line";
    EXPECT_EQ(log(), "    On-fail command " + hook + " said: lowering user 2\r\n"
                     "    On-fail command " + hook + " said: no such user\r\n"
                     "    On-fail command " + hook + " said: bell last\r\n"
                     "    On-fail command " + hook + " ended with exit status 0\r\n" + call_line(3, 42));
}

// A command that writes without end fills no pipe and no log: it ends as
// it would, and the log keeps the first 16 KiB of what it said.
TEST_F(FailureHook, CapturedOutputIsCutAt16KiB)
{
    std::string hook = script("hook", "i=0; while [ $i -lt 2000 ]; do echo " + std::string(99, 'a') +
                                          "; i=$((i+1)); done\n");
    verifier_run.options.on_fail.assign(hook.c_str());
    run_with_error_on_the_callers_line();
    EXPECT_EQ(read_file(line_file()), "");
    std::string entry = log();
    const std::string said = "    On-fail command " + hook + " said: ";
    std::size_t lines = 0, text = 0;
    for (std::size_t at = entry.find(said); at != std::string::npos; at = entry.find(said, at + 1)) {
        ++lines;
        text += entry.find("\r\n", at) - at - said.size();
    }
    // Each line had its line end but the last, which the cut came in.
    EXPECT_EQ(text + lines - 1, 16384u) << lines << " lines";
    EXPECT_NE(entry.find(hook + " ended with exit status 0"), std::string::npos) << "it was never held up";
}

TEST_F(FailureHook, NoCommandRunsNothing)
{
    run_failure_hook(5000);
    EXPECT_FALSE(path_exists(host_path(dir.c_str(), "QUIZGATE.LOG").c_str()));
}

} // namespace

/*
 * Starts the programs under test with the arguments, environment and directory a test needs, and
 * reads back what they leave behind. A test's directory is made before it and removed after it;
 * build_board() writes the board there from `options`, so options are changed first and programs
 * started last. Clock and tracing helpers only prepare a session's environment or command line,
 * and start_session() does the running.
 */
#include "door_run.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string ctrl_a(const std::string &codes)
{
    std::string out;
    for (char code : codes) {
        out += '\001';
        out += code;
    }
    return out;
}

std::vector<std::string> frozen_clock(long long seconds)
{
    // The preloaded library comes before a sanitizer runtime; tell it so.
    const char *asan = std::getenv("ASAN_OPTIONS");
    std::string asan_options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    return {std::string("LD_PRELOAD=") + FAKE_CLOCK_LIB, "QUIZGATE_FAKE_TIME=" + std::to_string(seconds),
            "ASAN_OPTIONS=" + asan_options};
}

bool traced_session(pty_session &s, session_options o, const std::string &trace)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        return false;
    // strace takes the program's place and gets the program and its arguments after its own. With
    // -f each recorded line begins with a process number, which is why searches of the record look
    // for a space before the call's name.
    std::vector<std::string> args = {"-f", "-qq", "-s", "64", "-e", "trace=write,sendto,ppoll", "-o", trace,
                                     o.program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    o.program = "/usr/bin/strace";
    o.args = args;
    // LeakSanitizer cannot run under a tracer: a sanitizer build leaves it out.
    const char *asan = std::getenv("ASAN_OPTIONS");
    o.env.push_back("ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0");
    return start_session(s, o);
}

// Counts up to the first ppoll, or to the end when there is none. A write to 1, a write to 2 and a
// sendto before the first ppoll give 2.
int writes_before_first_wait(const std::string &trace)
{
    std::istringstream lines(read_file(trace));
    int writes = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" ppoll(") != std::string::npos)
            break;
        bool writing = line.find(" write(") != std::string::npos || line.find(" sendto(") != std::string::npos;
        if (writing && line.find("(2, ") == std::string::npos)
            ++writes;
    }
    return writes;
}

std::string command_output(const std::string &command, int *exit_code)
{
    std::string text;
    int status = -1;
    // The output is read to its end before pclose(), so a command that writes much is not cut off.
    // A command ended by a signal, or one that popen() could not start, gives -1.
    if (std::FILE *out = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;)
            text.append(chunk, n);
        status = pclose(out);
    }
    if (exit_code)
        *exit_code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return text;
}

std::string printed_dropfile(const std::string &printed)
{
    std::size_t at = printed.find("--dropfile ");
    if (at == std::string::npos)
        return "";
    // The 11 is the length of "--dropfile "; all that follows is the path, without its line end.
    std::string path = printed.substr(at + 11);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    return path;
}

void DoorTest::SetUp()
{
    root = temp_dir("e2e");
    ASSERT_FALSE(root.empty());
}

void DoorTest::TearDown() { remove_tree(root); }

void DoorTest::build_board() { board = make_board(root, options); }

// Changes only `options`, so it has to come before build_board().
void DoorTest::sysop_always_drawn()
{
    options.drop.level = 99;
    options.config[cfg_run_chance] = "1";
}

void DoorTest::start(pty_session &s, const std::vector<std::string> &args, const std::vector<std::string> &env,
                     const std::string &cwd)
{
    session_options o;
    o.program = QUIZGATE_BIN;
    o.args = args;
    o.env = env;
    // The default needs a board already built, as `board` has no door directory before that.
    o.cwd = cwd.empty() ? board.door_dir : cwd;
    o.stderr_path = stderr_path;
    ASSERT_TRUE(start_session(s, o));
}

void DoorTest::start_at_a_key_wait(pty_session &s, bool with_board)
{
    if (!with_board) {
        start(s, {}, {}, root);
        return;
    }
    build_board();
    // The removal must succeed: with its configuration still there the door would not stop at the
    // error this wait depends on.
    ASSERT_EQ(std::remove((board.door_dir + "QUIZGATE.CFG").c_str()), 0);
    start(s, {board.node_dir});
}

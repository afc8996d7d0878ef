// The command of --on-fail: run after a caller failed, so that any host can
// act on the failure (lower the caller's level through its own tool, say).
//
// The command is one program, found on PATH when its name has no slash,
// and started directly, never through a shell; the caller's data reaches it
// only in the environment (QUIZGATE_NAME, QUIZGATE_USER, QUIZGATE_NODE,
// QUIZGATE_LEVEL, QUIZGATE_QUESTION, QUIZGATE_DROPFILE), never in its
// arguments. Its standard input is /dev/null and its standard output goes to
// the door's standard error, so it can neither read the caller's keys nor
// write to the caller's screen. It runs in a process group of its own and
// is waited for a bounded time, then killed with that group. How it ended
// goes to QUIZGATE.LOG and to standard error.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "config_file.h"
#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;

extern char **environ;


namespace {

constexpr int poll_interval_ms = 20;

bool is_executable_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string failure_hook_program(const char *command)
{
    if (std::strchr(command, '/'))
        return command;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    for (;;) {
        std::size_t end = dirs.find(':', at);
        // An empty entry of PATH is the current directory.
        std::string candidate = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (candidate.empty())
            candidate.push_back('.');
        if (candidate.back() != '/')
            candidate.push_back('/');
        candidate.append(command);
        if (is_executable_file(candidate))
            return candidate;
        if (end == std::string::npos)
            return "";
        at = end + 1;
    }
}

namespace {

const char *question_word(question_kind q)
{
    const question_row *row = question_of(q);
    return row ? row->hook_word : "";
}

bool is_own_variable(const char *entry)
{
    static const char *const names[] = {"QUIZGATE_NAME=",     "QUIZGATE_USER=",     "QUIZGATE_NODE=",
                                        "QUIZGATE_LEVEL=",    "QUIZGATE_QUESTION=", "QUIZGATE_DROPFILE="};
    for (const char *name : names)
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    return false;
}

// The door's environment without any stale QUIZGATE_ caller variables,
// followed by this caller's.
std::vector<std::string> hook_environment()
{
    std::vector<std::string> env;
    for (char **e = environ; e && *e; ++e)
        if (!is_own_variable(*e))
            env.emplace_back(*e);
    env.push_back(std::string("QUIZGATE_NAME=") + door.caller_name.c_str());
    env.push_back("QUIZGATE_USER=" + std::to_string(door.caller_number));
    env.push_back("QUIZGATE_NODE=" + std::to_string(door.this_node));
    env.push_back("QUIZGATE_LEVEL=" + std::to_string(door.caller_level));
    env.push_back(std::string("QUIZGATE_QUESTION=") + question_word(verifier_run.asked.question));
    env.push_back(std::string("QUIZGATE_DROPFILE=") + door.dropfile_path.c_str());
    return env;
}

std::vector<char *> pointers_to(std::vector<std::string> &texts)
{
    std::vector<char *> out;
    for (std::string &text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Starts the program; 0 with *pid set, or the error number. Its output and
// errors go to `output_fd` when one is given, else both to the door's
// standard error (the host's log).
int start_program(const std::string &program, pid_t *pid, int output_fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDERR_FILENO);
    } else if (fcntl(STDERR_FILENO, F_GETFD) == -1) { // a host that closed it
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    }
    // Descriptors 0 to 2 only: whatever the host left open (the caller's
    // socket, terminals of earlier doors) is not the command's to use.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_init(&attr);
    // Caught signals are reset by the exec itself; the door ignores
    // SIGPIPE, and the command starts with every signal at its default,
    // none blocked, in a process group of its own.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGALRM})
        sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> args = {program};
    std::vector<std::string> env = hook_environment();
    std::vector<char *> argv = pointers_to(args);
    std::vector<char *> envp = pointers_to(env);
    int error = posix_spawn(pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

void sleep_ms(int ms)
{
    timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// What the command writes when its output cannot go to the host's log
// through standard error (that is the caller's line): kept from a pipe, up
// to a limit, for QUIZGATE.LOG.
struct captured_output {
    int read_fd = -1;
    std::string text;
};
constexpr std::size_t captured_output_max = 16384;

// Takes what the pipe holds now, without waiting.
void take_output(captured_output &out)
{
    if (out.read_fd < 0)
        return;
    char chunk[4096];
    ssize_t n;
    while ((n = read(out.read_fd, chunk, sizeof chunk)) > 0)
        if (out.text.size() < captured_output_max)
            out.text.append(chunk, std::min(static_cast<std::size_t>(n), captured_output_max - out.text.size()));
}

// Waits up to `timeout_ms` for the program, taking its captured output as
// it comes so that a full pipe never holds it up; then kills its group and
// reaps it. False when it had to be killed.
bool wait_bounded(pid_t pid, int timeout_ms, int *status, captured_output &out)
{
    for (int waited = 0;; waited += poll_interval_ms) {
        take_output(out);
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR)
            return true; // already reaped elsewhere: nothing to wait for
        if (waited >= timeout_ms)
            break;
        sleep_ms(poll_interval_ms);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// One line for the operator's line and QUIZGATE.LOG, where it follows
// `before` (the command's output) in one group with its call line.
void report(const std::string &before, const char *format, ...) KIT_PRINTF(2, 3);
void report(const std::string &before, const char *format, ...)
{
    formatted_text report_text;
    va_list args;
    va_start(args, format);
    vformat_text(report_text, format, args);
    va_end(args);
    const char *text = report_text.bytes;
    if (error_reaches_operator())
        tell_operator("%s", text); // else the log below is the operator's only copy
    append_log_entry(before + "    " + text + "\r\n" + log_call_line());
}

// The captured output as QUIZGATE.LOG's lines, a line each, marked as the
// command's and without control bytes.
std::string captured_lines(const std::string &program, const std::string &text)
{
    std::string lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        lines += "    On-fail command " + program + " said: " + clean_text(line.c_str(), CLEAN_PLAIN) + "\r\n";
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace

void run_failure_hook(int timeout_ms)
{
    const char *command = verifier_run.options.on_fail.c_str();
    if (!*command)
        return;
    std::string program = failure_hook_program(command);
    if (program.empty()) {
        report("", "On-fail command %s could not be started: not found on PATH", command);
        return;
    }
    out_flush();
    // Standard error on the caller's line: the command's lines would reach
    // the caller's screen, so they go to the log instead.
    captured_output out;
    int pipe_fds[2] = {-1, -1};
    if (!error_reaches_operator() && pipe2(pipe_fds, O_CLOEXEC) == 0) {
        out.read_fd = pipe_fds[0];
        fcntl(out.read_fd, F_SETFL, O_NONBLOCK); // the command's end blocks as any output does
    }
    pid_t pid = 0;
    int error = start_program(program, &pid, pipe_fds[1]);
    if (pipe_fds[1] >= 0)
        close(pipe_fds[1]);
    if (error != 0) {
        if (out.read_fd >= 0)
            close(out.read_fd);
        report("", "On-fail command %s could not be started: %s", program.c_str(), std::strerror(error));
        return;
    }
    int status = 0;
    bool ended = wait_bounded(pid, timeout_ms, &status, out);
    take_output(out);
    if (out.read_fd >= 0)
        close(out.read_fd);
    std::string said = captured_lines(program, out.text);
    if (!ended)
        report(said, "On-fail command %s did not end within %d seconds and was killed", program.c_str(),
               timeout_ms / 1000);
    else if (WIFEXITED(status))
        report(said, "On-fail command %s ended with exit status %d", program.c_str(), WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        report(said, "On-fail command %s ended by signal %d", program.c_str(), WTERMSIG(status));
}

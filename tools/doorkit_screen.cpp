// doorkit-screen: runs a door under a pseudo-terminal read by a terminal
// emulator, types the keys it is given, and when the door ends prints the
// screen the caller would see, with the door's exit code as its own. It
// never hangs: after --timeout seconds the door's line is hung up, the door
// is ended, and the exit code is 124.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "pty_session.h"
#include "screen_keys.h"

extern char **environ;

namespace {

constexpr int exit_timed_out = 124;
constexpr int exit_own_error = 125; // a wrong command line, or no terminal could be made
constexpr int quiet_ms = 100;       // the screen is still when nothing came for this long
constexpr int look_ms = 1;          // how often a command is looked at for a wait for input
constexpr int cooked_quiet_ms = 500; // the same for a command that leaves the line cooked
constexpr int end_grace_ms = 2000;  // a hung-up door has this long before it is killed

struct step {
    bool wait = false; // wait for `text` on the screen, else type `bytes`
    std::string text;
    std::string bytes;
};

struct request {
    session_options session;
    std::vector<step> steps;
    int timeout_s = 20;
    bool attrs = false;
};

void show_help()
{
    std::printf(
        "usage: doorkit-screen [options] -- COMMAND [ARG...]\n"
        "\n"
        "Runs COMMAND under a pseudo-terminal read by a terminal emulator, types the\n"
        "keys, and when COMMAND ends prints the final screen, a line a row, trailing\n"
        "blanks and blank rows cut. The exit code is COMMAND's own (128 + N when\n"
        "signal N ended it, 127 when it cannot be run), 124 when it was ended at the\n"
        "timeout, 125 for a wrong command line.\n"
        "\n"
        "options:\n"
        "  --rows R        the terminal's rows (default 25)\n"
        "  --cols C        its columns (default 80)\n"
        "  --utf8          the terminal speaks UTF-8; without it each byte the\n"
        "                  command writes is a CP437 character, as on a board\n"
        "  --keys TEXT     type TEXT as soon as COMMAND waits for input with nothing\n"
        "                  more to show, or, while it does not (a door that polls),\n"
        "                  once the screen has been still for 0.1 s (0.5 s while\n"
        "                  the line is in cooked mode);\n"
        "                  escapes \\r \\n \\t \\b \\e \\\\ \\{ \\xHH, named keys {enter}\n"
        "                  {tab} {esc} {bs} (Backspace, 0x7F) {del} {ins} {up} {down}\n"
        "                  {left} {right} {home} {end} {pgup} {pgdn} {f1}..{f12}\n"
        "                  {ctrl-X}; may be given again\n"
        "  --wait TEXT     the next --keys waits until TEXT is on the screen\n"
        "  --timeout S     end COMMAND after S seconds (default 20)\n"
        "  --attrs         mark colours: {fg=N bg=N bold blink underline reverse}\n"
        "                  before each cell whose colours change, {} for the default\n"
        "  -h, --help      show this text\n");
}

bool fail(const std::string &what)
{
    std::fprintf(stderr, "doorkit-screen: %s\n", what.c_str());
    return false;
}

bool number_in(const char *text, long low, long high, int &out)
{
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || errno || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// One option at argv[i] (and its value); the key texts are turned into
// bytes later, once --utf8 is known.
bool read_option(int argc, char **argv, int &i, request &r)
{
    std::string arg = argv[i];
    if (arg == "--utf8" || arg == "--attrs") {
        (arg == "--utf8" ? r.session.utf8 : r.attrs) = true;
        return true;
    }
    if (i + 1 == argc)
        return fail(arg + " needs a value");
    const char *value = argv[++i];
    if (arg == "--rows")
        return number_in(value, 2, 500, r.session.rows) || fail("--rows takes 2 to 500");
    if (arg == "--cols")
        return number_in(value, 10, 500, r.session.cols) || fail("--cols takes 10 to 500");
    if (arg == "--timeout")
        return number_in(value, 1, 86400, r.timeout_s) || fail("--timeout takes 1 to 86400 seconds");
    if (arg == "--wait" || arg == "--keys") {
        step s;
        s.wait = arg == "--wait";
        s.text = value;
        r.steps.push_back(s);
        return true;
    }
    return fail("unknown option " + arg + " (the command follows --)");
}

bool read_request(int argc, char **argv, request &r)
{
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (!read_option(argc, argv, i, r))
            return false;
    if (i + 1 >= argc)
        return fail("no command: give it after --");
    r.session.program = argv[i + 1];
    r.session.args.assign(argv + i + 2, argv + argc);
    for (step &s : r.steps) {
        std::string error;
        if (!s.wait && !keys_to_bytes(s.text, r.session.utf8, s.bytes, error))
            return fail("--keys '" + s.text + "': " + error);
    }
    return true;
}

// The command's environment: ours, with a terminal type the emulator is.
std::vector<std::string> command_environment()
{
    std::vector<std::string> env;
    for (char **entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "TERM=", 5) != 0)
            env.push_back(*entry);
    env.push_back("TERM=xterm");
    return env;
}

// The command as a path: a name without a slash is looked up in PATH, as a
// shell does; one that is found nowhere stays as it is and exits 127.
std::string command_path(const std::string &name)
{
    const char *path = std::getenv("PATH");
    if (name.find('/') != std::string::npos || !path)
        return name;
    std::string dirs = path;
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = end == start ? "." : dirs.substr(start, end - start);
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return name;
}

// Whether the command has taken its line out of the terminal's cooked mode,
// as a door does before it reads keys.
bool line_is_raw(const pty_session &s)
{
    termios t{};
    return line_settings(s, t) && !(t.c_lflag & ICANON);
}

// Until the command waits for input with nothing more to show (it is
// blocked reading its terminal), or, for a command that polls, until
// nothing came for quiet_ms with the line in raw mode, or for
// cooked_quiet_ms with the line still cooked (a command that reads lines);
// false when the command ended or the time ran out.
bool wait_until_still(pty_session &s, session_clock::time_point deadline)
{
    auto last_output = session_clock::now();
    for (;;) {
        std::size_t before = s.raw.size();
        if (!take_output(s, std::min(look_ms, ms_left(deadline))))
            return false;
        if (s.raw.size() != before)
            last_output = session_clock::now();
        else if (waits_for_input(s))
            return true;
        auto still_ms = std::chrono::duration_cast<std::chrono::milliseconds>(session_clock::now() - last_output).count();
        if (still_ms >= (line_is_raw(s) ? quiet_ms : cooked_quiet_ms))
            return true;
        if (ms_left(deadline) == 0)
            return false;
    }
}

bool wait_for_screen(pty_session &s, const std::string &text, session_clock::time_point deadline)
{
    while (find_row(s, text) < 0)
        if (!take_output(s, std::min(quiet_ms, ms_left(deadline))) || ms_left(deadline) == 0)
            return false;
    return true;
}

// Runs the steps; false when the time ran out. A --keys right after a
// --wait goes at once; any other waits for a still screen.
bool run_steps(pty_session &s, const request &r, session_clock::time_point deadline)
{
    bool after_wait = false;
    for (const step &st : r.steps) {
        bool ready = st.wait ? wait_for_screen(s, st.text, deadline) : after_wait || wait_until_still(s, deadline);
        if (!ready) {
            if (ms_left(deadline) == 0)
                return false;
            if (st.wait)
                fail("the command ended before '" + st.text + "' was on the screen");
            return true; // the command ended: the rest of the keys have no one to go to
        }
        if (!st.wait)
            send_keys(s, st.bytes);
        after_wait = st.wait;
    }
    return true;
}

int end_at_timeout(pty_session &s, const request &r)
{
    fail("'" + r.session.program + "' did not end within " + std::to_string(r.timeout_s) +
         " s: its line was hung up");
    take_output(s, 0);
    hang_up(s); // a lost carrier: the door gets SIGHUP, as from a host
    if (wait_exit(s, end_grace_ms) < 0) {
        send_signal(s, SIGKILL);
        wait_exit(s, end_grace_ms);
    }
    return exit_timed_out;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            show_help();
            return 0;
        }
    request r;
    r.session.utf8 = false; // a board's terminal, unless --utf8
    if (!read_request(argc, argv, r))
        return exit_own_error;
    r.session.env = command_environment();
    r.session.program = command_path(r.session.program);
    pty_session s;
    if (!start_session(s, r.session)) {
        fail(std::string("no pseudo-terminal: ") + std::strerror(errno));
        return exit_own_error;
    }
    session_clock::time_point deadline = deadline_after(r.timeout_s * 1000);
    int code = exit_timed_out;
    if (!run_steps(s, r, deadline))
        code = end_at_timeout(s, r);
    else if ((code = wait_exit(s, ms_left(deadline))) < 0)
        code = end_at_timeout(s, r);
    std::fputs(screen_text(s, r.attrs).c_str(), stdout);
    return code;
}

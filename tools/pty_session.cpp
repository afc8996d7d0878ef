#include "pty_session.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include "utf8_line.h"

namespace {

// Sanitizer settings reach the program even when the caller's environment leaves them out.
const char *const passed_on[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// The '=' must follow at once: "ASAN_OPTIONS=x" matches ASAN_OPTIONS, "ASAN_OPTIONS_2=x" does not.
bool names_variable(const std::string &entry, const char *name)
{
    std::size_t len = std::strlen(name);
    return entry.compare(0, len, name) == 0 && entry.size() > len && entry[len] == '=';
}

std::vector<std::string> child_environment(const std::vector<std::string> &given)
{
    std::vector<std::string> env = given;
    for (const char *name : passed_on) {
        const char *value = std::getenv(name);
        bool overridden = false;
        for (const std::string &entry : given)
            overridden = overridden || names_variable(entry, name);
        // The caller's own entry wins, even one with an empty value.
        if (value && !overridden)
            env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

// The pointers lead into `texts`, which must outlive them unchanged; the closing null is what
// execve needs to find the end.
std::vector<char *> c_strings(std::vector<std::string> &texts)
{
    std::vector<char *> out;
    for (std::string &text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Runs in the child after fork: the terminal becomes its controlling
// terminal and its standard input, output and error.
[[noreturn]] void exec_child(int slave, const char *cwd, const char *stderr_path, char *const *argv,
                             char *const *envp)
{
    // Failures leave through _exit, so the parent's exit handlers and copied stdio buffers do not
    // run or flush a second time.
    if (login_tty(slave) != 0)
        _exit(127);
    // Done after login_tty, which would otherwise put the terminal back on standard error, and
    // before chdir, so a relative path starts from the parent's directory.
    if (stderr_path[0] != '\0') {
        int err = open(stderr_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        close(err);
    }
    if (cwd[0] != '\0' && chdir(cwd) != 0)
        _exit(127);
    execve(argv[0], argv, envp);
    // Reached only when execve failed; 127 is the shell's code for a command that cannot be run.
    _exit(127);
}

// A byte of the output as the screen reads it: UTF-8 as it is, or a CP437
// character in its UTF-8 form.
void append_screen_byte(const pty_session &s, std::string &out, unsigned char byte)
{
    if (!s.cp437) {
        out += static_cast<char>(byte);
        return;
    }
    char utf8[4];
    out.append(utf8, doorkit::cp437_to_utf8(byte, utf8));
}

// The screen library takes at most 16 parameters in a control sequence
// (more overrun its memory in some versions). A colour sequence (SGR) with
// more is sent as several, never splitting a 38/48/58 colour's own
// parameters; any other sequence with more means nothing and is left out.
constexpr std::size_t screen_most_parameters = 16;
// A sequence still without its final byte after this many is no sequence.
constexpr std::size_t longest_sequence = 512;

std::vector<std::string> parameters_of(const std::string &text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == ';')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// How many parameters the colour starting at `i` takes: 38;5;n is three,
// 38;2;r;g;b five, anything else one.
std::size_t colour_group(const std::vector<std::string> &p, std::size_t i)
{
    if ((p[i] != "38" && p[i] != "48" && p[i] != "58") || i + 1 >= p.size())
        return 1;
    std::size_t n = p[i + 1] == "5" ? 3 : p[i + 1] == "2" ? 5 : 1;
    return i + n <= p.size() ? n : p.size() - i;
}

void split_colour_sequence(const std::string &text, std::string &out)
{
    std::vector<std::string> p = parameters_of(text);
    std::string chunk;
    std::size_t in_chunk = 0;
    for (std::size_t i = 0; i < p.size();) {
        std::size_t n = colour_group(p, i);
        if (in_chunk + n > screen_most_parameters) {
            out += "\x1b[" + chunk + "m";
            chunk.clear();
            in_chunk = 0;
        }
        for (std::size_t k = 0; k < n; ++k, ++i)
            chunk += (in_chunk++ ? ";" : "") + p[i];
    }
    out += "\x1b[" + chunk + "m";
}

// The control sequence ESC [ ... at `i` of the output: false while it has
// not all arrived. `end` is then the byte after it.
bool whole_sequence(const std::string &raw, std::size_t i, std::size_t &end)
{
    for (end = i + 2; end < raw.size(); ++end) {
        unsigned char c = static_cast<unsigned char>(raw[end]);
        if (c >= 0x40 && c <= 0x7E) {
            ++end;
            return true;
        }
        if (c < 0x20 || end - i > longest_sequence)
            return true; // broken off: the screen library sorts it out
    }
    return false;
}

// The screen library reads ESC [s as a margin setting and ignores ESC [u;
// a caller's terminal saves and restores the cursor with them. They reach
// the screen as ESC 7 and ESC 8, which mean the same.
void append_sequence(const std::string &sequence, std::string &out)
{
    if (sequence == "\x1b[s" || sequence == "\x1b[u") {
        out += sequence[2] == 's' ? "\x1b" "7" : "\x1b" "8";
        return;
    }
    unsigned char last = static_cast<unsigned char>(sequence.back());
    bool ended = sequence.size() > 2 && last >= 0x40 && last <= 0x7E; // else broken off by a control byte
    std::string text = sequence.substr(2, sequence.size() - (ended ? 3 : 2));
    if (parameters_of(text).size() <= screen_most_parameters) {
        out += sequence;
        return;
    }
    bool plain_colours = ended && last == 'm' && text.find_first_not_of("0123456789;:") == std::string::npos;
    if (plain_colours)
        split_colour_sequence(text, out);
}

// A sequence split between two reads waits for its rest.
void render(pty_session &s)
{
    std::string out;
    std::size_t i = s.rendered;
    while (i < s.raw.size()) {
        std::size_t left = s.raw.size() - i;
        if (s.raw[i] == '\x1b' && left < 2)
            break;
        if (s.raw.compare(i, 2, "\x1b[") == 0) {
            std::size_t end = 0;
            if (!whole_sequence(s.raw, i, end))
                break;
            append_sequence(s.raw.substr(i, end - i), out);
            i = end;
            continue;
        }
        append_screen_byte(s, out, static_cast<unsigned char>(s.raw[i]));
        ++i;
    }
    s.rendered = i;
    vterm_input_write(s.vt, out.data(), out.size());
}

void feed(pty_session &s, const char *bytes, std::size_t len)
{
    // The log keeps the program's bytes untranslated, held-back ones included, so text searches do
    // not depend on what has been drawn.
    s.raw.append(bytes, len);
    render(s);
}

// Waits up to `timeout_ms` for output and takes whatever has arrived.
void pump(pty_session &s, int timeout_ms)
{
    if (s.master < 0 || s.output_ended)
        return;
    pollfd p = {s.master, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    // A timeout or an interrupted poll is not the end of output; callers loop on their own
    // deadline.
    if (ready <= 0)
        return;
    // One call takes at most 4096 bytes; a longer burst needs further calls.
    char chunk[4096];
    ssize_t n = read(s.master, chunk, sizeof chunk);
    if (n > 0)
        feed(s, chunk, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
        s.output_ended = true; // EIO: the slave side is closed everywhere
}

// With WNOHANG this only looks; with 0 it blocks. The status is valid once this returns true, and
// `reaped` stops a second wait on a pid the system may have given away.
bool reap(pty_session &s, int flags)
{
    if (s.reaped)
        return true;
    if (s.pid <= 0)
        return false; // never started: there is nothing to wait for
    pid_t got;
    do
        got = waitpid(s.pid, &s.status, flags);
    while (got < 0 && errno == EINTR);
    s.reaped = got == s.pid;
    return s.reaped;
}

// Waits until the process has ended, without reading its output.
bool reap_within(pty_session &s, session_clock::time_point deadline)
{
    if (reap(s, WNOHANG))
        return true;
    // The descriptor becomes readable when the process ends, so poll wakes at once. The child is
    // not yet reaped, so its pid cannot have passed to another process.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, s.pid, 0));
    if (pidfd >= 0) {
        pollfd p = {pidfd, POLLIN, 0};
        while (!reap(s, WNOHANG) && ms_left(deadline) > 0)
            poll(&p, 1, ms_left(deadline));
        close(pidfd);
        return s.reaped;
    }
    // No process descriptors: look again in short, bounded naps.
    while (!reap(s, WNOHANG) && ms_left(deadline) > 0)
        poll(nullptr, 0, 10);
    return s.reaped;
}

// An exit with 3 gives 3; death by SIGKILL (9) gives 137.
int exit_code(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

session_clock::time_point deadline_after(int timeout_ms)
{
    return session_clock::now() + std::chrono::milliseconds(timeout_ms);
}

// Never negative, because poll takes a negative timeout as no limit.
int ms_left(session_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - session_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

pty_session::~pty_session()
{
    // An unreaped child is killed and then waited for, so no zombie outlives the session.
    if (pid > 0 && !reaped) {
        kill(pid, SIGKILL);
        reap(*this, 0);
    }
    if (master >= 0)
        close(master);
    if (vt)
        vterm_free(vt);
}

// False means the output has ended, not that the process has.
bool take_output(pty_session &s, int timeout_ms)
{
    pump(s, timeout_ms);
    return !s.output_ended;
}

bool start_session(pty_session &s, const session_options &o)
{
    s.vt = vterm_new(o.rows, o.cols);
    vterm_set_utf8(s.vt, 1); // CP437 output reaches it as UTF-8
    s.cp437 = !o.utf8;
    s.screen = vterm_obtain_screen(s.vt);
    vterm_screen_reset(s.screen, 1);

    // Everything the child needs is built before fork, and these vectors must live until then
    // because argv and envp point into them.
    std::vector<std::string> args = {o.program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    std::vector<std::string> env = child_environment(o.env);
    std::vector<char *> argv = c_strings(args);
    std::vector<char *> envp = c_strings(env);

    winsize size = {};
    size.ws_row = static_cast<unsigned short>(o.rows);
    size.ws_col = static_cast<unsigned short>(o.cols);
    // The line starts in the kernel's default (cooked) mode: the program
    // must put it into raw mode itself.
    int slave = -1;
    if (openpty(&s.master, &slave, nullptr, nullptr, &size) != 0)
        return false;
    fcntl(s.master, F_SETFD, FD_CLOEXEC); // the program and later sessions must not inherit it
    // Read before fork, so the program cannot have changed the settings yet.
    tcgetattr(slave, &s.initial_settings);
    pid_t pid = fork();
    if (pid == 0)
        exec_child(slave, o.cwd.c_str(), o.stderr_path.c_str(), argv.data(), envp.data());
    // If the parent kept its slave open, the master would never report that the program's side had
    // closed.
    close(slave);
    s.pid = pid;
    // A failed fork stores -1, which the pid checks elsewhere treat as never started.
    return pid > 0;
}

// A write may take only part of the keys, so the loop goes on from `done`; an error other than
// EINTR drops the rest.
void send_keys(pty_session &s, const std::string &keys)
{
    std::size_t done = 0;
    while (s.master >= 0 && done < keys.size()) {
        ssize_t n = write(s.master, keys.data() + done, keys.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return;
    }
}

// Counts the bytes after the first match in the whole log, old output included. With "Name: ab"
// logged, text "Name:" and count 3, 8 - 0 - 5 = 3 is enough.
bool wait_for_output_after(pty_session &s, const std::string &text, std::size_t count, int timeout_ms)
{
    auto deadline = deadline_after(timeout_ms);
    for (;;) {
        std::size_t at = s.raw.find(text);
        if (at != std::string::npos && s.raw.size() - at - text.size() >= count)
            return true;
        // Tested after the search, so text that came just before the end still counts.
        if (s.output_ended || s.master < 0 || ms_left(deadline) == 0)
            return false;
        pump(s, ms_left(deadline));
    }
}

bool wait_for_output(pty_session &s, const std::string &text, int timeout_ms)
{
    return wait_for_output_after(s, text, 0, timeout_ms);
}

int wait_exit(pty_session &s, int timeout_ms)
{
    if (s.pid <= 0)
        return -1;
    auto deadline = deadline_after(timeout_ms);
    // Reading goes on during the wait, since a program blocked on a full terminal could not exit.
    // If a descendant holds the terminal open, this lasts until the deadline, and an ended program
    // is still reaped below.
    while (s.master >= 0 && !s.output_ended && ms_left(deadline) > 0)
        pump(s, ms_left(deadline));
    if (!reap_within(s, deadline))
        return -1;
    return exit_code(s.status);
}

// May reap the program as it looks; the status is kept, so wait_exit can still give the exit code.
bool still_running(pty_session &s) { return s.pid > 0 && !reap(s, WNOHANG); }

namespace {

// What a process of the session is doing, from /proc.
enum process_wait { WAITS_FOR_INPUT, WAITS_FOR_CHILD, BUSY };

bool is_input_wait(long call)
{
    switch (call) {
    case SYS_read:
    case SYS_readv:
    case SYS_pselect6:
    case SYS_ppoll:
    case SYS_epoll_pwait:
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
#endif
        return true;
    default:
        return false;
    }
}

// A small /proc file read whole with read(): a process may end while it is
// read, and nothing here may throw. Empty when it could not be read.
std::string proc_file(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// /proc/<pid>/syscall names the call a blocked process is in ("running"
// while it runs).
process_wait wait_of(const std::string &pid)
{
    std::string text = proc_file("/proc/" + pid + "/syscall");
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return BUSY;
    long call = std::strtol(text.c_str(), nullptr, 10);
    if (is_input_wait(call))
        return WAITS_FOR_INPUT;
    return call == SYS_wait4 || call == SYS_waitid ? WAITS_FOR_CHILD : BUSY;
}

// The session of a process: the sixth field of /proc/<pid>/stat, after the
// name in parentheses (which may hold anything); -1 when it is gone.
pid_t session_of(const std::string &pid)
{
    std::string stat = proc_file("/proc/" + pid + "/stat");
    std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    char state = 0;
    long parent = 0, group = 0, session = -1;
    if (std::sscanf(stat.c_str() + name_end + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) != 4)
        return -1;
    return static_cast<pid_t>(session);
}

} // namespace

bool waits_for_input(const pty_session &s)
{
    if (s.pid <= 0 || s.reaped)
        return false;
    // readdir, not a directory iterator: processes come and go while /proc
    // is read, and nothing here may throw.
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    bool input = false, busy = false;
    while (dirent *entry = readdir(proc)) {
        std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || session_of(name) != s.pid)
            continue;
        process_wait w = wait_of(name);
        busy = busy || w == BUSY;
        input = input || w == WAITS_FOR_INPUT;
    }
    closedir(proc);
    return input && !busy;
}

void send_signal(pty_session &s, int sig)
{
    // After reaping, the pid could belong to some other process.
    if (s.pid > 0 && !s.reaped)
        kill(s.pid, sig);
}

bool line_settings(const pty_session &s, termios &settings)
{
    // On Linux the master side reports the slave's settings, so the program's own mode changes
    // show here.
    return s.master >= 0 && tcgetattr(s.master, &settings) == 0;
}

// Closing the master makes the kernel send SIGHUP to the program's session. Output not yet taken
// is lost, so take it first.
void hang_up(pty_session &s)
{
    if (s.master >= 0)
        close(s.master);
    s.master = -1;
}

namespace {

// U+2588 takes the three-byte branch and becomes E2 96 88.
void append_utf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

int colour_of(const VTermColor &c, bool is_default)
{
    // Tested first, because a default colour also carries an ordinary colour value.
    if (is_default)
        return colour_default;
    if (VTERM_COLOR_IS_INDEXED(&c))
        return c.indexed.idx;
    return colour_rgb;
}

int screen_cols(const pty_session &s)
{
    int rows = 0;
    int cols = 0;
    vterm_get_size(s.vt, &rows, &cols);
    return cols;
}

int screen_rows(const pty_session &s)
{
    int rows = 0;
    int cols = 0;
    vterm_get_size(s.vt, &rows, &cols);
    return rows;
}

} // namespace

// A position off the screen, a missing screen and an empty cell each read as one space.
screen_cell cell_at(const pty_session &s, int row, int col)
{
    VTermScreenCell cell = {};
    VTermPos pos = {row, col};
    screen_cell out;
    out.text.push_back(' ');
    if (!s.screen || !vterm_screen_get_cell(s.screen, pos, &cell))
        return out;
    if (cell.chars[0] != 0) {
        out.text.clear();
        // A cell may hold a base character followed by combining marks.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            append_utf8(out.text, cell.chars[i]);
    }
    out.fg = colour_of(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    out.bg = colour_of(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    out.bold = cell.attrs.bold;
    out.blink = cell.attrs.blink;
    out.underline = cell.attrs.underline != 0;
    out.reverse = cell.attrs.reverse;
    return out;
}

std::string row_text(const pty_session &s, int row)
{
    std::string text;
    for (int col = 0; col < screen_cols(s); ++col)
        text += cell_at(s, row, col).text;
    // Blanks the program wrote at the row's end are cut too; leading and inner ones stay.
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Matches within a single row, so text that wraps is not found; an empty text matches row 0.
int find_row(const pty_session &s, const std::string &text)
{
    for (int row = 0; row < screen_rows(s); ++row)
        if (row_text(s, row).find(text) != std::string::npos)
            return row;
    return -1;
}

namespace {

std::string colour_text(int colour) { return colour == colour_rgb ? "rgb" : std::to_string(colour); }

std::string attrs_mark(const screen_cell &c)
{
    std::string mark;
    auto add = [&](const std::string &word) { mark += (mark.empty() ? "" : " ") + word; };
    if (c.fg != colour_default)
        add("fg=" + colour_text(c.fg));
    if (c.bg != colour_default)
        add("bg=" + colour_text(c.bg));
    if (c.bold)
        add("bold");
    if (c.blink)
        add("blink");
    if (c.underline)
        add("underline");
    if (c.reverse)
        add("reverse");
    return "{" + mark + "}";
}

std::string marked_row_text(const pty_session &s, int row)
{
    std::size_t last = row_text(s, row).size(); // bytes of the row's text without trailing blanks
    std::string text;
    std::string plain;
    // Each row starts as if from the default look, so its marks can be read without the row above.
    // A plain "a" and a "b" in colour 1 give "a{fg=1}b".
    std::string mark = "{}";
    // `plain` leaves the marks out, so its length can be compared with `last`; coloured blanks at
    // the row's end are not shown.
    for (int col = 0; col < screen_cols(s) && plain.size() < last; ++col) {
        screen_cell c = cell_at(s, row, col);
        std::string cell_mark = attrs_mark(c);
        if (cell_mark != mark)
            text += cell_mark;
        mark = cell_mark;
        text += c.text;
        plain += c.text;
    }
    return text;
}

} // namespace

std::string screen_text(const pty_session &s, bool attrs)
{
    std::vector<std::string> rows;
    for (int row = 0; row < screen_rows(s); ++row)
        rows.push_back(attrs ? marked_row_text(s, row) : row_text(s, row));
    // Only blank rows at the bottom go; those between text stay as empty lines, which keeps row
    // positions.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    std::string text;
    for (const std::string &row : rows)
        text += row + "\n";
    return text;
}

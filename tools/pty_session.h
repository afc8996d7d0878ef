// Runs a program under a pseudo-terminal, as a host runs a door for a
// caller: keeps every byte the program writes, renders it on a terminal
// emulator screen, sends keys, and hangs up like a lost carrier.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct VTerm;
struct VTermScreen;

// Generous bounds: they only stop a hung program from hanging the suite.
inline constexpr int session_timeout_ms = 10000;

// Deadlines of the waits below.
using session_clock = std::chrono::steady_clock;
session_clock::time_point deadline_after(int timeout_ms);
// Milliseconds until `deadline`, 0 once it has passed.
int ms_left(session_clock::time_point deadline);

struct session_options {
    std::string program;
    std::vector<std::string> args;  // without the program name
    std::string cwd;                // empty: the test's own directory
    // "NAME=value" entries: the program's whole environment, apart from the
    // sanitizer settings of the test run, which are passed on unless given.
    std::vector<std::string> env;
    int rows = 25;
    int cols = 80;
    // Where the program's standard error goes; empty: the terminal, as
    // stdout.
    std::string stderr_path;
    // The terminal reads UTF-8; else each byte is a CP437 character, as on
    // a caller's ANSI terminal of the boards.
    bool utf8 = true;
};

struct pty_session {
    pid_t pid = -1;
    int master = -1;
    bool output_ended = false;  // every holder of the terminal's slave side closed it
    bool reaped = false;
    int status = 0;             // waitpid status once reaped
    termios initial_settings{}; // the line's settings before the program ran
    std::string raw;            // every byte the program wrote
    std::size_t rendered = 0;   // how much of raw the screen has taken
    bool cp437 = false;         // the screen reads bytes as CP437
    VTerm *vt = nullptr;
    VTermScreen *screen = nullptr;

    pty_session() = default;
    pty_session(const pty_session &) = delete;
    pty_session &operator=(const pty_session &) = delete;
    // Kills a program that is still running and releases the terminal.
    ~pty_session();
};

// Starts the program; false when the terminal or the process could not be
// made. A program that cannot be executed exits with code 127.
bool start_session(pty_session &s, const session_options &options);

// Types bytes at the program's terminal.
void send_keys(pty_session &s, const std::string &keys);

// Waits until the raw output contains `text`; false when the output ended
// or the time ran out first.
bool wait_for_output(pty_session &s, const std::string &text, int timeout_ms = session_timeout_ms);

// Waits until at least `count` bytes follow the first `text` in the raw
// output.
bool wait_for_output_after(pty_session &s, const std::string &text, std::size_t count,
                           int timeout_ms = session_timeout_ms);

// Takes what the program writes within `timeout_ms` into the raw record
// and the screen; false once the output has ended.
bool take_output(pty_session &s, int timeout_ms);

// Reads the rest of the output and waits for the program to end. Returns
// its exit code, 128 + the signal number when a signal ended it, or -1 when
// it was still running at the end of the wait.
int wait_exit(pty_session &s, int timeout_ms = session_timeout_ms);

// True while the program has not ended (without waiting).
bool still_running(pty_session &s);

// True when every process of the program's session (the program and what
// it started) is blocked: at least one waiting for input (read, poll,
// select and the like), the others for input or for a child. A door that
// waits for a key is then ready for the next; one that polls is never seen
// so. False where the system does not tell.
bool waits_for_input(const pty_session &s);

// Closes the terminal's master side: the program's line goes dead.
void hang_up(pty_session &s);

// Sends a signal to the program.
void send_signal(pty_session &s, int sig);

// The line settings of the program's terminal, as the program set them
// (they stay readable after it ended); false once hung up.
bool line_settings(const pty_session &s, termios &settings);

// ---- The rendered screen ----
// Colour of a cell: the ANSI colour index, or one of these.
inline constexpr int colour_default = -1;
inline constexpr int colour_rgb = -2;

struct screen_cell {
    std::string text;  // the character, UTF-8; " " for an empty cell
    int fg = colour_default;
    int bg = colour_default;
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
};

// The text of a row (0-based), without trailing blanks.
std::string row_text(const pty_session &s, int row);
// The first row whose text contains `text`, or -1.
int find_row(const pty_session &s, const std::string &text);
screen_cell cell_at(const pty_session &s, int row, int col);

// The whole screen as text, a line a row, trailing blanks and blank rows
// cut. With `attrs`, a mark such as {fg=1 bg=4 bold} stands before each
// cell whose colours differ from the cell before it (a row starts in the
// default colours, written {}); fg and bg are colour indexes, or "rgb".
std::string screen_text(const pty_session &s, bool attrs);

// The platform layer: the only code that touches the operating system for
// the caller's line (keys and output), time, sharing modes, locks and
// signals. The operations the kit's logic depends on go through the record
// `platform`, so a test can replace keys, clocks and the output sink and run
// the kit deterministically.
#pragma once

#include <cstddef>
#include <cstdint>

namespace doorkit {

// One key from the keyboard service: a character code, or 0 with a PC scan
// code for a special key.
struct platform_key {
    std::uint8_t code;
    std::uint8_t scan;
};

// The PC scan codes of the special keys, as platform_key carries them.
inline constexpr std::uint8_t SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PAGE_UP = 0x49, SCAN_LEFT = 0x4B,
                              SCAN_RIGHT = 0x4D, SCAN_END = 0x4F, SCAN_DOWN = 0x50, SCAN_PAGE_DOWN = 0x51,
                              SCAN_INSERT = 0x52, SCAN_DELETE = 0x53, SCAN_F1 = 0x3B, SCAN_F11 = 0x85,
                              SCAN_F12 = 0x86;

// What an open under the sharing rules, or a lock, came to.
enum share_result { SHARE_OK, SHARE_DENIED, SHARE_FAILED };

// The platform's operations on the caller's line, the clocks and the
// process: the real ones (posix_platform) or a test's stand-ins.
struct platform_ops {
    // Writes bytes to the caller; false when the caller is gone.
    bool (*write_out)(const char *bytes, std::size_t len);
    // True when a key is waiting; never blocks.
    bool (*key_waiting)();
    // Reads one waiting key.
    platform_key (*read_key)();
    // Blocks until a key may be waiting, the caller hangs up, a signal is
    // caught, the wall clock is set or `ms` milliseconds have passed
    // (wait_forever: no time), whichever comes first. It never wakes
    // otherwise, however long `ms` is.
    void (*wait_input)(unsigned ms);
    // True while the caller's connection is up.
    bool (*connected)();
    // Wall clock in seconds.
    std::int64_t (*now_seconds)();
    // Monotonic clock in nanoseconds.
    std::int64_t (*monotonic_ns)();
    // Sleeps for `ns` nanoseconds or until a signal arrives.
    void (*sleep_ns)(std::int64_t ns);
    // Ends the process.
    __attribute__((noreturn)) void (*exit_process)(int code);
    // Takes a whole-file lock on an open file (exclusive or shared), waiting
    // up to `ns` nanoseconds for another holder to let go; 0 tries once.
    // SHARE_DENIED when the wait ran out.
    share_result (*wait_lock)(int fd, bool exclusive, std::int64_t ns);
    // The same for the `len` bytes at `offset` (a record), with an
    // open-file-description lock as lock_range takes.
    share_result (*wait_lock_range)(int fd, long offset, long len, bool exclusive, std::int64_t ns);
    // Wall clock in milliseconds, from the same clock as now_seconds: how
    // far the current second has gone, for a wait that ends on a second.
    std::int64_t (*wall_ms)();
    // One line for the system operator's log (standard error); `line` has
    // no line end.
    void (*operator_line)(const char *line);
};

// The operations in use.
extern platform_ops platform;

// wait_input's time for a wait that nothing but a key, a hang-up or a
// signal ends.
inline constexpr unsigned wait_forever = 0xFFFFFFFF;

// The real operations on the caller's line.
extern const platform_ops posix_platform;

// ---- The caller's line ----
// Standard input and output (a terminal, a pipe), or a socket: one that
// speaks telnet, which the line negotiates and takes out of the keys, or a
// raw one whose host has done that.
enum line_kind { LINE_CONSOLE, LINE_TELNET, LINE_RAW_SOCKET };
// Makes the socket `fd` the caller's line in place of standard input and
// output; a telnet line's offers go out with the first output, or alone
// before the first wait for input. The socket is used as
// the host left it (never shut down, its flags untouched) and is not passed
// on to programs the door starts. False, with errno set, when `fd` is not
// a connected stream socket; the line stays as it was then.
bool use_socket_line(int fd, line_kind kind);
// Connects to a host that waits for the door: TARGET is HOST:PORT (TCP,
// "[::1]:PORT" for an IPv6 address) or, when it holds a '/', the path of a
// Unix socket. The connected socket, or -1 with errno set and error_text()
// saying why (a name that does not resolve, no answer within 10 seconds).
int connect_line(const char *target);
// True when `fd` is an open stream socket connected to a peer, as a
// caller's is (errno set otherwise: ENOTSOCK, ESOCKTNOSUPPORT for another
// kind of socket, ENOTCONN for a listening one).
bool is_connected_stream_socket(int fd);
// What the caller's line is now.
line_kind callers_line_kind();
// Watches the files at `paths` (count of them; none ends the watch): the
// key wait's wait_input also ends when another process finishes writing
// one (closes it after writing, or renames it into place), without waking
// otherwise. False when the system cannot watch a file's directory (errno
// says why); nothing is watched then.
bool watch_written_files(const char *const *paths, int count);
// True once after a watched file was written since the last call, as far
// as the key wait's wait_input has seen.
bool take_written_file_change();
// True when the caller's line speaks UTF-8 (--utf8, QUIZGATE_UTF8).
bool callers_line_utf8();
// The rows of the caller's screen as the line knows them (the terminal's
// size, or what the telnet peer reported); 0 when it does not know.
int line_rows();
// The columns of the caller's screen as the line knows them; 0 when it does
// not know.
int line_cols();

// True when standard error is the caller's line itself (the same file as
// standard output): what goes there, the caller reads.
bool error_is_callers_line();
// True when standard error reaches the system operator: a file or a pipe,
// as hosts keep for a door's log; not a terminal (the caller's, or one that
// a host never reads) and not the caller's line.
bool error_reaches_operator();

// Puts the caller's terminal into raw mode (when it is one) and installs the
// signal handlers: SIGINT as the console break, SIGHUP as a hang-up, SIGTERM
// as a hang-up after which the process ends by SIGTERM, SIGPIPE ignored,
// fatal signals restoring the terminal. Safe to call again.
void platform_start();

// SIGINT as the console break: break_handler, and the program goes on.
void install_break_handler();

// What the multitasker probe reports: the key wait's yield, a sleep until
// its next check falls due, is always there on this platform.
inline constexpr std::uint16_t yield_version = 0x0100;

// Console breaks seen so far; the millisecond wait ends when it changes.
std::uint32_t console_break_count();
// Counts one console break (the SIGINT handler does).
void note_console_break();

// ---- Buffered writer shared by both output routes ----
// Every line feed goes out as CR LF, and on a UTF-8 line each byte 128-255 as
// its CP437 character in UTF-8. Flushed before any wait and at exit.
void out_byte(unsigned char ch);
void out_bytes(const char *bytes, std::size_t len);
void out_flush();
// What is still buffered goes out as the process ends (main returns, exit
// is called); platform_start registers it.
void flush_at_exit();
// Tells the platform that the process's exit handlers are running (main
// returned or exit was called): a door_exit from then on (the exit action
// met a hang-up) ends the process at once, its output and terminal
// restored, as exit may not be called again.
void note_exit_handlers_running();

// ---- Keyboard helpers built on the ops ----
// Throws away every key already waiting.
void drain_keys();
// One byte read from the caller's line; returns at once at end of input.
void console_key();

// ---- Host status word ----
// The host's 16-bit status word: 0x8000 while the caller is connected.
std::uint16_t host_status_word(std::uint32_t address);

// ---- The tick counter (1193182/65536 ticks a second) ----
// Ticks of the monotonic clock, as the waits and the random seed count
// time.
std::uint32_t bios_ticks();
// Nanoseconds from now until the next tick boundary.
std::int64_t ns_to_next_tick();

// ---- Files with sharing modes ----
// Opens with open(2) flags (never O_TRUNC) and takes a whole-file lock:
// shared for a read-only open, exclusive otherwise. Truncates after the lock
// when asked. On SHARE_OK *fd holds the descriptor.
share_result open_shared(const char *path, int flags, bool truncate, int *fd);
// The same, but a file that another process holds is waited for, up to `ns`
// nanoseconds (platform.wait_lock), instead of refused at once.
share_result open_shared_waiting(const char *path, int flags, bool truncate, int *fd, std::int64_t ns);
// Record locks: an open-file-description lock on `len` bytes at `offset`,
// exclusive or shared, never waited for. SHARE_DENIED when another holder
// has it.
share_result lock_range(int fd, long offset, long len, bool exclusive = true);
void unlock_range(int fd, long offset, long len);

// ---- Writes to files ----
// Every write, sync, close, rename and truncation of a file that the programs
// write goes through `file_io`, so that a test can make any one step fail
// (an error or a short count). Each returns what its system call returns and
// leaves errno set on failure.
struct file_ops {
    long (*write)(int fd, const void *bytes, std::size_t len);
    long (*pwrite)(int fd, const void *bytes, std::size_t len, long offset);
    int (*sync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char *from, const char *to);
    int (*truncate)(int fd, long length);
};

// The file steps in use, and the real ones.
extern file_ops file_io;
extern const file_ops posix_file_io;

// Writes every byte through file_io.write, going on after a short count;
// false (errno set, EIO for a write that took nothing) when a write fails.
bool write_all(int fd, const void *bytes, std::size_t len);

// Appends `len` bytes at the end of the file that `fd` holds open (under
// its lock) and closes it. With `sync` the bytes are also flushed to disk;
// a file that cannot be synced at all (a device) counts as written. True
// only when every byte reached the file and the close succeeded. Otherwise
// the append is cut back to the file's old length, so no torn or unsure
// entry stays behind; errno says why the append failed, and
// `cut_back_error` (when given) gets the errno of a cut-back that failed
// too, or 0.
bool append_and_close(int fd, const void *bytes, std::size_t len, bool sync, int *cut_back_error = nullptr);

// Mode for files the kit creates: callers' data, not for other local users.
inline constexpr unsigned kit_file_mode = 0660;

// The steps of replace_whole_file, to say which one failed.
enum replace_step {
    REPLACE_DONE,   // nothing failed
    REPLACE_CREATE, // creating the temporary file
    REPLACE_OWNER,  // the caller's give_owner on it
    REPLACE_MODE,   // giving it the mode
    REPLACE_WRITE,  // writing the bytes
    REPLACE_SYNC,   // flushing it to disk
    REPLACE_CLOSE,  // closing it
    REPLACE_RENAME, // renaming it over the file
};

// Puts `len` bytes in place of the file at `path` (a link there is
// replaced, not followed). They go to a temporary file beside it, which
// `give_owner` (when given; false with errno set when it fails) may give
// an owner and group, and which then gets the mode of the file it replaces
// (or kit_file_mode less the umask for a new one), is flushed to disk,
// closed and renamed over `path`; last the directory is flushed. A reader
// sees the old file or the new one, never a part. On failure the old file
// is as it was, the temporary file is gone and errno says why.
replace_step replace_whole_file(const char *path, const void *bytes, std::size_t len,
                                bool (*give_owner)(int fd, const char *path) = nullptr);

} // namespace doorkit

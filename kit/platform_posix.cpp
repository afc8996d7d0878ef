// POSIX platform layer: the caller's line on standard input and output,
// raw terminal mode, signals, clocks, and sharing modes as open-file-
// description locks.
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "door.h"
#include "key_decoder.h"

namespace {

volatile std::sig_atomic_t hung_up = 0;
volatile std::sig_atomic_t break_count = 0;

bool terminal_saved = false;
termios saved_termios;

void restore_terminal()
{
    if (terminal_saved)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
}

void enter_raw_mode()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_termios) != 0)
        return;
    terminal_saved = true;
    termios raw = saved_termios;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    std::atexit(restore_terminal);
}

extern "C" void on_console_break(int)
{
    break_handler();
    note_console_break();
}

extern "C" void on_hangup(int) { hung_up = 1; }

extern "C" void on_fatal_signal(int sig)
{
    // tcsetattr is async-signal-safe; the handler was installed with
    // SA_RESETHAND, so raising again ends the process as the signal would.
    if (terminal_saved)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    raise(sig);
}

void install(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

bool posix_write_out(const char *bytes, std::size_t len)
{
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, len);
        if (n > 0) {
            bytes += n;
            len -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p = {STDOUT_FILENO, POLLOUT, 0};
            poll(&p, 1, 1000);
        } else {
            return false;
        }
    }
    return true;
}

// Bytes read from the caller's line and not yet taken as keys.
key_decoder line_keys = {};

// A lone ESC is ESC once nothing has followed it for this long; the rest
// of a sequence that a terminal sends arrives well within it.
constexpr int sequence_wait_ms = 50;

bool input_readable(int timeout_ms)
{
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    int n = poll(&p, 1, timeout_ms);
    if (n > 0 && (p.revents & POLLNVAL)) {
        hung_up = 1;
        return false;
    }
    // End of input and a hang-up read as readable; reading tells.
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// One read takes every byte that has arrived (a pasted answer, a whole
// escape sequence), as far as the buffer has room. False when nothing came.
bool read_line_bytes()
{
    unsigned char bytes[key_buffer_size];
    std::size_t room = decoder_room(line_keys);
    if (room == 0)
        return true;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, bytes, room);
        if (n > 0) {
            decoder_feed(line_keys, bytes, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        hung_up = 1;
        return false;
    }
}

std::int64_t monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool posix_key_waiting()
{
    if (!decoder_empty(line_keys))
        return true;
    if (hung_up)
        return false;
    return input_readable(0);
}

// The next key; an escape sequence cut off by the end of a read waits up to
// sequence_wait_ms for its rest.
platform_key posix_read_key()
{
    if (decoder_empty(line_keys) && !hung_up)
        read_line_bytes();
    std::int64_t deadline = monotonic_ms() + sequence_wait_ms;
    platform_key key = {0, 0};
    for (;;) {
        decode_status status = decode_key(line_keys, !hung_up, key);
        if (status == DECODED_KEY)
            return key;
        if (status == DECODED_NOTHING)
            return {0, 0};
        std::int64_t left = deadline - monotonic_ms();
        if (left <= 0 || !input_readable(static_cast<int>(left)) || !read_line_bytes()) {
            decode_key(line_keys, false, key);
            return key;
        }
    }
}

void posix_wait_input(unsigned ms)
{
    if (hung_up || !decoder_empty(line_keys))
        return;
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(ms)) > 0 && (p.revents & POLLNVAL))
        hung_up = 1;
}

bool posix_connected() { return !hung_up; }

std::int64_t posix_now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::int64_t posix_monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void posix_sleep_ns(std::int64_t ns)
{
    if (ns <= 0)
        return;
    timespec ts = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&ts, nullptr); // a console break ends it early, as it should
}

[[noreturn]] void posix_exit_process(int code) { std::exit(code); }

} // namespace

const platform_ops posix_platform = {
    posix_write_out, posix_key_waiting, posix_read_key, posix_wait_input, posix_connected,
    posix_now_seconds, posix_monotonic_ns, posix_sleep_ns, posix_exit_process,
};

platform_ops platform = posix_platform;

void install_break_handler()
{
    install(SIGINT, on_console_break, 0); // no SA_RESTART: a break ends sleeps
}

void platform_start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    enter_raw_mode();
    install_break_handler();
    install(SIGHUP, on_hangup, 0);
    install(SIGPIPE, SIG_IGN, 0);
    for (int sig : {SIGTERM, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install(sig, on_fatal_signal, SA_RESETHAND);
}

std::uint32_t console_break_count() { return static_cast<std::uint32_t>(break_count); }

void note_console_break() { break_count = break_count + 1; }

namespace {

int set_lock(int fd, short type, long offset, long len)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = len;
#ifdef F_OFD_SETLK
    return fcntl(fd, F_OFD_SETLK, &lock);
#else
    return fcntl(fd, F_SETLK, &lock);
#endif
}

} // namespace

share_result lock_range(int fd, long offset, long len)
{
    if (set_lock(fd, F_WRLCK, offset, len) == 0)
        return SHARE_OK;
    return (errno == EAGAIN || errno == EACCES) ? SHARE_DENIED : SHARE_FAILED;
}

void unlock_range(int fd, long offset, long len) { set_lock(fd, F_UNLCK, offset, len); }

share_result open_shared(const char *path, int flags, bool truncate, int *fd)
{
    int f = open(path, flags | O_CLOEXEC, kit_file_mode);
    if (f < 0)
        return SHARE_FAILED;
    // Length 0: the whole file, however long it grows.
    short type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    if (set_lock(f, type, 0, 0) != 0) {
        int err = errno;
        close(f);
        errno = err;
        return (err == EAGAIN || err == EACCES) ? SHARE_DENIED : SHARE_FAILED;
    }
    if (truncate && ftruncate(f, 0) != 0) {
        int err = errno;
        close(f);
        errno = err;
        return SHARE_FAILED;
    }
    *fd = f;
    return SHARE_OK;
}

namespace {

long posix_file_write(int fd, const void *bytes, std::size_t len) { return write(fd, bytes, len); }
long posix_file_pwrite(int fd, const void *bytes, std::size_t len, long offset)
{
    return pwrite(fd, bytes, len, offset);
}
int posix_file_sync(int fd) { return fsync(fd); }
int posix_file_close(int fd) { return close(fd); }
int posix_file_rename(const char *from, const char *to) { return std::rename(from, to); }
int posix_file_truncate(int fd, long length) { return ftruncate(fd, length); }

} // namespace

const file_ops posix_file_io = {
    posix_file_write, posix_file_pwrite, posix_file_sync, posix_file_close, posix_file_rename, posix_file_truncate,
};

file_ops file_io = posix_file_io;

bool write_all(int fd, const void *bytes, std::size_t len)
{
    const char *at = static_cast<const char *>(bytes);
    while (len > 0) {
        long n = file_io.write(fd, at, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        at += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

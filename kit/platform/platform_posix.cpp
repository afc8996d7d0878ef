// POSIX platform layer: the caller's line on standard input and output,
// raw terminal mode, signals, clocks, and sharing modes as open-file-
// description locks.
#include "doorkit/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include "kit_state.h"
#include "key_decoder.h"
#include "telnet.h"
#include "utf8_line.h"

namespace doorkit {

namespace {

// The caller's line: standard input and output, or a socket (both ends the
// same descriptor), raw or speaking telnet.
int line_in = STDIN_FILENO;
int line_out = STDOUT_FILENO;
line_kind line_now = LINE_CONSOLE;
telnet_state line_telnet;

volatile std::sig_atomic_t hung_up = 0;
// SIGTERM: the host ends the door. It is taken as a hang-up, so that the
// door leaves the way it does when the caller goes (a question waiting for
// its answer leaves its log entry), and the process then ends by the signal.
volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t break_count = 0;
bool exit_handlers_running = false;
// SIGWINCH: the terminal's size is asked again at the next look.
volatile std::sig_atomic_t window_changed = 1;
// The console breaks counted when the last wait for input ended: a break
// caught after that may have come after the kit looked and before it chose
// to sleep, so the next wait does not block.
std::sig_atomic_t breaks_seen_by_wait = 0;

bool terminal_saved = false;
termios saved_termios;

void restore_terminal()
{
    if (terminal_saved)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios); // no wait for output a caller may never take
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
    // Type-ahead is thrown away; output still on its way is not waited for.
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::atexit(restore_terminal);
}

void on_console_break(int)
{
    break_handler();
    note_console_break();
}

void on_hangup(int) { hung_up = 1; }

void on_window_change(int) { window_changed = 1; }

void on_terminate(int sig)
{
    ending_signal = sig;
    hung_up = 1;
}

void on_fatal_signal(int sig)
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

// DOORKIT_TEST_CLOCK=<seconds since 1970> stops the wall clock there, for a
// door's tests: the caller's time left and the kit's dates stand still.
// A value that is no such number is said and left alone.
std::optional<timespec> read_test_clock()
{
    const char *value = std::getenv("DOORKIT_TEST_CLOCK");
    std::uint32_t seconds = 0;
    if (!value)
        return std::nullopt;
    if (!parse_whole_number(value, INT32_MAX, seconds)) {
        std::fprintf(stderr, "%s: DOORKIT_TEST_CLOCK=%s is not a number of seconds since 1970; the clock runs\n",
                     program_invocation_short_name, value);
        return std::nullopt;
    }
    return timespec{static_cast<time_t>(seconds), 0};
}

timespec wall_clock()
{
    static const std::optional<timespec> test_clock = read_test_clock();
    if (test_clock)
        return *test_clock;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

timespec timespec_of(std::int64_t ns)
{
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// The caller's line is written without ever blocking, so that a caller who
// stops reading cannot hold the node: a socket through send() with
// MSG_DONTWAIT, standard output through a description of its own opened
// non-blocking (the host's, which it shares, keeps its flags). Where no
// such description can be had, each write follows a poll that found room.
int out_fd = STDOUT_FILENO;
bool out_is_socket = false;
bool out_never_blocks = false;

void take_private_output()
{
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0)
        return;
    if (S_ISSOCK(st.st_mode)) {
        out_is_socket = out_never_blocks = true;
        return;
    }
    if (S_ISREG(st.st_mode)) {
        out_never_blocks = true; // a file takes every byte at once
        return;
    }
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
        return;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", STDOUT_FILENO);
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        out_fd = fd;
        out_never_blocks = true;
    }
}

ssize_t write_some(const char *bytes, std::size_t len)
{
    if (out_is_socket)
        return send(out_fd, bytes, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    return write(out_fd, bytes, len);
}

int ms_until_wall_second(std::int64_t second)
{
    timespec now = wall_clock();
    std::int64_t ms = (second - now.tv_sec) * 1000 - now.tv_nsec / 1000000;
    return ms < 0 ? 0 : ms > 24 * 3600 * 1000 ? 24 * 3600 * 1000 : static_cast<int>(ms);
}

// Waits until the line takes bytes again. False when the caller hung up,
// SIGTERM or SIGHUP came (they stay blocked between the look at their flag
// and the sleep, so one cannot slip in between), or the caller's limits ran
// out first, counted from `stalled_since`.
bool wait_until_writable(std::int64_t stalled_since)
{
    sigset_t ending, before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGTERM);
    sigprocmask(SIG_BLOCK, &ending, &before);
    bool writable = false;
    while (!hung_up) {
        std::int64_t deadline = output_wait_deadline(stalled_since);
        int ms = deadline != 0 ? ms_until_wall_second(deadline) : -1;
        if (ms == 0) {
            note_output_wait_ended(stalled_since);
            break;
        }
        pollfd p = {out_fd, POLLOUT, 0};
        timespec limit = timespec_of(static_cast<std::int64_t>(ms) * 1000000);
        if (ppoll(&p, 1, ms < 0 ? nullptr : &limit, &before) > 0) {
            writable = true; // a line that is gone says so at the write
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return writable;
}

// Every byte to the line's descriptor as it is, waiting while it is full,
// but never past the caller's limits, a hang-up or the host's signal.
bool write_line_bytes(const char *bytes, std::size_t len)
{
    std::int64_t stalled_since = wall_clock().tv_sec;
    while (len > 0) {
        if (!out_never_blocks && !wait_until_writable(stalled_since))
            return false;
        ssize_t n = write_some(bytes, len);
        if (n > 0) {
            bytes += n;
            len -= static_cast<std::size_t>(n);
            stalled_since = wall_clock().tv_sec; // the caller is reading
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_until_writable(stalled_since))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The telnet line's offers wait for the first output, so that they and
// the first screen leave in one write; a wait for input sends them alone.
std::string offers_to_send;

bool send_offers()
{
    std::string offers;
    offers.swap(offers_to_send);
    return offers.empty() || write_line_bytes(offers.data(), offers.size());
}

bool posix_write_out(const char *bytes, std::size_t len)
{
    if (line_now != LINE_TELNET)
        return write_line_bytes(bytes, len);
    std::string escaped;
    escaped.swap(offers_to_send);
    telnet_escape_output(bytes, len, escaped);
    return write_line_bytes(escaped.data(), escaped.size());
}

// Bytes read from the caller's line and not yet taken as keys.
key_decoder line_keys = {};

// A lone ESC is ESC once nothing has followed it for this long; the rest
// of a sequence that a terminal sends arrives well within it.
constexpr int sequence_wait_ms = 50;

// What a poll of the line that returned `n` found. End of input and a
// hang-up read as readable; reading tells.
bool poll_found_input(int n, const pollfd &p)
{
    if (n > 0 && (p.revents & POLLNVAL)) {
        hung_up = 1;
        return false;
    }
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool input_readable(int timeout_ms)
{
    pollfd p = {line_in, POLLIN, 0};
    return poll_found_input(poll(&p, 1, timeout_ms), p);
}

// One read takes every byte that has arrived (a pasted answer, a whole
// escape sequence), as far as the buffer has room. False when nothing came.
// A UTF-8 caller's characters become CP437 bytes before the decoder sees
// them, a character split between reads included.
utf8_reader line_utf8_reader;

// Telnet comes out of the bytes read; the peer's requests are answered at
// once.
std::size_t take_telnet(unsigned char *bytes, std::size_t len)
{
    std::string reply;
    len = telnet_take_input(line_telnet, bytes, len, reply);
    if (!reply.empty() && (!send_offers() || !write_line_bytes(reply.data(), reply.size())))
        hung_up = 1;
    return len;
}

bool read_line_bytes()
{
    unsigned char bytes[key_buffer_size];
    std::size_t room = decoder_room(line_keys);
    if (room == 0)
        return true;
    for (;;) {
        ssize_t n = read(line_in, bytes, room);
        if (n > 0) {
            std::size_t len = static_cast<std::size_t>(n);
            if (line_now == LINE_TELNET)
                len = take_telnet(bytes, len);
            if (line_utf8)
                len = utf8_to_cp437_in_place(line_utf8_reader, bytes, len);
            decoder_feed(line_keys, bytes, len);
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

std::int64_t posix_monotonic_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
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
    std::int64_t deadline = 0; // set when a sequence first needs more
    platform_key key = {0, 0};
    for (;;) {
        decode_status status = decode_key(line_keys, !hung_up, key);
        if (status == DECODED_KEY)
            return key;
        if (status == DECODED_NOTHING)
            return {0, 0};
        std::int64_t now_ms = posix_monotonic_ns() / 1000000;
        if (deadline == 0)
            deadline = now_ms + sequence_wait_ms;
        std::int64_t left = deadline - now_ms;
        if (left <= 0 || !input_readable(static_cast<int>(left)) || !read_line_bytes()) {
            decode_key(line_keys, false, key);
            return key;
        }
    }
}

bool arm_clock_change_timer(int fd)
{
    itimerspec never = {};
    never.it_value.tv_sec = wall_clock().tv_sec + 10LL * 365 * 24 * 3600; // ten years on
    return timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

// A wait for a deadline on the wall clock is a sleep on the monotonic clock
// for as long as the deadline is away, however far; a timer on the wall
// clock that is never due, but is cancelled when the clock is set, ends the
// sleep at such a change, so that the deadline is computed afresh without
// waking before it. -1 when the system has no such timer.
int clock_change_fd()
{
    static int fd = -2;
    if (fd == -2) {
        fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd >= 0 && !arm_clock_change_timer(fd)) {
            close(fd);
            fd = -1;
        }
    }
    return fd;
}

// After the clock was set the timer is disarmed and stays readable until
// it is read; it is armed again for the next change.
void note_clock_change(int fd)
{
    std::uint64_t expirations;
    if (read(fd, &expirations, sizeof expirations) < 0 && errno == ECANCELED)
        arm_clock_change_timer(fd);
}

// The files whose writes end a wait: an inotify descriptor watching their
// directories, and each file's watch and name.
struct written_files_watch {
    int fd = -1;
    std::vector<std::pair<int, std::string>> files;
    bool written = false;
};
written_files_watch watched;

void end_written_files_watch()
{
    if (watched.fd >= 0)
        close(watched.fd);
    watched = {};
}

// Takes the events that have come: one for a watched file (a writer closed
// it, or it was renamed into place) counts.
void note_written_files()
{
    alignas(inotify_event) char events[4096];
    for (;;) {
        ssize_t n = read(watched.fd, events, sizeof events);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            for (const auto &file : watched.files)
                if (event->len > 0 && event->wd == file.first && file.second == event->name)
                    watched.written = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace

bool watch_written_files(const char *const *paths, int count)
{
    end_written_files_watch();
    if (count <= 0)
        return true;
    watched.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watched.fd < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        std::string path = paths[i];
        std::size_t slash = path.rfind('/');
        std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        int wd = inotify_add_watch(watched.fd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
        if (wd < 0) {
            int error = errno;
            end_written_files_watch();
            errno = error;
            return false;
        }
        watched.files.emplace_back(wd, path.substr(slash == std::string::npos ? 0 : slash + 1));
    }
    return true;
}

// The events are read where the key wait's ppoll() finds them, so this
// costs nothing on the wait's other wake-ups; one that came while the door
// was busy makes the next wait end at once.
bool take_written_file_change()
{
    bool written = watched.written;
    watched.written = false;
    return written;
}

namespace {

// SIGINT, SIGHUP and SIGTERM stay blocked from the last look at their flags
// until ppoll() unblocks them for its sleep, so one that arrives in between
// ends the sleep at once instead of being noticed only at the next wake-up.
// Bytes that end the sleep are read into the buffer at once: the look for
// a key that follows finds them there without polling the line again.
void posix_wait_input(unsigned ms)
{
    if (!decoder_empty(line_keys))
        return; // keys already read wait in the buffer
    if (!send_offers())
        hung_up = 1;
    sigset_t wake_signals, before;
    sigemptyset(&wake_signals);
    sigaddset(&wake_signals, SIGINT);
    sigaddset(&wake_signals, SIGHUP);
    sigaddset(&wake_signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &wake_signals, &before);
    bool input = false;
    if (!hung_up && break_count == breaks_seen_by_wait) {
        // A descriptor of -1 is passed over by ppoll.
        pollfd p[3] = {{line_in, POLLIN, 0}, {clock_change_fd(), POLLIN, 0}, {watched.fd, POLLIN, 0}};
        timespec limit = timespec_of(static_cast<std::int64_t>(ms) * 1000000);
        int n = ppoll(p, 3, ms == wait_forever ? nullptr : &limit, &before);
        input = poll_found_input(n, p[0]);
        if (n > 0 && p[1].fd >= 0 && (p[1].revents & POLLIN))
            note_clock_change(p[1].fd);
        if (n > 0 && p[2].fd >= 0 && (p[2].revents & POLLIN))
            note_written_files();
    }
    breaks_seen_by_wait = break_count;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (input)
        read_line_bytes();
}

bool posix_connected() { return !hung_up; }

// Both wall-clock readings come from one clock, so a wait that ends where
// wall_ms reaches a second finds now_seconds showing that second.
std::int64_t posix_now_seconds() { return static_cast<std::int64_t>(wall_clock().tv_sec); }

void posix_operator_line(const char *line)
{
    if (error_is_callers_line())
        return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line);
    std::fflush(stderr);
}

std::int64_t posix_wall_ms()
{
    timespec ts = wall_clock();
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void posix_sleep_ns(std::int64_t ns)
{
    if (ns <= 0)
        return;
    timespec ts = timespec_of(ns);
    nanosleep(&ts, nullptr); // a console break ends it early, as it should
}

// After SIGTERM the process ends by that signal, as a host that sent it
// expects, once the door's way out has run and the terminal is restored.
__attribute__((noreturn)) void posix_exit_process(int code)
{
    if (exit_handlers_running) {
        flush_at_exit();
        std::fflush(nullptr);
        restore_terminal();
        _exit(code);
    }
    if (ending_signal) {
        std::fflush(nullptr);
        restore_terminal();
        int sig = ending_signal;
        install(sig, SIG_DFL, 0);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(sig);
    }
    std::exit(code);
}

int set_lock(int fd, short type, long offset, long len, bool wait)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = len;
#ifdef F_OFD_SETLK
    return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
#else
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock);
#endif
}

share_result lock_failure() { return (errno == EAGAIN || errno == EACCES) ? SHARE_DENIED : SHARE_FAILED; }

// The lock timer's signal only has to interrupt a waiting fcntl().
void on_lock_timer(int) {}

int lock_timer_signal() { return SIGRTMIN; }

// The bytes a lock covers; a length of 0 is the whole file, however long it
// grows.
struct lock_span {
    long offset;
    long len;
};

// Without a timer: short pauses between attempts until the time is up.
share_result poll_for_lock(int fd, short type, lock_span span, std::int64_t deadline)
{
    for (;;) {
        if (set_lock(fd, type, span.offset, span.len, false) == 0)
            return SHARE_OK;
        share_result failure = lock_failure();
        if (failure != SHARE_DENIED || posix_monotonic_ns() >= deadline)
            return failure;
        posix_sleep_ns(100000);
    }
}

// Blocks in fcntl() until the holder lets go, so that this process is woken
// the moment the file is free rather than finding it taken again after a
// fixed pause. A timer interrupts the wait when the time is up; it keeps
// firing every millisecond afterwards, so a signal that came just before
// fcntl() started cannot leave it blocked. The timer is made for each wait:
// timers are not inherited across fork().
share_result wait_lock_on(int fd, bool exclusive, lock_span span, std::int64_t ns)
{
    short type = exclusive ? F_WRLCK : F_RDLCK;
    if (set_lock(fd, type, span.offset, span.len, false) == 0)
        return SHARE_OK;
    if (lock_failure() != SHARE_DENIED || ns <= 0)
        return lock_failure();
    std::int64_t deadline = posix_monotonic_ns() + ns;
    static bool handler_installed = false;
    if (!handler_installed) {
        install(lock_timer_signal(), on_lock_timer, 0); // no SA_RESTART: the signal ends the wait
        handler_installed = true;
    }
    sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = lock_timer_signal();
    timer_t timer;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return poll_for_lock(fd, type, span, deadline);
    // A mask inherited from whoever started the program must not keep the
    // timer's signal from ending the wait.
    sigset_t timer_signal, old_mask;
    sigemptyset(&timer_signal);
    sigaddset(&timer_signal, lock_timer_signal());
    sigprocmask(SIG_UNBLOCK, &timer_signal, &old_mask);
    itimerspec alarm_at = {timespec_of(1000000), timespec_of(ns)};
    timer_settime(timer, 0, &alarm_at, nullptr);
    share_result result;
    for (;;) {
        if (set_lock(fd, type, span.offset, span.len, true) == 0) {
            result = SHARE_OK;
            break;
        }
        if (errno != EINTR) {
            result = lock_failure();
            break;
        }
        if (posix_monotonic_ns() >= deadline) {
            result = SHARE_DENIED;
            break;
        }
    }
    int err = errno;
    timer_delete(timer);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    errno = err;
    return result;
}

share_result posix_wait_lock(int fd, bool exclusive, std::int64_t ns) { return wait_lock_on(fd, exclusive, {0, 0}, ns); }

share_result posix_wait_lock_range(int fd, long offset, long len, bool exclusive, std::int64_t ns)
{
    return wait_lock_on(fd, exclusive, {offset, len}, ns);
}

} // namespace

// A host that gives the door no log of its own leaves standard error on the
// caller's line, where the caller already reads the message: no second copy.
bool error_is_callers_line()
{
    struct stat err, out;
    return fstat(STDERR_FILENO, &err) == 0 && fstat(line_out, &out) == 0 && err.st_dev == out.st_dev &&
           err.st_ino == out.st_ino;
}

bool error_reaches_operator() { return !isatty(STDERR_FILENO) && !error_is_callers_line(); }

const platform_ops posix_platform = {
    .write_out = posix_write_out,
    .key_waiting = posix_key_waiting,
    .read_key = posix_read_key,
    .wait_input = posix_wait_input,
    .connected = posix_connected,
    .now_seconds = posix_now_seconds,
    .monotonic_ns = posix_monotonic_ns,
    .sleep_ns = posix_sleep_ns,
    .exit_process = posix_exit_process,
    .wait_lock = posix_wait_lock,
    .wait_lock_range = posix_wait_lock_range,
    .wall_ms = posix_wall_ms,
    .operator_line = posix_operator_line,
};

platform_ops platform = posix_platform;

namespace {

// A host that closed standard input, output or error gets /dev/null in its
// place, so that no file the door opens later takes that number: the
// kit's lines for the operator would land in it.
void open_missing_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
}

} // namespace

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
    open_missing_standard_descriptors();
    enter_raw_mode();
    take_private_output();
    std::atexit(flush_at_exit); // before the terminal is restored: handlers run in reverse
    install_break_handler();
    install(SIGHUP, on_hangup, 0);
    install(SIGTERM, on_terminate, 0);
    install(SIGPIPE, SIG_IGN, 0);
    install(SIGWINCH, on_window_change, SA_RESTART);
    // A write past the file-size limit then fails with EFBIG and takes the
    // ordinary failure path, instead of ending the process mid-write.
    install(SIGXFSZ, SIG_IGN, 0);
    for (int sig : {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        install(sig, on_fatal_signal, SA_RESETHAND);
}

void note_exit_handlers_running() { exit_handlers_running = true; }

std::uint32_t console_break_count() { return static_cast<std::uint32_t>(break_count); }

void note_console_break() { break_count = break_count + 1; }

share_result lock_range(int fd, long offset, long len, bool exclusive)
{
    if (set_lock(fd, exclusive ? F_WRLCK : F_RDLCK, offset, len, false) == 0)
        return SHARE_OK;
    return lock_failure();
}

void unlock_range(int fd, long offset, long len) { set_lock(fd, F_UNLCK, offset, len, false); }

share_result open_shared(const char *path, int flags, bool truncate, int *fd)
{
    return open_shared_waiting(path, flags, truncate, fd, 0);
}

share_result open_shared_waiting(const char *path, int flags, bool truncate, int *fd, std::int64_t ns)
{
    // A file that is written, created or emptied is never reached through a
    // link: one planted in a directory that others can write would send the
    // bytes to its target, or create a file outside the board.
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT))
        flags |= O_NOFOLLOW;
    int f = open(path, flags | O_CLOEXEC, kit_file_mode);
    if (f < 0)
        return SHARE_FAILED;
    // The lock covers the whole file, however long it grows.
    share_result locked = platform.wait_lock(f, (flags & O_ACCMODE) != O_RDONLY, ns);
    if (locked != SHARE_OK) {
        int err = errno;
        close(f);
        errno = err;
        return locked;
    }
    if (truncate && file_io.truncate(f, 0) != 0) {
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
    .write = posix_file_write,
    .pwrite = posix_file_pwrite,
    .sync = posix_file_sync,
    .close = posix_file_close,
    .rename = posix_file_rename,
    .truncate = posix_file_truncate,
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

namespace {

// Closes `fd` through file_io while a second descriptor of the same open
// file keeps it, and its lock, for cutting an entry back out after a close
// that failed (a network file system reports a failed write there). Returns
// that descriptor, or -1 when none could be made; the close's result is in
// `closed`.
int close_keeping_open(int fd, bool &closed)
{
    int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    closed = file_io.close(fd) == 0;
    return kept;
}

} // namespace

bool append_and_close(int fd, const void *bytes, std::size_t len, bool sync, int *cut_back_error)
{
    if (cut_back_error)
        *cut_back_error = 0;
    off_t old_length = lseek(fd, 0, SEEK_END);
    bool whole = old_length >= 0 && write_all(fd, bytes, len);
    if (whole && sync)
        whole = file_io.sync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (whole) {
        int kept = close_keeping_open(fd, whole);
        if (whole || kept < 0) {
            if (kept >= 0)
                close(kept);
            return whole;
        }
        fd = kept;
    }
    int error = errno;
    if (old_length >= 0 && file_io.truncate(fd, static_cast<long>(old_length)) != 0 && cut_back_error)
        *cut_back_error = errno;
    close(fd);
    errno = error;
    return false;
}

namespace {

// The mode of a new file: that of the file it replaces, or the kit's mode
// for files it creates.
mode_t replacement_mode(const char *path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return kit_file_mode & ~mask;
}

// Flushes a rename itself to disk; the new file is complete either way.
void sync_directory_of(const char *path)
{
    path_text dir = directory_of(path);
    if (dir.empty())
        dir.assign(".");
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Gives the temporary file its owner and mode (after the owner: a change
// of owner may clear bits), writes, syncs and closes it; the descriptor is
// closed whatever happens.
replace_step fill_and_close(int fd, const char *path, const void *bytes, std::size_t len,
                            bool (*give_owner)(int, const char *))
{
    replace_step step = REPLACE_DONE;
    if (give_owner && !give_owner(fd, path))
        step = REPLACE_OWNER;
    if (step == REPLACE_DONE && fchmod(fd, replacement_mode(path)) != 0)
        step = REPLACE_MODE;
    if (step == REPLACE_DONE && !write_all(fd, bytes, len))
        step = REPLACE_WRITE;
    if (step == REPLACE_DONE && file_io.sync(fd) != 0)
        step = REPLACE_SYNC;
    int saved = errno;
    if (file_io.close(fd) != 0 && step == REPLACE_DONE)
        return REPLACE_CLOSE;
    errno = saved;
    return step;
}

} // namespace

replace_step replace_whole_file(const char *path, const void *bytes, std::size_t len,
                                bool (*give_owner)(int fd, const char *path))
{
    path_text temp;
    temp.assign(path);
    temp.append(".XXXXXX");
    if (temp.len() != std::strlen(path) + 7) {
        errno = ENAMETOOLONG;
        return REPLACE_CREATE;
    }
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return REPLACE_CREATE;
    replace_step step = fill_and_close(fd, path, bytes, len, give_owner);
    if (step == REPLACE_DONE && file_io.rename(temp.c_str(), path) != 0)
        step = REPLACE_RENAME;
    if (step != REPLACE_DONE) {
        int saved = errno;
        unlink(temp.c_str());
        errno = saved;
        return step;
    }
    sync_directory_of(path);
    return REPLACE_DONE;
}

namespace {

} // namespace

bool is_connected_stream_socket(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    if (!S_ISSOCK(st.st_mode)) {
        errno = ENOTSOCK;
        return false;
    }
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0)
        return false;
    if (type != SOCK_STREAM) {
        errno = ESOCKTNOSUPPORT; // a datagram socket carries no caller
        return false;
    }
    sockaddr_storage peer;
    len = sizeof peer;
    return getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) == 0; // ENOTCONN for a listener
}

namespace {

// A host waiting for the door answers at once; one that does not is given
// up after this long, so that the node is not held.
constexpr int connect_limit_seconds = 10;

// Connects `fd` within the time left before `deadline_ns` (monotonic): the
// system bounds a blocking connect by the socket's send timeout, which is
// cleared again after, for the line's own writes.
bool connect_within(int fd, const sockaddr *address, socklen_t len, std::int64_t deadline_ns)
{
    std::int64_t left = deadline_ns - posix_monotonic_ns();
    if (left <= 0) {
        errno = ETIMEDOUT;
        return false;
    }
    timeval limit = {static_cast<time_t>(left / 1000000000), static_cast<suseconds_t>(left % 1000000000 / 1000)};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    bool connected = connect(fd, address, len) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EAGAIN))
        errno = ETIMEDOUT; // the time ran out (a Unix socket's full backlog says EAGAIN)
    int err = errno;
    timeval none = {};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    errno = err;
    return connected;
}

// The connection's failure as error_text() gives it.
int connect_failed(const char *target, int err)
{
    if (err == ETIMEDOUT)
        note_error("can't connect to %s: no answer within %d seconds", target, connect_limit_seconds);
    else
        note_error("can't connect to %s: %s", target, std::strerror(err));
    errno = err;
    return -1;
}

// TARGET as a Unix socket path (it holds a separator) or HOST:PORT.
int connect_unix(const char *path, std::int64_t deadline_ns)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path)
        return connect_failed(path, ENAMETOOLONG);
    std::strcpy(address.sun_path, path);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return connect_failed(path, errno);
    if (!connect_within(fd, reinterpret_cast<sockaddr *>(&address), sizeof address, deadline_ns)) {
        int err = errno;
        close(fd);
        return connect_failed(path, err);
    }
    return fd;
}

int connect_tcp(const char *target, std::int64_t deadline_ns)
{
    const char *colon = std::strrchr(target, ':');
    if (!colon || colon == target || !colon[1])
        return connect_failed(target, EINVAL);
    std::string host(target, static_cast<std::size_t>(colon - target));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2); // [::1]:port
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    int looked_up = getaddrinfo(host.c_str(), colon + 1, &hints, &found);
    if (looked_up != 0) {
        note_error("can't connect to %s: the name %s does not resolve (%s)", target, host.c_str(),
                   gai_strerror(looked_up));
        errno = EHOSTUNREACH;
        return -1;
    }
    int fd = -1;
    int err = ECONNREFUSED;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
        } else if (!connect_within(fd, a->ai_addr, a->ai_addrlen, deadline_ns)) {
            err = errno;
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd >= 0 ? fd : connect_failed(target, err);
}

} // namespace

bool use_socket_line(int fd, line_kind kind)
{
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    if (!is_connected_stream_socket(fd))
        return false;
    // The descriptor's own flag, not the file's: the host, which shares the
    // socket, sees no change, and a program the door starts gets no line.
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    line_in = line_out = out_fd = fd;
    out_is_socket = out_never_blocks = true;
    line_now = kind;
    line_telnet = telnet_state{};
    offers_to_send.clear();
    if (kind == LINE_TELNET)
        telnet_offer(line_telnet, offers_to_send);
    return true;
}

int connect_line(const char *target)
{
    std::int64_t deadline = posix_monotonic_ns() + connect_limit_seconds * 1000000000LL;
    return std::strchr(target, '/') ? connect_unix(target, deadline) : connect_tcp(target, deadline);
}

line_kind callers_line_kind() { return line_now; }

bool callers_line_utf8() { return line_utf8; }

namespace {

// The console's size, asked again after SIGWINCH.
winsize console_size()
{
    static winsize size = {};
    if (window_changed) {
        window_changed = 0;
        size = {};
        if (ioctl(line_out, TIOCGWINSZ, &size) != 0 && ioctl(line_in, TIOCGWINSZ, &size) != 0)
            size = {};
    }
    return size;
}

} // namespace

int line_rows()
{
    if (line_now == LINE_TELNET)
        return line_telnet.rows;
    return line_now == LINE_CONSOLE ? console_size().ws_row : 0;
}

int line_cols()
{
    if (line_now == LINE_TELNET)
        return line_telnet.cols;
    return line_now == LINE_CONSOLE ? console_size().ws_col : 0;
}

} // namespace doorkit

/*
 * Replaces the terminal, the clock and the process's end with functions over two shared variables,
 * a key queue and a nanosecond counter, so that real time plays no part in a run. fuzz_begin
 * installs them and clears what the last input left, so it must come before the kit is called.
 * From then on the kit's waits and sleeps move the counter, and its exit becomes a fuzz_exit that
 * fuzz_run catches.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit_state.h"
#include "doorkit/platform.h"

using namespace doorkit;

namespace {

std::deque<platform_key> keys;
std::int64_t mono_ns = 0;

bool discard_out(const char *, std::size_t) { return true; }
bool key_waiting() { return !keys.empty(); }
platform_key read_key()
{
    // Calling front() on an empty deque is undefined, so an empty queue yields a key of two zeros.
    if (keys.empty())
        return {0, 0};
    platform_key key = keys.front();
    keys.pop_front();
    return key;
}
void wait_input(unsigned ms) { mono_ns += static_cast<std::int64_t>(ms) * 1000000; }
// The line counts as lost once the queue is empty, so a target that begins with no keys runs
// without a caller from the start.
bool connected() { return !keys.empty(); }
// Shares its counter and starting moment with wall_ms: after 1.5 seconds of waits this gives
// 1700000001 and wall_ms 1700000001500.
std::int64_t now_seconds() { return 1700000000 + mono_ns / 1000000000; }
std::int64_t monotonic_ns() { return mono_ns; }
void sleep_ns(std::int64_t ns) { mono_ns += ns > 0 ? ns : 0; }
// Throwing satisfies noreturn and unwinds the kit's frames, so their destructors run before the
// next input.
__attribute__((noreturn)) void exit_process(int code) { throw fuzz_exit{code}; }

share_result wait_lock(int fd, bool exclusive, std::int64_t) { return posix_platform.wait_lock(fd, exclusive, 0); }
share_result wait_lock_range(int fd, long offset, long len, bool exclusive, std::int64_t)
{
    return posix_platform.wait_lock_range(fd, offset, len, exclusive, 0);
}
std::int64_t wall_ms() { return 1700000000000 + mono_ns / 1000000; }
void operator_line(const char *) {}

const platform_ops fuzz_ops = {
    .write_out = discard_out,
    .key_waiting = key_waiting,
    .read_key = read_key,
    .wait_input = wait_input,
    .connected = connected,
    .now_seconds = now_seconds,
    .monotonic_ns = monotonic_ns,
    .sleep_ns = sleep_ns,
    .exit_process = exit_process,
    .wait_lock = wait_lock,
    .wait_lock_range = wait_lock_range,
    .wall_ms = wall_ms,
    .operator_line = operator_line,
};

void write_text(const std::string &path, const std::string &bytes)
{
    fuzz_write_file(path, reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

} // namespace

void fuzz_begin(const std::uint8_t *data, std::size_t len)
{
    platform = fuzz_ops;
    keys.clear();
    for (std::size_t i = 0; i < len; ++i) {
        // The bytes 65, 0, 72 make two keys, character 65 and scan code 72. A 0 in last place has
        // no partner and is queued as two zeros.
        if (data[i] == 0 && i + 1 < len) {
            keys.push_back({0, data[i + 1]});
            ++i;
        } else {
            keys.push_back({data[i], 0});
        }
    }
    mono_ns = 0;
    reset_key_state();
    take_line_in_edit(); // no editor of an earlier input is in edit
    current_line = line_record{};
    kit.output_aborted = 0;
    kit.line_count = 0;
    kit.carry_text.clear();
}

// The scratch board goes when the fuzzer ends normally.
struct scratch_board {
    std::string dir;
    ~scratch_board()
    {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
};

const std::string &fuzz_board()
{
    static scratch_board board;
    std::string &dir = board.dir;
    if (!dir.empty())
        return dir;
    char pattern[] = "/dev/shm/quizgate-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    dir = std::string(pattern) + "/";
    for (const char *sub : {"node1", "ctrl", "data", "data/USER", "data/MSGS"})
        mkdir((dir + sub).c_str(), 0700);
    write_text(dir + "ctrl/NODE.DAB", std::string(4 * node_record_size, '\0'));
    std::string names;
    for (const char *name : {"SAM SYSOP", "JOHN CALLER", "MARY MODEM"}) {
        std::string record = name;
        // Each record is filled up to 25 bytes and followed by CR LF, 27 in all, so "SAM SYSOP"
        // gets 16 fill bytes.
        record.resize(25, '\x03');
        names += record + "\r\n";
    }
    write_text(dir + "data/USER/NAME.DAT", names);
    return dir;
}

void fuzz_write_file(const std::string &path, const std::uint8_t *data, std::size_t len)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    // write may take only part of the data, so the loop goes on from where it stopped. With no
    // data it is skipped, and the file stays empty.
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n <= 0)
            std::abort();
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    close(fd);
}

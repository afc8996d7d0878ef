#include "fake_platform.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "kit_state.h"
#include "early_end_guard.h"
#include "utf8_line.h"

using namespace doorkit;

fake_line_state fake;

namespace {

bool fake_write_out(const char *bytes, std::size_t len)
{
    ++fake.writes;
    if (!fake.write_ok)
        return false;
    fake.output.append(bytes, len);
    return true;
}

bool fake_key_waiting() { return !fake.keys.empty() && fake.keys.front().at_ns <= fake.mono_ns; }

platform_key fake_read_key()
{
    if (!fake_key_waiting())
        return {0, 0};
    platform_key key = fake.keys.front().key;
    fake.keys.pop_front();
    return key;
}

constexpr int unscripted_waits_max = 100;

void fake_wait_input(unsigned ms)
{
    ++fake.waits;
    fake.wait_ms_asked.push_back(ms);
    if (!fake.answer_unscripted.empty() && fake.keys.empty()) {
        if (++fake.unscripted_waits > unscripted_waits_max) {
            std::fprintf(stderr, "the kit keeps waiting for keys that no test typed\n");
            std::_Exit(97);
        }
        type_keys(fake.answer_unscripted);
        return;
    }
    std::int64_t until = fake.mono_ns + static_cast<std::int64_t>(ms) * 1000000;
    if (!fake.keys.empty() && fake.keys.front().at_ns < until && fake.keys.front().at_ns > fake.mono_ns)
        until = fake.keys.front().at_ns;
    fake.mono_ns = until;
}

bool fake_connected() { return fake.connected; }

std::int64_t fake_now_seconds() { return fake.wall_base + fake.mono_ns / 1000000000; }

std::int64_t fake_monotonic_ns() { return fake.mono_ns; }

void fake_operator_line(const char *line) { fake.operator_lines.push_back(line); }

std::int64_t fake_wall_ms() { return fake.wall_base * 1000 + fake.mono_ns / 1000000; }

void fake_sleep_ns(std::int64_t ns)
{
    if (ns > 0) {
        fake.mono_ns += ns;
        fake.slept_ns += ns;
        if (fake.on_sleep)
            fake.on_sleep();
    }
}

// In a death test the child's captured output goes to standard error, where
// the test's matcher can see it. Anywhere else the exit cuts the running
// test short, and that fails it.
[[noreturn]] void fake_exit_process(int code)
{
    std::fwrite(fake.output.data(), 1, fake.output.size(), stderr);
    std::fflush(stderr);
    if (ending_cuts_a_test_short())
        fail_cut_short_test(code);
    std::_Exit(code);
}

// A wait for a lock that another process holds takes no real time: one
// attempt, the time asked for passes on the fake clock (where on_sleep may
// let the holder go), and one more attempt.
share_result fake_wait_lock_range(int fd, long offset, long len, bool exclusive, std::int64_t ns)
{
    share_result result = posix_platform.wait_lock_range(fd, offset, len, exclusive, 0);
    if (result != SHARE_DENIED || ns <= 0)
        return result;
    ++fake.lock_waits;
    fake_sleep_ns(ns);
    return posix_platform.wait_lock_range(fd, offset, len, exclusive, 0);
}

// A length of 0 is the whole file.
share_result fake_wait_lock(int fd, bool exclusive, std::int64_t ns) { return fake_wait_lock_range(fd, 0, 0, exclusive, ns); }

const platform_ops fake_ops = {
    .write_out = fake_write_out,
    .key_waiting = fake_key_waiting,
    .read_key = fake_read_key,
    .wait_input = fake_wait_input,
    .connected = fake_connected,
    .now_seconds = fake_now_seconds,
    .monotonic_ns = fake_monotonic_ns,
    .sleep_ns = fake_sleep_ns,
    .exit_process = fake_exit_process,
    .wait_lock = fake_wait_lock,
    .wait_lock_range = fake_wait_lock_range,
    .wall_ms = fake_wall_ms,
    .operator_line = fake_operator_line,
};

} // namespace

void install_fake_platform()
{
    platform = fake_ops;
    file_io = posix_file_io; // a fault armed by an earlier test is gone
    line_utf8 = false;
    out_flush(); // whatever an earlier test left in the writer goes to the fake
    fake = fake_line_state{};
    door = door_context{};
    kit = kit_state{};
    current_line = line_record{};
    kit.idle_yield_version = yield_version; // as door_init sets it: the key wait yields
    reset_key_state();
}

void restore_platform() { platform = posix_platform; }

void caller_inside_time_limits()
{
    door.seconds_left = 3600;
    door.started_at = static_cast<std::int32_t>(platform.now_seconds());
    door.idle_warn = 180;
    door.idle_limit = 300;
}

void type_keys(const std::string &bytes)
{
    for (unsigned char ch : bytes)
        fake.keys.push_back({fake.mono_ns, {ch, 0}});
}

std::string take_output()
{
    out_flush();
    std::string out = fake.output;
    fake.output.clear();
    return out;
}

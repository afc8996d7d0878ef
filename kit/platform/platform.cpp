// Platform services built on the replaceable operations: the one buffered
// writer of both output routes, the keyboard helpers, the host status word
// and the BIOS-style tick counter.
#include "doorkit/platform.h"

#include "kit_state.h"
#include "utf8_line.h"

namespace doorkit {

namespace {

// A whole page of the tallest screen (255 rows of 80 colourful characters,
// even in UTF-8) fits, so that it leaves in one write: on a TCP socket with
// Nagle's algorithm on, as hosts hand it over, a second write would wait
// for the client's delayed acknowledgement of the first (about 40 ms).
char out_buffer[128 * 1024];
std::size_t out_used = 0;
bool caller_gone = false;

void put_buffered(char ch)
{
    if (out_used == sizeof out_buffer)
        out_flush();
    out_buffer[out_used++] = ch;
}

// Ticks of the PC timer: 1193182 / 65536 a second.
constexpr std::int64_t tick_numerator = 65536LL * 1000000000LL; // ns per tick times 1193182
constexpr std::int64_t tick_denominator = 1193182;

} // namespace

void out_byte(unsigned char ch)
{
    if (ch == '\n')
        put_buffered('\r');
    if (ch >= 0x80 && line_utf8) {
        char utf8[3];
        std::size_t len = cp437_to_utf8(ch, utf8);
        for (std::size_t i = 0; i < len; ++i)
            put_buffered(utf8[i]);
        return;
    }
    put_buffered(static_cast<char>(ch));
}

void out_bytes(const char *bytes, std::size_t len)
{
    for (std::size_t i = 0; i < len; ++i)
        out_byte(static_cast<unsigned char>(bytes[i]));
}

void flush_at_exit()
{
    // No door_exit from here: the process is already ending.
    std::size_t len = out_used;
    out_used = 0;
    if (len > 0 && !caller_gone)
        platform.write_out(out_buffer, len);
}

void out_flush()
{
    std::size_t len = out_used;
    out_used = 0;
    if (len == 0 || caller_gone)
        return;
    if (!platform.write_out(out_buffer, len)) {
        // The caller is gone: nothing more can reach them, end quietly.
        caller_gone = true;
        door_exit(limit_exit_code());
    }
}

void drain_keys()
{
    while (platform.connected() && platform.key_waiting())
        platform.read_key();
}

void console_key()
{
    out_flush();
    // Nothing here is due at a time: sleep until a key, a hang-up or a signal.
    while (platform.connected() && !platform.key_waiting())
        platform.wait_input(wait_forever);
    if (platform.connected())
        platform.read_key();
}

std::uint16_t host_status_word(std::uint32_t)
{
    return platform.connected() ? 0x8000 : 0;
}

std::uint32_t bios_ticks()
{
    __int128 ns = platform.monotonic_ns();
    return static_cast<std::uint32_t>(ns * tick_denominator / tick_numerator);
}

std::int64_t ns_to_next_tick()
{
    __int128 ns = platform.monotonic_ns();
    __int128 next_tick = ns * tick_denominator / tick_numerator + 1;
    // First nanosecond at which the counter shows next_tick.
    __int128 boundary = (next_tick * tick_numerator + tick_denominator - 1) / tick_denominator;
    return static_cast<std::int64_t>(boundary - ns);
}

namespace {
int exit_code_at_limits = 0;
} // namespace

void set_limit_exit_code(int code) { exit_code_at_limits = code; }

int limit_exit_code() { return exit_code_at_limits; }

void finish_door()
{
    static bool finished = false;
    if (finished)
        return;
    finished = true;
    stop_paging();
    run_exit_action();
    flush_operator_log();
    end_caller_output();
}

[[noreturn]] void door_exit(int code)
{
    finish_door();
    out_flush();
    platform.exit_process(code);
}

} // namespace doorkit

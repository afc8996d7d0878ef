// The millisecond wait in PC timer ticks, the console-break handler and the
// kit's random generator.
#include <random>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

namespace {

std::uint32_t random_state = 1;

// A step of this many ticks or more means the clock jumped: stop waiting.
constexpr std::uint32_t clock_jump_ticks = 127;

} // namespace

void break_handler() { kit.output_aborted = 1; }

// Ends at the (N + 1)-th tick boundary after the call, sleeping to each
// boundary in turn; a console break ends it early.
void wait_ms(std::uint16_t milliseconds)
{
    out_flush();
    unsigned ms = milliseconds > 30000 ? 30000u : milliseconds;
    std::uint32_t n = ms <= 10 ? 0 : (ms - 10) / 55;
    std::uint32_t breaks_at_start = console_break_count();
    std::uint32_t last = bios_ticks();
    std::uint32_t sum = 0;
    while (console_break_count() == breaks_at_start) {
        platform.sleep_ns(ns_to_next_tick());
        std::uint32_t now = bios_ticks();
        if (now == last)
            continue;
        if (now < last) {
            last = now;
            continue;
        }
        std::uint32_t step = now - last;
        last = now;
        if (step >= clock_jump_ticks)
            return;
        sum += step;
        if (sum > n)
            return;
    }
}

// The classic 15-bit generator: the same seed gives the same values again.
void seed_random(unsigned seed) { random_state = seed; }

int next_random()
{
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state / 65536u) % 32768u);
}

int random_below(int n)
{
    if (n < 1)
        return 0;
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

} // namespace doorkit

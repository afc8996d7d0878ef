// Key input from the caller's line. The key wait gives the processor up
// while nothing is typed: it blocks on standard input for a bounded time.
#include <cctype>

#include "door.h"
#include "platform.h"

namespace {

constexpr unsigned idle_slice_ms = 50;

// One look for a key; 0 when none. A lost connection ends the run quietly.
int poll_caller_key()
{
    if (!platform.connected())
        door_exit(0);
    if (!platform.key_waiting())
        return 0;
    platform_key key = platform.read_key();
    if (!platform.connected())
        door_exit(0);
    return key.code;
}

bool filtered_out(int key, std::uint16_t mode)
{
    bool printable = key >= 32 && key <= 126;
    if ((mode & MODE_DIGITS) && printable && !std::isdigit(key))
        return true;
    if ((mode & MODE_LETTERS) && printable && !std::isalpha(key))
        return true;
    return key == '\n';
}

} // namespace

int wait_key(std::uint16_t mode)
{
    door.line_count = 0;
    door.output_aborted = 0;
    for (;;) {
        int key = poll_caller_key();
        if (key != 0 && !filtered_out(key, mode))
            return (mode & MODE_UPPER) ? std::toupper(key) : key;
        if (key == 0) {
            out_flush();
            platform.wait_input(idle_slice_ms);
        }
    }
}

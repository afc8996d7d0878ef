// What every fuzz target shares: a platform without a terminal (output is
// thrown away, keys come from the input, the clock moves only when the kit
// waits), a scratch board directory, and the end of the program turned
// into a return to the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Thrown where the kit would end the process; the target catches it.
struct fuzz_exit {
    int code;
};

// Installs the platform (once) and resets the keys, the clock and the kit's
// key and output state; `keys` are typed one byte each, a 0 byte takes the
// next byte as a scan code. The line goes dead once they are used up.
void fuzz_begin(const std::uint8_t *keys, std::size_t len);

// A fresh board directory for the process, made once:
//   <dir>/node1/, <dir>/ctrl/NODE.DAB (four idle nodes),
//   <dir>/data/USER/NAME.DAT (25-character records), <dir>/data/MSGS/
// Returns <dir>/ with its separator.
const std::string &fuzz_board();

void fuzz_write_file(const std::string &path, const std::uint8_t *data, std::size_t len);

// Runs `body`; a fuzz_exit ends it as the kit's exit would.
template <class Body>
void fuzz_run(Body body)
{
    try {
        body();
    } catch (const fuzz_exit &) {
    }
}

// The telnet layer as the caller's socket feeds it: the input cut into
// reads at the places the first bytes choose, every command taken out, the
// replies bounded, and the door's own output escaped and read back whole.
#include <cstring>
#include <string>

#include "telnet.h"

using namespace doorkit;

namespace {

// The door's bytes escaped for the line and read back by a peer that takes
// IAC IAC as 255 and CR NUL as CR: the same bytes.
void check_escape_round_trip(const std::uint8_t *data, std::size_t size)
{
    std::string line;
    telnet_escape_output(reinterpret_cast<const char *>(data), size, line);
    std::string back;
    for (std::size_t i = 0; i < line.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(line[i]);
        back += line[i];
        if ((b == telnet::IAC || b == '\r') && i + 1 < line.size() &&
            (static_cast<unsigned char>(line[i + 1]) == telnet::IAC || line[i + 1] == '\0'))
            ++i;
    }
    if (back != std::string(reinterpret_cast<const char *>(data), size))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t read_size = 1 + data[0] % 64; // the peer's bytes arrive in reads of this size
    data += 1;
    size -= 1;
    telnet_state state;
    std::string offers;
    telnet_offer(state, offers);
    std::string reply;
    for (std::size_t at = 0; at < size; at += read_size) {
        std::size_t len = size - at < read_size ? size - at : read_size;
        unsigned char bytes[64];
        std::memcpy(bytes, data + at, len);
        std::size_t before = reply.size();
        std::size_t keys = telnet_take_input(state, bytes, len, reply);
        if (keys > len || state.sb_len > sizeof state.sb_bytes)
            __builtin_trap();
        if (reply.size() - before > 3 * len) // an answer is three bytes, one a request at most
            __builtin_trap();
    }
    check_escape_round_trip(data, size);
    return 0;
}

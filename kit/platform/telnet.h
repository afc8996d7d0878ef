// Telnet on the caller's socket: the door's offers at start, the answers to
// the peer's requests, the commands taken out of the keys, and data bytes
// escaped on the way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace doorkit {

namespace telnet {
inline constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
inline constexpr unsigned char OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_NAWS = 31;
} // namespace telnet

// Where the input stands between reads: a command, an option or a
// subnegotiation may be split anywhere.
enum telnet_phase : std::uint8_t {
    TELNET_DATA,
    TELNET_AFTER_CR, // a CR was a key; a NUL or LF right after it is not
    TELNET_IAC,      // after IAC
    TELNET_OPTION,   // after IAC and WILL, WONT, DO or DONT
    TELNET_SB,       // inside IAC SB ... IAC SE
    TELNET_SB_IAC,   // an IAC inside it
};

// The state of one option on one side: off, on, or offered and not yet
// answered (an answer to an offer is not answered again).
enum telnet_option_state : std::uint8_t { OPTION_OFF, OPTION_ON, OPTION_OFFERED };

struct telnet_state {
    telnet_phase phase = TELNET_DATA;
    telnet_phase before_iac = TELNET_DATA; // the data phase a command interrupted
    unsigned char verb = 0;
    unsigned char sb_bytes[16] = {};
    std::size_t sb_len = 0;
    telnet_option_state ours[256] = {};   // WILL/WONT: what the door does
    telnet_option_state theirs[256] = {}; // DO/DONT: what the peer does
    std::uint16_t rows = 0, cols = 0;     // the peer's window (NAWS), 0 until told
};

// The door's offers (WILL ECHO, WILL SGA, WILL BINARY, DO BINARY, DO NAWS),
// appended to `out` and noted in `state`.
void telnet_offer(telnet_state &state, std::string &out);

// Takes every telnet command, option and subnegotiation out of `bytes` in
// place and returns how many key bytes remain; IAC IAC is the key 255, CR
// NUL and CR LF are one CR. Answers to the peer's requests are appended to
// `reply`.
std::size_t telnet_take_input(telnet_state &state, unsigned char *bytes, std::size_t len, std::string &reply);

// Appends `len` data bytes to `out` as telnet sends them: 255 as IAC IAC,
// a CR not followed by LF as CR NUL (a CR that ends the bytes included).
void telnet_escape_output(const char *bytes, std::size_t len, std::string &out);

} // namespace doorkit

// Telnet on the caller's socket (RFC 854, 855, 856, 857, 858, 1073). The
// door echoes keys itself and sends 8-bit text, so it offers ECHO, SGA and
// BINARY, asks the peer for BINARY and its window size (NAWS), and refuses
// every other option; an answer to one of its own offers is not answered.
#include "telnet.h"

namespace doorkit {

using namespace telnet;

namespace {

bool door_does(unsigned char option) { return option == OPT_ECHO || option == OPT_SGA || option == OPT_BINARY; }
bool peer_may(unsigned char option) { return option == OPT_BINARY || option == OPT_NAWS || option == OPT_SGA; }

void command(std::string &out, unsigned char verb, unsigned char option)
{
    out.push_back(static_cast<char>(IAC));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

// A request to turn an option on (DO for the door's side, WILL for the
// peer's) or off, and the answer it needs.
void take_request(telnet_option_state &state, bool wanted, bool supported, unsigned char yes, unsigned char no,
                  unsigned char option, std::string &reply)
{
    if (wanted && !supported) {
        command(reply, no, option);
    } else if (wanted) {
        if (state == OPTION_OFF)
            command(reply, yes, option);
        state = OPTION_ON;
    } else {
        if (state == OPTION_ON)
            command(reply, no, option);
        state = OPTION_OFF;
    }
}

void take_option(telnet_state &s, unsigned char option, std::string &reply)
{
    switch (s.verb) {
    case DO:
    case DONT:
        take_request(s.ours[option], s.verb == DO, door_does(option), WILL, WONT, option, reply);
        break;
    default:
        take_request(s.theirs[option], s.verb == WILL, peer_may(option), DO, DONT, option, reply);
        break;
    }
}

// IAC SB NAWS w1 w0 h1 h0 IAC SE: the peer's window, columns then rows.
void end_subnegotiation(telnet_state &s)
{
    if (s.sb_len >= 5 && s.sb_bytes[0] == OPT_NAWS) {
        s.cols = static_cast<std::uint16_t>(s.sb_bytes[1] << 8 | s.sb_bytes[2]);
        s.rows = static_cast<std::uint16_t>(s.sb_bytes[3] << 8 | s.sb_bytes[4]);
    }
    s.sb_len = 0;
    s.phase = TELNET_DATA;
}

void keep_sb_byte(telnet_state &s, unsigned char byte)
{
    if (s.sb_len < sizeof s.sb_bytes)
        s.sb_bytes[s.sb_len++] = byte;
}

// One byte after IAC.
void take_after_iac(telnet_state &s, unsigned char byte)
{
    if (byte == WILL || byte == WONT || byte == DO || byte == DONT) {
        s.verb = byte;
        s.phase = TELNET_OPTION;
    } else if (byte == SB) {
        s.sb_len = 0;
        s.phase = TELNET_SB;
    } else {
        s.phase = s.before_iac; // NOP, GA, AYT, BRK and the rest carry nothing for the door
    }
}

} // namespace

void telnet_offer(telnet_state &s, std::string &out)
{
    for (unsigned char option : {OPT_ECHO, OPT_SGA, OPT_BINARY}) {
        command(out, WILL, option);
        s.ours[option] = OPTION_OFFERED;
    }
    for (unsigned char option : {OPT_BINARY, OPT_NAWS}) {
        command(out, DO, option);
        s.theirs[option] = OPTION_OFFERED;
    }
}

std::size_t telnet_take_input(telnet_state &s, unsigned char *bytes, std::size_t len, std::string &reply)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char byte = bytes[i];
        switch (s.phase) {
        case TELNET_AFTER_CR:
            s.phase = TELNET_DATA;
            if (byte == 0 || byte == '\n')
                break;
            [[fallthrough]];
        case TELNET_DATA:
            if (byte == IAC) {
                s.before_iac = TELNET_DATA;
                s.phase = TELNET_IAC;
                break;
            }
            bytes[kept++] = byte;
            if (byte == '\r')
                s.phase = TELNET_AFTER_CR;
            break;
        case TELNET_IAC:
            if (byte == IAC) {
                bytes[kept++] = IAC;
                s.phase = TELNET_DATA;
            } else {
                take_after_iac(s, byte);
            }
            break;
        case TELNET_OPTION:
            take_option(s, byte, reply);
            s.phase = TELNET_DATA;
            break;
        case TELNET_SB:
            if (byte == IAC)
                s.phase = TELNET_SB_IAC;
            else
                keep_sb_byte(s, byte);
            break;
        case TELNET_SB_IAC:
            if (byte == IAC) {
                keep_sb_byte(s, IAC);
                s.phase = TELNET_SB;
            } else {
                end_subnegotiation(s); // IAC SE, or a block cut short by another command
            }
            break;
        }
    }
    return kept;
}

void telnet_escape_output(const char *bytes, std::size_t len, std::string &out)
{
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        out.push_back(static_cast<char>(byte));
        if (byte == IAC)
            out.push_back(static_cast<char>(IAC));
        else if (byte == '\r' && (i + 1 == len || bytes[i + 1] != '\n'))
            out.push_back('\0');
    }
}

} // namespace doorkit

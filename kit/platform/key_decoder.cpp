// The key decoder: escape sequences of VT-style terminals (xterm, tmux,
// PuTTY, the Linux console, BBS terminal programs) to PC scan codes.
//
// Sequences it knows (a parameter list such as "1;5" for a modifier counts
// as the plain key):
//   ESC [ A/B/C/D, ESC O A/B/C/D     Up, Down, Right, Left
//   ESC [ H, ESC O H, ESC [ 1~, 7~   Home
//   ESC [ F, ESC O F, ESC [ 4~, 8~   End
//   ESC [ 2~  Insert     ESC [ 3~  Delete
//   ESC [ 5~  Page Up    ESC [ 6~  Page Down
//   ESC O P..S, ESC [ P..S, ESC [ 11~..15~, 17~..21~, 23~..34~,
//   ESC [ [ A..E                     function keys
#include "key_decoder.h"

#include <cstring>

namespace doorkit {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr unsigned char DEL = 0x7F;
constexpr unsigned char BACKSPACE = 0x08;

// A function key beyond F12: no PC scan code, no key.
constexpr unsigned char SCAN_NONE = 0;

// A parameter list longer than this is no key a terminal sends.
constexpr std::size_t sequence_max = 16;

constexpr int SEQUENCE_UNKNOWN = -1;
constexpr int SEQUENCE_CUT_OFF = 0;

// The key of a final letter after ESC [ or ESC O; false when none.
bool letter_key(unsigned char final_byte, unsigned char &scan)
{
    switch (final_byte) {
    case 'A': scan = SCAN_UP; return true;
    case 'B': scan = SCAN_DOWN; return true;
    case 'C': scan = SCAN_RIGHT; return true;
    case 'D': scan = SCAN_LEFT; return true;
    case 'H': scan = SCAN_HOME; return true;
    case 'F': scan = SCAN_END; return true;
    case 'P': case 'Q': case 'R': case 'S': scan = static_cast<unsigned char>(SCAN_F1 + (final_byte - 'P')); return true;
    default: return false;
    }
}

// The key of ESC [ n ~; false when none.
bool tilde_key(int n, unsigned char &scan)
{
    switch (n) {
    case 1: case 7: scan = SCAN_HOME; return true;
    case 4: case 8: scan = SCAN_END; return true;
    case 2: scan = SCAN_INSERT; return true;
    case 3: scan = SCAN_DELETE; return true;
    case 5: scan = SCAN_PAGE_UP; return true;
    case 6: scan = SCAN_PAGE_DOWN; return true;
    case 23: scan = SCAN_F11; return true;
    case 24: scan = SCAN_F12; return true;
    default: break;
    }
    if (n >= 11 && n <= 15) {
        scan = static_cast<unsigned char>(SCAN_F1 + (n - 11));
        return true;
    }
    if (n >= 17 && n <= 21) {
        scan = static_cast<unsigned char>(SCAN_F1 + 5 + (n - 17));
        return true;
    }
    if (n >= 25 && n <= 34) {
        scan = SCAN_NONE;
        return true;
    }
    return false;
}

// ESC [ with its parameters and final byte, from `p` (just behind the
// bracket). Returns the bytes taken behind the bracket, SEQUENCE_CUT_OFF or
// SEQUENCE_UNKNOWN.
int match_csi(const unsigned char *p, std::size_t n, unsigned char &scan)
{
    if (n >= 1 && p[0] == '[') { // the Linux console's F1 to F5: ESC [ [ A..E
        if (n < 2)
            return SEQUENCE_CUT_OFF;
        if (p[1] < 'A' || p[1] > 'E')
            return SEQUENCE_UNKNOWN;
        scan = static_cast<unsigned char>(SCAN_F1 + (p[1] - 'A'));
        return 2;
    }
    int first = 0;
    bool in_first = true;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char b = p[i];
        if (i >= sequence_max)
            return SEQUENCE_UNKNOWN;
        if (b >= '0' && b <= '9') {
            if (in_first && first < 1000)
                first = first * 10 + (b - '0');
            continue;
        }
        if (b == ';') {
            in_first = false;
            continue;
        }
        int taken = static_cast<int>(i) + 1;
        if (b == '~')
            return tilde_key(first, scan) ? taken : SEQUENCE_UNKNOWN;
        return letter_key(b, scan) ? taken : SEQUENCE_UNKNOWN;
    }
    return SEQUENCE_CUT_OFF;
}

// ESC O and one letter, from `p` (just behind the O).
int match_ss3(const unsigned char *p, std::size_t n, unsigned char &scan)
{
    if (n < 1)
        return SEQUENCE_CUT_OFF;
    return letter_key(p[0], scan) ? 1 : SEQUENCE_UNKNOWN;
}

// An escape sequence at `p` (which holds ESC): the bytes it takes, or
// SEQUENCE_CUT_OFF or SEQUENCE_UNKNOWN.
int match_sequence(const unsigned char *p, std::size_t n, unsigned char &scan)
{
    if (n < 2)
        return SEQUENCE_CUT_OFF;
    int taken = SEQUENCE_UNKNOWN;
    if (p[1] == '[')
        taken = match_csi(p + 2, n - 2, scan);
    else if (p[1] == 'O')
        taken = match_ss3(p + 2, n - 2, scan);
    return taken > 0 ? taken + 2 : taken;
}

} // namespace

std::size_t decoder_room(key_decoder &d)
{
    if (d.start > 0) {
        std::memmove(d.bytes, d.bytes + d.start, d.end - d.start);
        d.end -= d.start;
        d.start = 0;
    }
    return key_buffer_size - d.end;
}

void decoder_feed(key_decoder &d, const unsigned char *bytes, std::size_t len)
{
    std::size_t room = decoder_room(d);
    if (len > room)
        len = room;
    std::memcpy(d.bytes + d.end, bytes, len);
    d.end += len;
}

bool decoder_empty(const key_decoder &d) { return d.start == d.end; }

decode_status decode_key(key_decoder &d, bool more_may_follow, platform_key &key)
{
    for (;;) {
        if (decoder_empty(d))
            return DECODED_NOTHING;
        unsigned char b = d.bytes[d.start];
        bool follows_cr = d.after_cr;
        d.after_cr = false;
        if (follows_cr && (b == LF || b == 0)) {
            ++d.start; // the rest of a CR LF or CR NUL
            continue;
        }
        if (b == ESC) {
            unsigned char scan = 0;
            int taken = match_sequence(d.bytes + d.start, d.end - d.start, scan);
            if (taken == SEQUENCE_CUT_OFF && more_may_follow) {
                d.after_cr = follows_cr;
                return DECODE_NEEDS_MORE;
            }
            if (taken > 0) {
                d.start += static_cast<std::size_t>(taken);
                key = {0, scan};
                return DECODED_KEY;
            }
        }
        ++d.start;
        if (b == CR || b == LF) {
            d.after_cr = b == CR;
            key = {CR, 0};
        } else if (b == DEL) {
            key = {BACKSPACE, 0};
        } else {
            key = {b, 0};
        }
        return DECODED_KEY;
    }
}

} // namespace doorkit

/*
 * Converts characters between CP437 and UTF-8 in both directions. An outgoing byte is looked up in
 * the table by its value less 0x80 and encoded; incoming bytes are gathered in a utf8_reader until
 * a character is complete, then the same table is searched backwards for its byte. The reader is
 * the caller's and holds the half-read character between calls, so one input stream has to keep
 * using the same reader.
 */
#include "utf8_line.h"

namespace doorkit {

bool line_utf8 = false;

namespace {

// Unicode code points of CP437 bytes 128-255.
constexpr std::uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are enough because no table entry exceeds 0xFFFF, and no NUL is added. 0x00E9
// becomes C3 A9, and 0x2592 becomes E2 96 92.
std::size_t encode(std::uint32_t code, char *out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

// The number of continuation bytes a lead byte announces, or -1.
int continuation_count(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    // Either a stray continuation byte (80 to BF) or F8 and above, neither of which can begin a
    // character.
    return -1;
}

// The CP437 byte of a Unicode character, or -1 when CP437 has none.
int unicode_to_cp437(std::uint32_t code)
{
    if (code < 0x80)
        return static_cast<int>(code);
    for (int i = 0; i < 128; ++i)
        if (cp437_high[i] == code)
            return 0x80 + i;
    return -1;
}

} // namespace

std::size_t cp437_to_utf8(unsigned char ch, char *out)
{
    return encode(ch < 0x80 ? ch : cp437_high[ch - 0x80], out);
}

std::size_t utf8_to_cp437_in_place(utf8_reader &reader, unsigned char *bytes, std::size_t len)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < len; ++i) {
        int ch = utf8_take(reader, bytes[i]);
        // A character gives one byte at most, so kept never passes i and unread input is not
        // overwritten: C3 A9 41 becomes 82 41.
        if (ch >= 0)
            bytes[kept++] = static_cast<unsigned char>(ch);
    }
    return kept;
}

int utf8_take(utf8_reader &reader, unsigned char byte)
{
    if (reader.pending > 0) {
        if ((byte & 0xC0) != 0x80) {
            // A new character began before the last one ended: the broken
            // one gives nothing and this byte starts afresh.
            reader.pending = 0;
            // Recurses once at most, since pending is now 0.
            return utf8_take(reader, byte);
        }
        reader.code = (reader.code << 6) | (byte & 0x3F);
        if (--reader.pending > 0)
            return utf8_more;
        // A character above 0xFFFF is still collected to its last byte, so it is dropped as one
        // and its tail is not taken for strays.
        int ch = unicode_to_cp437(reader.code);
        return ch >= 0x80 ? ch : utf8_dropped; // an overlong ASCII form is not ASCII
    }
    if (byte < 0x80)
        return byte;
    int count = continuation_count(byte);
    if (count < 0)
        return utf8_dropped;
    reader.pending = count;
    // Keeps the lead byte's payload bits: mask 0x1F, 0x0F or 0x07 for a count of 1, 2 or 3.
    reader.code = byte & (0x3F >> count);
    return utf8_more;
}

} // namespace doorkit

// UTF-8 on the caller's line. The kit's texts and the host's files are
// CP437; a caller whose terminal speaks UTF-8 sees each byte 128-255 as its
// CP437 character, and a character typed in UTF-8 arrives as its CP437 byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace doorkit {

// Whether the caller's line speaks UTF-8 (off unless the host asks for it).
extern bool line_utf8;

// Writes the UTF-8 form of a CP437 byte 128-255 into `out` (3 bytes at
// most) and returns its length; bytes below 128 are written as they are.
std::size_t cp437_to_utf8(unsigned char ch, char *out);

// Reassembles typed UTF-8 one byte at a time.
struct utf8_reader {
    std::uint32_t code = 0;
    int pending = 0; // continuation bytes still expected
};

inline constexpr int utf8_more = -1;    // the character is not complete yet
inline constexpr int utf8_dropped = -2; // malformed, or no CP437 form

// Takes one byte from the line: a complete character as its CP437 byte
// (ASCII as it is), utf8_more, or utf8_dropped.
int utf8_take(utf8_reader &reader, unsigned char byte);

// Turns `len` bytes read from a UTF-8 line into CP437 in place; returns how
// many remain. A character split between two reads is completed by the next.
std::size_t utf8_to_cp437_in_place(utf8_reader &reader, unsigned char *bytes, std::size_t len);

} // namespace doorkit

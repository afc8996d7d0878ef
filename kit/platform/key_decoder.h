// The key decoder of the platform layer: raw bytes from the caller's line
// go in (decoder_feed), keys in the form of the PC keyboard service come
// out (decode_key). The escape sequences that terminals send for special
// keys become the PC scan codes of those keys, 0x7F becomes Backspace, and
// the line ends that terminals and raw clients send become one Enter.
// Anything that translates the bytes themselves (a character set) belongs
// in front of decoder_feed.
#pragma once

#include <cstddef>

#include "doorkit/platform.h"

namespace doorkit {

inline constexpr std::size_t key_buffer_size = 256;

struct key_decoder {
    unsigned char bytes[key_buffer_size];
    std::size_t start; // the first byte not yet decoded
    std::size_t end;   // one past the last byte fed
    bool after_cr;     // the last key was a CR: an LF or NUL right behind it is part of that Enter
};

// How many bytes decoder_feed takes now.
std::size_t decoder_room(key_decoder &d);
// Appends raw bytes from the line; bytes beyond decoder_room are dropped.
void decoder_feed(key_decoder &d, const unsigned char *bytes, std::size_t len);
bool decoder_empty(const key_decoder &d);

enum decode_status {
    DECODED_KEY,        // `key` holds the next key
    DECODED_NOTHING,    // the buffer is empty (bytes that make no key were taken)
    DECODE_NEEDS_MORE,  // the bytes so far begin a sequence that may go on
};

// Takes the next key from the buffer. While `more_may_follow`, an escape
// sequence cut off at the end of the buffer waits for its rest; without it
// the bytes count as they stand: a lone ESC is ESC, and the bytes of an
// unfinished or unknown sequence come out one by one, unchanged.
decode_status decode_key(key_decoder &d, bool more_may_follow, platform_key &key);

} // namespace doorkit

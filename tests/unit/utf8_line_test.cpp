/*
 * Checks the conversion between CP437 bytes and UTF-8 in both directions. Encoding is compared
 * with iconv for 0x80 to 0xFF, and the encoded form of every byte value goes through a fresh
 * reader, one byte at a time, to come back as itself. Broken sequences take the same path and may
 * leave nothing but the characters around them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <string>

#include "utf8_line.h"

using namespace doorkit;

namespace {

// glibc's own IBM437 converter: the table must agree with it byte for byte.
std::string iconv_cp437_to_utf8(unsigned char ch)
{
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    // iconv_open reports failure as (iconv_t)-1, not null; the empty result is what makes the
    // table test skip.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    char in[1] = {static_cast<char>(ch)};
    char out[8] = {};
    char *in_at = in;
    char *out_at = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    iconv(cd, &in_at, &in_left, &out_at, &out_left);
    iconv_close(cd);
    return std::string(out, static_cast<std::size_t>(out_at - out));
}

std::string ours(unsigned char ch)
{
    // No terminator is relied on: the returned count sets the string's length.
    char out[4];
    return std::string(out, cp437_to_utf8(ch, out));
}

// Feeds bytes through one reader; what comes out, in CP437.
std::string take_all(const std::string &bytes)
{
    utf8_reader reader;
    std::string out;
    for (unsigned char byte : bytes) {
        int ch = utf8_take(reader, byte);
        // A negative result is no character; zero must pass, since NUL is among the round-trip
        // values.
        if (ch >= 0)
            out += static_cast<char>(ch);
    }
    return out;
}

} // namespace

TEST(Utf8Line, EveryHighByteMatchesTheSystemCp437Table)
{
    if (iconv_cp437_to_utf8(0x80).empty())
        GTEST_SKIP() << "this system's iconv has no IBM437";
    for (int ch = 0x80; ch <= 0xFF; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(ours(static_cast<unsigned char>(ch)), iconv_cp437_to_utf8(static_cast<unsigned char>(ch)));
    }
}

TEST(Utf8Line, EveryCp437CharacterTypedComesBackAsItsByte)
{
    for (int ch = 0; ch <= 0xFF; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(take_all(ours(static_cast<unsigned char>(ch))), std::string(1, static_cast<char>(ch)));
    }
}

TEST(Utf8Line, MalformedOrForeignInputIsDropped)
{
    // Literals are split before "b" because a hex escape would otherwise swallow that letter as
    // another digit.
    struct {
        const char *what;
        std::string in;
        std::string out;
    } cases[] = {
        {"a character CP437 lacks (euro sign)", "a\xE2\x82\xAC" "b", "ab"},
        {"a four-byte character (emoji)", "a\xF0\x9F\x98\x80" "b", "ab"},
        {"a stray continuation byte", "a\x80" "b", "ab"},
        {"a lead byte cut short by ASCII", "a\xC3" "b", "ab"},
        {"a lead byte cut short by another character", "\xC3\xC3\xA9", "\x82"},
        {"an overlong form of ASCII", "\xC1\x81", ""},
        {"invalid lead bytes", "\xFE\xFF" "z", "z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(take_all(c.in), c.out);
    }
}

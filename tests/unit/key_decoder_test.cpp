// The key decoder: bytes as terminals send them, the keys that come out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_decoder.h"

using namespace doorkit;

namespace {

// A key as text for the tables: "x" for a character code, "#47" for a
// scan code (hex), "-" for a key with neither (a swallowed key).
std::string show(platform_key k)
{
    static const char hex[] = "0123456789ABCDEF";
    if (k.code != 0)
        return std::string(1, static_cast<char>(k.code));
    if (k.scan == 0)
        return "-";
    return std::string("#") + hex[k.scan >> 4] + hex[k.scan & 15];
}

// Feeds `bytes` in one piece and decodes them all as a finished read
// (nothing more follows).
std::vector<std::string> decode_all(const std::string &bytes)
{
    key_decoder d = {};
    decoder_feed(d, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    std::vector<std::string> keys;
    platform_key k = {};
    while (decode_key(d, false, k) == DECODED_KEY)
        keys.push_back(show(k));
    return keys;
}

struct decode_case {
    const char *name;
    std::string bytes;
    std::vector<std::string> keys;
};

class DecodeKeys : public ::testing::TestWithParam<decode_case> {};

TEST_P(DecodeKeys, GivesThePcKeys)
{
    EXPECT_EQ(decode_all(GetParam().bytes), GetParam().keys) << ::testing::PrintToString(GetParam().bytes);
}

const std::string esc = "\x1b";

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeKeys,
    ::testing::Values(
        decode_case{"PlainBytesPass", "a5~\x01\x10\x1e", {"a", "5", "~", "\x01", "\x10", "\x1e"}},
        decode_case{"DelIsBackspace", "1\x7f\b", {"1", "\b", "\b"}},
        decode_case{"CursorKeys", esc + "[A" + esc + "[B" + esc + "[C" + esc + "[D", {"#48", "#50", "#4D", "#4B"}},
        decode_case{"ApplicationCursorKeys", esc + "OA" + esc + "OB" + esc + "OC" + esc + "OD",
                    {"#48", "#50", "#4D", "#4B"}},
        decode_case{"HomeForms", esc + "[H" + esc + "OH" + esc + "[1~" + esc + "[7~", {"#47", "#47", "#47", "#47"}},
        decode_case{"EndForms", esc + "[F" + esc + "OF" + esc + "[4~" + esc + "[8~", {"#4F", "#4F", "#4F", "#4F"}},
        decode_case{"InsertDeletePages", esc + "[2~" + esc + "[3~" + esc + "[5~" + esc + "[6~",
                    {"#52", "#53", "#49", "#51"}},
        decode_case{"Modifiers", esc + "[1;5C" + esc + "[1;2H" + esc + "[3;5~", {"#4D", "#47", "#53"}},
        decode_case{"FunctionKeys",
                    esc + "OP" + esc + "OS" + esc + "[15~" + esc + "[21~" + esc + "[24~" + esc + "[[A" + esc + "[1;2P" +
                        esc + "[28~",
                    {"#3B", "#3E", "#3F", "#44", "#86", "#3B", "#3B", "-"}},
        decode_case{"LoneEscAtTheEnd", "4" + esc, {"4", "\x1b"}},
        decode_case{"EscThenALetter", esc + "x" + esc + esc + "[D", {"\x1b", "x", "\x1b", "#4B"}},
        // Unknown: every byte reaches the kit as it was sent.
        decode_case{"UnknownFinalPassesUnchanged", esc + "[Z", {"\x1b", "[", "Z"}},
        decode_case{"UnknownTildePassesUnchanged", esc + "[200~", {"\x1b", "[", "2", "0", "0", "~"}},
        decode_case{"PrivateParametersPassUnchanged", esc + "[?1A", {"\x1b", "[", "?", "1", "A"}},
        decode_case{"UnknownSs3PassesUnchanged", esc + "Ox", {"\x1b", "O", "x"}},
        decode_case{"UnfinishedSequencePassesUnchanged", esc + "[1;5", {"\x1b", "[", "1", ";", "5"}},
        decode_case{"EnterForms", "a\rb\r\nc\r" + std::string(1, '\0') + "d\ne", {"a", "\r", "b", "\r", "c", "\r", "d", "\r", "e"}},
        decode_case{"TwoLineFeedsAreTwoEnters", "\n\n", {"\r", "\r"}},
        decode_case{"CrCrIsTwoEnters", "\r\r\n", {"\r", "\r"}},
        decode_case{"NulAloneIsNoKey", std::string(1, '\0') + "x", {"-", "x"}}),
    [](const ::testing::TestParamInfo<decode_case> &info) { return std::string(info.param.name); });

// A sequence split over two reads, and CR LF split over two reads.
TEST(KeyDecoder, WaitsForTheRestOfASequence)
{
    key_decoder d = {};
    platform_key k = {};
    const unsigned char first[] = {'4', 0x1b, '['};
    decoder_feed(d, first, sizeof first);
    ASSERT_EQ(decode_key(d, true, k), DECODED_KEY);
    EXPECT_EQ(show(k), "4");
    EXPECT_EQ(decode_key(d, true, k), DECODE_NEEDS_MORE);
    EXPECT_FALSE(decoder_empty(d));
    const unsigned char rest[] = {'3', '~', '\r'};
    decoder_feed(d, rest, sizeof rest);
    ASSERT_EQ(decode_key(d, true, k), DECODED_KEY);
    EXPECT_EQ(show(k), "#53");
    ASSERT_EQ(decode_key(d, true, k), DECODED_KEY);
    EXPECT_EQ(show(k), "\r");
    EXPECT_EQ(decode_key(d, true, k), DECODED_NOTHING);
    const unsigned char lf[] = {'\n', '5'};
    decoder_feed(d, lf, sizeof lf);
    ASSERT_EQ(decode_key(d, true, k), DECODED_KEY);
    EXPECT_EQ(show(k), "5") << "the LF of a CR LF read apart is no second Enter";
}

// A lone ESC waits while more may follow; once the wait is over it is ESC.
TEST(KeyDecoder, LoneEscapeAfterTheWait)
{
    key_decoder d = {};
    platform_key k = {};
    const unsigned char bytes[] = {0x1b};
    decoder_feed(d, bytes, 1);
    EXPECT_EQ(decode_key(d, true, k), DECODE_NEEDS_MORE);
    ASSERT_EQ(decode_key(d, false, k), DECODED_KEY);
    EXPECT_EQ(show(k), "\x1b");
    EXPECT_TRUE(decoder_empty(d));
}

// A full buffer takes no more; what was taken decodes in order.
TEST(KeyDecoder, FullBufferDropsTheExcess)
{
    key_decoder d = {};
    std::string bytes(key_buffer_size + 10, 'k');
    bytes[0] = 'a';
    decoder_feed(d, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    EXPECT_EQ(decoder_room(d), 0u);
    platform_key k = {};
    ASSERT_EQ(decode_key(d, false, k), DECODED_KEY);
    EXPECT_EQ(show(k), "a");
    EXPECT_EQ(decoder_room(d), 1u);
    std::size_t count = 1;
    while (decode_key(d, false, k) == DECODED_KEY)
        ++count;
    EXPECT_EQ(count, key_buffer_size);
}

} // namespace

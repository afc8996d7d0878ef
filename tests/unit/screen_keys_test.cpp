// The key texts of doorkit-screen: what each escape and named key sends, in
// both character sets, and the texts it refuses.
#include <gtest/gtest.h>

#include "screen_keys.h"

namespace {

// One row of the key table: the notation as typed, the character set to send in, and the bytes
// expected.
struct keys_case {
    const char *text;
    bool utf8;
    const char *bytes;
};

const keys_case sent[] = {
    {"Bob\\r", false, "Bob\r"},
    {"a\\x7fb", false, "a\x7f" "b"},
    {"\\e[A\\t\\n\\b\\\\", false, "\x1b[A\t\n\b\\"},
    {"{up}{down}{right}{left}", false, "\x1b[A\x1b[B\x1b[C\x1b[D"},
    {"{HOME}{end}{del}{ins}{pgup}{pgdn}", false, "\x1b[H\x1b[F\x1b[3~\x1b[2~\x1b[5~\x1b[6~"},
    {"{bs}{enter}{esc}{tab}", false, "\x7f\r\x1b\t"},
    {"{f1}{f4}{f5}{f12}", false, "\x1bOP\x1bOS\x1b[15~\x1b[24~"},
    // F6 and F11 come after the gaps in the terminals' numbering (16 and 22).
    {"{f6}{f10}{f11}", false, "\x1b[17~\x1b[21~\x1b[23~"},
    {"ab\\x41", false, "abA"},   // \xHH as the last of the text
    {"\\x0d\\x1B", false, "\r\x1b"},
    {"{ctrl-u}{ctrl-P}{ctrl-[}", false, "\x15\x10\x1b"},
    {"\\{up}", false, "{up}"},
    {"caf\xc3\xa9 \xe2\x96\x91", false, "caf\x82 \xb0"},      // CP437: é and the light shade
    {"caf\xc3\xa9", true, "caf\xc3\xa9"},
    {"", false, ""},
};

TEST(ScreenKeys, EscapesAndNamedKeysSendWhatATerminalSends)
{
    for (const keys_case &c : sent) {
        std::string bytes;
        std::string error;
        // A refused row ends the test here, as its bytes mean nothing; a wrong result below lets
        // the later rows run.
        ASSERT_TRUE(keys_to_bytes(c.text, c.utf8, bytes, error)) << c.text << ": " << error;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(ScreenKeys, RefusesWhatItCannotSend)
{
    // In order: an unclosed brace, an unknown name, ctrl without its character, an unknown escape,
    // a backslash at the end, one hex digit where two are needed, and digits that are not hex.
    const char *refused[] = {"{up", "{foo}", "{ctrl-}", "\\q", "ab\\", "\\x7", "\\xzz"};
    for (const char *text : refused) {
        std::string bytes;
        std::string error;
        EXPECT_FALSE(keys_to_bytes(text, false, bytes, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace

// The line editor: keys in, the finished line, the returned length and the
// exact bytes the caller receives, on ANSI and plain terminals; word wrap
// across two calls; redraw_field and keep_known_codes on their own.
//
// The fake writer turns every LF into CR LF, so the editor's CR then LF
// after Enter reaches the caller as "\r\r\n".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "kit_state.h"
#include "fake_platform.h"
#include "doorkit/platform.h"
#include "test_text.h"

using namespace doorkit;

namespace {

constexpr std::uint8_t NO_ANSI = 0x00;
constexpr std::uint8_t COLOUR = TERM_ANSI | TERM_COLOR;

const std::string enter = "\r\r\n";            // CR, then LF as CR LF
const std::string lf = "\r\n";                 // a lone LF
const std::string normal = "\033[0m";          // set_attr(7) from the field colour
const std::string blue = "\033[1m\033[44m";    // set_attr(0x1F) from 7
const std::string clear_rest = "\033[s\033[K\033[u";
const std::string left = "\033[D";
const std::string right = "\033[C";
const std::string rub = "\b \b";

std::string back(int n) { return "\033[" + std::to_string(n) + "D"; }
std::string fwd(int n) { return "\033[" + std::to_string(n) + "C"; }

// The blue field of `max` blanks with the cursor back at its start.
std::string field(int max) { return blue + repeated(" ", max) + back(max); }

// The insert mark drawn from cursor position `cursor` while the terminal
// shows attribute 7: blinking bright shaded block at column 80, then back.
std::string insert_mark(int cursor)
{
    return "\033[s" + fwd(80 - cursor) + "\033[5m\033[1m\xB0" + normal + "\033[u";
}

// A plain terminal's end of redraw_field for a field of `width` bytes.
std::string plain_clear(int width) { return repeated(" ", 80 - width) + repeated("\b", 80 - width); }

class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        fake.answer_unscripted = "\r"; // finishes the line

        // A caller well inside every limit of the key wait.
        door.caller_level = 50;
        caller_inside_time_limits();
        door.caller_rows = 0;
        terminal(COLOUR);
    }

    void TearDown() override
    {
        EXPECT_EQ(fake.unscripted_waits, 0) << "the editor waited for a key that nobody typed";
        take_output();
        restore_platform();
    }

    static void terminal(std::uint8_t term)
    {
        door.caller_term = term;
        kit.current_attr = 7;
    }

    // The caller's buffer; everything past the terminator is filler, so a
    // write beyond max + 1 bytes shows.
    char buf[256];

    void fill_buf(const std::string &start)
    {
        std::memset(buf, '#', sizeof buf);
        std::memcpy(buf, start.c_str(), start.size() + 1);
    }

    // Nothing written past max + 1 bytes (the editor clamps max to 80),
    // apart from what the start text itself occupied.
    void expect_nothing_past(int max, std::size_t start_size)
    {
        std::size_t from = static_cast<std::size_t>(max > 80 ? 80 : max) + 1;
        if (start_size + 1 > from)
            from = start_size + 1;
        for (std::size_t i = from; i < sizeof buf; ++i) {
            if (buf[i] != '#') {
                ADD_FAILURE() << "byte " << i << " of the buffer was written";
                return;
            }
        }
    }
};

// ---- edit_line tables ----

struct edit_case {
    const char *what;
    std::uint8_t term;
    int max;
    std::uint16_t mode;
    std::string start; // in buf before the call
    std::string keys;
    std::string line;  // buf afterwards
    int result;
    std::string out;
    std::size_t unread = 0; // typed keys the editor must leave unread
};

std::ostream &operator<<(std::ostream &os, const edit_case &c) { return os << c.what; }

class EditLine : public Editor, public ::testing::WithParamInterface<edit_case> {};

TEST_P(EditLine, LineResultAndBytes)
{
    const edit_case &c = GetParam();
    terminal(c.term);
    fill_buf(c.start);
    type_keys(c.keys);
    int result = edit_line(buf, c.max, c.mode);
    EXPECT_EQ(std::string(buf), c.line);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(take_output(), c.out);
    EXPECT_EQ(fake.keys.size(), c.unread);
    expect_nothing_past(c.max, c.start.size());
    if ((c.mode & MODE_FIELD) && (c.term & TERM_ANSI) && !(c.mode & MODE_EMPTY_RETURNS)) {
        EXPECT_EQ(kit.current_attr, 7) << "the field's colour was left on";
    }
    EXPECT_TRUE(kit.carry_text.empty());
}

// Field, filters, start text and the ways a line ends.
std::vector<edit_case> mode_cases()
{
    return {
        {"field of four: digits stay blue, fifth key ignored", COLOUR, 4, 0x00C0, "", "12345\r", "1234", 4,
         field(4) + "1234" + normal + enter},
        {"field without ANSI is plain", NO_ANSI, 4, 0x00C0, "", "12345\r", "1234", 4, "1234" + enter},
        {"0x00C1 upper-cases letters", COLOUR, 5, 0x00C1, "", "ab1\r", "AB1", 3, field(5) + "AB1" + normal + enter},
        {"field with start text, edited", COLOUR, 4, 0x00C0, "12", "\b9\r", "19", 2,
         field(4) + "12" + rub + "9" + normal + enter},
        {"0x00C4 takes digits only, Backspace still works", COLOUR, 5, 0x00C4, "", "1a-2\b3\r", "13", 2,
         field(5) + "12" + rub + "3" + normal + enter},
        {"letters only", NO_ANSI, 10, MODE_LETTERS, "", "a1b.c\r", "abc", 3, "abc" + enter},
        {"capitalise words", NO_ANSI, 40, MODE_CAPITALISE, "", "mARY-ann o'BRIEN st.john_doe\r",
         "Mary-Ann O'brien St.John_Doe", 28, "Mary-Ann O'brien St.John_Doe" + enter},
        {"keep text clears the rest of the screen line", COLOUR, 20, MODE_KEEP_TEXT, "hello", "!\r", "hello!", 6,
         "hello" + clear_rest + "!" + enter},
        {"keep text without ANSI", NO_ANSI, 20, MODE_KEEP_TEXT, "hello", "!\r", "hello!", 6, "hello!" + enter},
        {"start text longer than max is cut", COLOUR, 5, MODE_KEEP_TEXT, "abcdefgh", "\r", "abcde", 5,
         "abcde" + clear_rest + enter},
        {"buf is not the start without keep text", COLOUR, 10, 0, "junk", "a\r", "a", 1, "a" + enter},
        {"no newline", COLOUR, 10, MODE_NO_NEWLINE, "", "ab\r", "ab", 2, "ab"},
        {"no newline with field still resets the colour", COLOUR, 4, MODE_FIELD | MODE_NO_NEWLINE, "", "ab\r", "ab",
         2, field(4) + "ab" + normal},
        {"Backspace at start does nothing", COLOUR, 10, 0, "", "\ba\r", "a", 1, "a" + enter},
        {"empty returns: Backspace at start", COLOUR, 10, MODE_EMPTY_RETURNS, "old", "\bxyz", "old", 0, "", 3},
        {"empty returns once the line is erased", COLOUR, 10, MODE_EMPTY_RETURNS, "old", "ab\b\bz", "old", 0,
         "ab" + rub + rub, 1},
        {"Ctrl-C changes nothing", COLOUR, 10, 0, "", "a\003b\003\r", "ab", 2, "ab" + enter},
        {"control keys without a command are ignored", NO_ANSI, 10, 0, "", "a\013\014\021\023\032\nb\r", "ab", 2,
         "ab" + enter},
        {"bytes above 127 are typed", NO_ANSI, 10, 0, "", "caf\xe9\r", "caf\xe9", 4, "caf\xe9" + enter},
        {"max above 80 is 80", COLOUR, 120, MODE_FIELD, "", repeated("x", 82) + "\r", repeated("x", 80), 80,
         field(80) + repeated("x", 80) + normal + enter},
    };
}

INSTANTIATE_TEST_SUITE_P(Modes, EditLine, ::testing::ValuesIn(mode_cases()));

// Cursor and editing keys on an ANSI terminal (mode 0, max 20).
std::vector<edit_case> ansi_cases()
{
    return {
        {"Left twice then overtype", COLOUR, 20, 0, "", "abc\035\035X\r", "aXc", 3, "abc" + left + left + "X" + enter},
        {"Enter inside the line keeps the whole line", COLOUR, 20, 0, "", "abcd\035\035\r", "abcd", 4,
         "abcd" + left + left + enter},
        {"word left twice then End", COLOUR, 20, 0, "", "ab cd\034\034\005X\r", "ab cdX", 6,
         "ab cd" + back(2) + back(3) + fwd(5) + "X" + enter},
        {"moves at the limits do nothing", COLOUR, 20, 0, "", "\035\002\034a\006\005\016\r", "a", 1, "a" + enter},
        {"Home then word right over two spaces", COLOUR, 20, 0, "", "ab  cd\002\016X\r", "ab  Xd", 6,
         "ab  cd" + back(6) + fwd(4) + "X" + enter},
        {"Ctrl-D deletes the word and its space", COLOUR, 20, 0, "", "one two three\002\016\004X\r", "one Xhree", 9,
         "one two three" + back(13) + fwd(4) + "    " + back(4) + "three" + "    " + back(9) + "X" + enter},
        {"Ctrl-W inside the line", COLOUR, 20, 0, "", "one two three\002\016\016\027X\r", "one Xhree", 9,
         "one two three" + back(13) + fwd(4) + fwd(4) + "\b\b\b\b" + "three" + "    " + back(9) + "X" + enter},
        {"Delete inside the line", COLOUR, 20, 0, "", "abcd\035\035\177X\r", "abX", 3,
         "abcd" + left + left + "d " + back(2) + "X" + enter},
        {"Backspace inside the line", COLOUR, 20, 0, "", "abcd\035\035\bX\r", "aXd", 3,
         "abcd" + left + left + "\bcd " + back(3) + "X" + enter},
        {"Ctrl-X inside the line", COLOUR, 20, 0, "", "abcd\035\035\030z\r", "z", 1,
         "abcd" + left + left + "  " + repeated(rub, 4) + "z" + enter},
        {"Ctrl-Y drops the rest", COLOUR, 20, 0, "", "abcd\035\035\031\r", "ab", 2,
         "abcd" + left + left + clear_rest + enter},
        {"Ctrl-R inside the line", COLOUR, 20, 0, "", "abc\035\022\r", "abc", 3,
         "abc" + left + "\b\babc" + clear_rest + back(1) + enter},
        {"Ctrl-R at the end", COLOUR, 20, 0, "", "abc\022\r", "abc", 3, "abc\b\b\babc" + clear_rest + enter},
        // Escape sequences.
        {"Escape and a letter types the letter", COLOUR, 20, 0, "", "ab\033x\r", "abx", 3, "abx" + enter},
        {"terminal's cursor left twice", COLOUR, 20, 0, "", "abc\033[D\033[DX\r", "aXc", 3,
         "abc" + left + left + "X" + enter},
        {"terminal's cursor right", COLOUR, 20, 0, "", "abc\002\033[CX\r", "aXc", 3,
         "abc" + back(3) + right + "X" + enter},
        {"terminal's cursor moves at the limits do nothing", COLOUR, 20, 0, "", "\033[Dab\033[C\r", "ab", 2,
         "ab" + enter},
        {"cursor up is discarded, the key after it counts", COLOUR, 20, 0, "", "ab\033[Ac\r", "abc", 3, "abc" + enter},
        {"cursor up then Enter", COLOUR, 20, 0, "", "ab\033[A\r", "ab", 2, "ab" + enter},
        {"sequence with digits and ; is skipped", COLOUR, 20, 0, "", "ab\033[12;3Hc\r", "abc", 3, "abc" + enter},
        {"sequence keys pass the digits filter", COLOUR, 5, 0x00C4, "", "12\033[D3\r", "13", 2,
         field(5) + "12" + left + "3" + normal + enter},
        {"a sequence ending in another byte leaves that byte", COLOUR, 20, 0, "", "ab\033[5~\r", "ab~", 3,
         "ab~" + enter},
        // Insert mode.
        {"Insert on c then X", COLOUR, 20, 0, "", "abcdef\002\006\006\037X\r", "abXcdef", 7,
         "abcdef" + back(6) + right + right + insert_mark(2) + "ccdef" + back(5) + "X" + "\b\b\babXcdef" +
             clear_rest + back(4) + enter},
        {"insert into a full field loses the last byte", COLOUR, 6, 0, "", "abcdef\002\006\006\037X\r", "abXcde", 6,
         "abcdef" + back(6) + right + right + insert_mark(2) + "ccde" + back(4) + "X" + "\b\b\babXcde" +
             clear_rest + back(3) + enter},
        {"Insert twice is overtype again", COLOUR, 20, 0, "", "abc\035\035\037\037X\r", "aXc", 3,
         "abc" + left + left + insert_mark(1) + "\babc" + clear_rest + back(2) + "X" + enter},
        {"Insert at the end cannot be turned on", COLOUR, 20, 0, "", "abc\037X\r", "abcX", 4, "abcX" + enter},
        // The gap at the end of the line is written as a blank before the
        // key covers it.
        {"insert at the end of the line", COLOUR, 6, 0, "", "abc\002\037\005d\r", "abcd", 4,
         "abc\033[3D" + insert_mark(0) + "\033[3C" + " " + back(1) + "d" + "\b\b\b\babcd" + clear_rest + enter},
        {"insert ends when a key goes to max - 1", COLOUR, 6, 0, "", "abcde\035\037XY\r", "abcdXY", 6,
         "abcde" + left + insert_mark(4) + "ee" + back(2) + "X" + "e" + back(1) + "  \b\b" + "Y" + enter},
        {"Tab in insert mode pushes the line and redraws", COLOUR, 10, 0, "", "abcd\002\037\t\r", "    abcd", 8,
         "abcd" + back(4) + insert_mark(0) + "    " + "\b\b\b\b    abcd" + clear_rest + back(4) +
             "\b\b\b\b    abcd" + clear_rest + back(4) + enter},
        {"insert mark inside the blue field", COLOUR, 4, 0x00C0, "1234", "\002\037\r", "1234", 4,
         field(4) + "1234" + back(4) + "\033[s" + fwd(80) + "\033[5m\xB0" + normal + blue + "\033[u" + "1234" +
             clear_rest + back(4) + normal + enter},
    };
}

INSTANTIATE_TEST_SUITE_P(Ansi, EditLine, ::testing::ValuesIn(ansi_cases()));

// A terminal without ANSI: the editor works at the end of the line only.
std::vector<edit_case> plain_cases()
{
    return {
        {"every cursor key does nothing", NO_ANSI, 20, 0, "", "ab c\002\035\034\037\006\005\016\031\004\177d\r",
         "ab cd", 5, "ab cd" + enter},
        {"Home does nothing", NO_ANSI, 20, 0, "", "abc\002X\r", "abcX", 4, "abcX" + enter},
        {"Left does nothing", NO_ANSI, 20, 0, "", "abc\035X\r", "abcX", 4, "abcX" + enter},
        {"word left does nothing", NO_ANSI, 20, 0, "", "ab cd\034X\r", "ab cdX", 6, "ab cdX" + enter},
        {"Escape does nothing, the sequence is typed", NO_ANSI, 20, 0, "", "ab\033[Dc\r", "ab[Dc", 5,
         "ab[Dc" + enter},
        {"Ctrl-X erases the line", NO_ANSI, 20, 0, "", "abc\030d\r", "d", 1, "abc" + repeated(rub, 3) + "d" + enter},
        {"Ctrl-W removes spaces and the word", NO_ANSI, 20, 0, "", "ab cd  \027e\r", "ab e", 4,
         "ab cd  " + repeated(rub, 4) + "e" + enter},
        {"Tab at the end", NO_ANSI, 20, 0, "", "ab\tc\r", "ab  c", 5, "ab  c" + enter},
        {"Ctrl-R redraws and blanks to column 79", NO_ANSI, 20, 0, "", "abc\022\r", "abc", 3,
         "abc\b\b\babc" + plain_clear(3) + enter},
        {"Backspace at the end", NO_ANSI, 20, 0, "", "abc\bd\r", "abd", 3, "abc" + rub + "d" + enter},
    };
}

INSTANTIATE_TEST_SUITE_P(Plain, EditLine, ::testing::ValuesIn(plain_cases()));

// Tab stops every four positions, never beyond max.
std::vector<edit_case> tab_cases()
{
    return {
        {"Tab at 0 writes four spaces", NO_ANSI, 10, 0, "", "\t\r", "    ", 4, "    " + enter},
        {"Tab at 5 writes three", NO_ANSI, 10, 0, "", "abcde\tX\r", "abcde   X", 9, "abcde   X" + enter},
        {"Tab on a stop writes four", NO_ANSI, 10, 0, "", "abcd\tX\r", "abcd    X", 9, "abcd    X" + enter},
        {"Tab stops at max", NO_ANSI, 6, 0, "", "abcde\t\r", "abcde ", 6, "abcde " + enter},
        {"Tab at max does nothing", NO_ANSI, 6, 0, "", "abcdef\tX\r", "abcdef", 6, "abcdef" + enter},
        {"Tab inside the line overtypes", COLOUR, 10, 0, "", "abcdef\002\t\r", "    ef", 6,
         "abcdef" + back(6) + "    " + enter},
    };
}

INSTANTIATE_TEST_SUITE_P(Tab, EditLine, ::testing::ValuesIn(tab_cases()));

// Typed Ctrl-A codes and bells; the line ends with CR only. A Ctrl-A and
// a bell take no column on the terminal: every move counts the columns
// that the echoed line takes.
std::vector<edit_case> code_cases()
{
    return {
        {"^Ar kept and redrawn in red", COLOUR, 40, MODE_CODES, "", "\001rHi\r", "\001rHi", 4,
         "\001rHi\b\b\b\033[31mHi" + clear_rest + "\r"},
        {"^AZ removed, its bytes still counted", COLOUR, 40, MODE_CODES, "", "\001Zok\r", "ok", 4,
         "\001Zok\b\b\bok  " + clear_rest + "\r"},
        {"trailing lone Ctrl-A removed", COLOUR, 40, MODE_CODES, "", "ab\001\r", "ab", 3,
         "ab\001\b\bab " + clear_rest + "\r"},
        {"bell is stored", COLOUR, 40, MODE_CODES, "", "a\007b\r", "a\ab", 3, "a\ab\r"},
        {"Ctrl-A needs room for its code", COLOUR, 5, MODE_CODES, "", "abc\001r\r", "abcr", 4, "abcr\r"},
        {"without codes Ctrl-A and Ctrl-G are ignored", COLOUR, 40, 0, "", "a\001r\007b\r", "arb", 3, "arb" + enter},
        {"installer's 0x0290 with a coloured start", COLOUR, 40, 0x0290, "\001gOld", "\r", "\001gOld", 5,
         "\001gOld" + clear_rest + "\b\b\b\b\033[32mOld" + clear_rest},
        {"codes on a plain terminal", NO_ANSI, 40, MODE_CODES, "", "\001rHi\r", "\001rHi", 4,
         "\001rHi\b\b\bHi" + plain_clear(2) + "\r"},
        // Home goes back three columns; X covers the Ctrl-A, which took no
        // column, so the rest of the line moves one column right.
        {"Home over a code, then a key covers it", COLOUR, 40, MODE_CODES, "", "\001rHi\002X\r", "XrHi", 4,
         "\001rHi\033[3DXrHi\033[3D\r"},
        {"Backspace over a code at the end writes nothing", COLOUR, 40, MODE_CODES, "", "a\001\bb\r", "ab", 2,
         "a\001b\r"},
        {"Left over a code moves no column", COLOUR, 40, MODE_CODES, "", "a\001r\035\035\035\r", "a\001r", 3,
         "a\001r\033[D\033[Da\033[31m" + clear_rest + "\033[1D\r"},
        {"a bell inserted into a full line pushes the last byte off the screen", COLOUR, 3, MODE_CODES, "",
         "abc\035\035\037\007\r", "a\ab", 3, "abc\033[D\033[D" + std::string("\033[s\033[79C\033[5m\033[1m\260\033[0m\033[u") +
         "b \033[2D\a\ba\ab" + clear_rest + "\033[1D\r"},
    };
}

INSTANTIATE_TEST_SUITE_P(Codes, EditLine, ::testing::ValuesIn(code_cases()));

// Ctrl-V centres and finishes the line; later keys stay unread.
std::vector<edit_case> centre_cases()
{
    return {
        {"abc in 20 on a plain terminal", NO_ANSI, 20, 0, "", "abc\026xyz", "        abc", 11,
         "abc\b\b\b        abc" + lf, 3},
        {"cursor inside the line", COLOUR, 20, 0, "", "abc\035\026", "        abc", 11,
         "abc" + left + "\b\b        abc" + lf},
        {"in the blue field", COLOUR, 20, MODE_FIELD, "", "abc\026", "        abc", 11,
         field(20) + "abc\b\b\b        abc" + normal + lf},
        {"with codes the padding counts visible bytes", COLOUR, 20, MODE_CODES, "", "\001rabc\026",
         "        \001rabc", 13, "\001rabc\b\b\b\b        \033[31mabc" + clear_rest + back(6) + lf},
        {"a centred line longer than max is cut at max", COLOUR, 10, MODE_CODES, "", "\001r\001gabcdef\026",
         "  \001r\001gabcd", 10, "\001r\001gabcdef" + repeated("\b", 8) + "  \033[31m\033[32mabcd" + clear_rest + lf},
    };
}

INSTANTIATE_TEST_SUITE_P(Centre, EditLine, ::testing::ValuesIn(centre_cases()));

// The PC keyboard's special keys arrive as scan codes and edit like their
// control bytes; the Up arrow does nothing (and is no hot key), the Down
// arrow ends the line, a function key is no key at all.
TEST_F(Editor, PcSpecialKeysEditLikeTheirControlBytes)
{
    auto pc_key = [](std::uint8_t scan) { fake.keys.push_back({fake.mono_ns, {0, scan}}); };
    constexpr std::uint8_t home = 0x47, up = 0x48, left_arrow = 0x4B, right_arrow = 0x4D, end = 0x4F,
                           down = 0x50, insert = 0x52, del = 0x53, f1 = 0x3B;
    fill_buf("");
    type_keys("abcd");
    pc_key(left_arrow);
    pc_key(left_arrow);
    pc_key(del);
    pc_key(up);
    pc_key(f1);
    pc_key(home);
    pc_key(right_arrow);
    pc_key(insert);
    type_keys("X");
    pc_key(end);
    pc_key(down);
    EXPECT_EQ(edit_line(buf, 20, 0), 4);
    EXPECT_STREQ(buf, "aXbd");
    EXPECT_EQ(take_output(), "abcd" + left + left + "d " + back(2) + back(2) + right + insert_mark(1) + "bbd" +
                                 back(3) + "X" + fwd(2) + "\b\b\b\baXbd" + clear_rest + enter);
    EXPECT_EQ(hotkey_save_depth(), 0);
}

// Keys that have all arrived (a paste) are echoed together: the output is
// flushed when the wait finds no key and goes to sleep, once for the whole
// burst; a key typed on its own is flushed as soon.
TEST_F(Editor, PastedKeysLeaveInOneWrite)
{
    fill_buf("");
    fake.answer_unscripted = "";
    type_keys("hello there");
    fake.keys.push_back({fake.mono_ns + 500000000, {'\r', 0}}); // Enter half a second later
    int writes_before = fake.writes;
    EXPECT_EQ(edit_line(buf, 20, 0), 11);
    EXPECT_EQ(fake.writes - writes_before, 1) << "the burst's echo, flushed before the sleep until Enter";
    EXPECT_STREQ(buf, "hello there");
}

// ---- Carried text ----

TEST_F(Editor, CarriedTextStartsTheFieldBeforeTheKeptText)
{
    kit.carry_text.assign("ab");
    fill_buf("9");
    type_keys("c\r");
    EXPECT_EQ(edit_line(buf, 4, 0x00C0), 4);
    EXPECT_STREQ(buf, "ab9c");
    EXPECT_EQ(take_output(), field(4) + "ab9c" + normal + enter);
    EXPECT_TRUE(kit.carry_text.empty());
}

struct wrap_case {
    const char *what;
    std::uint16_t mode;
    std::string keys; // the first call's keys, ending in the key that wraps
    std::string line;
    int result;
    std::string out;
    std::string carry;
    std::string next_out; // the second call, finished with Enter at once
};

std::ostream &operator<<(std::ostream &os, const wrap_case &c) { return os << c.what; }

class WordWrap : public Editor, public ::testing::WithParamInterface<wrap_case> {};

TEST_P(WordWrap, EndsTheLineAndCarriesToTheNextCall)
{
    const wrap_case &c = GetParam();
    fill_buf("");
    type_keys(c.keys);
    EXPECT_EQ(edit_line(buf, 20, c.mode), c.result);
    EXPECT_EQ(std::string(buf), c.line);
    EXPECT_EQ(take_output(), c.out);
    EXPECT_EQ(std::string(kit.carry_text.c_str()), c.carry);
    expect_nothing_past(20, 0);

    char next[256];
    std::memset(next, '#', sizeof next);
    next[0] = '\0';
    type_keys("\r");
    EXPECT_EQ(edit_line(next, 20, c.mode), static_cast<int>(c.carry.size()));
    EXPECT_EQ(std::string(next), c.carry);
    EXPECT_EQ(take_output(), c.next_out);
    EXPECT_TRUE(kit.carry_text.empty());
}

const wrap_case wrap_cases[] = {
    {"last space at 15: the word moves", MODE_WRAP, "hello there you abcde", "hello there you", 15,
     "hello there you abcd" + repeated(rub, 5) + lf, "abcde", "abcde" + enter},
    {"last space at 10, half of max: the word moves", MODE_WRAP, "abcdefghij klmnopqrst", "abcdefghij", 10,
     "abcdefghij klmnopqrs" + repeated(rub, 10) + lf, "klmnopqrst", "klmnopqrst" + enter},
    {"last space at 9: whole line, only the letter carried", MODE_WRAP, "abcdefghi jklmnopqrst",
     "abcdefghi jklmnopqrs", 20, "abcdefghi jklmnopqrs" + lf, "t", "t" + enter},
    {"no space: whole line, only the letter carried", MODE_WRAP, "abcdefghijklmnopqrstu", "abcdefghijklmnopqrst",
     20, "abcdefghijklmnopqrst" + lf, "u", "u" + enter},
    {"a space at the end carries nothing", MODE_WRAP, "abcdefghijklmnopqrst ", "abcdefghijklmnopqrst", 20,
     "abcdefghijklmnopqrst" + lf, "", enter},
    {"whole line with a code is redrawn in its colour", MODE_WRAP | MODE_CODES, "\001rabcdefghijklmnopqrs",
     "\001rabcdefghijklmnopqr", 20,
     "\001rabcdefghijklmnopqr" + repeated("\b", 19) + "\033[31mabcdefghijklmnopqr" + clear_rest + lf, "s", "s\r"},
};

INSTANTIATE_TEST_SUITE_P(Editor, WordWrap, ::testing::ValuesIn(wrap_cases));

TEST_F(Editor, WithoutWrapTheKeyAfterAFullFieldIsIgnored)
{
    fill_buf("");
    type_keys("hello there you abcde\r");
    EXPECT_EQ(edit_line(buf, 20, 0), 20);
    EXPECT_STREQ(buf, "hello there you abcd");
    EXPECT_EQ(take_output(), "hello there you abcd" + enter);
    EXPECT_TRUE(kit.carry_text.empty());
}

// ---- redraw_field ----

struct redraw_case {
    const char *what;
    std::uint8_t term;
    std::string text;
    int cursor;
    int width;
    std::uint16_t mode;
    std::string out;
};

std::ostream &operator<<(std::ostream &os, const redraw_case &c) { return os << c.what; }

class RedrawField : public Editor, public ::testing::WithParamInterface<redraw_case> {};

TEST_P(RedrawField, WritesTheFieldAndPlacesTheCursor)
{
    const redraw_case &c = GetParam();
    terminal(c.term);
    redraw_field(c.text.c_str(), c.cursor, c.width, c.mode);
    EXPECT_EQ(take_output(), c.out);
}

const redraw_case redraw_cases[] = {
    {"padded to the width", COLOUR, "hello", 2, 8, 0, "\b\bhello   " + clear_rest + back(6)},
    {"cut to the width", COLOUR, "hello world", 0, 5, 0, "hello" + clear_rest + back(5)},
    {"cursor at the width", COLOUR, "abc", 3, 3, 0, "\b\b\babc" + clear_rest},
    {"codes interpreted", COLOUR, "\001rhi", 0, 4, MODE_CODES, "\033[31mhi" + clear_rest + back(2)}, // the code takes no column
    {"codes written raw without MODE_CODES", COLOUR, "\001rhi", 4, 4, 0, "\b\b\b\001rhi" + clear_rest}, // nor does a raw Ctrl-A
    {"plain terminal blanks to column 79", NO_ANSI, "hi", 1, 4, 0, "\bhi  " + plain_clear(4)},
    {"plain terminal, width 80 has nothing to blank", NO_ANSI, "x", 1, 80, 0, "\bx" + repeated(" ", 79)},
    {"plain terminal drops the codes", NO_ANSI, "\001rhi", 0, 4, MODE_CODES, "hi" + plain_clear(2)},
};

INSTANTIATE_TEST_SUITE_P(Editor, RedrawField, ::testing::ValuesIn(redraw_cases));

// ---- keep_known_codes ----

struct codes_case {
    const char *what;
    std::string in;
    std::string out;
    int count;
};

std::ostream &operator<<(std::ostream &os, const codes_case &c) { return os << c.what; }

class KeepKnownCodes : public ::testing::TestWithParam<codes_case> {};

TEST_P(KeepKnownCodes, KeepsTheEditorsCodesAndCountsEveryCtrlA)
{
    const codes_case &c = GetParam();
    char text[128];
    std::memset(text, '#', sizeof text);
    std::memcpy(text, c.in.c_str(), c.in.size() + 1);
    EXPECT_EQ(keep_known_codes(text), c.count);
    EXPECT_EQ(std::string(text), c.out);
    for (std::size_t i = c.in.size() + 1; i < sizeof text; ++i)
        ASSERT_EQ(text[i], '#') << "byte " << i << " written";
}

const codes_case codes_cases[] = {
    {"empty", "", "", 0},
    {"no codes", "plain text", "plain text", 0},
    {"every kept code, either case",
     "\001-\0010\0011\0012\0013\0014\0015\0016\0017\001b\001C\001g\001H\001i\001K\001l\001M\001n\001P\001r\001W"
     "\001y\001_",
     "\001-\0010\0011\0012\0013\0014\0015\0016\0017\001b\001C\001g\001H\001i\001K\001l\001M\001n\001P\001r\001W"
     "\001y\001_",
     23},
    {"unknown codes removed with their byte", "\001Ea\001Ob\0019c\0018d\001Z\001ae\001.", "abcde", 7},
    {"known and unknown mixed", "\001rRed\001Zx", "\001rRedx", 2},
    {"cursor-move code byte is not kept", "a\001\202b", "ab", 1},
    {"trailing lone Ctrl-A removed", "ab\001", "ab", 1},
    {"81 bytes with a code at the end", std::string(79, 'a') + "\001r", std::string(79, 'a') + "\001r", 1},
    {"81 bytes ending in a lone Ctrl-A", std::string(80, 'a') + "\001", std::string(80, 'a'), 1},
};

INSTANTIATE_TEST_SUITE_P(Editor, KeepKnownCodes, ::testing::ValuesIn(codes_cases));

} // namespace

namespace {

struct ended_run {};

[[noreturn]] void end_by_unwinding(int) { throw ended_run{}; }

// A harness that stands in for the end of the process by unwinding from
// the exit routine (as the fuzz targets do) leaves no editor in edit: the
// next hot key must not find a pointer to the frame that is gone. (In a
// child process: the way out runs once a process.)
void edit_until_the_caller_leaves()
{
    install_fake_platform();
    platform.exit_process = end_by_unwinding;
    door.caller_term = TERM_ANSI | TERM_COLOR;
    caller_inside_time_limits();
    fake.connected = false; // the caller hangs up at the first key wait
    char line[11] = "";
    try {
        edit_line(line, 10, MODE_FIELD);
    } catch (const ended_run &) {
        std::_Exit(take_line_in_edit() == nullptr ? 0 : 1);
    }
    std::_Exit(2);
}

TEST(EditorEnd, LeftByTheExitRoutineLeavesNoLineInEdit)
{
    EXPECT_EXIT(edit_until_the_caller_leaves(), ::testing::ExitedWithCode(0), "");
}

} // namespace

// Attribute-coded output: escape sequences of set_attr, the Ctrl-A codes,
// paging, the current-line record, hot-key text, the abort flag, the
// formatted writers and the buffered writer underneath, byte for byte as the
// caller receives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit_state.h"
#include "board_writer.h"
#include "fake_platform.h"
#include "doorkit/platform.h"
#include "test_text.h"

using namespace doorkit;

namespace {

// The terminal kinds the tables run against. MONO can show ANSI sequences but lacks the colour
// bit, so colours must collapse to white on black or black on white. The colour bit without
// TERM_ANSI is a case of its own in attr_cases and must behave like NO_ANSI.
constexpr std::uint8_t NO_ANSI = 0x00;
constexpr std::uint8_t MONO = TERM_ANSI;
constexpr std::uint8_t COLOUR = TERM_ANSI | TERM_COLOR;

// The pause prompt as the caller sees it, from any attribute without a
// background or blink: bright red "[Hit a key] ".
const std::string prompt_red = "\033[31m\033[1m[Hit a key] ";

// Backspace, space, backspace wipes one column. Twelve rounds match the 12 visible characters of
// "[Hit a key] ", its trailing space included, so a longer or shorter prompt needs a new count
// here.
std::string erasure()
{
    std::string s;
    for (int i = 0; i < 12; ++i)
        s += "\b \b";
    return s;
}

// The callers pass the result on through c_str(), so a code of 0 would end the text right after
// the 0x01.
std::string ctrl_a(unsigned char code)
{
    return std::string("\001") + static_cast<char>(code);
}

// Observers wrapped around the fake's operations.
platform_key (*fake_read_key)() = nullptr;
std::string output_at_key; // what the caller had received when a key was read
int keys_read = 0;
bool break_at_key = false; // a console break arrives while the key is read

// Takes the place of the fake's read_key and passes the call on. The snapshot is taken before the
// key is fetched, so a prompt still sitting in the kit's buffer would be missing from it.
platform_key observing_read_key()
{
    output_at_key = fake.output;
    ++keys_read;
    platform_key key = fake_read_key();
    // The flag goes up after the fake has handed over its key, so the pause has shown its prompt
    // but has not yet erased it when the abort takes hold.
    if (break_at_key)
        kit.output_aborted = 1;
    return key;
}

// A key that the caller types `ms` milliseconds from now.
void type_key_later(char key, std::int64_t ms)
{
    // The fake's clock counts nanoseconds, hence the factor: 1000 ms puts the key 1,000,000,000 ns
    // ahead, the very span the pause test expects to have passed.
    fake.keys.push_back({fake.mono_ns + ms * 1000000, {static_cast<std::uint8_t>(key), 0}});
}

// Common ground for the tests: a fake platform whose key reads are observed, known attributes and
// paging switched off. A test that wants paging sets caller_rows itself and types the keys its
// pauses will use up.
class Output : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        // The fake's own function must be saved before the hook replaces it. With the two lines
        // swapped, observing_read_key would call itself without end.
        fake_read_key = platform.read_key;
        platform.read_key = observing_read_key;
        fake.answer_unscripted = "?";
        output_at_key.clear();
        keys_read = 0;
        break_at_key = false;

        // A caller well inside every limit of the key wait.
        door.caller_level = 50;
        caller_inside_time_limits();
        kit.text_attr = 2;
        // The hot-key table counts on these two values: 2 is plain green, sent as 32, and 15 is
        // bright white, sent as 1 and then 37.
        kit.hotkey_attr = 15;
        // Fewer than two rows turn paging off, so long texts in the other tests run through
        // without a prompt.
        door.caller_rows = 0;
    }

    void TearDown() override
    {
        // Checked after every test, so an unexpected pause fails even a test that looks at nothing
        // but its bytes.
        EXPECT_EQ(fake.unscripted_waits, 0) << "the output waited for a key that nobody typed";
        take_output();
        restore_platform();
    }

    // The caller's terminal, showing `attr` as far as the kit has set it.
    static void terminal(std::uint8_t term, std::uint8_t attr)
    {
        door.caller_term = term;
        // Assigned directly and not through set_attr: the starting attribute must send no bytes
        // and leave no sequence in the current-line record.
        kit.current_attr = attr;
    }

    static std::string line_text()
    {
        // The length comes from line_len and not from a terminator, because the record may be
        // filled to its last byte.
        return std::string(current_line.line_text, current_line.line_len);
    }
};

// ---- set_attr ----

struct attr_case {
    const char *what;
    std::uint8_t term;
    std::uint8_t from;
    std::uint8_t to;
    const char *bytes;
    // The attribute remembered afterwards, which need not equal `to`. On a monochrome terminal a
    // background other than black gives black on white, and otherwise a foreground other than
    // black turns white, with blink and intensity kept: 0x1F is remembered as 0x78 and 0x04 as
    // 0x07. Without ANSI it stays at `from`.
    std::uint8_t result;
};

// GoogleTest prints a parameter through this operator, so a failure names the case instead of
// dumping the struct's bytes.
std::ostream &operator<<(std::ostream &os, const attr_case &c) { return os << c.what; }

class SetAttr : public Output, public ::testing::WithParamInterface<attr_case> {};

// The bytes and the remembered attribute are both checked, since the next change is worked out
// from what was remembered: a wrong value here would spoil later sequences.
TEST_P(SetAttr, SendsExactSequencesAndTracksAttribute)
{
    const attr_case &c = GetParam();
    terminal(c.term, c.from);
    set_attr(c.to);
    EXPECT_EQ(take_output(), c.bytes);
    EXPECT_EQ(kit.current_attr, c.result);
}

// Bit 7 is blink, bits 4 to 6 the background, bit 3 intensity and bits 0 to 2 the foreground.
// Blink and intensity can only be dropped by a full reset, after which whatever differs from 7 is
// sent again. So 0x8F to 0x4E loses blink and sends 0, then 1, 33 and 41, while 0x1F to 0x17 sends
// 0 and 44, the white foreground being there already. Going to 7 from anything else is a lone
// reset, even from plain green.
const attr_case attr_cases[] = {
    // Colour ANSI.
    {"gain intensity and background", COLOUR, 0x07, 0x1F, "\033[1m\033[44m", 0x1F},
    {"loss of intensity resets first", COLOUR, 0x1F, 0x17, "\033[0m\033[44m", 0x17},
    {"loss of blink resets first", COLOUR, 0x9F, 0x1F, "\033[0m\033[1m\033[44m", 0x1F},
    {"loss of blink keeps intensity afterwards", COLOUR, 0x8F, 0x4E, "\033[0m\033[1m\033[33m\033[41m", 0x4E},
    {"to 7 from bright blue background", COLOUR, 0x1F, 0x07, "\033[0m", 0x07},
    {"to 7 from blinking bright", COLOUR, 0xCE, 0x07, "\033[0m", 0x07},
    {"to 7 from plain green", COLOUR, 0x02, 0x07, "\033[0m", 0x07},
    {"to 7 from black on white", COLOUR, 0x70, 0x07, "\033[0m", 0x07},
    {"to 7 from the zeroed context", COLOUR, 0x00, 0x07, "\033[0m", 0x07},
    {"order blink intensity fore back", COLOUR, 0x07, 0xCE, "\033[5m\033[1m\033[33m\033[41m", 0xCE},
    {"gain blink only", COLOUR, 0x0A, 0x8A, "\033[5m", 0x8A},
    {"foreground only", COLOUR, 0x12, 0x14, "\033[31m", 0x14},
    {"background only", COLOUR, 0x12, 0x42, "\033[41m", 0x42},
    {"black foreground", COLOUR, 0x07, 0x00, "\033[30m", 0x00},
    {"intensity on black", COLOUR, 0x00, 0x08, "\033[1m", 0x08},
    {"black on white", COLOUR, 0x07, 0x70, "\033[30m\033[47m", 0x70},
    {"cyan foreground", COLOUR, 0x07, 0x03, "\033[36m", 0x03},
    {"blue foreground", COLOUR, 0x07, 0x01, "\033[34m", 0x01},
    {"magenta foreground", COLOUR, 0x07, 0x05, "\033[35m", 0x05},
    {"cyan background", COLOUR, 0x07, 0x37, "\033[46m", 0x37},
    {"brown background", COLOUR, 0x07, 0x67, "\033[43m", 0x67},
    {"magenta background", COLOUR, 0x07, 0x57, "\033[45m", 0x57},
    {"green background", COLOUR, 0x07, 0x27, "\033[42m", 0x27},
    {"same attribute", COLOUR, 0x1E, 0x1E, "", 0x1E},
    {"7 when 7", COLOUR, 0x07, 0x07, "", 0x07},
    // Monochrome ANSI.
    {"mono: bright white on blue", MONO, 0x07, 0x1F, "\033[1m\033[30m\033[47m", 0x78},
    {"mono: red is white", MONO, 0x07, 0x04, "", 0x07},
    {"mono: bright red is bright white", MONO, 0x07, 0x0C, "\033[1m", 0x0F},
    {"mono: black on red is black on white", MONO, 0x07, 0x40, "\033[30m\033[47m", 0x70},
    {"mono: back from black on white", MONO, 0x78, 0x0A, "\033[37m\033[40m", 0x0F},
    {"mono: blink on black stays black", MONO, 0x07, 0x80, "\033[5m\033[30m", 0x80},
    {"mono: loss of intensity", MONO, 0x0F, 0x02, "\033[0m", 0x07},
    {"mono: colour already shown as mono", MONO, 0x70, 0x74, "", 0x70},
    // No ANSI: nothing is sent and nothing changes.
    {"no ANSI: from the zeroed context", NO_ANSI, 0x00, 0x1F, "", 0x00},
    {"no ANSI: to 7", NO_ANSI, 0x1E, 0x07, "", 0x1E},
    {"colour bit without ANSI", TERM_COLOR, 0x07, 0xCE, "", 0x07},
};

INSTANTIATE_TEST_SUITE_P(Table, SetAttr, ::testing::ValuesIn(attr_cases));

TEST_F(Output, SameAttributeTwiceSendsNothingTheSecondTime)
{
    terminal(COLOUR, 0x07);
    set_attr(0x1F);
    EXPECT_EQ(take_output(), "\033[1m\033[44m");
    // Nothing differs from the remembered 0x1F any more, so no sequence is due.
    set_attr(0x1F);
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(kit.current_attr, 0x1F);
}

// ---- Ctrl-A codes ----

struct code_case {
    const char *what;
    std::uint8_t term;
    std::uint8_t from;
    unsigned char code;
    // A std::string and not a literal pointer, because the widest cursor move without ANSI expects
    // 128 spaces built at run time.
    std::string bytes;
    std::uint8_t result;
};

std::ostream &operator<<(std::ostream &os, const code_case &c) { return os << c.what; }

class CtrlACode : public Output, public ::testing::WithParamInterface<code_case> {};

TEST_P(CtrlACode, ChangesAttributeAndSendsExactBytes)
{
    const code_case &c = GetParam();
    terminal(c.term, c.from);
    put_text(ctrl_a(c.code).c_str());
    EXPECT_EQ(take_output(), c.bytes);
    EXPECT_EQ(kit.current_attr, c.result);
}

// '-' goes to 7 if blink, intensity or a background is set, so plain green stays. '_' ignores
// intensity when deciding, yet its reset drops it too: 0x0F stays 0x0F but 0x1F becomes 0x07.
// Letters and digits replace just their own bits, as when '1' turns 0x8E into 0xCE. Codes from 127
// up move right by the code less 127: 0x82 is 130 and moves by 3. Without ANSI the same move is
// written as spaces.
const code_case code_cases[] = {
    {"- from 7 does nothing", COLOUR, 0x07, '-', "", 0x07},
    {"- from green does nothing", COLOUR, 0x02, '-', "", 0x02},
    {"- drops intensity", COLOUR, 0x0F, '-', "\033[0m", 0x07},
    {"- drops a background", COLOUR, 0x17, '-', "\033[0m", 0x07},
    {"- drops blink", COLOUR, 0x87, '-', "\033[0m", 0x07},
    {"_ keeps intensity", COLOUR, 0x0F, '_', "", 0x0F},
    {"_ drops a background", COLOUR, 0x1F, '_', "\033[0m", 0x07},
    {"_ drops blink", COLOUR, 0x82, '_', "\033[0m", 0x07},
    {"N", COLOUR, 0x1E, 'N', "\033[0m", 0x07},
    {"n from 7", COLOUR, 0x07, 'n', "", 0x07},
    {"H", COLOUR, 0x02, 'H', "\033[1m", 0x0A},
    {"h when bright", COLOUR, 0x0A, 'h', "", 0x0A},
    {"I", COLOUR, 0x02, 'I', "\033[5m", 0x82},
    {"i", COLOUR, 0x14, 'i', "\033[5m", 0x94},
    {"K keeps intensity and background", COLOUR, 0x1F, 'K', "\033[30m", 0x18},
    {"B", COLOUR, 0x07, 'B', "\033[34m", 0x01},
    {"g", COLOUR, 0x07, 'g', "\033[32m", 0x02},
    {"C", COLOUR, 0x07, 'C', "\033[36m", 0x03},
    {"r", COLOUR, 0x07, 'r', "\033[31m", 0x04},
    {"M", COLOUR, 0x07, 'M', "\033[35m", 0x05},
    {"y", COLOUR, 0x07, 'y', "\033[33m", 0x06},
    {"W keeps blink, intensity, background", COLOUR, 0x9C, 'W', "\033[37m", 0x9F},
    {"k", COLOUR, 0x9C, 'k', "\033[30m", 0x98},
    {"0 keeps blink, intensity, foreground", COLOUR, 0x9C, '0', "\033[40m", 0x8C},
    {"1 red", COLOUR, 0x8E, '1', "\033[41m", 0xCE},
    {"2 green", COLOUR, 0x07, '2', "\033[42m", 0x27},
    {"3 brown", COLOUR, 0x07, '3', "\033[43m", 0x67},
    {"4 blue", COLOUR, 0x07, '4', "\033[44m", 0x17},
    {"5 magenta", COLOUR, 0x07, '5', "\033[45m", 0x57},
    {"6 cyan", COLOUR, 0x07, '6', "\033[46m", 0x37},
    {"7 white", COLOUR, 0x0C, '7', "\033[47m", 0x7C},
    {"0 when black", COLOUR, 0x0C, '0', "", 0x0C},
    {"L clears", COLOUR, 0x1E, 'L', "\033[2J\033[1;1H", 0x1E},
    {"l clears", COLOUR, 0x1E, 'l', "\033[2J\033[1;1H", 0x1E},
    {"E does nothing", COLOUR, 0x1E, 'E', "", 0x1E},
    {"O does nothing", COLOUR, 0x1E, 'O', "", 0x1E},
    {"Z does nothing", COLOUR, 0x1E, 'Z', "", 0x1E},
    {"z does nothing", COLOUR, 0x1E, 'z', "", 0x1E},
    {"9 does nothing", COLOUR, 0x1E, '9', "", 0x1E},
    {"8 does nothing", COLOUR, 0x1E, '8', "", 0x1E},
    {"~ does nothing", COLOUR, 0x1E, '~', "", 0x1E},
    {"another 0x01 does nothing", COLOUR, 0x1E, 0x01, "", 0x1E},
    {"127 moves by 0", COLOUR, 0x1E, 127, "\033[0C", 0x1E},
    {"0x82 moves by 3", COLOUR, 0x1E, 0x82, "\033[3C", 0x1E},
    {"255 moves by 128", COLOUR, 0x1E, 255, "\033[128C", 0x1E},
    {"mono: 4 gives black on white", MONO, 0x07, '4', "\033[30m\033[47m", 0x70},
    {"mono: R on black on white", MONO, 0x70, 'R', "", 0x70},
    {"mono: 0x82 moves by 3", MONO, 0x07, 0x82, "\033[3C", 0x07},
    {"no ANSI: R", NO_ANSI, 0x00, 'R', "", 0x00},
    {"no ANSI: 4", NO_ANSI, 0x00, '4', "", 0x00},
    {"no ANSI: N", NO_ANSI, 0x00, 'N', "", 0x00},
    {"no ANSI: L is a form feed", NO_ANSI, 0x00, 'L', "\f", 0x00},
    {"no ANSI: 127 writes no space", NO_ANSI, 0x00, 127, "", 0x00},
    {"no ANSI: 0x82 writes 3 spaces", NO_ANSI, 0x00, 0x82, "   ", 0x00},
    {"no ANSI: 255 writes 128 spaces", NO_ANSI, 0x00, 255, std::string(128, ' '), 0x00},
};

INSTANTIATE_TEST_SUITE_P(Table, CtrlACode, ::testing::ValuesIn(code_cases));

// Every letter code acts alike in both cases.
// The colour table of the kit's manual page is what the codes and the
// attribute do: each row's letter sets its foreground and its digit its
// background, the attribute's value being the row's DK_ constant.
TEST_F(Output, ManualPagesColourTableIsWhatTheCodesDo)
{
    const std::string page = read_file(std::string(DOORKIT_MAN3_DIR) + "/doorkit.3");
    // Only the first table of the page is examined. The slice taken below stops just before .TE,
    // so its last line is the last colour row.
    std::size_t begin = page.find(".TS\n"), end = page.find(".TE\n");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::istringstream rows(page.substr(begin, end - begin));
    std::string row;
    std::getline(rows, row); // .TS
    std::getline(rows, row); // the column format
    std::getline(rows, row); // the heading
    int colours = 0;
    while (std::getline(rows, row)) {
        SCOPED_TRACE(row);
        std::vector<std::string> cells;
        std::istringstream fields(row);
        for (std::string cell; std::getline(fields, cell, '\t');)
            cells.push_back(cell);
        // A row must have exactly four tab-separated cells. The assertion comes before cells 1 to
        // 3 are indexed, which would run past the vector on a short row.
        ASSERT_EQ(cells.size(), 4u);
        // The number stands in parentheses after the constant's name, and stoi stops at the
        // closing one. A cell without a parenthesis makes npos + 1 wrap to 0, so the whole cell
        // would be parsed.
        int value = std::stoi(cells[1].substr(cells[1].find('(') + 1));
        terminal(COLOUR, 0x07);
        // Only the first character of the cell is sent as the code, so the cell may hold more text
        // after the letter.
        put_text(("\001" + cells[2].substr(0, 1)).c_str());
        EXPECT_EQ(kit.current_attr & ATTR_FOREGROUND, value) << "the foreground letter";
        terminal(COLOUR, 0x07);
        put_text(("\001" + cells[3]).c_str());
        // Shifting the background down by 4 puts it on the same scale as the foreground: '4' gives
        // 0x17, whose background is 1, the value 'B' gives as a foreground.
        EXPECT_EQ((kit.current_attr & ATTR_BACKGROUND) >> 4, value) << "the background digit";
        ++colours;
    }
    take_output();
    // Without this count a table that had lost rows, or had none, would pass unnoticed.
    EXPECT_EQ(colours, 8);
}

TEST_F(Output, CodeLettersAreCaseInsensitive)
{
    // P is left out because it waits for a key; the pause test covers both of its cases. E, O and
    // Z do nothing and must do so in either case.
    for (char upper : std::string("NHIKBGCRMYWLEOZ")) {
        // The starts cover plain 7, blink with intensity and a background, bright white on blue,
        // and black on white, so that each code meets something to drop, change or keep.
        for (std::uint8_t start : {0x07, 0x9C, 0x1F, 0x70}) {
            SCOPED_TRACE(std::string("code ") + upper + ", start " + std::to_string(start));
            terminal(COLOUR, start);
            put_text(ctrl_a(static_cast<unsigned char>(upper)).c_str());
            std::string upper_bytes = take_output();
            std::uint8_t upper_attr = kit.current_attr;

            // The upper-case code has moved the attribute, so the start is set again; otherwise
            // the lower-case one would often find nothing left to send.
            terminal(COLOUR, start);
            put_text(ctrl_a(static_cast<unsigned char>(upper - 'A' + 'a')).c_str());
            EXPECT_EQ(take_output(), upper_bytes);
            EXPECT_EQ(kit.current_attr, upper_attr);
        }
    }
}

TEST_F(Output, CodesAreNotWrittenAndTextAroundThemIs)
{
    terminal(COLOUR, 0x07);
    // From 0x07, h gives 0x0F and r then changes the foreground alone, leaving 0x0C. E sends
    // nothing and must not swallow the letters beside it.
    put_text("A\001hB\001E\001rC");
    EXPECT_EQ(take_output(), "A\033[1mB\033[31mC");
    EXPECT_EQ(kit.current_attr, 0x0C);
    EXPECT_EQ(line_text(), "A\033[1mB\033[31mC");
}

TEST_F(Output, LoneCtrlAAtTheEndIsDropped)
{
    terminal(COLOUR, 0x07);
    // The byte after the 0x01 is the string's terminator. It must end the text and not be taken as
    // a code, or reading would go on past the end.
    put_text("abc\001");
    EXPECT_EQ(take_output(), "abc");
    EXPECT_EQ(kit.current_attr, 0x07);
    EXPECT_EQ(line_text(), "abc");
}

TEST_F(Output, ClearScreenResetsLineCount)
{
    for (std::uint8_t term : {COLOUR, NO_ANSI}) {
        SCOPED_TRACE(static_cast<int>(term));
        terminal(term, term == NO_ANSI ? 0x00 : 0x07);
        // Three line feeds bring the count to 3 before the clear, so the 0 expected below can only
        // come from the clear itself.
        put_text("one\ntwo\nthree\n\001L");
        std::string expected = "one\r\ntwo\r\nthree\r\n";
        expected += term == NO_ANSI ? "\f" : "\033[2J\033[1;1H"; // cleared, cursor home
        EXPECT_EQ(take_output(), expected);
        EXPECT_EQ(kit.line_count, 0);
    }
}

// ---- pause and paging ----

TEST_F(Output, PauseCodeShowsPromptWaitsAndRestoresAttribute)
{
    for (unsigned char code : {'P', 'p'}) {
        SCOPED_TRACE(code);
        terminal(COLOUR, 0x1E);
        // A count other than 0, so that the reset made by the pause can be seen.
        kit.line_count = 5;
        type_key_later('x', 1000);
        std::int64_t before = fake.mono_ns;
        put_text(("ab" + ctrl_a(code) + "cd").c_str());

        // "_" meets the blue background and resets before the red.
        std::string shown = "ab\033[0m" + prompt_red;
        EXPECT_EQ(output_at_key, shown) << "the prompt must have reached the caller when the key is read";
        // After the prompt the attribute is 0x0C. Going back to 0x1E keeps intensity, so no reset
        // is needed, just yellow (33) and the blue background (44).
        EXPECT_EQ(take_output(), shown + erasure() + "\033[33m\033[44mcd");
        EXPECT_TRUE(fake.keys.empty());
        EXPECT_GE(fake.mono_ns - before, 1000000000) << "the pause did not wait for the key";
        EXPECT_EQ(kit.current_attr, 0x1E);
        EXPECT_EQ(kit.line_count, 0);
    }
}

std::string numbered_lines(int first, int last)
{
    std::string s;
    char line[16];
    for (int i = first; i <= last; ++i) {
        std::snprintf(line, sizeof line, "line %02d\n", i);
        s += line;
    }
    return s;
}

TEST_F(Output, FullScreenPausesAfterTheLineFeedThatCompletesIt)
{
    terminal(COLOUR, 0x1E);
    door.caller_rows = 24;
    type_key_later('x', 500);
    type_keys("y"); // must be left over: one pause only
    put_text(numbered_lines(1, 30).c_str());

    std::string first_screen = wire(numbered_lines(1, 23));
    EXPECT_EQ(output_at_key, first_screen + "\033[0m" + prompt_red);
    EXPECT_EQ(take_output(), first_screen + "\033[0m" + prompt_red + erasure() + "\033[33m\033[44m" +
                                 wire(numbered_lines(24, 30)));
    EXPECT_EQ(keys_read, 1);
    ASSERT_EQ(fake.keys.size(), 1u);
    EXPECT_EQ(fake.keys.front().key.code, 'y');
    EXPECT_EQ(kit.current_attr, 0x1E);
    EXPECT_EQ(kit.line_count, 7);
}

TEST_F(Output, PagingStartsCountingAgainAfterEachPause)
{
    terminal(NO_ANSI, 0x00);
    door.caller_rows = 24;
    type_keys("xyz");
    put_text(numbered_lines(1, 50).c_str());

    const std::string pause = "[Hit a key] " + erasure();
    EXPECT_EQ(take_output(), wire(numbered_lines(1, 23)) + pause + wire(numbered_lines(24, 46)) +
                                 pause + wire(numbered_lines(47, 50)));
    EXPECT_EQ(fake.keys.size(), 1u);
    EXPECT_EQ(kit.line_count, 4);
}

namespace {

// Lines that each end in a line feed, and how many of them fill the 23 rows
// before a 24-row screen's pause, with how many characters of the next.
struct row_case {
    const char *name;
    // The line is built by a function because its length depends on the screen width, which is
    // known only at run time.
    std::string (*line)(int cols); // one line, its line feed included
    int whole_lines;
    int (*chars_of_next)(int cols);
};
// The name GoogleTest looks for when it prints a parameter, used here in place of operator<<.
void PrintTo(const row_case &c, std::ostream *os) { *os << c.name; }

// A width of zero or less from line_cols() means 80 columns.
int screen_width() { return line_cols() > 0 ? line_cols() : 80; }

class RowPaging : public Output, public ::testing::WithParamInterface<row_case> {};

} // namespace

// Paging counts the rows a line takes on the caller's screen: a line wider
// than the screen wraps into the next row, a line as wide as the screen
// does not, and escape sequences take no column.
TEST_P(RowPaging, PauseComesWhenTheScreenIsFull)
{
    const row_case &c = GetParam();
    const int cols = screen_width();
    terminal(COLOUR, 0x07);
    door.caller_rows = 24;
    type_keys("xxxx"); // a pause for each page of the 30 lines
    const std::string line = c.line(cols);
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += line;
    put_text(text.c_str());
    const std::string out = take_output();
    std::string before;
    for (int i = 0; i < c.whole_lines; ++i)
        before += line;
    // The page may fill up in the middle of a line. Lines of two rows: 11 of them take 22 rows,
    // and the next `cols` characters fill the 23rd. Lines of three rows: 7 take 21, and 2 * cols
    // characters fill the last two.
    before += line.substr(0, static_cast<std::size_t>(c.chars_of_next(cols)));
    std::size_t pause = out.find("[Hit a key] ");
    ASSERT_NE(pause, std::string::npos);
    // Only the first pause is checked. The text before it must be whole and be followed by nothing
    // but the prompt's colour, which from 7 needs no reset.
    EXPECT_EQ(out.substr(0, pause), wire(before) + "\033[31m\033[1m");
}

// The last argument names each case after its row_case. GoogleTest allows just letters, digits and
// underscores there, so the names have no spaces.
INSTANTIATE_TEST_SUITE_P(
    Widths, RowPaging,
    ::testing::Values(
        row_case{"Narrow", [](int) { return std::string("short\n"); }, 23, [](int) { return 0; }},
        row_case{"AsWideAsTheScreen", [](int cols) { return std::string(static_cast<std::size_t>(cols), 'a') + "\n"; },
                 23, [](int) { return 0; }},
        row_case{"WiderThanTheScreen",
                 [](int cols) { return std::string(static_cast<std::size_t>(cols) + 20, 'b') + "\n"; }, 11,
                 [](int cols) { return cols; }},
        row_case{"ThreeRowsEach",
                 [](int cols) { return std::string(static_cast<std::size_t>(cols) * 2 + 1, 'c') + "\n"; }, 7,
                 [](int cols) { return 2 * cols; }},
        row_case{"ColouredAsWideAsTheScreen",
                 [](int cols) {
                     // The d's are one short of the width and the x completes it, so exactly
                     // `cols` columns are visible. If the escape bytes were counted too, the line
                     // would take a second row and the pause would come too early.
                     return "\x1b[1m" + std::string(static_cast<std::size_t>(cols) - 1, 'd') + "\x1b[0mx\r\n";
                 },
                 23, [](int) { return 0; }}),
    [](const auto &info) { return std::string(info.param.name); });

// A tall screen is paged at its own height, up to the 255 rows a drop file
// can give: a line counter of one signed byte would stop at 127.
TEST_F(Output, TallScreensPauseAtTheirOwnHeight)
{
    for (int rows : {200, 255}) {
        SCOPED_TRACE(rows);
        terminal(NO_ANSI, 0x00);
        door.caller_rows = static_cast<std::int16_t>(rows);
        // The 200-row pass writes 210 lines and pauses after 199, leaving 11 on the counter.
        // Carried over, those would bring the next pause forward by 11 lines.
        kit.line_count = 0;
        fake.keys.clear();
        type_keys("x");
        char last[16];
        std::snprintf(last, sizeof last, "%03d\n", rows - 1);
        std::string text;
        for (int i = 1; i <= rows + 10; ++i) {
            char line[16];
            std::snprintf(line, sizeof line, "%03d\n", i);
            text += line;
        }
        put_text(text.c_str());
        std::string out = take_output();
        // A numbered line is three digits, CR and LF on the wire, so 5 bytes past its start is
        // where the prompt must begin. For 200 rows that is right after "199".
        EXPECT_EQ(out.find("[Hit a key] "), wire(text).find(wire(last)) + 5) << "the pause follows line " << rows - 1;
        EXPECT_TRUE(fake.keys.empty());
    }
}

TEST_F(Output, LinesBeforeAFormFeedDoNotCount)
{
    terminal(NO_ANSI, 0x00);
    door.caller_rows = 24;
    type_keys("x");
    // Forty lines in all would pass the limit of 23, but the form feed sets the count back to 0
    // and neither half of 20 reaches it, so the key stays untouched.
    std::string text = numbered_lines(1, 20) + "\f" + numbered_lines(21, 40);
    put_text(text.c_str());
    EXPECT_EQ(take_output(), wire(text));
    EXPECT_EQ(fake.keys.size(), 1u);
}

TEST_F(Output, TwoRowsPauseAfterEveryLineFeed)
{
    terminal(COLOUR, 0x07);
    door.caller_rows = 2;
    type_keys("xy");
    put_text("a\nb\nc");
    // From 7 the prompt needs no reset in front, but the return from bright red to 7 is one.
    const std::string pause = prompt_red + erasure() + "\033[0m";
    EXPECT_EQ(take_output(), "a\r\n" + pause + "b\r\n" + pause + "c");
    EXPECT_TRUE(fake.keys.empty());
}

// Fewer than two rows turn paging off; long enough for an 8-bit line
// counter to come round.
TEST_F(Output, FewerThanTwoRowsNeverPause)
{
    for (std::int16_t rows : {0, 1, -1}) {
        SCOPED_TRACE(static_cast<int>(rows));
        terminal(COLOUR, 0x07);
        door.caller_rows = rows;
        kit.line_count = 0;
        fake.keys.clear();
        type_keys("x");
        // Three times 99 makes 297 line feeds, more than the 256 values an 8-bit counter can hold.
        std::string text = numbered_lines(1, 99) + numbered_lines(1, 99) + numbered_lines(1, 99);
        put_text(text.c_str());
        EXPECT_EQ(take_output(), wire(text));
        EXPECT_EQ(keys_read, 0);
        EXPECT_EQ(fake.keys.size(), 1u);
    }
}

// A console break while the caller reads the prompt: the erasure and the
// rest of the text are not written, the attribute is remembered all the same.
TEST_F(Output, BreakDuringPauseStopsTheRestOfTheText)
{
    terminal(COLOUR, 0x02);
    type_keys("x");
    break_at_key = true;
    put_text("ab\001pcd");
    EXPECT_EQ(take_output(), "ab" + prompt_red);
    // The pause still sets the attribute back to 0x02, though with the flag up no sequence goes
    // out for it.
    EXPECT_EQ(kit.current_attr, 0x02);
}

// ---- visible_length ----

TEST_F(Output, VisibleLengthSkipsCodes)
{
    // The prompt's 12 is the count erasure() relies on. A code byte takes no length of its own,
    // whether it moves the cursor (\202 is 0x82, three columns) or is a second 0x01, so
    // "\001\001x" has length 1.
    struct {
        const char *text;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\001_\001r\001h[Hit a key] ", 12},
        {"\001r\001hX", 1},
        {"a\001\202b", 2},
        {"\001\001x", 1},
        {"ab\001", 2},
        {"\001", 0},
        {"\001N\001-done\001L", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(visible_length(c.text), c.length);
    }
}

// ---- the current-line record ----

TEST_F(Output, LineRecordStartsOverAfter512Bytes)
{
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += static_cast<char>('a' + i % 26);
    put_text(bytes.c_str());
    // The record empties itself once 512 bytes are in it and another arrives: 600 - 512 leaves the
    // last 88.
    EXPECT_EQ(current_line.line_len, 88);
    EXPECT_EQ(line_text(), bytes.substr(512));
}

TEST_F(Output, LineRecordHoldsExactly512)
{
    std::string bytes(511, 'x');
    bytes += 'y';
    put_raw(bytes.c_str());
    // A full record is kept as it stands. The byte after it starts the record over, not the 512th
    // itself.
    EXPECT_EQ(current_line.line_len, 512);
    EXPECT_EQ(line_text(), bytes);
    put_char('z');
    EXPECT_EQ(current_line.line_len, 1);
    EXPECT_EQ(line_text(), "z");
}

TEST_F(Output, LineRecordFollowsControlBytes)
{
    // A line feed or form feed empties the record; the first adds to the count and the second
    // clears it. A backspace takes off one byte and does nothing on an empty record, so surplus
    // ones must not drive the length below 0. A carriage return, bell or tab is stored like text.
    struct {
        const char *text;
        const char *line;
        int line_count;
    } cases[] = {
        {"abc\n", "", 1},
        {"abc\ndef", "def", 1},
        {"abc\b", "ab", 0},
        {"\b\bq", "q", 0},
        {"ab\b\b\bc", "c", 0},
        {"ab\rcd", "ab\rcd", 0},
        {"a\r\nb", "b", 1},
        {"x\ny\nz\fw", "w", 0},
        {"\a\t", "\a\t", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Every case assumes an empty record and a line count of 0, so what the case before it
        // left behind must be gone.
        install_fake_platform();
        put_text(c.text);
        EXPECT_EQ(line_text(), c.line);
        EXPECT_EQ(kit.line_count, c.line_count);
    }
}

// The record keeps the escape sequences of the line, so it starts from the
// attribute that was shown before the first of them.
TEST_F(Output, LineRecordKeepsSequencesAndStartAttribute)
{
    terminal(COLOUR, 0x07);
    put_text("\001c\001hHi");
    EXPECT_EQ(line_text(), "\033[36m\033[1mHi");
    EXPECT_EQ(current_line.line_start_attr, 0x07);

    // c and h have made the attribute 0x0B when the new line begins. The yellow sequence is that
    // line's first entry, so the start attribute is still 0x0B and not 0x0E.
    put_text("\n\001yX");
    EXPECT_EQ(line_text(), "\033[33mX");
    EXPECT_EQ(current_line.line_start_attr, 0x0B);

    put_text("\n");
    set_attr(0x1E);
    // The line feed ends the line that holds the sequence of set_attr, and the two backspaces find
    // nothing to remove. Z is therefore the first byte of its line, starting from 0x1E.
    put_text("\n\b\bZ");
    EXPECT_EQ(line_text(), "Z");
    EXPECT_EQ(current_line.line_start_attr, 0x1E);
}

TEST_F(Output, LineRecordWithoutAnsiHoldsOnlyText)
{
    terminal(NO_ANSI, 0x00);
    put_text("\001c\001hHi\001\202!");
    // The move by 3 is real text here, so its three spaces go into the record as well as to the
    // caller.
    EXPECT_EQ(take_output(), "Hi   !");
    EXPECT_EQ(line_text(), "Hi   !");
    EXPECT_EQ(current_line.line_start_attr, 0x00);
}

// ---- put_hotkey_text ----

struct hotkey_case {
    const char *what;
    std::uint8_t term;
    const char *text;
    const char *bytes;
    std::uint8_t result;
};

std::ostream &operator<<(std::ostream &os, const hotkey_case &c) { return os << c.what; }

class HotkeyText : public Output, public ::testing::WithParamInterface<hotkey_case> {};

TEST_P(HotkeyText, MarksHotKeys)
{
    const hotkey_case &c = GetParam();
    terminal(c.term, c.term == NO_ANSI ? 0x00 : 0x07);
    put_hotkey_text(c.text);
    EXPECT_EQ(take_output(), c.bytes);
    EXPECT_EQ(kit.current_attr, c.result);
}

// In colour the text starts in green, the key adds 1 and 37, and going back to green loses
// intensity, hence 0 and 32; the last reset returns to 7. On a monochrome terminal green already
// shows as 7, so only the 1 and one reset remain. Without ANSI the key stands in parentheses. A ~
// with nothing after it is written as itself.
const hotkey_case hotkey_cases[] = {
    {"no ANSI: ~Quit", NO_ANSI, "~Quit", "(Q)uit", 0x00},
    {"no ANSI: two keys", NO_ANSI, "~Yes/~No", "(Y)es/(N)o", 0x00},
    {"no ANSI: ~ at the end", NO_ANSI, "Quit~", "Quit~", 0x00},
    {"no ANSI: ~ marks a ~", NO_ANSI, "~~x", "(~)x", 0x00},
    {"no ANSI: codes are not read", NO_ANSI, "\001r~a", "\001r(a)", 0x00},
    {"colour: ~Quit", COLOUR, "~Quit", "\033[32m\033[1m\033[37mQ\033[0m\033[32muit\033[0m", 0x07},
    {"colour: key inside", COLOUR, "E~xit", "\033[32mE\033[1m\033[37mx\033[0m\033[32mit\033[0m", 0x07},
    {"colour: ~ at the end", COLOUR, "Quit~", "\033[32mQuit~\033[0m", 0x07},
    {"mono: ~Quit", MONO, "~Quit", "\033[1mQ\033[0muit", 0x07},
};

INSTANTIATE_TEST_SUITE_P(Table, HotkeyText, ::testing::ValuesIn(hotkey_cases));

TEST_F(Output, HotkeyTextUsesConfiguredAttributes)
{
    terminal(COLOUR, 0x07);
    kit.text_attr = 0x1E;
    kit.hotkey_attr = 0x4F;
    put_hotkey_text("~Go");
    // Both attributes are bright, so 1 is sent once and no reset is needed until the end: from
    // 0x1E to 0x4F and back, just the foreground and background change.
    EXPECT_EQ(take_output(), "\033[1m\033[33m\033[44m\033[37m\033[41mG\033[33m\033[44mo\033[0m");
}

// ---- output_aborted ----

TEST_F(Output, AbortedTextWritesNothing)
{
    terminal(COLOUR, 0x07);
    kit.output_aborted = 1;
    put_text("abc\001r\ndef");
    print_text("n=%d\001h\n", 5);
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(kit.current_attr, 0x07);
    EXPECT_EQ(kit.line_count, 0);
    EXPECT_EQ(current_line.line_len, 0);
}

TEST_F(Output, AbortedSetAttrChangesAttributeSilently)
{
    terminal(COLOUR, 0x07);
    kit.output_aborted = 1;
    set_attr(0x1F);
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(kit.current_attr, 0x1F);
    EXPECT_EQ(current_line.line_len, 0);

    kit.output_aborted = 0;
    // The remembered 0x1F decides, although the caller never received it. Dropping to 0x17 loses
    // intensity, so a reset comes first.
    set_attr(0x17);
    EXPECT_EQ(take_output(), "\033[0m\033[44m");
}

TEST_F(Output, AbortedRawWritersStillWrite)
{
    terminal(COLOUR, 0x07);
    kit.output_aborted = 1;
    put_char('a');
    put_raw("b\001r\n");
    print_raw("%d\001h", 42);
    // The raw writers disregard the flag, and the Ctrl-A pairs go out as plain bytes. The line
    // feed still counts and empties the record, which then holds just "42" and the unread code.
    EXPECT_EQ(take_output(), "ab\001r\r\n42\001h");
    EXPECT_EQ(kit.current_attr, 0x07);
    EXPECT_EQ(kit.line_count, 1);
    EXPECT_EQ(line_text(), "42\001h");
}

// ---- raw writers ----

TEST_F(Output, RawWritersDoNotReadCodes)
{
    terminal(COLOUR, 0x07);
    put_raw("\001r\001Lx");
    // The code is split over two calls to show that put_char does not wait for a byte to follow
    // the 0x01.
    put_char(0x01);
    put_char('h');
    EXPECT_EQ(take_output(), "\001r\001Lx\001h");
    EXPECT_EQ(kit.current_attr, 0x07);
}

TEST_F(Output, PrintTextFormatsAndReadsCodes)
{
    terminal(COLOUR, 0x07);
    // Codes are read after formatting, so the letter supplied by %c completes the Ctrl-A in the
    // format string.
    print_text("\001%c%s %u", 'r', "red", 7u);
    EXPECT_EQ(take_output(), "\033[31mred 7");
    EXPECT_EQ(kit.current_attr, 0x04);
}

// Formatted output is cut to the 1024-byte buffer, terminator included.
TEST_F(Output, LongFormattedOutputIsCut)
{
    std::string fits(1023, 'a');
    // 1020 + 7 makes 1027 characters. The first 1023 survive, ending in "bcd", and the last byte
    // of the buffer holds the terminator.
    std::string too_long = std::string(1020, 'a') + "bcdefgh";

    print_text("%s", fits.c_str());
    EXPECT_EQ(take_output(), fits);
    print_text("%s", too_long.c_str());
    EXPECT_EQ(take_output(), too_long.substr(0, 1023));
    print_raw("%s", too_long.c_str());
    EXPECT_EQ(take_output(), too_long.substr(0, 1023));
    print_raw("%s%s", too_long.c_str(), too_long.c_str());
    EXPECT_EQ(take_output(), too_long.substr(0, 1023));
}

// A Ctrl-A whose code byte is cut off becomes a lone 0x01 at the end.
TEST_F(Output, CutInsideACodeDropsIt)
{
    terminal(COLOUR, 0x07);
    // The 0x01 lands on character 1023, the last one that fits, and its r is lost. The text then
    // ends like the one in LoneCtrlAAtTheEndIsDropped.
    std::string text = std::string(1022, 'a') + "\001rbbb";
    print_text("%s", text.c_str());
    EXPECT_EQ(take_output(), std::string(1022, 'a'));
    EXPECT_EQ(kit.current_attr, 0x07);
}

// ---- the buffered writer ----

TEST_F(Output, EveryLineFeedLeavesAsCrLf)
{
    // A carriage return already in front of a line feed is not noticed, so "\r\n" leaves as
    // "\r\r\n". A lone "\r" passes through unchanged.
    put_raw("a\r\nb\nc\n\nd\r");
    EXPECT_EQ(take_output(), "a\r\r\nb\r\nc\r\n\r\nd\r");
}

TEST_F(Output, BothRoutesShareOneWriterInOrder)
{
    terminal(COLOUR, 0x07);
    put_text("a\001r");
    console_print("%s\001h\n", "b");
    // The console route reads no codes, counts no lines and leaves the
    // record alone.
    EXPECT_EQ(kit.line_count, 0);
    EXPECT_EQ(line_text(), "a\033[31m");
    // The record goes on from "a" and its red sequence as if the console had written nothing,
    // while on the wire the console's bytes stand between the two texts.
    put_text("c\n");
    EXPECT_EQ(take_output(), "a\033[31mb\001h\r\nc\r\n");
    EXPECT_EQ(kit.line_count, 1);
    EXPECT_EQ(kit.current_attr, 0x04);
}

// A page leaves in one write, however tall the screen: a second one on a
// TCP socket would wait for the client's delayed acknowledgement.
TEST_F(Output, ScreenfulLeavesInOneWrite)
{
    for (int rows : {24, 255}) {
        terminal(COLOUR, 0x07);
        // The counter is cleared for each height, and caller_rows stays 0 so that no pause can
        // split the page.
        fake.writes = 0;
        std::string screen;
        for (int i = 0; i < rows - 1; ++i)
            screen += "\001h\001c" + std::string(30, '=') + "\001n\001y" + std::string(48, '-') + "\n";
        put_text(screen.c_str());
        std::string out = take_output();
        // Each line has 78 visible characters plus CR and LF, 80 bytes before its colour
        // sequences. At 255 rows that is more than 20,320 bytes, all of which must fit in the
        // single write.
        EXPECT_GT(out.size(), static_cast<std::size_t>(rows - 1) * 80u);
        EXPECT_EQ(fake.writes, 1) << rows << " rows";
    }
}

} // namespace

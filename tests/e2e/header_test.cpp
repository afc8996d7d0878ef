// The cleared screen and the three header lines in the configured colours,
// on a colour terminal, a monochrome ANSI terminal and a terminal without
// ANSI.
#include "door_run.h"

#include <algorithm>
#include <regex>

// Everything here is local to this file: other test files of the same
// executable use names of their own.
namespace {

constexpr int ansi_green = 2, ansi_yellow = 3, ansi_blue = 4, ansi_magenta = 5, ansi_cyan = 6,
              ansi_white = 7, ansi_black = 0;

bool has_colour(const screen_cell &c, int fg, bool bold) { return c.fg == fg && c.bold == bold; }

// Colour and background sequences other than black and white.
bool has_colour_sequence(const std::string &raw)
{
    return std::regex_search(raw, std::regex("\x1b\\[[34][1-6]m"));
}

// The sample configuration: header 1 ^Ah^Ac / ^Ah^Ay, header 2 ^Ah^Ag /
// ^Ah^Aw, header 3 ^An^Ab / ^Ah^Am. A system operator ends the run after the
// header whether the draw lets him through or not.
TEST_F(DoorTest, HeaderInTheConfiguredColours)
{
    options.drop.level = 99;
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0);

    const std::string expected = "\x1b[0m"            // door_init: attribute 7
                                 "\x1b[2J\x1b[1;1H"   // cleared, cursor home
                                 "\r\r\n\x1b[1m\x1b[36m Corvane Information Verifier\x1b[33m 2.01"
                                 "\r\r\n\x1b[32m         SDK Version \x1b[37mv2.24\x1b[0m";
    EXPECT_EQ(s.raw.substr(0, expected.size()), expected);

    EXPECT_EQ(row_text(s, 0), "");
    EXPECT_EQ(row_text(s, 1), " Corvane Information Verifier 2.01");
    EXPECT_TRUE(has_colour(cell_at(s, 1, 1), ansi_cyan, true)) << "C of Corvane";
    EXPECT_TRUE(has_colour(cell_at(s, 1, 28), ansi_cyan, true)) << "r of Verifier";
    EXPECT_TRUE(has_colour(cell_at(s, 1, 30), ansi_yellow, true)) << "2 of 2.01";
    EXPECT_EQ(row_text(s, 2), "         SDK Version v2.24");
    EXPECT_TRUE(has_colour(cell_at(s, 2, 9), ansi_green, true)) << "S of SDK";
    EXPECT_TRUE(has_colour(cell_at(s, 2, 21), ansi_white, true)) << "v of v2.24";
    EXPECT_EQ(cell_at(s, 2, 21).bg, colour_default);

    // Line 3: its first colour on both sides of the slash, its second after
    // the dash.
    const std::string line3 = row_text(s, 3);
    ASSERT_EQ(line3, " Written for sysops / who want to know who is calling - the quizgate door");
    std::size_t slash = line3.find('/');
    std::size_t dash = line3.find('-');
    EXPECT_TRUE(has_colour(cell_at(s, 3, 1), ansi_blue, false)) << "W of Written";
    EXPECT_TRUE(has_colour(cell_at(s, 3, static_cast<int>(slash) + 2), ansi_blue, false)) << "w of who";
    EXPECT_TRUE(has_colour(cell_at(s, 3, static_cast<int>(dash) + 2), ansi_magenta, true)) << "t of the";
}

// A monochrome ANSI terminal: foreground colours become white, a
// background becomes white with black text, intensity stays.
TEST_F(DoorTest, MonochromeTerminalGetsBlackAndWhiteOnly)
{
    options.drop.terminal = "M";
    options.drop.level = 99;
    options.config[cfg_header_1] = ctrl_a("4y") + ctrl_a("hc"); // blue background, then bright cyan
    build_board();
    pty_session s;
    start(s, {board.node_dir, "/D"}); // debug: its lines bring more colours
    ASSERT_TRUE(wait_for_output_after(s, " Random Roll = ", 1)) << s.raw;
    hang_up(s);
    EXPECT_EQ(wait_exit(s), 0);

    EXPECT_FALSE(has_colour_sequence(s.raw)) << s.raw;
    EXPECT_NE(s.raw.find("\x1b[2J\x1b[1;1H"), std::string::npos);
    EXPECT_NE(s.raw.find("\x1b[30m\x1b[47m Corvane"), std::string::npos) << s.raw;
    EXPECT_EQ(row_text(s, 1), " Corvane Information Verifier 2.01");
    screen_cell corvane = cell_at(s, 1, 1);
    EXPECT_EQ(corvane.fg, ansi_black);
    EXPECT_EQ(corvane.bg, ansi_white);
    EXPECT_FALSE(corvane.bold);
    screen_cell version = cell_at(s, 1, 30);
    EXPECT_EQ(version.fg, ansi_black);
    EXPECT_EQ(version.bg, ansi_white);
    EXPECT_TRUE(version.bold);
    int debug_row = find_row(s, "Debug MODE is ON");
    ASSERT_NE(debug_row, -1);
    screen_cell debug = cell_at(s, debug_row, 0);
    EXPECT_TRUE(debug.fg == colour_default || debug.fg == ansi_white) << debug.fg;
    EXPECT_TRUE(debug.bold);
}

// Without ANSI nothing but the cursor-home sequence is sent, and the screen
// is cleared with a form feed. Terminal letters other than Y and M (case
// matters) mean no ANSI.
class PlainTerminal : public DoorParamTest<const char *> {};

TEST_P(PlainTerminal, GetsNoEscapeSequencesButCursorHome)
{
    sysop_always_drawn();
    options.drop.terminal = GetParam();
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0);

    const std::string head = "\f\x1b[1;1H" + wire("\r\n Corvane Information Verifier 2.01"
                                                  "\r\n         SDK Version v2.24\r\n");
    const std::string tail = wire("\r\nSysops are Not Required to pass this test\r\n");
    EXPECT_EQ(s.raw.substr(0, head.size()), head);
    ASSERT_GE(s.raw.size(), head.size() + tail.size());
    EXPECT_EQ(s.raw.substr(s.raw.size() - tail.size()), tail);
    EXPECT_EQ(std::count(s.raw.begin(), s.raw.end(), '\x1b'), 1) << s.raw;
    EXPECT_EQ(s.raw.find('\001'), std::string::npos) << "Ctrl-A codes are carried out, not sent";
    EXPECT_EQ(row_text(s, 2), "         SDK Version v2.24");
}

INSTANTIATE_TEST_SUITE_P(TerminalLetters, PlainTerminal, ::testing::Values("N", "y", "m"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             char letter = info.param[0];
                             return letter == 'N' ? std::string("N")
                                                  : "LowerCase" + std::string(1, static_cast<char>(letter - 32));
                         });

} // namespace

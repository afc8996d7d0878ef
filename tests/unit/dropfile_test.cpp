// door_init: the drop file XTRN.DAT line by line, INTRCRVN.DAT, NODE.DAB,
// the record width of USER/NAME.DAT, the defaults, and the start-up
// failures.
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"
#include "lock_holder.h"
#include "test_dirs.h"

using namespace doorkit;

namespace {

using lines_t = std::vector<std::string>;

// The drop file of these tests: every line holds something of its own, so a
// line read into the wrong field shows.
drop_values sample_drop()
{
    // Some values are picked for how they convert. "2A" and "1F" are hexadecimal and give 42 and
    // 31. The address 3735928559 is above the largest signed 32-bit number, so reading it as
    // signed would show. The two directories start with a dot and use backslashes, so they must
    // end up below the node directory with forward slashes.
    drop_values v;
    v.caller_name = "JOHN CALLER";
    v.board_name = "The Sample Board";
    v.sysop_name = "SAM SYSOP";
    v.chat_name = "CHAT GUEST";
    v.status_dir = "..\\ctrl\\";
    v.data_dir = "..\\data\\";
    v.node_count = 4;
    v.this_node = 2;
    v.seconds_left = 3600;
    v.terminal = "Y";
    v.rows = 24;
    v.line_12 = -12;
    v.level = 50;
    v.line_14 = "ignored";
    v.birth = "04/15/71";
    v.line_16 = "Q";
    v.user_number = 7;
    v.phone = "555-123-4567";
    v.status_check = 1;
    v.line_20 = 20;
    v.line_21 = "2A";
    v.line_22 = -22;
    v.line_23 = "Y";
    v.line_24 = "N";
    v.lines_25_30 = {"L25", "L26", "L27", "L28", "L29", "L30"};
    v.status_addr = 3735928559u;
    v.xtrn_names = {"Trade Wars", "Lord", "Chess"};
    v.b1_b4 = {"B1", "B2", "B3", "B4"};
    v.b5 = "1F";
    v.b6 = "B6";
    v.b7 = "B7";
    v.zip = "10001";
    v.b9 = "B9";
    v.b10 = "B10";
    v.idle_options = "3";
    v.b12 = "B12";
    return v;
}

// Line B1 to B12 of the sample, with its three name lines.
constexpr int B(int k) { return 35 + k; }

// Every field of the door context that the drop file fills, as text.
std::string str(const char *s) { return s; }
// long long holds the full range of the fields, including the unsigned 32-bit address: 3735928559
// is printed as that and not as a negative number.
std::string num(long long v) { return std::to_string(v); }

// Ties the field names used in the cases to the fields themselves. Each entry is a function and
// not a stored value, so it reads the door context when the test calls it, after door_init(). That
// is why one static table can serve all the tests.
const std::map<std::string, std::function<std::string()>> &fields()
{
    static const std::map<std::string, std::function<std::string()>> table = {
        {"caller_name", [] { return str(door.caller_name.c_str()); }},
        {"board_name", [] { return str(door.board_name.c_str()); }},
        {"sysop_name", [] { return str(door.sysop_name.c_str()); }},
        {"chat_name", [] { return str(door.chat_name.c_str()); }},
        {"node_status_dir", [] { return str(door.node_status_dir.c_str()); }},
        {"board_data_dir", [] { return str(door.board_data_dir.c_str()); }},
        {"node_count", [] { return num(door.node_count); }},
        {"this_node", [] { return num(door.this_node); }},
        {"seconds_left", [] { return num(door.seconds_left); }},
        {"caller_term", [] { return num(door.caller_term); }},
        {"caller_rows", [] { return num(door.caller_rows); }},
        {"dropline_12", [] { return num(door.xtrn_unused.signed_numbers[0]); }},
        {"caller_level", [] { return num(door.caller_level); }},
        {"caller_birth", [] { return str(door.caller_birth.c_str()); }},
        {"dropline_16", [] { return std::string(1, door.xtrn_unused.first_char); }},
        {"caller_number", [] { return num(door.caller_number); }},
        {"caller_phone", [] { return str(door.caller_phone.c_str()); }},
        {"status_check", [] { return num(door.status_check); }},
        {"dropline_20", [] { return num(door.xtrn_unused.number); }},
        {"dropline_21", [] { return num(door.xtrn_unused.hex_word); }},
        {"dropline_22", [] { return num(door.xtrn_unused.signed_numbers[1]); }},
        {"dropline_flags", [] { return num(door.xtrn_unused.yes_flags); }},
        {"dropline_25", [] { return str(door.xtrn_unused.texts[0].c_str()); }},
        {"dropline_26", [] { return str(door.xtrn_unused.texts[1].c_str()); }},
        {"dropline_27", [] { return str(door.xtrn_unused.texts[2].c_str()); }},
        {"dropline_28", [] { return str(door.xtrn_unused.texts[3].c_str()); }},
        {"dropline_29", [] { return str(door.xtrn_unused.texts[4].c_str()); }},
        {"dropline_30", [] { return str(door.xtrn_unused.texts[5].c_str()); }},
        {"status_word_addr", [] { return num(door.status_word_addr); }},
        {"xtrn_count", [] { return num(door.xtrn_count); }},
        // The name table joined with "|"; "(none)" when there is no table.
        {"xtrn_names",
         [] {
             // A missing table is told apart from a table of empty names, which would otherwise
             // both give an empty text. The check also comes before the loop reads through the
             // pointer.
             if (!door.xtrn_names)
                 return std::string("(none)");
             std::string joined;
             // The bar goes before each name but the first, so empty names stay visible. Four
             // names of which the second and third are empty give "  Trade Wars|||Chess".
             for (int i = 0; i < door.xtrn_count; ++i)
                 joined += (i ? "|" : "") + str(door.xtrn_names[i]);
             return joined;
         }},
        {"dropline_b1", [] { return str(door.xtrn_unused.untrimmed[0].c_str()); }},
        {"dropline_b2", [] { return str(door.xtrn_unused.untrimmed[1].c_str()); }},
        {"dropline_b3", [] { return str(door.xtrn_unused.untrimmed[2].c_str()); }},
        {"dropline_b4", [] { return str(door.xtrn_unused.untrimmed[3].c_str()); }},
        {"dropline_b5", [] { return num(door.xtrn_unused.hex_number); }},
        {"dropline_b6", [] { return str(door.xtrn_unused.trimmed[0].c_str()); }},
        {"dropline_b7", [] { return str(door.xtrn_unused.trimmed[1].c_str()); }},
        {"caller_zip", [] { return str(door.caller_zip.c_str()); }},
        {"dropline_b9", [] { return str(door.xtrn_unused.untrimmed[4].c_str()); }},
        {"dropline_b10", [] { return str(door.xtrn_unused.untrimmed[5].c_str()); }},
        {"idle_options", [] { return num(door.idle_options); }},
        {"dropline_b12", [] { return str(door.xtrn_unused.trimmed[2].c_str()); }},
    };
    return table;
}

using checks_t = std::vector<std::pair<std::string, std::string>>;

// What the sample gives, field by field, read with the node directory
// "node1/". The untrimmed fields keep the line feed of a shorter line.
const checks_t every_field = {
    {"caller_name", "JOHN CALLER"},
    {"board_name", "The Sample Board"},
    {"sysop_name", "SAM SYSOP"},
    {"chat_name", "CHAT GUEST"},
    {"node_status_dir", "node1/../ctrl/"},
    {"board_data_dir", "node1/../data/"},
    {"node_count", "4"},
    {"this_node", "2"},
    {"seconds_left", "3600"},
    {"caller_term", "3"},
    {"caller_rows", "24"},
    {"dropline_12", "-12"},
    {"caller_level", "50"},
    {"caller_birth", "04/15/71"},
    {"dropline_16", "Q"},
    {"caller_number", "7"},
    {"caller_phone", "555-123-4567"},
    {"status_check", "1"},
    {"dropline_20", "20"},
    {"dropline_21", "42"},
    {"dropline_22", "-22"},
    {"dropline_flags", "1"},
    {"dropline_25", "L25"},
    {"dropline_26", "L26"},
    {"dropline_27", "L27"},
    {"dropline_28", "L28"},
    {"dropline_29", "L29"},
    {"dropline_30", "L30"},
    {"status_word_addr", "3735928559"},
    {"xtrn_count", "3"},
    {"xtrn_names", "Trade Wars|Lord|Chess"},
    {"dropline_b1", "B1\n"},
    {"dropline_b2", "B2\n"},
    {"dropline_b3", "B3\n"},
    {"dropline_b4", "B4\n"},
    {"dropline_b5", "31"},
    {"dropline_b6", "B6"},
    {"dropline_b7", "B7"},
    {"caller_zip", "10001"},
    {"dropline_b9", "B9\n"},
    {"dropline_b10", "B10\n"},
    {"idle_options", "3"},
    {"dropline_b12", "B12"},
};

// A case can work at two levels. `values` changes the data before the lines are made from it, as
// for the list of names; `lines` then changes or cuts the finished lines, for text that the values
// could not express. The cases name their members, so those left out keep the defaults here, and
// the members must be given in this order.
struct drop_case {
    std::string name;
    std::function<void(drop_values &)> values = [](drop_values &) {};
    std::function<void(lines_t &)> lines = [](lines_t &) {};
    checks_t checks;
    std::string line_end = "\r\n";
};
void PrintTo(const drop_case &c, std::ostream *os) { *os << c.name; }

// Sets line `n` (1-based) of the file.
std::function<void(lines_t &)> set_lines(std::vector<std::pair<int, std::string>> edits)
{
    // The edits are copied into the function, because it runs in the test after the argument is
    // gone. at() throws for a line number outside the file, so a wrong number in a case fails
    // instead of writing outside the vector.
    return [edits](lines_t &l) {
        for (const auto &[n, text] : edits)
            l.at(static_cast<std::size_t>(n - 1)) = text;
    };
}

// Keeps lines 1 to `n`.
std::function<void(lines_t &)> keep_lines(int n)
{
    // Meant for cutting. An `n` above the number of lines would add empty lines instead, because
    // resize() also grows the vector.
    return [n](lines_t &l) { l.resize(static_cast<std::size_t>(n)); };
}

// 23 letters, two spaces and five more letters. One text tells the two orders of work apart:
// cutting to 25 and then trimming leaves 23 characters, while trimming first and then cutting to
// 25 keeps both spaces at the end.
const std::string name30 = "ABCDEFGHIJKLMNOPQRSTUVW  XYZZZ"; // spaces at 23 and 24
const std::string x38 = std::string(38, 'x');
// 38 + 2 + 4 = 44 characters. A cut at 40 ends just behind the two spaces, so trimming afterwards
// gives back exactly x38.
const std::string pad40 = x38 + "  tail";                      // the cut leaves spaces to trim

std::vector<drop_case> drop_cases()
{
    return {
        {.name = "EveryLineCrLf", .checks = every_field},
        {.name = "EveryLineLf", .checks = every_field, .line_end = "\n"},

        // text N, then trimmed
        {.name = "Name30KeepsFirst25ThenTrims",
         .lines = set_lines({{1, name30}}),
         .checks = {{"caller_name", "ABCDEFGHIJKLMNOPQRSTUVW"}}},
        {.name = "NameKeepsLeadingSpacesLosesTab",
         .lines = set_lines({{1, "  JOHN\tthe caller  "}}),
         .checks = {{"caller_name", "  JOHN"}}},
        {.name = "NamesOf40CutThenTrimmed",
         .lines = set_lines({{2, pad40}, {3, pad40 + "x"}, {4, x38 + "yz" + "more"}}),
         .checks = {{"board_name", x38}, {"sysop_name", x38}, {"chat_name", x38 + "yz"}}},
        {.name = "Lines25To30CutAt40ThenTrimmed",
         .lines = set_lines({{25, pad40}, {28, "  indented\tnote"}, {30, x38 + "yz" + "more"}}),
         .checks = {{"dropline_25", x38}, {"dropline_28", "  indented"}, {"dropline_30", x38 + "yz"},
                    {"dropline_26", "L26"}}},
        {.name = "B6B7CutAt30ThenTrimmed",
         .lines = set_lines({{B(6), std::string(28, 'b') + "  zz"}, {B(7), std::string(35, 'c')}}),
         .checks = {{"dropline_b6", std::string(28, 'b')}, {"dropline_b7", std::string(30, 'c')}}},
        {.name = "ZipCutAt10ThenTrimmed",
         .lines = set_lines({{B(8), "12345     X"}}),
         .checks = {{"caller_zip", "12345"}}},
        {.name = "ZipLongerThan10", .lines = set_lines({{B(8), "123456789012"}}),
         .checks = {{"caller_zip", "1234567890"}}},

        // trimmed, then text 25
        {.name = "B12TrimmedThenCutKeepsInnerSpaces",
         .lines = set_lines({{B(12), name30}}),
         .checks = {{"dropline_b12", "ABCDEFGHIJKLMNOPQRSTUVW  "}}},
        {.name = "B12TabCut", .lines = set_lines({{B(12), "B12 \t note"}}),
         .checks = {{"dropline_b12", "B12"}}},

        // untrimmed texts keep the line feed of a shorter line
        {.name = "BirthShortKeepsLineFeed", .lines = set_lines({{15, "4/5/71"}}),
         .checks = {{"caller_birth", "4/5/71\n"}}},
        {.name = "BirthOf7FillsWithLineFeed", .lines = set_lines({{15, "1/15/71"}}),
         .checks = {{"caller_birth", "1/15/71\n"}}},
        {.name = "BirthLongCutAt8", .lines = set_lines({{15, "04/15/1971"}}),
         .checks = {{"caller_birth", "04/15/19"}}},
        {.name = "BirthEmptyIsLineFeed", .lines = set_lines({{15, ""}}),
         .checks = {{"caller_birth", "\n"}}},
        {.name = "BirthShortLf", .lines = set_lines({{15, "4/5/71"}}),
         .checks = {{"caller_birth", "4/5/71\n"}}, .line_end = "\n"},
        {.name = "PhoneKeepsSpacesAndLineFeed", .lines = set_lines({{18, " 555-1234  "}}),
         .checks = {{"caller_phone", " 555-1234  \n"}}},
        {.name = "PhoneCutAt12", .lines = set_lines({{18, "555-123-45678"}}),
         .checks = {{"caller_phone", "555-123-4567"}}},
        {.name = "B1ToB4Untrimmed",
         .lines = set_lines({{B(1), "short"}, {B(2), std::string(30, 'w')}, {B(3), ""}, {B(4), "A\rB  "}}),
         .checks = {{"dropline_b1", "short\n"},
                    {"dropline_b2", std::string(26, 'w')},
                    {"dropline_b3", "\n"},
                    {"dropline_b4", "A\rB  \n"}}},
        {.name = "B9B10Untrimmed",
         .lines = set_lines({{B(9), "  nine\t "}, {B(10), std::string(27, 't')}}),
         .checks = {{"dropline_b9", "  nine\t \n"}, {"dropline_b10", std::string(26, 't')}}},

        // numbers, each limited to its field's range: a value outside it is
        // the nearest end of the range, never its low bits
        {.name = "NumbersOutsideTheirRangeTakeItsEnd",
         .lines = set_lines({{7, "300"},
                             {8, "4294967295"},
                             {9, "70000"},
                             {11, "-1"},
                             {12, "4294967295"},
                             {13, "300"},
                             {17, "65537"},
                             {19, "256"},
                             {20, "-1"},
                             {22, "2147483648"},
                             {31, "-1"},
                             {B(11), "65539"}}),
         .checks = {{"node_count", "255"},
                    {"this_node", "255"},
                    {"seconds_left", "65535"},
                    {"caller_rows", "-1"},
                    {"dropline_12", "2147483647"},
                    {"caller_level", "255"},
                    {"caller_number", "65535"},
                    {"status_check", "255"},
                    {"dropline_20", "0"},
                    {"dropline_22", "2147483647"},
                    {"status_word_addr", "0"},
                    {"idle_options", "65535"}}},
        {.name = "NumbersWithSignsSpacesAndText",
         .lines = set_lines({{7, " +12abc"},
                             {8, "\t3"},
                             {9, "abc"},
                             {11, "200"},
                             {12, "-2147483648"},
                             {13, "128"},
                             {22, "99999999999"},
                             {31, "4294967296"},
                             {B(11), "-1"}}),
         .checks = {{"node_count", "12"},
                    {"this_node", "3"},
                    {"seconds_left", "0"},
                    {"caller_rows", "127"},
                    {"dropline_12", "-2147483648"},
                    {"caller_level", "128"},
                    {"dropline_22", "2147483647"},
                    {"status_word_addr", "4294967295"},
                    {"idle_options", "0"}}},
        // A system operator's level above 127 is read whole, not as a
        // negative number.
        {.name = "LevelsAbove127", .lines = set_lines({{13, "200"}, {31, "305419896"}}),
         .checks = {{"caller_level", "200"}, {"status_word_addr", "305419896"}}},
        {.name = "Level255", .lines = set_lines({{13, "255"}}), .checks = {{"caller_level", "255"}}},
        {.name = "LevelMinusOne", .lines = set_lines({{13, "-1"}}), .checks = {{"caller_level", "0"}}},

        // hexadecimal
        {.name = "Line21Hex", .lines = set_lines({{21, "1aF"}}), .checks = {{"dropline_21", "431"}}},
        {.name = "Line21KeepsLow16Bits", .lines = set_lines({{21, "12345"}}),
         .checks = {{"dropline_21", "9029"}}},
        {.name = "Line21StopsAtSpace", .lines = set_lines({{21, "12 34"}}), .checks = {{"dropline_21", "18"}}},
        {.name = "Line21TrimmedFirst", .lines = set_lines({{21, "1F\t9"}}), .checks = {{"dropline_21", "31"}}},
        {.name = "B5Hex32Bits", .lines = set_lines({{B(5), "DEADBEEF"}}),
         .checks = {{"dropline_b5", "3735928559"}}},
        {.name = "B5KeepsLow32Bits", .lines = set_lines({{B(5), "123456789"}}),
         .checks = {{"dropline_b5", "591751049"}}},

        // line 10: the first character, case matters
        {.name = "TerminalY", .lines = set_lines({{10, "Y"}}), .checks = {{"caller_term", "3"}}},
        {.name = "TerminalYes", .lines = set_lines({{10, "Yes"}}), .checks = {{"caller_term", "3"}}},
        {.name = "TerminalM", .lines = set_lines({{10, "M"}}), .checks = {{"caller_term", "1"}}},
        {.name = "TerminalLowerY", .lines = set_lines({{10, "y"}}), .checks = {{"caller_term", "0"}}},
        {.name = "TerminalLowerM", .lines = set_lines({{10, "m"}}), .checks = {{"caller_term", "0"}}},
        {.name = "TerminalN", .lines = set_lines({{10, "N"}}), .checks = {{"caller_term", "0"}}},
        {.name = "TerminalEmpty", .lines = set_lines({{10, ""}}), .checks = {{"caller_term", "0"}}},

        // lines 23 and 24: Y in either case
        {.name = "FlagsLowerY23", .lines = set_lines({{23, "y"}, {24, "N"}}),
         .checks = {{"dropline_flags", "1"}}},
        {.name = "FlagsLowerY24", .lines = set_lines({{23, "n"}, {24, "yes"}}),
         .checks = {{"dropline_flags", "2"}}},
        {.name = "FlagsBoth", .lines = set_lines({{23, "Y"}, {24, "y"}}), .checks = {{"dropline_flags", "3"}}},
        {.name = "FlagsNone", .lines = set_lines({{23, ""}, {24, "x"}}), .checks = {{"dropline_flags", "0"}}},

        {.name = "Line16FirstCharacter", .lines = set_lines({{16, "Zed"}}), .checks = {{"dropline_16", "Z"}}},

        // lines 5 and 6: the directory rule
        {.name = "DotDirectoriesBelowNodeDirectory",
         .lines = set_lines({{5, "..\\ctrl\\"}, {6, ".\\..\\data\\   "}}),
         .checks = {{"node_status_dir", "node1/../ctrl/"}, {"board_data_dir", "node1/./../data/"}}},
        {.name = "DotDirectoryTakesTheWholeLine",
         .lines = set_lines({{5, "./../ctrl/" + std::string(50, '/') + "  "}}),
         .checks = {{"node_status_dir", "node1/./../ctrl/" + std::string(50, '/')}}},
        // (the directories must exist: door_init opens NODE.DAB and NAME.DAT
        // in them; runs of separators stand for length)
        {.name = "OtherDirectoriesTakeTheWholeLine",
         .lines = set_lines({{5, "ctrl\\" + std::string(35, '/') + "../ctrl/"},
                             {6, "data\\" + std::string(35, '/') + "..\\data\\   "}}),
         .checks = {{"node_status_dir", "ctrl/" + std::string(35, '/') + "../ctrl/"},
                    {"board_data_dir", "data/" + std::string(35, '/') + "../data/"}}},
        // the longest that leave room for NODE.DAB and USER/NAME.DAT in 255
        {.name = "LongDirectoriesWhole",
         .lines = set_lines({{5, "ctrl" + std::string(243, '/')}, {6, "data" + std::string(238, '/') + "\tnote"}}),
         .checks = {{"node_status_dir", "ctrl" + std::string(243, '/')},
                    {"board_data_dir", "data" + std::string(238, '/')}}},
        {.name = "DotDirectoryWhole",
         .lines = set_lines({{5, "./" + std::string(231, '/') + "../ctrl/"}}),
         .checks = {{"node_status_dir", "node1/./" + std::string(231, '/') + "../ctrl/"}}},

        // a line of any length is one line, its field cut to its width
        {.name = "Name82IsOneLine",
         .lines = set_lines({{1, std::string(82, 'A')}}),
         .checks = {{"caller_name", std::string(25, 'A')},
                    {"board_name", "The Sample Board"},
                    {"sysop_name", "SAM SYSOP"},
                    {"xtrn_names", "Trade Wars|Lord|Chess"},
                    {"caller_zip", "10001"},
                    {"dropline_b12", "B12"}}},
        {.name = "Line80IsOneLine",
         .lines = set_lines({{2, std::string(80, 'b')}}),
         .checks = {{"board_name", std::string(40, 'b')}, {"sysop_name", "SAM SYSOP"}, {"chat_name", "CHAT GUEST"}}},
        {.name = "Line80IsOneLineLf",
         .lines = set_lines({{2, std::string(80, 'b')}}),
         .checks = {{"board_name", std::string(40, 'b')}, {"sysop_name", "SAM SYSOP"}, {"chat_name", "CHAT GUEST"}},
         .line_end = "\n"},
        {.name = "Line79IsOneLine",
         .lines = set_lines({{2, std::string(79, 'b')}}),
         .checks = {{"board_name", std::string(40, 'b')}, {"sysop_name", "SAM SYSOP"}}},
        {.name = "LineLongerThanTheReaderKeeps",
         .lines = set_lines({{4, std::string(5000, 'c')}, {18, "555-123-4567" + std::string(3000, '9')}}),
         .checks = {{"chat_name", std::string(40, 'c')},
                    {"node_status_dir", "node1/../ctrl/"},
                    {"caller_phone", "555-123-4567"},
                    {"status_check", "1"},
                    {"caller_zip", "10001"}}},
        {.name = "UntrimmedLongLineLosesItsLineFeed",
         .lines = set_lines({{B(1), std::string(80, 'b') + "xy"}}),
         .checks = {{"dropline_b1", std::string(26, 'b')}, {"dropline_b2", "B2\n"}, {"dropline_b3", "B3\n"}}},
        {.name = "LongNameCutTo80",
         .lines = set_lines({{33, std::string(80, 'N') + "Lord"}}),
         .checks = {{"xtrn_names", std::string(80, 'N') + "|Lord|Chess"}, {"dropline_b1", "B1\n"}}},
        {.name = "NumberLineLongerThan80",
         .lines = set_lines({{7, std::string(100, ' ') + "12"}}),
         .checks = {{"node_count", "12"}, {"this_node", "2"}}},

        // external-program names
        {.name = "NamesTrimmedEmptyKept",
         .values = [](drop_values &v) { v.xtrn_names = {"  Trade Wars  \tdoor 1", "", "   ", "Chess\r"}; },
         .checks = {{"xtrn_count", "4"},
                    {"xtrn_names", "  Trade Wars|||Chess"},
                    {"dropline_b1", "B1\n"},
                    {"caller_zip", "10001"}}},
        {.name = "NoNames",
         .values = [](drop_values &v) { v.xtrn_names = {}; },
         .checks = {{"xtrn_count", "0"}, {"xtrn_names", "(none)"}, {"dropline_b1", "B1\n"},
                    {"dropline_b12", "B12"}}},

        // optional lines (what a file that ends before B5 leaves in the
        // fields after line 32 is the kit's own business)
        {.name = "EndsBeforeLine32",
         .lines = keep_lines(31),
         .checks = {{"status_word_addr", "3735928559"}, {"xtrn_count", "0"}, {"xtrn_names", "(none)"}}},
        {.name = "EndsAfterB5",
         .lines = keep_lines(B(5)),
         .checks = {{"dropline_b4", "B4\n"},
                    {"dropline_b5", "31"},
                    {"dropline_b6", ""},
                    {"dropline_b7", ""},
                    {"caller_zip", ""},
                    {"dropline_b9", ""},
                    {"dropline_b10", ""},
                    {"idle_options", "0"},
                    {"dropline_b12", ""}}},
        {.name = "EndsAfterB6",
         .lines = keep_lines(B(6)),
         .checks = {{"dropline_b6", "B6"}, {"caller_zip", ""}, {"idle_options", "0"}}},
        {.name = "EndsAfterB10",
         .lines = keep_lines(B(10)),
         .checks = {{"caller_zip", "10001"}, {"dropline_b10", "B10\n"}, {"idle_options", "0"}, {"dropline_b12", ""}}},
    };
}

// A board under a fresh directory, which is the current directory while the
// test runs, so that the node directory is the short "node1/".
class DoorInit : public ::testing::Test {
protected:
    // Unlike a board that waits for options, this one is written here, complete and with the
    // sample values. A test starts from a board that works and then replaces or deletes the one
    // file it is about. The starting directory is kept before the chdir so that TearDown() can
    // return to it.
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("drop");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(home.keep());
        board_options options;
        options.drop = sample_drop();
        board = make_board(root, options);
        ASSERT_EQ(chdir(root.c_str()), 0);
        door.node_path.assign("node1/");
    }
    // The sleep hook is cleared because `fake` outlives the fixture, and a hook could still refer
    // to things of the finished test. The directory is left before it is removed, and a failed
    // return is only recorded so that the removal still takes place.
    void TearDown() override
    {
        fake.on_sleep = nullptr;
        if (!home.go_back())
            ADD_FAILURE() << "cannot return to " << home.path();
        remove_tree(root);
    }

    // Replaces the whole XTRN.DAT that SetUp() wrote. It has effect only before door_init(), which
    // reads the file when it is called.
    void write_drop(const lines_t &lines, const std::string &line_end = "\r\n")
    {
        write_file(board.node_dir + "XTRN.DAT", join_lines(lines, line_end));
    }

    std::string root;
    cwd_keeper home;
    board_layout board;
};

class DropLine : public DoorInit, public ::testing::WithParamInterface<drop_case> {};

// Runs the steps in the one order that works: the values are changed first, drop_lines() turns
// them into lines, and the line edits come last. Edits made before drop_lines() would have nothing
// to work on.
TEST_P(DropLine, Converts)
{
    const drop_case &c = GetParam();
    drop_values values = sample_drop();
    c.values(values);
    lines_t lines = drop_lines(values);
    c.lines(lines);
    write_drop(lines, c.line_end);
    // The file holds the line ends the case asks for, or the case tests
    // nothing of its own.
    const std::string written = read_file(board.node_dir + "XTRN.DAT");
    // The two sides must agree: no CR anywhere for LF files, at least one for CR LF files. The
    // cases that put a CR inside a line use CR LF ends, so their extra CR does not upset the
    // check.
    ASSERT_EQ(written.find('\r') == std::string::npos, c.line_end == "\n") << "line ends of the fixture";

    door_init();

    // Only the fields that the case lists are compared, so a case that must prove its neighbours
    // unharmed has to name them too, as Name82IsOneLine does.
    for (const auto &[field, expected] : c.checks) {
        auto read = fields().find(field);
        // A field name that is not in the table is a mistake in the case. ASSERT ends the test
        // here, before the end iterator would be used on the next line.
        ASSERT_NE(read, fields().end()) << field;
        EXPECT_EQ(read->second(), expected) << field;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DropLine, ::testing::ValuesIn(drop_cases()),
                         [](const auto &info) { return info.param.name; });

// The operator learns which line held a value its field cannot hold.
TEST_F(DoorInit, ValueOutsideItsRangeIsToldToTheOperator)
{
    // The level's range ends at 255, so 300 is both replaced and reported. The other sample values
    // fit their fields, and for that reason exactly one line to the operator is expected. It
    // carries the line number, the path, the value as read and the value used.
    drop_values values = sample_drop();
    values.level = 300;
    write_drop(drop_lines(values));
    door_init();
    EXPECT_EQ(door.caller_level, 255);
    ASSERT_EQ(fake.operator_lines.size(), 1u);
    EXPECT_EQ(fake.operator_lines[0], "line 13 of node1/XTRN.DAT: 300 is outside 0 to 255; taken as 255");
}

TEST_F(DoorInit, StatusOverrideReplacesLine31AndIsUsedOnce)
{
    std::string override_path = board.node_dir + "INTRCRVN.DAT";
    // Two lines are written but only the first counts: the address becomes 305419896, and the 77
    // below it has no effect.
    write_file(override_path, "305419896\r\n77\r\n");

    door_init();
    EXPECT_EQ(door.status_word_addr, 305419896u);
    EXPECT_FALSE(path_exists(override_path)) << "the file is deleted once read";

    // With the override deleted, the same drop file gives its own address again. If the file were
    // left in place, this second call would still report 305419896.
    door_init();
    EXPECT_EQ(door.status_word_addr, 3735928559u) << "the next start-up uses line 31 again";
}

TEST_F(DoorInit, StatusOverrideIsANumber)
{
    write_file(board.node_dir + "INTRCRVN.DAT", "  4294967297 segment\n");
    door_init();
    EXPECT_EQ(door.status_word_addr, 1u);
}

// A second door_init reads the drop file afresh.
TEST_F(DoorInit, SecondCallReadsEverythingAgain)
{
    // The first call fills every field from the full sample. That is needed for what follows,
    // since a value can only be seen to be emptied or kept if it was there before.
    door_init();
    EXPECT_EQ(door.idle_options, 3);

    drop_values values = sample_drop();
    values.caller_name = "MARY MODEM";
    values.xtrn_names = {"Poker", "Go"};
    lines_t lines = drop_lines(values);
    // 32 lines up to the count, two names and B1 to B5 make 39. The ZIP code (B8) and the idle
    // options (B11) are therefore absent, and the two fields are expected to behave differently:
    // the text is emptied and the number stays 3.
    lines.resize(32 + 2 + 5); // two names; the file ends after B5
    write_drop(lines);
    // Moves the fake clock on by 90 seconds, given in nanoseconds. The start time must follow it,
    // which shows that the second call takes the time anew and does not keep the first one's.
    fake.mono_ns += 90LL * 1000000000;
    door.caller_name.assign("CHANGED BY THE FIRST QUESTION");

    door_init();
    EXPECT_STREQ(door.caller_name.c_str(), "MARY MODEM");
    ASSERT_EQ(door.xtrn_count, 2);
    ASSERT_NE(door.xtrn_names, nullptr);
    EXPECT_STREQ(door.xtrn_names[0], "Poker");
    EXPECT_STREQ(door.xtrn_names[1], "Go");
    EXPECT_STREQ(door.caller_zip.c_str(), "") << "a missing text line empties its field";
    EXPECT_EQ(door.idle_options, 3) << "a missing line B11 leaves the value as it was";
    EXPECT_EQ(door.started_at, fake.wall_base + 90) << "the time limit counts from the second call";
    EXPECT_GE(kit.node_handle, 0);
    // F_GETFL returns the access mode together with other flags, so O_ACCMODE masks out the rest
    // before the comparison. The handle must be open for both reading and writing after the second
    // call too.
    EXPECT_EQ(fcntl(kit.node_handle, F_GETFL) & O_ACCMODE, O_RDWR);
}

TEST_F(DoorInit, SetsTheKitDefaults)
{
    // Each setting first gets a value other than its default. Without that, the test would pass
    // even if door_init() left them alone, because they might already hold the right values.
    kit.hotkey_attr = 1;
    kit.text_attr = 1;
    door.idle_warn = 1;
    door.idle_limit = 1;
    kit.line_count = 9;
    kit.default_msg_node = 3;
    kit.output_aborted = 1;
    kit.carry_text.assign("left over");
    kit.idle_yield_version = 0;
    // The fake time of day is the base plus the whole seconds of the running clock: 1234567 + 5 =
    // 1234572. The extra 999 nanoseconds must not change the result.
    fake.wall_base = 1234567;
    fake.mono_ns = 5LL * 1000000000 + 999;

    door_init();

    EXPECT_EQ(kit.hotkey_attr, 15);
    EXPECT_EQ(kit.text_attr, 2);
    EXPECT_EQ(door.idle_warn, 180);
    EXPECT_EQ(door.idle_limit, 300);
    EXPECT_EQ(kit.line_count, 0);
    EXPECT_EQ(kit.default_msg_node, 0);
    EXPECT_EQ(kit.output_aborted, 0);
    EXPECT_TRUE(kit.carry_text.empty());
    EXPECT_EQ(door.started_at, 1234572);
    // The sample's terminal line is "Y", so the start-up sends the sequence for the normal
    // attribute and notes 7 as the current one. A terminal without colour codes stays at 0, which
    // DoorInitTerminal checks.
    EXPECT_EQ(kit.current_attr, 7);
    EXPECT_NE(kit.idle_yield_version, 0) << "the key wait's yield is always there";
}

struct terminal_case {
    const char *name;
    const char *line_10;
    std::string sent;
    int attr_after;
};
void PrintTo(const terminal_case &c, std::ostream *os) { *os << c.name; }

class DoorInitTerminal : public DoorInit, public ::testing::WithParamInterface<terminal_case> {};

// Follows what is sent and what is remembered together. The second door_init() must send nothing,
// so the remembered attribute has to survive from one call to the next instead of being reset.
TEST_P(DoorInitTerminal, NormalAttributeAtStart)
{
    lines_t lines = drop_lines(sample_drop());
    lines[9] = GetParam().line_10;
    write_drop(lines);
    door_init();
    EXPECT_EQ(take_output(), GetParam().sent);
    EXPECT_EQ(kit.current_attr, GetParam().attr_after);
    door_init();
    EXPECT_EQ(take_output(), "") << "the second call finds attribute 7 already set";
}

// Colour and monochrome both understand the sequence and end at attribute 7. For "N" nothing may
// be sent, as the caller would see the raw characters, and the attribute stays 0.
INSTANTIATE_TEST_SUITE_P(Cases, DoorInitTerminal,
                         ::testing::Values(terminal_case{"Colour", "Y", "\x1b[0m", 7},
                                           terminal_case{"Monochrome", "M", "\x1b[0m", 7},
                                           terminal_case{"NoAnsi", "N", "", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DoorInit, NodeFileIsSharedWithEveryone)
{
    // Another node holds NODE.DAB whole: door_init opens it all the same,
    // at once, and takes no lock of its own.
    std::string node_file = board.ctrl_dir + "NODE.DAB";
    {
        // The other holder lives only inside this block. Its lock has to be gone before the probe
        // below, or the probe would find that lock and say nothing about door_init().
        lock_test::lock_holder other;
        ASSERT_TRUE(other.hold(node_file, F_WRLCK));
        door_init();
        // No time slept on the fake clock means that the open did not wait for the lock and did
        // not retry. The output holds only the normal attribute, so no error was shown either.
        EXPECT_EQ(fake.slept_ns, 0);
        EXPECT_EQ(take_output(), "\x1b[0m");
    }
    ASSERT_GE(kit.node_handle, 0);
    EXPECT_EQ(fcntl(kit.node_handle, F_GETFL) & O_ACCMODE, O_RDWR);
    // A whole-file write lock can be granted only if nobody holds a part of the file. This shows
    // that door_init() keeps the file open without leaving a lock on it.
    EXPECT_EQ(lock_test::probe_lock(node_file, F_WRLCK), lock_test::PROBE_GRANTED);
    char record[15];
    // Reads the second 15 bytes of the file, so it needs more than one record there. pread() takes
    // its own offset and leaves the position of the kit's handle where it was.
    EXPECT_EQ(pread(kit.node_handle, record, sizeof record, 15), 15) << "the records are readable";
}

TEST_F(DoorInit, InstallsTheConsoleBreakHandler)
{
    // SIGINT is set to be ignored first, so a handler found afterwards must have been installed by
    // door_init(). The earlier setting goes into `saved`, since signal handling belongs to the
    // whole test program.
    struct sigaction ignore = {}, saved = {}, now = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &saved);

    door_init();
    sigaction(SIGINT, nullptr, &now);
    bool installed = now.sa_handler != SIG_IGN && now.sa_handler != SIG_DFL;
    EXPECT_TRUE(installed);
    // The signal is raised only when a real handler is in place, because the default action would
    // end the test program. raise() returns after the handler has run, so the flag can be checked
    // at once.
    if (installed) {
        raise(SIGINT);
        EXPECT_EQ(kit.output_aborted, 1) << "the break sets the flag and the program goes on";
    }
    // Puts back the setting from before the test. The checks above are EXPECT and not ASSERT, so a
    // failure does not skip this line and leave the handler to later tests.
    sigaction(SIGINT, &saved, nullptr);
}

struct width_case {
    const char *name;
    std::string bytes;
    int width;
};
void PrintTo(const width_case &c, std::ostream *os) { *os << c.name; }

class NameWidth : public DoorInit, public ::testing::WithParamInterface<width_case> {};

TEST_P(NameWidth, ProbedFromByte25)
{
    // Replaces the name file before the start-up, because door_init() works out the width and no
    // later call in this test does.
    write_file(board.data_dir + "USER/NAME.DAT", GetParam().bytes);
    door_init();
    EXPECT_EQ(kit.name_width, GetParam().width);
}

// The byte at offset 25 decides, and only a CR there means 25. 25 characters and a CR are just
// enough to have that byte. A line feed in the same place, a file of exactly 25 bytes and an empty
// file all give the default of 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameWidth,
    ::testing::Values(width_case{"Records25", name_file_bytes({"SAM SYSOP", "JOHN CALLER"}, 25), 25},
                      width_case{"Records30", name_file_bytes({"SAM SYSOP", "JOHN CALLER"}, 30), 30},
                      width_case{"OneRecord25", name_file_bytes({"SAM SYSOP"}, 25), 25},
                      width_case{"Exactly26Bytes", std::string(25, 'x') + "\r", 25},
                      width_case{"LineFeedAt25", std::string(25, 'x') + "\n", 30},
                      width_case{"Only25Bytes", std::string(25, 'x'), 30},
                      width_case{"Empty", "", 30}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- start-up failures: exact message, exit code 1 ----

using ::testing::ExitedWithCode;

::testing::Matcher<const std::string &> exactly(const std::string &text) { return ::testing::Eq(text); }

// EXPECT_EXIT runs door_init() in a child process and compares the exit code and the text on
// standard error. The exit therefore does not end the test program, and the whole output has to
// match, not just a part of it.
TEST_F(DoorInit, MissingDropFile)
{
    unlink((board.node_dir + "XTRN.DAT").c_str());
    // Plain console output; the writer sends the line feed as CR LF.
    EXPECT_EXIT(door_init(), ExitedWithCode(1), exactly("Can't open node1/XTRN.DAT\r\n"));
}

TEST_F(DoorInit, MissingNodeFile)
{
    lines_t lines = drop_lines(sample_drop());
    lines[9] = "N"; // no escape sequence ahead of the message
    write_drop(lines);
    unlink((board.ctrl_dir + "NODE.DAB").c_str());
    EXPECT_EXIT(door_init(), ExitedWithCode(1), exactly("\r\r\n\aError opening node1/../ctrl/NODE.DAB\r\r\n"));
}

// A directory longer than its field is a start-up failure naming the line,
// never cut to another directory.
struct long_dir_case {
    const char *name;
    int line;
    std::string text;
};

class TooLongDirectory : public DoorInit, public ::testing::WithParamInterface<long_dir_case> {};

TEST_P(TooLongDirectory, EndsWithCodeOne)
{
    const long_dir_case &tc = GetParam();
    lines_t lines = drop_lines(sample_drop());
    lines[9] = "N";
    lines[static_cast<std::size_t>(tc.line - 1)] = tc.text;
    write_drop(lines);
    EXPECT_EXIT(door_init(), ExitedWithCode(1),
                exactly("Line " + std::to_string(tc.line) +
                        " of node1/XTRN.DAT: the directory is longer than 255 characters\r\r\n"));
}

// The first case is one character over: 1 + 254 + 1 = 256. In the last one the "x" behind 2000
// spaces keeps them from being trimmed away. The line must be refused for its length although the
// part that is kept may look like a short directory.
INSTANTIATE_TEST_SUITE_P(
    Lines, TooLongDirectory,
    ::testing::Values(long_dir_case{"Absolute256", 5, "/" + std::string(254, 'c') + "/"},
                      // "node1/" makes the 250 characters of the line 256
                      long_dir_case{"DotBelowTheNodeDirectory", 6, "./" + std::string(247, 'd') + "/"},
                      long_dir_case{"LongerThanTheReaderKeeps", 6, "/d/" + std::string(2000, ' ') + "x"}),
    [](const ::testing::TestParamInfo<long_dir_case> &info) { return std::string(info.param.name); });

// A directory that fits, but leaves no room for a file name behind it: the
// path is reported, never cut, and the open fails as for a missing file.
TEST_F(DoorInit, PathTooLongForTheFileName)
{
    lines_t lines = drop_lines(sample_drop());
    lines[9] = "N";
    const std::string dir = "/" + std::string(248, 'c') + "/"; // 250 + NODE.DAB is 258
    lines[4] = dir;
    write_drop(lines);
    // Two messages are expected in this order. The first comes from building the path and gives it
    // in full with its length. The second comes from the open, which was left with an empty path,
    // so no name follows "Error opening".
    EXPECT_EXIT(door_init(), ExitedWithCode(1),
                exactly("\r\r\nPath too long (258 characters, at most 255): " + dir + "NODE.DAB\r\r\n" +
                        "\r\r\n\aError opening \r\r\n"));
}

// The node file is still in place, so the start-up gets as far as the name file and fails there.
// As with the node file, this is fatal for XTRN.DAT, while with DOOR.SYS the names are simply
// unknown.
TEST_F(DoorInit, MissingNameFile)
{
    lines_t lines = drop_lines(sample_drop());
    lines[9] = "N";
    write_drop(lines);
    unlink((board.data_dir + "USER/NAME.DAT").c_str());
    EXPECT_EXIT(door_init(), ExitedWithCode(1),
                exactly("\r\r\n\aError opening node1/../data/USER/NAME.DAT\r\r\n"));
}

} // namespace

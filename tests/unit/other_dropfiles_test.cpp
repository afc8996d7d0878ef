// door_init on the boards of today's hosts: DOOR32.SYS (with the answers of
// a DOOR.SYS of the same caller beside it), DORINFOn.DEF and CHAIN.TXT, each
// line the kit uses converted into the door context, each file found in
// the node directory in either case or named on the command line, and what
// the board description says each holds.
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"
#include "door_fields.h"
#include "fake_platform.h"
#include "test_dirs.h"

using namespace doorkit;

namespace {

const std::vector<std::string> door32_sample = {
    "0", "-1", "115200", "Some Host 1.0", "12", "JOHN CALLER", "JOHNNY", "60", "45", "1", "3",
};

const std::vector<std::string> dorinfo_sample = {
    "THE BOARD", "SAM", "SYSOP", "COM0", "38400 BAUD,N,8,1", "0", "JOHN", "CALLER", "SPRINGFIELD", "1", "55", "30",
    "-1",
};

// Starts from 31 lines of "0" and fills in those the checks look at. The indexes here count from
// 0, while set_line counts from 1: set_line(10, ...) changes lines[9], the rows.
std::vector<std::string> chain_sample()
{
    std::vector<std::string> lines(31, "0");
    lines[0] = "27";
    lines[1] = "JOHNNY";
    lines[2] = "JOHN CALLER";
    lines[9] = "40";
    lines[10] = "255";
    lines[13] = "1";
    lines[15] = "5400.000";
    lines[22] = "THE BOARD";
    lines[23] = "SAM SYSOP";
    return lines;
}

using lines_edit = std::function<void(std::vector<std::string> &)>;

// The rows of the table are filled in by position, so the order of these fields matters. The last
// two have defaults, and rows with no DOOR.SYS beside the file leave them out.
struct reader_case {
    std::string name;
    std::string file;                // in the node directory
    std::vector<std::string> lines;
    // Does nothing, but has to be callable: the test runs the edit for each row, and calling an
    // empty std::function throws.
    lines_edit edit = [](std::vector<std::string> &) {};
    field_checks checks;
    bool door_sys_beside = false;    // the fixture's DOOR.SYS (JOHN CALLER, 555-123-4567, 04/15/71)
    std::string door_sys_caller = "JOHN CALLER";
};
void PrintTo(const reader_case &c, std::ostream *os) { *os << c.name; }

lines_edit set_line(std::size_t number, std::string value)
{
    // Captures by value because the lambda outlives this call. `number` is the line as one counts
    // in the file, from 1, and must lie within the sample.
    return [number, value](std::vector<std::string> &lines) { lines[number - 1] = value; };
}

// What the unedited sample must give. The sample has no phone, birth date or city, so the holds_
// fields say 0 for them; an empty value alone would not tell "not given" from "given but empty".
const field_checks door32_fields = {
    {"format", "DOOR32.SYS"}, {"line", "console"},     {"host_software", "Some Host 1.0"},
    {"caller_number", "12"},  {"caller_name", "JOHN CALLER"},                    {"caller_level", "60"},
    {"seconds_left", "2700"}, {"caller_term", "3"},   {"this_node", "3"},        {"caller_rows", "0"},
    {"caller_phone", ""},     {"caller_birth", ""},   {"holds_phone", "0"},      {"holds_birth", "0"},
    {"caller_real_name", "JOHN CALLER"},              {"caller_handle", "JOHNNY"},  {"holds_real_name", "1"},
    {"holds_city", "0"},
};

// Works on its own copy of `base`, so the shared expectations stay as they are for the other rows.
// A key that `base` lacks, such as caller_city for DOOR32.SYS, is added.
field_checks with(field_checks base, const field_checks &changes)
{
    for (const auto &[k, v] : changes)
        base[k] = v;
    return base;
}

std::vector<reader_case> reader_cases()
{
    // The node is 1 here because most rows use DORINFO1.DEF or a name that falls back to node 1.
    // The rows for nodes 12 and 255 override it.
    const field_checks dorinfo_fields = {
        {"format", "DORINFOn.DEF"}, {"board_name", "THE BOARD"}, {"sysop_name", "SAM SYSOP"},
        {"caller_name", "JOHN CALLER"}, {"caller_term", "3"},    {"caller_level", "55"},
        {"seconds_left", "1800"},   {"this_node", "1"},          {"caller_number", "0"},
        {"holds_phone", "0"},       {"holds_birth", "0"},        {"caller_city", "SPRINGFIELD"},
        {"holds_city", "1"},        {"holds_real_name", "0"},
    };
    // The time line of CHAIN.TXT is already in seconds, with decimals: "5400.000" must come out as
    // 5400, not multiplied by 60. The node is 1 because the file names none.
    const field_checks chain_fields = {
        {"format", "CHAIN.TXT"},    {"caller_number", "27"},     {"caller_name", "JOHN CALLER"},
        {"caller_rows", "40"},      {"caller_level", "255"},     {"caller_term", "3"},
        {"seconds_left", "5400"},   {"board_name", "THE BOARD"}, {"sysop_name", "SAM SYSOP"},
        {"this_node", "1"},         {"holds_phone", "0"},        {"caller_real_name", "JOHN CALLER"},
        {"caller_handle", "JOHNNY"}, {"holds_real_name", "1"},   {"holds_city", "0"},
    };
    auto same = [](std::vector<std::string> &) {};
    // In DOOR32.SYS a time of 3600 is past 1440, so it is kept as 3600 seconds; 1440 is taken as
    // minutes, and 86400 seconds is cut to 65535. Answers from a DOOR.SYS beside it count only
    // when it names the same caller, by real name or alias and in either case: "johnny" matches
    // JOHNNY, MARY MODEM does not.
    return {
        {"Door32Local", "DOOR32.SYS", door32_sample, same, door32_fields},
        {"Door32LowerCaseName", "door32.sys", door32_sample, same, door32_fields},
        {"Door32Telnet", "DOOR32.SYS", door32_sample,
         [](std::vector<std::string> &l) { l[0] = "2"; l[1] = "7"; },
         with(door32_fields, {{"line", "socket 7"}})},
        {"Door32AliasWhenNoRealName", "DOOR32.SYS", door32_sample, set_line(6, ""),
         with(door32_fields, {{"caller_name", "JOHNNY"}, {"caller_real_name", ""}})},
        {"Door32SecondsInTheMinutesField", "DOOR32.SYS", door32_sample, set_line(9, "3600"),
         with(door32_fields, {{"seconds_left", "3600"}})},
        {"Door32PlainEmulation", "DOOR32.SYS", door32_sample, set_line(10, "0"),
         with(door32_fields, {{"caller_term", "0"}})},
        // Emulations past ANSI (Avatar, RIP, Max Graphics) all take ANSI.
        {"Door32AvatarIsAnsi", "DOOR32.SYS", door32_sample, set_line(10, "2"), door32_fields},
        {"Door32MaxGraphicsIsAnsi", "DOOR32.SYS", door32_sample, set_line(10, "4"), door32_fields},
        // A day of minutes is still minutes (cut to the field's 65535
        // seconds); a minute more is a host writing seconds.
        {"Door32ADayOfMinutes", "DOOR32.SYS", door32_sample, set_line(9, "1440"),
         with(door32_fields, {{"seconds_left", "65535"}})},
        {"Door32PastADayIsSeconds", "DOOR32.SYS", door32_sample, set_line(9, "1441"),
         with(door32_fields, {{"seconds_left", "1441"}})},
        {"Door32HandleWhole", "DOOR32.SYS", door32_sample,
         [](std::vector<std::string> &l) { l[0] = "2"; l[1] = "65535"; },
         with(door32_fields, {{"line", "socket 65535"}})},
        {"Door32HandleNotANumber", "DOOR32.SYS", door32_sample,
         [](std::vector<std::string> &l) { l[0] = "2"; l[1] = "9x"; },
         with(door32_fields, {{"line", "bad socket 9x"}})},
        {"Door32LevelWhole", "DOOR32.SYS", door32_sample, set_line(8, "65000"),
         with(door32_fields, {{"caller_level", "65000"}})},
        {"Door32AnswersFromDoorSysOfTheSameCaller", "DOOR32.SYS", door32_sample, same,
         with(door32_fields, {{"caller_phone", "555-123-4567"}, {"caller_birth", "04/15/71"}, {"holds_phone", "1"},
                              {"holds_birth", "1"}, {"caller_city", "SPRINGFIELD, IL"}, {"holds_city", "1"}}),
         true},
        {"Door32AnswersFromDoorSysNamingTheAlias", "DOOR32.SYS", door32_sample, same,
         with(door32_fields, {{"caller_phone", "555-123-4567"}, {"holds_phone", "1"}, {"caller_birth", "04/15/71"},
                              {"holds_birth", "1"}, {"holds_city", "1"}}),
         true, "johnny"},
        {"Door32NoAnswersFromAnotherCallersDoorSys", "DOOR32.SYS", door32_sample, same, door32_fields, true,
         "MARY MODEM"},
        {"DorinfoOne", "DORINFO1.DEF", dorinfo_sample, same, dorinfo_fields},
        {"DorinfoOfNodeTwelveLowerCase", "dorinfo12.def", dorinfo_sample, same,
         with(dorinfo_fields, {{"this_node", "12"}})},
        // No node in the name, node 0, or one past 255: node 1.
        {"DorinfoWithoutANumber", "DORINFO.DEF", dorinfo_sample, same, dorinfo_fields},
        {"DorinfoOfNodeZero", "DORINFO0.DEF", dorinfo_sample, same, dorinfo_fields},
        {"DorinfoOfNode255", "DORINFO255.DEF", dorinfo_sample, same, with(dorinfo_fields, {{"this_node", "255"}})},
        {"DorinfoOfNode256", "DORINFO256.DEF", dorinfo_sample, same, dorinfo_fields},
        {"DorinfoNoLastName", "DORINFO1.DEF", dorinfo_sample, set_line(8, ""),
         with(dorinfo_fields, {{"caller_name", "JOHN"}})},
        {"DorinfoPlain", "DORINFO1.DEF", dorinfo_sample, set_line(10, "0"),
         with(dorinfo_fields, {{"caller_term", "0"}})},
        {"ChainTxt", "CHAIN.TXT", chain_sample(), same, chain_fields},
        {"ChainTxtLowerCaseAliasWhenNoRealName", "chain.txt", chain_sample(), set_line(3, ""),
         with(chain_fields, {{"caller_name", "JOHNNY"}, {"caller_real_name", ""}})},
        {"ChainTxtNoAnsi", "CHAIN.TXT", chain_sample(), set_line(14, "0"), with(chain_fields, {{"caller_term", "0"}})},
        // Rows up to 255 are the page's; more are 255.
        {"ChainTxtTallScreen", "CHAIN.TXT", chain_sample(), set_line(10, "200"),
         with(chain_fields, {{"caller_rows", "200"}})},
        {"ChainTxtRowsPast255", "CHAIN.TXT", chain_sample(), set_line(10, "300"),
         with(chain_fields, {{"caller_rows", "255"}})},
    };
}

// TEST_P runs the table through this fixture, and the TEST_F cases use it for its set-up alone.
// Those have no parameter and must not call GetParam().
class OtherDropFile : public ::testing::TestWithParam<reader_case> {
protected:
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("otherdrop");
        ASSERT_FALSE(root.empty());
        // Remembers the working directory before the chdir below changes it for the whole process.
        ASSERT_TRUE(home.keep());
        options.xtrn_dat = false;
        options.host_files = false;
        ASSERT_EQ(chdir(root.c_str()), 0);
        // The path is relative, so it depends on the chdir to the board's root just before.
        door.node_path.assign("node1/");
        // `door` is shared by all tests in the program. A file name left by an earlier test would
        // be read instead of searching the node directory.
        door.dropfile_name.clear();
        door.line_named = LINE_AS_DROPFILE_SAYS;
    }
    void TearDown() override
    {
        // Leaves the directory before removing it, or later tests would start in one that no
        // longer exists. ADD_FAILURE reports the problem without returning, so the tree is still
        // removed.
        if (!home.go_back())
            ADD_FAILURE() << "cannot return to " << home.path();
        remove_tree(root);
    }
    std::string root;
    cwd_keeper home;
    board_options options;
};

TEST_P(OtherDropFile, Converts)
{
    const reader_case &c = GetParam();
    // The options must be complete before make_board, which lays out the board from them, the
    // DOOR.SYS included.
    options.door_sys = c.door_sys_beside;
    options.door_sys_drop.caller_name = c.door_sys_caller;
    board_layout board = make_board(root, options);
    // The case is shared and constant, so the edit works on a copy of its lines.
    std::vector<std::string> lines = c.lines;
    c.edit(lines);
    write_file(board.node_dir + c.file, join_lines(lines));

    // The reading alone: a socket the file names is not this test's to use.
    ASSERT_TRUE(door_inspect());

    // EXPECT rather than ASSERT, so one run reports all the fields that came out wrong, each by
    // name.
    for (const auto &[name, value] : c.checks)
        EXPECT_EQ(door_field(name), value) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, OtherDropFile, ::testing::ValuesIn(reader_cases()),
                         [](const auto &info) { return info.param.name; });

// --node N is the node where the drop file names none (CHAIN.TXT) or is
// node 1's file on every node (DORINFO1.DEF, DORINFO.DEF); a file that names
// its node keeps it.
TEST_F(OtherDropFile, NamedNodeWhereTheFileNamesNone)
{
    struct named_case {
        const char *file;
        std::vector<std::string> lines;
        int expected;
    };
    const named_case cases[] = {{"DORINFO1.DEF", dorinfo_sample, 3},
                                {"DORINFO.DEF", dorinfo_sample, 3},
                                {"DORINFO12.DEF", dorinfo_sample, 12},
                                {"CHAIN.TXT", chain_sample(), 3},
                                {"DOOR32.SYS", door32_sample, 3}}; // its line 11 says 3 itself
    // One board serves all the rounds. Each round names its own file, so those left by earlier
    // rounds do not decide what is read.
    board_layout board = make_board(root, options);
    for (const named_case &c : cases) {
        std::vector<std::string> lines = c.lines;
        if (std::string(c.file) == "DOOR32.SYS")
            lines[10] = "3";
        write_file(board.node_dir + c.file, join_lines(lines));
        door.dropfile_name.assign((board.node_dir + c.file).c_str());
        door.named_node = 3;
        ASSERT_TRUE(door_inspect()) << c.file;
        EXPECT_EQ(door.this_node, c.expected) << c.file;
        door.named_node = 0;
        ASSERT_TRUE(door_inspect()) << c.file;
        EXPECT_EQ(door.this_node, c.expected == 12 ? 12 : std::string(c.file) == "DOOR32.SYS" ? 3 : 1) << c.file;
    }
}

// Named on the command line, the name decides the format.
TEST_F(OtherDropFile, NamedFileOfEachFormat)
{
    board_layout board = make_board(root, options);
    // Each pair is a name in some mix of upper and lower case and the format it must be taken for.
    const std::vector<std::pair<std::string, std::string>> named = {
        {"door32.sys", "DOOR32.SYS"}, {"DORINFO4.DEF", "DORINFOn.DEF"}, {"Chain.Txt", "CHAIN.TXT"}};
    for (const auto &[file, format] : named) {
        std::vector<std::string> lines = format == "DOOR32.SYS" ? door32_sample
                                         : format == "CHAIN.TXT" ? chain_sample()
                                                                 : dorinfo_sample;
        // Written with bare line feeds, so the reading of each format is also tried on files
        // without CR LF.
        write_file(board.node_dir + file, join_lines(lines, "\n"));
        door.dropfile_name.assign(("node1/" + file).c_str());
        door_init();
        EXPECT_EQ(door_field("format"), format) << file;
        EXPECT_EQ(door_field("caller_name"), "JOHN CALLER") << file;
        // Only this format carries the node in its name, so the 4 of DORINFO4.DEF is checked for
        // it alone.
        if (format == "DORINFOn.DEF") {
            EXPECT_EQ(door_field("this_node"), "4");
        }
        // Removed so that the next round starts without this file in the node directory.
        std::remove((board.node_dir + file).c_str());
    }
}

// The lowest DORINFOn.DEF of the node directory, when it holds no other.
TEST_F(OtherDropFile, DorinfoFoundWhateverItsNumber)
{
    board_layout board = make_board(root, options);
    write_file(board.node_dir + "DORINFO3.DEF", join_lines(dorinfo_sample));
    // No file is named here, so this is the search of the node directory. The sample itself has no
    // node, so the 3 checked below can only come from the file name.
    door_init();
    EXPECT_EQ(door_field("format"), "DORINFOn.DEF");
    EXPECT_EQ(door_field("this_node"), "3");
}

// DOOR32.SYS names the line; named on the command line, DOOR.SYS is read
// alone.
TEST_F(OtherDropFile, Door32SysWinsOverDoorSysUnlessDoorSysIsNamed)
{
    options.door_sys = true;
    board_layout board = make_board(root, options);
    write_file(board.node_dir + "DOOR32.SYS", join_lines(door32_sample));
    // Both files are in the node directory and none is named, so this call shows which one the
    // search prefers.
    door_init();
    EXPECT_EQ(door.dropfile_kind, DROPFILE_DOOR32_SYS);
    door.dropfile_name.assign("node1/DOOR.SYS");
    door_init();
    EXPECT_EQ(door.dropfile_kind, DROPFILE_DOOR_SYS);
    // The sample DOOR32.SYS gives caller number 12. Getting 7 shows that the second door_init
    // replaced what the first had read into the same `door`.
    EXPECT_EQ(door_field("caller_number"), "7");
}

TEST_F(OtherDropFile, SerialLineOfDoor32SysEndsTheRun)
{
    board_layout board = make_board(root, options);
    std::vector<std::string> lines = door32_sample;
    lines[0] = "1";
    write_file(board.node_dir + "DOOR32.SYS", join_lines(lines));
    // EXPECT_EXIT runs door_init in a child process, so its exit does not end the test program.
    // The pattern is matched against what the child writes to standard error, and the parentheses
    // are escaped because it is a regular expression.
    EXPECT_EXIT(door_init(), ::testing::ExitedWithCode(1), ::testing::ContainsRegex("names a serial line \\(comm type 1\\)"));
}

} // namespace

// door_init on a board whose host writes DOOR.SYS: each line the door uses
// converted into the door context, the long and the short form, CR LF and
// LF, the drop file found in either case or named explicitly, the host's
// other files optional, and the gate and question choice on what it gives.
#include <fcntl.h>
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
#include "verifier.h"

using namespace doorkit;

namespace {

// What the fixture's sample DOOR.SYS gives.
const field_checks sample_fields = {
    {"this_node", "1"},        {"caller_name", "JOHN CALLER"}, {"caller_phone", "555-123-4567"},
    {"caller_level", "50"},    {"seconds_left", "3600"},       {"caller_term", "3"},
    {"caller_rows", "24"},     {"caller_number", "7"},         {"caller_birth", "04/15/71"},
    {"sysop_name", "SAM SYSOP"}, {"caller_zip", ""},           {"board_name", ""},
    {"status_check", "0"},     {"xtrn_count", "0"},
};

// A board with DOOR.SYS in node1/ and no other host file, the current
// directory while the test runs.
class DoorSys : public ::testing::Test {
protected:
    // Only the options are set here; the board is not written yet, so each test can still change
    // them before it calls build(). The starting directory is kept before the chdir, because
    // TearDown() needs it to get back. A failed ASSERT ends SetUp(), and gtest then skips the test
    // body.
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("doorsys");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(home.keep());
        options.xtrn_dat = false;
        options.door_sys = true;
        options.host_files = false;
        ASSERT_EQ(chdir(root.c_str()), 0);
        // A relative path, which works because the board's root is the current directory. The
        // paths and messages the tests expect, such as "node1/DOOR.SYS", rely on this short form.
        door.node_path.assign("node1/");
    }
    // The test leaves the board's directory before the tree is removed, since that directory is
    // the current one. ADD_FAILURE only records the problem, so the removal still runs when the
    // return fails.
    void TearDown() override
    {
        if (!home.go_back())
            ADD_FAILURE() << "cannot return to " << home.path();
        remove_tree(root);
    }
    // Writes the files as the options stand at this moment, so a later change to the options needs
    // another build(). It also fills `board`, so a test that writes a file of its own through
    // board.node_dir does so after this call.
    void build() { board = make_board(root, options); }

    std::string root;
    cwd_keeper home;
    board_options options;
    board_layout board;
};

// One row of the conversion table. `checks` lists only what differs from sample_fields, and the
// test merges the two, so an empty list means that the result is exactly the sample's.
struct field_case {
    std::string name;
    // The default edit does nothing, but it is callable. An empty std::function would throw when
    // the test calls it.
    std::function<void(door_sys_values &)> values = [](door_sys_values &) {};
    field_checks checks;                // over the sample's fields
    std::string line_end = "\r\n";
    bool lower_case = false;        // door.sys
    int keep_lines = 0;             // cut the file after this many lines
};
// gtest finds this function through the type of its argument and prints the case by its name when
// a test fails, instead of dumping the bytes of the struct.
void PrintTo(const field_case &c, std::ostream *os) { *os << c.name; }

using values_edit = std::function<void(door_sys_values &)>;
const values_edit sample = [](door_sys_values &) {};

// Takes the edit and the checks first and the rarely changed settings last. The defaults repeat
// those of field_case, so a change to one set needs the same change in the other.
field_case make_case(std::string name, values_edit values, field_checks checks, std::string line_end = "\r\n",
                     bool lower_case = false, int keep_lines = 0)
{
    field_case c;
    c.name = std::move(name);
    c.values = std::move(values);
    c.checks = std::move(checks);
    c.line_end = std::move(line_end);
    c.lower_case = lower_case;
    c.keep_lines = keep_lines;
    return c;
}

// Some expected values are worked out. 45 minutes with no seconds give 45 * 60 = 2700. The
// 26-character name is cut to 25, which leaves 24 letters and a space, and the space is then
// trimmed. A date that matches no known form is only cut to 8 characters, so 07/04/976 ends as
// 07/04/97. Shorter phone numbers are padded on the left to 12 characters, which keeps the last
// four digits at offset 8.
std::vector<field_case> field_cases()
{
    // These helpers build an edit that changes one line. The text is captured by value, because
    // the edit runs in the test, long after the argument given here is gone.
    auto home = [](std::string phone) { return [phone](door_sys_values &v) { v.home_phone = phone; }; };
    auto birth = [](std::string date) { return [date](door_sys_values &v) { v.birth = date; }; };
    // The short form ends before the birth date and the system operator's name, so the cases that
    // use it expect both fields empty and the others as in the sample.
    auto short_form = [](door_sys_values &v) { v.long_form = false; };
    return {
        make_case("LongFormCrLf", sample, {}),
        make_case("LongFormLfLowerCaseName", sample, {}, "\n", true),
        make_case("ShortForm", short_form, {{"caller_birth", ""}, {"sysop_name", ""}}),
        make_case("ShortFormLf", short_form, {{"caller_birth", ""}, {"sysop_name", ""}}, "\n"),
        make_case("NodeAndName", [](door_sys_values &v) { v.node = 3; v.caller_name = "  MARY MODEM  "; },
                  {{"this_node", "3"}, {"caller_name", "MARY MODEM"}}),
        make_case("LongNameCutTo25", [](door_sys_values &v) { v.caller_name = "ABCDEFGHIJKLMNOPQRSTUVWX Z"; },
                  {{"caller_name", "ABCDEFGHIJKLMNOPQRSTUVWX"}}),
        // the phone question takes the last four of the digits
        make_case("PhoneWithSpaces", home("555 123 4567"), {{"caller_phone", "555-123-4567"}}),
        make_case("PhoneWithParentheses", home("(555) 123-4567"), {{"caller_phone", "555-123-4567"}}),
        make_case("PhoneWithCountryCode", home("+1 555.123.4567"), {{"caller_phone", "555-123-4567"}}),
        make_case("PhoneOfSevenDigits", home("123-4567"), {{"caller_phone", "    123-4567"}}),
        make_case("PhoneOfFourDigits", home("4567"), {{"caller_phone", "        4567"}}),
        make_case("PhoneOfThreeDigitsHoldsNone", home("567"), {{"caller_phone", ""}}),
        make_case("NoDigitsAtHomeTakesWork", home("NONE"), {{"caller_phone", "555-123-9999"}}),
        make_case("EmptyHomeTakesWork", home(""), {{"caller_phone", "555-123-9999"}}),
        make_case("NoPhoneAtAll", [](door_sys_values &v) { v.home_phone = ""; v.work_phone = "n/a"; },
                  {{"caller_phone", ""}}),
        make_case("MinutesWhenSecondsEmpty", [](door_sys_values &v) { v.seconds_left = ""; v.minutes_left = "45"; },
                  {{"seconds_left", "2700"}}),
        make_case("SecondsBeyondTheField", [](door_sys_values &v) { v.seconds_left = "100000"; },
                  {{"seconds_left", "65535"}}),
        make_case("NoTimeAtAll", [](door_sys_values &v) { v.seconds_left = ""; v.minutes_left = ""; },
                  {{"seconds_left", "0"}}),
        make_case("NoGraphics", [](door_sys_values &v) { v.graphics = "NG"; }, {{"caller_term", "0"}}),
        make_case("SevenBit", [](door_sys_values &v) { v.graphics = "7E"; }, {{"caller_term", "0"}}),
        make_case("GraphicsLowerCase", [](door_sys_values &v) { v.graphics = "gr"; }, {{"caller_term", "3"}}),
        // a level above the gate's signed range stays a system operator's
        make_case("LevelAbove127", [](door_sys_values &v) { v.level = "255"; }, {{"caller_level", "255"}}),
        make_case("LevelWhole", [](door_sys_values &v) { v.level = "65535"; }, {{"caller_level", "65535"}}),
        make_case("LevelBeyondItsField", [](door_sys_values &v) { v.level = "70000"; }, {{"caller_level", "65535"}}),
        make_case("LevelNinety", [](door_sys_values &v) { v.level = "90"; }, {{"caller_level", "90"}}),
        // Birth dates in every form hosts write become the MM/DD/YY the
        // caller answers; anything else stays as it stands.
        make_case("BirthWithFourDigitYear", birth("07/04/1976"), {{"caller_birth", "07/04/76"}}),
        make_case("BirthWithDashes", birth("07-04-76"), {{"caller_birth", "07/04/76"}}),
        make_case("BirthWithDashesAndFourDigits", birth("07-04-1976"), {{"caller_birth", "07/04/76"}}),
        make_case("BirthWithoutLeadingZeros", birth("7/4/1976"), {{"caller_birth", "07/04/76"}}),
        make_case("BirthOfTwoThousand", birth("01-01-2000"), {{"caller_birth", "01/01/00"}}),
        make_case("BirthMixedSeparatorsAsWritten", birth("07/04-76"), {{"caller_birth", "07/04-76"}}),
        make_case("BirthNoMonthAsWritten", birth("13/01/76"), {{"caller_birth", "13/01/76"}}),
        make_case("BirthThreeDigitYearAsWritten", birth("07/04/976"), {{"caller_birth", "07/04/97"}}),
        make_case("RowsAndUser", [](door_sys_values &v) { v.rows = "50"; v.user_number = "1234"; },
                  {{"caller_rows", "50"}, {"caller_number", "1234"}}),
        // missing lines are empty values
        make_case("EndsAfterLine20", sample,
                  {{"caller_rows", "0"}, {"caller_number", "0"}, {"caller_birth", ""}, {"sysop_name", ""}}, "\r\n",
                  false, 20),
        make_case("EndsAfterLine12", sample,
                  {{"caller_level", "0"}, {"seconds_left", "0"}, {"caller_term", "0"}, {"caller_rows", "0"},
                   {"caller_number", "0"}, {"caller_birth", ""}, {"sysop_name", ""}},
                  "\n", false, 12),
    };
}

class DoorSysField : public DoorSys, public ::testing::WithParamInterface<field_case> {};

// The order matters: the case edits the options, build() writes the board from them, the file is
// cut if asked, and only then does door_init() read it.
TEST_P(DoorSysField, Converts)
{
    const field_case &c = GetParam();
    c.values(options.door_sys_drop);
    options.lower_case_names = c.lower_case;
    options.drop_line_end = c.line_end;
    build();
    // The file is written again, shorter, over the one build() made. board_name() gives it the
    // same upper or lower case name, so that no second drop file appears beside the first.
    if (c.keep_lines > 0) {
        std::vector<std::string> lines = door_sys_lines(options.door_sys_drop);
        lines.resize(static_cast<std::size_t>(c.keep_lines));
        write_file(board.node_dir + board_name(options, "DOOR.SYS"), join_lines(lines, c.line_end));
    }

    door_init();

    EXPECT_EQ(door.dropfile_kind, DROPFILE_DOOR_SYS);
    EXPECT_EQ(std::string(door.dropfile_path.c_str()), "node1/" + board_name(options, "DOOR.SYS"));
    // Starts from the sample's values and replaces those the case names. All fields are then
    // compared, so a case about the phone also fails if its edit disturbs the level or the time
    // left. The field name is added to the message to tell the failures apart.
    field_checks expected = sample_fields;
    for (const auto &[name, value] : c.checks)
        expected[name] = value;
    for (const auto &[name, value] : expected)
        EXPECT_EQ(door_field(name), value) << name;
}

// The case name becomes part of the test name, so gtest wants it unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DoorSysField, ::testing::ValuesIn(field_cases()),
                         [](const auto &info) { return info.param.name; });

// ---- Which drop file ----

TEST_F(DoorSys, XtrnDatWinsOverDoorSys)
{
    // Both drop files are in the directory and no name is given, so door_init() has to choose. The
    // lower-case names show that the preference for XTRN.DAT does not depend on how the host
    // spells it.
    options.xtrn_dat = true;
    options.host_files = true;
    options.lower_case_names = true;
    options.drop.caller_name = "FROM XTRN";
    build();
    door_init();
    EXPECT_EQ(door.dropfile_kind, DROPFILE_XTRN);
    EXPECT_EQ(std::string(door.dropfile_path.c_str()), "node1/xtrn.dat");
    EXPECT_EQ(door_field("caller_name"), "FROM XTRN");
    // A second proof of the source: DOOR.SYS leaves the ZIP code empty, so a value here can only
    // come from XTRN.DAT.
    EXPECT_EQ(door_field("caller_zip"), "10001");
}

// `option` is the path handed to door_init(), while `kind` and `caller` are what it must lead to.
// The caller's name differs between the two formats, so it shows which file was really read.
struct named_case {
    const char *name;
    const char *option;
    dropfile_format kind;
    const char *caller;
    bool lower_case = false; // the board's files have lower-case names
};
void PrintTo(const named_case &c, std::ostream *os) { *os << c.name; }

class NamedDropFile : public DoorSys, public ::testing::WithParamInterface<named_case> {};

// The name given decides the format, whatever else the directory holds.
TEST_P(NamedDropFile, NameDecidesTheFormat)
{
    // Both drop files exist in every case, each with its own caller's name. If the given name were
    // ignored, the DOOR.SYS cases would report FROM XTRN.
    options.xtrn_dat = true;
    options.host_files = true;
    options.drop.caller_name = "FROM XTRN";
    options.door_sys_drop.caller_name = "FROM DOOR SYS";
    options.lower_case_names = GetParam().lower_case;
    build();
    // A DOOR.SYS under another name, for the case that asks for node1/DOOR1.SYS. It can be written
    // only after build(), which sets board.node_dir.
    write_file(board.node_dir + "DOOR1.SYS", join_lines(door_sys_lines(options.door_sys_drop)));
    door.dropfile_name.assign(GetParam().option);
    door_init();
    EXPECT_EQ(door.dropfile_kind, GetParam().kind);
    EXPECT_EQ(door_field("caller_name"), GetParam().caller);
}

// A name that is not XTRN.DAT in some mix of case is read as DOOR.SYS, as DOOR1.SYS shows. The
// cases also cross the spelling given with the spelling on disk: node1/door.sys has to find
// DOOR.SYS, and node1/Xtrn.Dat has to find xtrn.dat.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedDropFile,
    ::testing::Values(named_case{"DoorSys", "node1/DOOR.SYS", DROPFILE_DOOR_SYS, "FROM DOOR SYS"},
                      named_case{"DoorSysOtherCase", "node1/door.sys", DROPFILE_DOOR_SYS, "FROM DOOR SYS"},
                      named_case{"AnyOtherName", "node1/DOOR1.SYS", DROPFILE_DOOR_SYS, "FROM DOOR SYS"},
                      named_case{"XtrnDat", "node1/xtrn.dat", DROPFILE_XTRN, "FROM XTRN"},
                      named_case{"XtrnDatInLowerCase", "node1/xtrn.dat", DROPFILE_XTRN, "FROM XTRN", true},
                      named_case{"XtrnDatInAnyCase", "node1/Xtrn.Dat", DROPFILE_XTRN, "FROM XTRN", true}),
    [](const auto &info) { return std::string(info.param.name); });

using ::testing::ExitedWithCode;

// SetUp() has already turned XTRN.DAT off, so turning DOOR.SYS off leaves no drop file. The
// message names XTRN.DAT, the board's own format, and not the last name tried.
TEST_F(DoorSys, NeitherFileReportsTheBoardsOwn)
{
    options.door_sys = false;
    build();
    EXPECT_EXIT(door_init(), ExitedWithCode(1), ::testing::Eq("Can't open node1/XTRN.DAT\r\n"));
}

// The board does have a DOOR.SYS here. A file asked for by name is not replaced by another one, so
// the start-up ends although a usable drop file lies in the same directory.
TEST_F(DoorSys, NamedFileMissing)
{
    build();
    door.dropfile_name.assign("node1/DOOR9.SYS");
    EXPECT_EXIT(door_init(), ExitedWithCode(1), ::testing::Eq("Can't open node1/DOOR9.SYS\r\n"));
}

// The board's own host writing every name in lower case: each file is
// found, INTRCRVN.DAT read and deleted, NODE.DAB opened, the name file
// probed and used.
TEST_F(DoorSys, LowerCaseNamesOfTheBoardsOwnHost)
{
    options.xtrn_dat = true;
    options.door_sys = false;
    options.host_files = true;
    options.lower_case_names = true;
    options.name_width = 30;
    build();
    // Written after build() and in lower case like the rest. 4660 must reach status_word_addr, and
    // the file must be gone afterwards, which shows that reading and deleting use the same
    // spelling.
    write_file(board.node_dir + "intrcrvn.dat", "4660\r\n");
    door_init();
    EXPECT_EQ(door.dropfile_kind, DROPFILE_XTRN);
    EXPECT_EQ(door.status_word_addr, 4660u);
    EXPECT_FALSE(path_exists(board.node_dir + "intrcrvn.dat"));
    EXPECT_GE(kit.node_handle, 0);
    EXPECT_EQ(kit.name_width, 30);
    EXPECT_EQ(std::string(username(3)), "MARY MODEM");
    EXPECT_EQ(take_output(), "\x1b[0m") << "no error";
}

// ---- The host's other files are optional ----

TEST_F(DoorSys, RunsWithoutTheHostsOtherFiles)
{
    build();
    // The name is one that the board's own host uses, planted to show that with DOOR.SYS it is
    // left alone: the address stays 0 and the file is still there after the start-up.
    write_file(board.node_dir + "INTRCRVN.DAT", "1234\r\n");
    door_init();
    EXPECT_EQ(kit.node_handle, -1);
    EXPECT_FALSE(door.board.node_records);
    EXPECT_FALSE(door.board.user_names);
    EXPECT_EQ(kit.name_width, 30);
    EXPECT_EQ(door.status_word_addr, 0u) << "INTRCRVN.DAT belongs to the other host";
    EXPECT_TRUE(path_exists(board.node_dir + "INTRCRVN.DAT"));
    EXPECT_EQ(std::string(username(1)), "UNKNOWN USER");
    EXPECT_EQ(usernumber("JOHN CALLER"), 0);
    EXPECT_EQ(take_output(), "\x1b[0m") << "only the normal attribute, no error";
    // door_init() may be called again in one run. The node handle must still be -1, so the absence
    // of a node file is handled the same way on both calls.
    door_init(); // the second start-up of a run
    EXPECT_EQ(kit.node_handle, -1);
}

TEST_F(DoorSys, UsesTheNodeFileAndNamesBesideIt)
{
    build();
    // Three records are joined into one file, and door.node_count is expected to be 3, matching
    // the number of records written. The file is in lower case and the name file in upper case,
    // and both have to be found.
    std::string records;
    for (int i = 0; i < 3; ++i)
        records += node_record_bytes(node_values{});
    write_file(board.node_dir + "node.dab", records);
    make_dirs(board.node_dir + "USER/");
    write_file(board.node_dir + "USER/NAME.DAT", name_file_bytes({"SAM SYSOP", "JOHN CALLER"}, 25));
    door_init();
    EXPECT_GE(kit.node_handle, 0);
    EXPECT_TRUE(door.board.node_records);
    EXPECT_EQ(door.node_count, 3);
    EXPECT_EQ(kit.name_width, 25);
    EXPECT_EQ(std::string(username(2)), "JOHN CALLER");
}

// ---- The gate and the question choice on what DOOR.SYS holds ----

struct choice_case {
    const char *name;
    bool long_form;
    const char *home_phone;
    bool phone, birth; // held answers
};
void PrintTo(const choice_case &c, std::ostream *os) { *os << c.name; }

class DoorSysQuestions : public DoorSys, public ::testing::WithParamInterface<choice_case> {};

// The answers held are indexed 0 for the phone, 1 for the ZIP code and 2 for the birth date. "YYY"
// allows all three questions, so a question can be ruled out only because its answer is not held.
TEST_P(DoorSysQuestions, AsksOnlyWhatTheFileHolds)
{
    const choice_case &c = GetParam();
    options.door_sys_drop.long_form = c.long_form;
    options.door_sys_drop.home_phone = c.home_phone;
    build();
    door_init();
    held_answers held = answers_held();
    EXPECT_EQ(held.present[0], c.phone);
    EXPECT_FALSE(held.present[1]) << "DOOR.SYS has no ZIP code";
    EXPECT_EQ(held.present[2], c.birth);
    // The choice is random, so one draw proves little. Twenty fixed seeds give repeatable draws,
    // and none of them may pick a question without an answer. A question that is held is not
    // demanded, since a given seed need not pick it.
    for (unsigned seed = 0; seed < 20; ++seed) {
        seed_random(seed);
        question_kind q = choose_question("YYY", held);
        EXPECT_NE(q, QUESTION_ZIP);
        if (!c.birth) {
            EXPECT_NE(q, QUESTION_BIRTH);
        }
        if (!c.phone) {
            EXPECT_NE(q, QUESTION_PHONE);
        }
    }
}

// An empty home phone and one without digits both fall back to the work phone, so the phone answer
// counts as held in these cases too. The birth date follows the form alone: the long form has it,
// the short one does not.
INSTANTIATE_TEST_SUITE_P(
    Forms, DoorSysQuestions,
    ::testing::Values(choice_case{"LongForm", true, "555-123-4567", true, true},
                      choice_case{"ShortFormNoBirthDate", false, "555-123-4567", true, false},
                      choice_case{"WorkPhoneInstead", false, "", true, false},
                      choice_case{"NoPhoneDigits", true, "none", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DoorSys, WorkPhoneIsTheExpectedAnswer)
{
    options.door_sys_drop.home_phone = "unlisted";
    build();
    door_init();
    // The phone is held as 12 characters, here 555-123-9999. Skipping the 8 characters of
    // "555-123-" leaves the last four digits, the part the caller is asked for.
    EXPECT_EQ(std::string(door.caller_phone.c_str() + 8), "9999");
}

// Only the third letter is Y, so the birth date is the one question allowed, and the short form
// does not give it. With nothing left to ask, the choice must be QUESTION_NONE and not a question
// that is switched off.
TEST_F(DoorSys, ShortFormWithOnlyBirthDateAsksNothing)
{
    options.door_sys_drop.long_form = false;
    build();
    door_init();
    EXPECT_EQ(choose_question("NNY", answers_held()), QUESTION_NONE);
}

struct level_case {
    const char *level;
    gate_outcome outcome;
};

// The levels sit around the limit of 60 passed to decide_gate(): 59 still asks and 60 is enough.
// 255 checks that a level above 127 does not turn negative and fall below the limit.
TEST_F(DoorSys, GateOnTheLevelOfLine15)
{
    const level_case cases[] = {{"59", GATE_ASK}, {"60", GATE_TRUSTED}, {"95", GATE_SYSOP}, {"255", GATE_SYSOP}};
    // Each round writes DOOR.SYS again in the same directory and starts up afresh, so
    // door.caller_level has to be replaced on every call. The level in the message tells which
    // round failed.
    for (const level_case &c : cases) {
        options.door_sys_drop.level = c.level;
        build();
        door_init();
        EXPECT_EQ(decide_gate(false, 1, 60, door.caller_level), c.outcome) << "level " << c.level;
    }
}

} // namespace

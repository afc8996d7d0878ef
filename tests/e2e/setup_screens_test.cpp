// The installer's screens as the system operator sees them: the user
// check, the directory rule, the three question letters, a colour shown in
// its preview, and a second pass after "No" at the summary.
#include "config_file.h"
#include "setup_dialog.h"

using namespace doorkit;

namespace {

// The Ctrl-A byte that opens a colour code, so A + "h" + A + "b" is two codes in four bytes. As a
// std::string it also lets a sum that begins with it and a literal compile as concatenation.
const std::string A = "\001";

// Twenty users, so that numbers 12 and 20 have names.
std::vector<std::string> twenty_users()
{
    std::vector<std::string> names;
    // Counting starts at 1 while the vector starts at 0: element 11 is USER NUMBER 12 and the last
    // one, element 19, is USER NUMBER 20.
    for (int i = 1; i <= 20; ++i)
        names.push_back("USER NUMBER " + std::to_string(i));
    return names;
}

} // namespace

// ---- USER TO NOTIFY ----

// An entry of user 12 with fewer than four digits.
class SetupUserCheck : public SetupTest, public ::testing::WithParamInterface<const char *> {};

// Stops the pass at the user prompt, goes through the refusal and the second entry by hand, then
// gives the rest back to the script. The number is looked up even when the entry is refused, so
// both entries name user 12 before the warning appears.
TEST_P(SetupUserCheck, RefusesTwelveWithoutAllItsZerosAndTakesTwenty)
{
    options.user_names = twenty_users();
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "USER TO NOTIFY:", std::string(erase_field) + GetParam() + "\r");
    std::size_t user_step = step_at(pass, "USER TO NOTIFY:");
    // The end index is exclusive, so user_step + 1 also sends the short number. The script cannot
    // go further, because the program now waits for a key and asks the same question again.
    run_script(pass, 0, user_step + 1);

    std::string after_12 = output_until("[Hit a key] ");
    EXPECT_NE(after_12.find(wire("User to Notify: #12 USER NUMBER 12\r\n")), std::string::npos) << after_12;
    EXPECT_NE(after_12.find(wire("YOU MUST INCLUDE ALL PRECEDING '0's\r\n")), std::string::npos) << after_12;
    int row = find_row(s, "YOU MUST INCLUDE ALL PRECEDING '0's");
    // find_row gives -1 for a missing text, so the test has to stop here before that value is used
    // as a row.
    ASSERT_GE(row, 0);
    screen_cell warning = cell_at(s, row, 0);
    EXPECT_EQ(warning.fg, 1) << "red";
    EXPECT_TRUE(warning.bold);
    EXPECT_TRUE(warning.blink);
    send_keys(s, "x");

    // The screen is cleared and shows only this prompt, starting from the
    // file's value, not from 12.
    expect_then("USER TO NOTIFY:", "");
    // The prompt was awaited above without sending anything, so "0001" must be found in the output
    // that follows it. Only then is it erased and replaced.
    expect_then("0001", std::string(erase_field) + "0020\r");
    // This covers just the output between the second entry and the next prompt. Searching the
    // whole session for PRECEDING would find the first refusal again.
    std::string after_20 = output_until("LOG FILE PATH:");
    EXPECT_NE(after_20.find(wire("User to Notify: #20 USER NUMBER 20\r\n")), std::string::npos) << after_20;
    EXPECT_EQ(after_20.find("PRECEDING"), std::string::npos) << "0020 passes";
    // The explanation begins with a line break, so on a cleared screen row 0 stays empty and the
    // text lands on row 1.
    EXPECT_EQ(find_row(s, "Enter the Number of the user you want to notify when"), 1);
    EXPECT_EQ(find_row(s, "CREDITS TO ADD"), -1) << "the rest of the screen was cleared";

    // output_until has already consumed the LOG FILE PATH prompt, so its Enter is sent by hand and
    // the script resumes one step later.
    send_keys(s, enter_key);
    run_script(pass, step_at(pass, "LOG FILE PATH:") + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_notify_user], "0020");
}

INSTANTIATE_TEST_SUITE_P(ShortEntries, SetupUserCheck, ::testing::Values("12", "012"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // The third character tells the entries apart: "12"[2] is the
                             // terminating zero, "012"[2] is '2'. An entry added here needs at
                             // least two characters for this index to be valid, and its own name,
                             // since test names must be unique.
                             return std::string(info.param[2] ? "ThreeDigits" : "TwoDigits");
                         });

// ---- The directory rule ----

struct setup_directory_case {
    const char *name;
    std::string label;
    // Index into the lines of the written configuration file, not a screen row.
    int line;
    std::string typed;
    std::string stored;
};

// GoogleTest finds this overload through the type's namespace, so it must stay beside the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const setup_directory_case &c, std::ostream *os) { *os << c.name; }

using DirectoryRule = ::testing::WithParamInterface<setup_directory_case>;
// WithParamInterface adds GetParam() to the ordinary fixture, so SetupTest itself can still be
// used by the TEST_F cases.
class SetupDirectory : public SetupTest, public DirectoryRule {};

// The four entries cover both halves of the rule for both path prompts: "..\data" has its
// backslash turned round and a separator added, giving "../data/", while "/tmp/" already ends in
// one and must not get a second.
TEST_P(SetupDirectory, StoresTheEntryEndingInTheSeparator)
{
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, GetParam().label, erase_field + GetParam().typed + "\r");
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[GetParam().line], GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SetupDirectory,
    ::testing::Values(setup_directory_case{"NotifyPathWithoutSeparator", "NOTIFY MESSAGE PATH:", cfg_notify_path,
                                           "/tmp", "/tmp/"},
                      setup_directory_case{"NotifyPathWithBackslashes", "NOTIFY MESSAGE PATH:", cfg_notify_path,
                                           "..\\data", "../data/"},
                      setup_directory_case{"LogPathWithSeparator", "LOG FILE PATH:", cfg_log_dir, "/tmp/", "/tmp/"},
                      setup_directory_case{"LogPathWithBackslashes", "LOG FILE PATH:", cfg_log_dir, "..\\node1",
                                           "../node1/"}),
    [](const ::testing::TestParamInfo<setup_directory_case> &info) { return std::string(info.param.name); });

TEST_F(SetupTest, FullPathWithoutSeparatorIsAskedAgain)
{
    // The length comes from the field's own type, so the entry still fills the field exactly if
    // its size changes. A full field has no room left for the separator, which is what brings up
    // the message.
    const std::size_t capacity = decltype(quizgate_config::notify_path)::capacity();
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    const std::string full(capacity, 'p');
    type_at(pass, "NOTIFY MESSAGE PATH:", erase_field + rows_of(full, capacity));
    // The prompt starts again from the entry; rows after the first, which
    // start from the rest of it, are emptied.
    std::string retry = std::string(erase_field) + "/tmp\r";
    // With a capacity above 79 the entry runs on to a second row, which has to be erased and
    // entered as well, or the old p's would be joined to "/tmp". With 79 or less there is one row
    // and one Enter.
    if (capacity > 79)
        retry += std::string(erase_field) + "\r";
    // These steps follow the first answer at this prompt: the message is awaited with nothing
    // sent, then the same prompt comes back and gets the retry.
    then(pass, "NOTIFY MESSAGE PATH:",
         {{"MUST FIT IN " + std::to_string(notice_dir_longest) + " CHARACTERS", ""}, {"NOTIFY MESSAGE PATH:", retry}});
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_notify_path], "/tmp/");
}

// ---- The three questions ----

struct setup_questions_case {
    const char *name;
    std::string in_file;
    // Keystrokes for the phone, ZIP and birth date questions in the order they are asked, each
    // with its own Enter.
    std::string keys[3];
    std::string stored;
};

void PrintTo(const setup_questions_case &c, std::ostream *os) { *os << c.name; }

class SetupQuestions : public SetupTest, public ::testing::WithParamInterface<setup_questions_case> {};

// Checks the joined letters twice, in the line shown before the confirmation and in the file
// written at the end.
TEST_P(SetupQuestions, LettersAreJoinedAsTyped)
{
    options.config[cfg_questions] = GetParam().in_file;
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "PHONE NUMBER?:", GetParam().keys[0]);
    type_at(pass, "ZIP CODE?:", GetParam().keys[1]);
    type_at(pass, "BIRTH DATE?:", GetParam().keys[2]);
    std::size_t question = step_at(pass, "Is This Correct?");
    // The run stops short of the confirmation so that the Questions line is still unread when
    // output_until collects it.
    run_script(pass, 0, question);
    std::string shown = output_until("Is This Correct?");
    // The space after the letters closes the match: without it, an expected "yn" would also be
    // found in a longer result such as "ynY".
    EXPECT_NE(shown.find(wire("\r\nQuestions = " + GetParam().stored + " ")), std::string::npos) << shown;
    send_keys(s, enter_key);
    run_script(pass, question + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_questions], GetParam().stored);
}

// In the second case backspace removes each offered letter. The answers are y, nothing and n,
// which join to "yn", so the birth date's n now stands second, in the ZIP code's place. The third
// case starts from an empty line and needs no backspace.
INSTANTIATE_TEST_SUITE_P(
    Answers, SetupQuestions,
    ::testing::Values(setup_questions_case{"EnterKeepsYNY", "YNY", {"\r", "\r", "\r"}, "YNY"},
                      setup_questions_case{"EmptyAnswerMovesTheRestForward", "YNY", {"\by\r", "\b\r", "\bn\r"}, "yn"},
                      setup_questions_case{"AnyCharacterIsTaken", "", {"N\r", "x\r", "Y\r"}, "NxY"}),
    [](const ::testing::TestParamInfo<setup_questions_case> &info) { return std::string(info.param.name); });

TEST_F(SetupTest, NoAtTheQuestionsShowsTheScreenAgainWithTheLettersJustTyped)
{
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "PHONE NUMBER?:", "\bN\r");
    type_at(pass, "Is This Correct?", "N");
    // The repeated screen gets Enter at each question, so NYY can only appear if the N typed the
    // first time is offered again. The last step answers the second confirmation.
    then(pass, "Is This Correct?", {{"PHONE NUMBER?:", enter_key}, {"ZIP CODE?:", enter_key},
                                    {"BIRTH DATE?:", enter_key}, {"Questions = NYY", ""},
                                    {"Is This Correct?", enter_key}});
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_questions], "NYY");
}

// ---- A colour in its preview ----

TEST_F(SetupTest, ChangedHeaderColoursShowInThePreview)
{
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "Input Color Number 1 Now. ", erase_field + A + "h" + A + "b\r");
    type_at(pass, "Input Color Number 2 Now. ", erase_field + A + "y" + A + "h\r");
    std::size_t question = step_at(pass, "Is This What You Want?");
    run_script(pass, 0, question);
    std::string preview = output_until("Is This What You Want?");
    // After the normal attribute, two line breaks, the name in bright blue
    // and the version in bright yellow.
    EXPECT_NE(preview.find("\x1b[0m" + wire("\r\n\r\n") + "\x1b[1m\x1b[34m Corvane Information Verifier\x1b[33m v2.00"),
              std::string::npos)
        << preview;

    int row = find_row(s, "Corvane Information Verifier v2.00");
    ASSERT_GE(row, 0);
    // The position in the row's text serves as the screen column. The line starts with a space, so
    // the name is at column 1 and the version at column 30.
    int col = static_cast<int>(row_text(s, row).find("Corvane"));
    screen_cell name = cell_at(s, row, col);
    EXPECT_EQ(name.fg, 4) << "blue";
    EXPECT_TRUE(name.bold);
    int version_col = static_cast<int>(row_text(s, row).find("v2.00"));
    screen_cell version = cell_at(s, row, version_col);
    EXPECT_EQ(version.fg, 3) << "yellow";
    EXPECT_TRUE(version.bold);

    send_keys(s, enter_key);
    run_script(pass, question + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    // Both colours of a header line share one line of the file, joined without a separator.
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_header_1], A + "h" + A + "b" + A + "y" + A + "h");
}

// Typed codes in a colour field take no column on the terminal: the field
// is erased, edited and redrawn without touching its prompt, and the
// codes' letters show behind it once the entry is taken.
// (The redraw clears the line with ESC [s ESC [K ESC [u; the session hands
// ESC [s and ESC [u to libvterm 0.1.4 as ESC 7 and ESC 8, which it reads as
// a caller's terminal does.)
struct colour_field_case {
    const char *name;
    std::string keys;   // after Ctrl-X, Enter included
    std::string stored; // header colour 1 of line 1
};

void PrintTo(const colour_field_case &c, std::ostream *os) { *os << c.name; }

class SetupColourField : public SetupTest, public ::testing::WithParamInterface<colour_field_case> {};

// Each case types the field differently but must end with the same two codes, the same row on the
// screen and the same stored bytes.
TEST_P(SetupColourField, PromptStaysIntact)
{
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "Input Color Number 1 Now. ", erase_field + GetParam().keys);
    std::size_t next = step_at(pass, "Input Color Number 2 Now. ");
    run_script(pass, 0, next);
    // The next prompt shows that the first field has been taken and redrawn, so its row can be
    // read. On failure the output not yet consumed is printed.
    ASSERT_TRUE(wait_past("Input Color Number 2 Now. ")) << s.raw.substr(seen);
    EXPECT_EQ(row_of("Input Color Number 1"), "Input Color Number 1 Now. hb");
    send_keys(s, enter_key);
    run_script(pass, next + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    // The line also holds the second colour, so only the first four bytes, two codes of two bytes
    // each, are compared.
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_header_1].substr(0, 4), GetParam().stored);
}

// In BackspaceOverACode the two 0x7f keys remove the r and then its Ctrl-A, one byte each, before
// the b code is typed. HomeThenEnd moves across bytes that take no column and must leave them as
// they were.
INSTANTIATE_TEST_SUITE_P(
    Typed, SetupColourField,
    ::testing::Values(colour_field_case{"TwoCodes", A + "h" + A + "b\r", A + "h" + A + "b"},
                      colour_field_case{"BackspaceOverACode", A + "h" + A + "r\x7f\x7f" + A + "b\r", A + "h" + A + "b"},
                      colour_field_case{"HomeThenEnd", A + "h" + A + "b\x1b[H\x1b[F\r", A + "h" + A + "b"}),
    [](const ::testing::TestParamInfo<colour_field_case> &info) { return std::string(info.param.name); });

TEST_F(SetupTest, WrongAnswerMessageShowsItsCodesThenItsColour)
{
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "ENTER WRONG ANSWER MESSAGE NOW.", erase_field + A + "rWrong answer\r");
    // Occurrences count from 0. The three header lines, the question colour and the notification
    // lines ask this first, so index 5 is the question after the wrong answer message.
    std::size_t question = step_at(pass, "Is This What You Want?", 5);
    run_script(pass, 0, question);
    std::string shown = output_until("Is This What You Want?");
    // First the bytes as they are, then the text with its code carried out.
    std::size_t raw_at = shown.find(wire("\r\n") + A + "rWrong answer");
    // Searching from raw_at checks the order as well. If the raw text is missing, raw_at is npos
    // and this search fails too.
    std::size_t red_at = shown.find("\x1b[31mWrong answer", raw_at);
    EXPECT_NE(raw_at, std::string::npos) << shown;
    EXPECT_NE(red_at, std::string::npos) << shown;
    send_keys(s, enter_key);
    run_script(pass, question + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[27], A + "rWrong answer");
}

// ---- No at the summary ----

TEST_F(SetupTest, NoAtTheSummaryRunsEveryScreenAgainFromTheValuesJustEntered)
{
    build_board();
    // Taken after the board is built and before the installer starts, as the state the final file
    // is compared with.
    const file_facts before = facts_of(cfg_path());
    start_on_board();
    dialog_script first = enter_through_pass();
    type_at(first, "RUN CHANCE:", std::string(erase_field) + "5\r");
    type_at(first, "USER TO NOTIFY:", std::string(erase_field) + "0002\r");
    type_at(first, "LOG FILE PATH:", std::string(erase_field) + "../data\r");
    type_at(first, "Input Color for Question Now ", erase_field + A + "y\r");
    type_at(first, "Is Everything the way you want it?", "N");
    run_script(first);

    // The second pass: Enter everywhere keeps what the first pass entered,
    // the user to notify and the log directory included.
    dialog_script second = enter_through_pass();
    std::size_t reduce = step_at(second, "REDUCE LEVEL:");
    // Stopping at the next prompt leaves the RUN CHANCE row complete on the screen, so the value
    // offered on the second pass can be read from it.
    run_script(second, 0, reduce);
    expect_then("REDUCE LEVEL:", "");
    EXPECT_EQ(row_of("RUN CHANCE:"), "RUN CHANCE:5");
    send_keys(s, enter_key);
    std::size_t log = step_at(second, "LOG FILE PATH:");
    run_script(second, reduce + 1, log);
    expect_then("LOG FILE PATH:", "");
    // The first pass typed "../data" without a separator. The second offers the stored form, so
    // the slash is already there.
    expect_then("../data/", "");
    EXPECT_EQ(row_of("USER TO NOTIFY:"), "USER TO NOTIFY:0002");
    // This entry stands on the row below its label, whereas the user number shares its prompt's
    // row.
    EXPECT_EQ(row_text(s, find_row(s, "LOG FILE PATH:") + 1), "../data/");
    send_keys(s, enter_key);
    run_script(second, log + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);

    // The expected file is the sample with only the four entered lines replaced, so a change to
    // another line by either pass shows up as a difference.
    std::vector<std::string> lines = sample_config_lines();
    lines[cfg_run_chance] = "5";
    lines[cfg_notify_user] = "0002";
    lines[cfg_log_dir] = "../data/";
    lines[23] = A + "y";
    // Copying the earlier facts and replacing only the bytes requires the others to be unchanged
    // by the rewrite.
    file_facts expected = before;
    expected.bytes = join_lines(lines, "\r\n");
    EXPECT_EQ(facts_of(cfg_path()), expected);
    std::size_t titles = 0;
    // s.raw holds the output of both passes. Stepping at by one after a match keeps the loop from
    // finding the same title for ever.
    for (std::size_t at = 0; (at = s.raw.find("Installation Program", at)) != std::string::npos; ++at)
        ++titles;
    EXPECT_EQ(titles, 1u) << "the title is not shown again";
}

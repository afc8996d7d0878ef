// The installer never loses or breaks the operator's configuration: what
// it refuses at its prompts, whose the file stays, a symbolic link, a file
// it cannot read, a second pass, missing directories, previews as the door
// reads the file, a write that fails at each of its steps, and a break at
// the last question. Each case checks the file's bytes, owner and mode and
// the exit status.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "config_file.h"
#include "lock_holder.h"
#include "setup_dialog.h"

using namespace doorkit;

namespace {

// Written as a separate string and joined with the code letter, as in A + "h", which makes the two
// bytes 0x01 and h.
const std::string A = "\001";

// Takes the lines by value, so the caller's list stays as it was. `line` counts from 0 and is not
// checked, so it must lie inside the list.
std::string with_line(std::vector<std::string> lines, int line, const std::string &value)
{
    lines[static_cast<std::size_t>(line)] = value;
    return join_lines(lines, "\r\n");
}

// The bytes expected after one setting has changed. Comparing the whole file with them also
// catches a change in any other line or line ending.
std::string sample_with(int line, const std::string &value) { return with_line(sample_config_lines(), line, value); }

// The environment that makes one step of the write fail.
std::vector<std::string> failing_step(const std::string &step)
{
    // getenv gives null when the variable is unset, and a std::string must not be built from null,
    // hence the empty text in its place further down.
    const char *asan = std::getenv("ASAN_OPTIONS");
    // The preloaded library reads which call to fail from QUIZGATE_FAIL_STEP. AddressSanitizer
    // stops a program at its start when another library is loaded ahead of its runtime, so that
    // check is turned off. Options already set are kept in front: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    return {std::string("LD_PRELOAD=") + FILE_FAULT_LIB, "QUIZGATE_FAIL_STEP=" + step,
            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
}

} // namespace

// ---- USER TO NOTIFY takes four digits only ----

struct user_entry_case {
    // Becomes the end of the test's name, so it must be unique in its suite and hold no spaces or
    // punctuation.
    const char *name;
    // Typed between the key that empties the field and Enter.
    std::string keys;
};

// GoogleTest picks this up by the argument's type. Without it a failing case would be shown as a
// dump of the struct's bytes.
void PrintTo(const user_entry_case &c, std::ostream *os) { *os << c.name; }

class SetupUserEntry : public SetupTest, public ::testing::WithParamInterface<user_entry_case> {};

TEST_P(SetupUserEntry, TabIsRefusedAndThePromptStartsAgainFromTheValueBefore)
{
    build_board();
    const file_facts before = facts_of(cfg_path());
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "USER TO NOTIFY:", erase_field + GetParam().keys + "\r");
    // Steps with empty keys only wait for their text. The last two prove that the refused entry is
    // gone: the prompt comes again, "0001" must appear after it, and Enter then accepts that
    // value.
    then(pass, "USER TO NOTIFY:",
         {{"YOU MUST INCLUDE ALL PRECEDING '0's", ""}, {"[Hit a key] ", "x"}, {"USER TO NOTIFY:", ""},
          {"0001", enter_key}});
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    // Each setting ends at its old value, so even a pass with a refused entry must write back the
    // same bytes, owner and mode.
    EXPECT_EQ(facts_of(cfg_path()), before);
}

INSTANTIATE_TEST_SUITE_P(Entries, SetupUserEntry,
                         ::testing::Values(user_entry_case{"TwelveThenTab", "12\t"},
                                           user_entry_case{"TabAlone", "\t"}),
                         [](const ::testing::TestParamInfo<user_entry_case> &info) {
                             return std::string(info.param.name);
                         });

// ---- Whose the file is ----

TEST_F(SetupTest, FileOfAnotherUserAndGroupKeepsItsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    build_board();
    // Two different numbers, neither of them root's, so that an owner and group that were swapped
    // or reset to 0 would show.
    ASSERT_EQ(chown(cfg_path().c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(cfg_path().c_str(), 0600), 0);
    start_on_board();
    pass_setting_run_chance_5(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    file_facts expected{sample_with(cfg_run_chance, "5"), 1234, 5678, 0600};
    EXPECT_EQ(facts_of(cfg_path()), expected);
    EXPECT_EQ(s.raw.find("NOTE:"), std::string::npos) << "root keeps the owner: nothing to warn of";
}

// The board's file names in either case: the warning is about the file
// that the write replaces, found whatever the case of its name.
// The file is root's, or the installer's user's own in root's group, whose
// group alone is lost.
struct name_case {
    const char *name;
    bool lower_case;
    // Stays 0, for root, unless a case names another owner. The value 65534 is the user the
    // installer runs as, which leaves the group as the only thing to lose.
    unsigned file_uid = 0;
};

void PrintTo(const name_case &c, std::ostream *os) { *os << c.name; }

class SetupRunByAnotherUser : public SetupTest, public ::testing::WithParamInterface<name_case> {};

TEST_P(SetupRunByAnotherUser, TheSummarySaysTheOwnerWillChange)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "running the installer as another user needs root";
    options.lower_case_names = GetParam().lower_case;
    build_board();
    // The directories QUIZGATE.CFG names, so that no prompt warns of them.
    std::filesystem::create_directories(board.door_dir + "../data/MSGS");
    const std::string path = board.door_dir + (GetParam().lower_case ? "quizgate.cfg" : "QUIZGATE.CFG");
    // The board open to everyone, the configuration root's and readable.
    ASSERT_EQ(std::system(("chmod -R a+rwX " + root).c_str()), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const unsigned file_uid = GetParam().file_uid;
    ASSERT_EQ(chown(path.c_str(), file_uid, 0), 0);
    session_options o;
    o.program = "/usr/bin/setpriv";
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", setup_program(), board.node_dir};
    o.cwd = board.door_dir;
    ASSERT_TRUE(start_session(s, o));
    expect_then("Installation Program", "");
    expect_then("[Hit a key] ", "x");
    dialog_script pass = enter_through_pass();
    type_at(pass, "RUN CHANCE:", std::string(erase_field) + "5\r");
    std::size_t pause = step_at(pass, "[Hit a key] ");
    run_script(pass, 0, pause);
    std::string summary = output_until("[Hit a key] ");
    EXPECT_NE(summary.find(wire("NOTE: QUIZGATE.CFG is owned by user " + std::to_string(file_uid) +
                                ", group 0; the new file will be owned by\r\n"
                                "user 65534, group 65534 (only root can keep them).")),
              std::string::npos)
        << summary;
    send_keys(s, "x");
    expect_then("[Hit a key] ", "x"); // the note makes the summary a page and a row
    run_script(pass, pause + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    file_facts expected{sample_with(cfg_run_chance, "5"), 65534, 65534, 0644};
    EXPECT_EQ(facts_of(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SetupRunByAnotherUser,
                         ::testing::Values(name_case{"UpperCase", false}, name_case{"LowerCase", true},
                                           name_case{"OwnFileInAnotherGroup", false, 65534}),
                         [](const ::testing::TestParamInfo<name_case> &info) {
                             return std::string(info.param.name);
                         });

// ---- A symbolic link ----

TEST_F(SetupTest, SymlinkStaysALinkAndItsTargetGetsTheNewBytes)
{
    build_board();
    const std::string real_dir = root + "/shared/";
    make_dirs(real_dir);
    // Moves the real file away, which frees its name for the link. The relative target is resolved
    // from the link's own directory, so the door's directory has to lie directly below `root`.
    ASSERT_EQ(rename(cfg_path().c_str(), (real_dir + "QUIZGATE.CFG").c_str()), 0);
    ASSERT_EQ(chmod((real_dir + "QUIZGATE.CFG").c_str(), 0640), 0);
    ASSERT_EQ(symlink("../shared/QUIZGATE.CFG", cfg_path().c_str()), 0);
    // Taken after the chmod, so the expected mode is 0640. facts_of uses stat, which follows
    // links; the path of the target is given here to leave no doubt which file is meant.
    const file_facts target_before = facts_of(real_dir + "QUIZGATE.CFG");
    start_on_board();
    pass_setting_run_chance_5(enter_key);
    EXPECT_EQ(wait_exit(s), 0);

    // readlink writes no closing zero. The array is zeroed and one byte is held back, so the text
    // always ends. On a regular file readlink returns -1, which fails the assertion.
    char link[256] = {};
    ASSERT_GT(readlink(cfg_path().c_str(), link, sizeof link - 1), 0) << "the link is still a link";
    EXPECT_STREQ(link, "../shared/QUIZGATE.CFG");
    file_facts expected = target_before;
    expected.bytes = sample_with(cfg_run_chance, "5");
    EXPECT_EQ(facts_of(real_dir + "QUIZGATE.CFG"), expected);
    // Exact listings of both directories, so a temporary file left beside the link or beside its
    // target fails the test.
    EXPECT_EQ(entries_of(real_dir), std::set<std::string>{"QUIZGATE.CFG"});
    EXPECT_EQ(entries_of(board.door_dir), std::set<std::string>{"QUIZGATE.CFG"});
}

// ---- A file that is there but cannot be read ----

TEST_F(SetupTest, FileUnderAnotherProcesssLockIsReportedNotOfferedForCreation)
{
    build_board();
    const file_facts before = facts_of(cfg_path());
    lock_test::lock_holder other;
    // The lock must be in place before the installer starts, and it is held until the installer
    // has ended.
    ASSERT_TRUE(other.hold(cfg_path(), F_WRLCK));
    start_setup({board.node_dir});
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(s.raw.find("QUIZGATE.CFG is there but cannot be opened: another process holds it locked"),
              std::string::npos)
        << s.raw;
    EXPECT_NE(s.raw.find("Nothing was changed."), std::string::npos) << s.raw;
    // Offering to create the file would be wrong here: a file that cannot be opened is not a
    // missing one, and a yes could cost the operator his settings.
    EXPECT_EQ(s.raw.find("CREATE QUIZGATE.CFG NOW?"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("does not exist"), std::string::npos) << s.raw;
    other.stop();
    EXPECT_EQ(facts_of(cfg_path()), before);
}

TEST_F(SetupTest, DirectoryInPlaceOfTheFileIsReportedAndLeftAlone)
{
    build_board();
    ASSERT_EQ(unlink(cfg_path().c_str()), 0);
    // Opening a directory for reading succeeds on Linux and only the read fails, so the message
    // expected below says "cannot be read" and not "cannot be opened". The inner directory shows
    // afterwards that nothing was replaced.
    make_dirs(cfg_path() + "/inside/");
    start_setup({board.node_dir});
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(s.raw.find("QUIZGATE.CFG is there but cannot be read: Is a directory"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("CREATE QUIZGATE.CFG NOW?"), std::string::npos) << s.raw;
    EXPECT_EQ(entries_of(cfg_path()), std::set<std::string>{"inside"});
}

// ---- Values that would break the door ----

TEST_F(SetupTest, EmptyNumbersAndAnEmptyMessagePathAreAskedAgain)
{
    build_board();
    const file_facts before = facts_of(cfg_path());
    start_on_board();
    // For each field, type_at spoils the first answer and `then` adds the refusal and the second
    // prompt behind it. Enter there keeps the old value; only SECURITY LEVEL TO SKIP gets a new
    // one, so exactly one line of the file changes.
    dialog_script pass = enter_through_pass();
    // Each empty entry is refused and the prompt starts again from the
    // value before; Tab in a number field types spaces and is refused too.
    type_at(pass, "RUN CHANCE:", std::string(erase_field) + "\r");
    then(pass, "RUN CHANCE:", {{"A NUMBER IS NEEDED HERE", ""}, {"RUN CHANCE:", enter_key}});
    type_at(pass, "REDUCE LEVEL:", std::string(erase_field) + "\r");
    then(pass, "REDUCE LEVEL:", {{"A NUMBER IS NEEDED HERE", ""}, {"REDUCE LEVEL:", enter_key}});
    type_at(pass, "NOTIFY MESSAGE PATH:", std::string(erase_field) + "\r");
    then(pass, "NOTIFY MESSAGE PATH:", {{"A DIRECTORY IS NEEDED HERE", ""}, {"NOTIFY MESSAGE PATH:", enter_key}});
    type_at(pass, "SECURITY LEVEL TO SKIP:", std::string(erase_field) + "\t\r");
    then(pass, "SECURITY LEVEL TO SKIP:",
         {{"A NUMBER IS NEEDED HERE", ""}, {"SECURITY LEVEL TO SKIP:", std::string(erase_field) + "70\r"}});
    type_at(pass, "LOG FILE PATH:", std::string(erase_field) + "\r");
    then(pass, "LOG FILE PATH:", {{"A DIRECTORY IS NEEDED HERE", ""}, {"LOG FILE PATH:", enter_key}});
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    file_facts expected = before;
    expected.bytes = sample_with(cfg_skip_level, "70");
    EXPECT_EQ(facts_of(cfg_path()), expected);
}

TEST_F(SetupTest, MissingDirectoryWarnsAndIsKeptOnlyWhenTheOperatorSaysSo)
{
    build_board();
    const file_facts before = facts_of(cfg_path());
    start_on_board();
    dialog_script pass = enter_through_pass();
    // Typed without a closing slash. The installer adds it, so the warning, the second prompt and
    // the written line all show "/no/such/place/".
    type_at(pass, "LOG FILE PATH:", std::string(erase_field) + "/no/such/place\r");
    // Enter types it again, starting from what was typed; Y keeps it.
    then(pass, "LOG FILE PATH:",
         {{"THE DIRECTORY /no/such/place/ DOES NOT EXIST", ""}, {"KEEP IT ANYWAY?", enter_key},
          {"LOG FILE PATH:", ""}, {"/no/such/place/", enter_key},
          {"THE DIRECTORY /no/such/place/ DOES NOT EXIST", ""}, {"KEEP IT ANYWAY?", "Y"}});
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    file_facts expected = before;
    expected.bytes = sample_with(cfg_log_dir, "/no/such/place/");
    EXPECT_EQ(facts_of(cfg_path()), expected);
}

TEST_F(SetupTest, LongestDirectoryIsTypedInRowsAndWrittenWhole)
{
    const std::size_t capacity = decltype(quizgate_config::notify_path)::capacity();
    build_board();
    const file_facts before = facts_of(cfg_path());
    std::string path = "/";
    while (path.size() < notice_dir_longest - 1) // room for 0001.MSG behind it
        path += static_cast<char>('a' + path.size() % 26);
    const std::string keys = erase_field + rows_of(path, capacity);
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "NOTIFY MESSAGE PATH:", keys);
    then(pass, "NOTIFY MESSAGE PATH:", {{"DOES NOT EXIST", ""}, {"KEEP IT ANYWAY?", "Y"}});
    // The path takes four rows of the summary, which then pauses a page.
    then(pass, "[Hit a key] ", {{"[Hit a key] ", "x"}});
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    file_facts expected = before;
    expected.bytes = sample_with(cfg_notify_path, path + "/");
    EXPECT_EQ(facts_of(cfg_path()), expected);
}

// ---- Previews as the door reads the file ----

TEST_F(SetupTest, FirstColourOfOneCodePreviewsAsTheDoorWillShowIt)
{
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    // One code each: the line holds ^Ah^Ac, and the door takes all four
    // bytes as the first colour, so the version shows in the same cyan.
    type_at(pass, "Input Color Number 1 Now. ", erase_field + A + "h\r");
    type_at(pass, "Input Color Number 2 Now. ", erase_field + A + "c\r");
    // The first of several steps with this text, the one that follows the first line's two
    // colours. The script halts before it because an answer would replace the preview that is
    // about to be examined.
    std::size_t question = step_at(pass, "Is This What You Want?");
    run_script(pass, 0, question);
    output_until("Is This What You Want?");
    int row = find_row(s, "Corvane Information Verifier v2.00");
    // An assertion that ends the test, since a row that was not found could not be used to look up
    // cells below.
    ASSERT_GE(row, 0);
    std::string text = row_text(s, row);
    screen_cell name = cell_at(s, row, static_cast<int>(text.find("Corvane")));
    screen_cell version = cell_at(s, row, static_cast<int>(text.find("v2.00")));
    EXPECT_EQ(name.fg, 6) << "cyan, as the door shows it";
    EXPECT_TRUE(name.bold);
    EXPECT_EQ(version.fg, 6);
    send_keys(s, enter_key);
    // The question was awaited by output_until and answered by the line above, so its step is
    // skipped.
    run_script(pass, question + 1);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    // The preview does not alter what is stored: the line keeps the four bytes as typed.
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_header_1], A + "h" + A + "c");
}

// ---- A write that fails ----

struct failing_step_case {
    const char *name;
    // The name of the call to fail, handed to the preloaded library through failing_step.
    std::string step;
    // The line expected between the error heading and the assurance that the file was left as it
    // was.
    std::string message;
};

void PrintTo(const failing_step_case &c, std::ostream *os) { *os << c.name; }

class SetupFailingStep : public SetupTest, public ::testing::WithParamInterface<failing_step_case> {};

TEST_P(SetupFailingStep, NamesTheStepAndLeavesTheOldFile)
{
    build_board();
    const file_facts before = facts_of(cfg_path());
    // start_on_board takes no environment, so the start, the title and its pause are written out
    // here.
    start_setup({board.node_dir}, failing_step(GetParam().step));
    expect_then("Installation Program", "");
    expect_then("[Hit a key] ", "x");
    pass_setting_run_chance_5(enter_key, false); // the write fails: no check offered
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(s.raw.find(wire("QUIZGATE.CFG WRITE ERROR\r\n" + GetParam().message +
                              "\r\nQUIZGATE.CFG was left as it was.\r\n")),
              std::string::npos)
        << s.raw.substr(seen);
    EXPECT_EQ(facts_of(cfg_path()), before);
    // A step may fail when the new file already exists beside the old one, so the listing checks
    // that it has been removed.
    EXPECT_EQ(entries_of(board.door_dir), std::set<std::string>{"QUIZGATE.CFG"});
}

// The endings are the system's texts for EPERM, ENOSPC, EIO, EDQUOT and EACCES, so they must agree
// with the error the preloaded library sets for each call.
INSTANTIATE_TEST_SUITE_P(
    Steps, SetupFailingStep,
    ::testing::Values(
        failing_step_case{"Owner", "fchown",
                          "Error setting the owner and group of the new QUIZGATE.CFG: Operation not permitted"},
        failing_step_case{"Write", "write", "Error writing the new QUIZGATE.CFG: No space left on device"},
        failing_step_case{"Sync", "fsync", "Error syncing the new QUIZGATE.CFG to disk: Input/output error"},
        failing_step_case{"Close", "close", "Error closing the new QUIZGATE.CFG: Disk quota exceeded"},
        failing_step_case{"Rename", "rename", "Error renaming the new file to QUIZGATE.CFG: Permission denied"}),
    [](const ::testing::TestParamInfo<failing_step_case> &info) { return std::string(info.param.name); });

// ---- A break at the last question ----

struct last_break_case {
    const char *name;
    bool console_break; // SIGINT at the console, or Ctrl-C typed
};

void PrintTo(const last_break_case &c, std::ostream *os) { *os << c.name; }

class SetupLastBreak : public SetupTest, public ::testing::WithParamInterface<last_break_case> {};

TEST_P(SetupLastBreak, AbortsWithoutWriting)
{
    build_board();
    const file_facts before = facts_of(cfg_path());
    start_on_board();
    // Empty keys make last_chance wait for the question and leave it open. As they differ from
    // Enter, it does not wait for the offer to check the board either.
    pass_setting_run_chance_5("");
    if (GetParam().console_break)
        send_signal(s, SIGINT);
    else
        send_keys(s, "\x03");
    EXPECT_EQ(wait_exit(s), 0);
    // Searched from the end of the question onwards, so an earlier "Yes" cannot match. The break
    // counts as a yes to aborting, and the exit status is 0 as for a typed Y.
    EXPECT_NE(s.raw.find("Yes", seen), std::string::npos) << s.raw.substr(seen);
    EXPECT_EQ(facts_of(cfg_path()), before);
    EXPECT_EQ(entries_of(board.door_dir), std::set<std::string>{"QUIZGATE.CFG"});
}

INSTANTIATE_TEST_SUITE_P(Breaks, SetupLastBreak,
                         ::testing::Values(last_break_case{"CtrlC", false}, last_break_case{"ConsoleBreak", true}),
                         [](const ::testing::TestParamInfo<last_break_case> &info) {
                             return std::string(info.param.name);
                         });

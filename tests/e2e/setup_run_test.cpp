// The installer from start to end as the system operator sees it: the
// usage text, the title, a missing file and the create question, a pass of
// Enter that writes the same file back, the abort at LAST CHANCE and a
// write that fails.
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "question_run.h"
#include "setup_dialog.h"

// ---- Start ----

// Without a node directory the installer runs on the console, as with
// --local: it asks which kind of board the file is for, once.
TEST_F(SetupTest, WithoutNodeDirectoryAsksTheBoardKindAndWritesTheFile)
{
    build_board();
    const std::string before = read_file(cfg_path());
    start_setup({"/d"});
    expect_then("Installation Program", "");
    expect_then("[Hit a key] ", "x");
    expect_then("THE BOARD'S OWN HOST?", enter_key);
    run_script(enter_through_pass_on_other_board({.zip_asked = true, .notice_written = true}));
    last_chance(enter_key, false);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(cfg_path()), before);
    EXPECT_EQ(s.raw.find("DOES NOT EXIST"), std::string::npos) << "the message directory is optional there";
}

// --local for the board's own host: every screen, and the user to notify
// by number, its name being out of reach.
TEST_F(SetupTest, LocalForTheBoardsOwnHostAsksEverySetting)
{
    build_board();
    const std::string before = read_file(cfg_path());
    start_setup({"--local"});
    expect_then("[Hit a key] ", "x");
    expect_then("THE BOARD'S OWN HOST?", "y");
    dialog_script pass = enter_through_pass();
    ask_real_name_and_city(pass); // with no drop file, every question
    run_script(pass);
    last_chance(enter_key, false);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(s.raw.find(wire("User to Notify: #1\r\n")), std::string::npos) << s.raw;
    EXPECT_EQ(read_file(cfg_path()), before);
}

TEST_F(SetupTest, HelpAndVersionEndWithZero)
{
    start_setup({"-h"}, {}, root);
    EXPECT_EQ(wait_exit(s), 0);
    for (const char *line : {"usage: quizgate-setup [options] <node directory>\r\n", "  /D, -d, --debug ",
                             "  --dropfile PATH ", "  --utf8 ", "  -h, --help ", "  -V, --version "})
        EXPECT_NE(s.raw.find(line), std::string::npos) << line << "\n" << s.raw;

    pty_session version;
    session_options o;
    o.program = setup_program();
    o.args = {"--version"};
    o.cwd = root;
    ASSERT_TRUE(start_session(version, o));
    EXPECT_EQ(wait_exit(version), 0);
    EXPECT_NE(version.raw.find("2.00"), std::string::npos) << version.raw;
    EXPECT_NE(version.raw.find("2.24"), std::string::npos) << version.raw;
}

TEST_F(SetupTest, TitleShowsProductVersionAndKitVersionWithTheSwitchGiven)
{
    build_board();
    std::string bare = board.node_dir.substr(0, board.node_dir.size() - 1);
    start_setup({"/d", bare});
    const std::string title = wire("\r\n Corvane Information Verifier v2.00"
                                   "\r\n       Installation Program"
                                   "\r\n         SDK Version v2.24\n");
    ASSERT_TRUE(wait_for_output(s, "[Hit a key] ")) << s.raw;
    EXPECT_NE(s.raw.find("\x1b[1;1H" + title), std::string::npos) << s.raw;
    EXPECT_EQ(find_row(s, "Corvane Information Verifier v2.00"), 1);
    EXPECT_EQ(row_text(s, 2), "       Installation Program");
    EXPECT_EQ(row_text(s, 3), "         SDK Version v2.24");
    EXPECT_NE(row_text(s, 4).find("Written for sysops"), std::string::npos) << row_text(s, 4);
}

// ---- A pass of Enter ----

TEST_F(SetupTest, EnterAtEveryPromptWritesTheSameFile)
{
    build_board();
    const std::string before = read_file(cfg_path());
    start_on_board();
    run_script(enter_through_pass());
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(cfg_path()), before);
    EXPECT_EQ(entries_of(board.door_dir), std::set<std::string>{"QUIZGATE.CFG"});
}

TEST_F(SetupTest, YesAtLastChanceLeavesTheFileAsItWas)
{
    build_board();
    const std::string before = read_file(cfg_path());
    start_on_board();
    pass_setting_run_chance_5("Y");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(cfg_path()), before);
    EXPECT_EQ(entries_of(board.door_dir), std::set<std::string>{"QUIZGATE.CFG"});
}

// A board of another host: door.sys and quizgate.cfg in lower case, no
// other host file, no message directory. The installer starts from the
// drop file, shows the account changes as not used there, asks for no user
// to notify, takes the missing message directory without a warning, and
// writes the file it read.
TEST_F(SetupTest, StartsFromDoorSysAndWritesTheFileItFound)
{
    on_a_door_sys_board();
    options.lower_case_names = true;
    build_board();
    const std::string path = board.door_dir + "quizgate.cfg";
    const std::string before = read_file(path);
    start_setup({"--dropfile", board.node_dir + "door.sys"});
    expect_then("Installation Program", "");
    expect_then("[Hit a key] ", "x");
    run_script(enter_through_pass_on_other_board());
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(s.raw.find("Account Changes: NOT USED ON THIS BOARD"), std::string::npos) << s.raw;
    // The summary's note in two whole rows of 80 columns.
    EXPECT_NE(s.raw.find(wire("(The level to reduce to, the flags, exemptions, restrictions and credits\r\n"
                              "are not used on this board.)")),
              std::string::npos)
        << s.raw;
    EXPECT_NE(s.raw.find(wire("(its drop file:\r\nDOOR.SYS)")), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("UNKNOWN USER"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("DOES NOT EXIST"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("couldn't open"), std::string::npos) << s.raw;
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(entries_of(board.door_dir), std::set<std::string>{"quizgate.cfg"});
}

// Where the board keeps no names, a user to notify that is no four digits
// becomes 0001 (the notice goes to 0001.MSG) without a question; four
// digits stay as they are.
struct notify_default_case {
    const char *name;
    const char *line_17;
    const char *written;
};
void PrintTo(const notify_default_case &c, std::ostream *os) { *os << c.name; }

class SetupNotifyWithoutNames : public SetupTest, public ::testing::WithParamInterface<notify_default_case> {};

TEST_P(SetupNotifyWithoutNames, IsUserOneUnlessFourDigits)
{
    on_a_door_sys_board();
    options.config[16] = GetParam().line_17;
    enter_through_on_the_door_sys_board();
    EXPECT_EQ(s.raw.find("USER TO NOTIFY:"), std::string::npos) << "asked on a board without names";
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[16], GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Lines, SetupNotifyWithoutNames,
                         ::testing::Values(notify_default_case{"Empty", "", "0001"},
                                           notify_default_case{"TwoDigits", "12", "0001"},
                                           notify_default_case{"FourDigits", "0042", "0042"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A question the board cannot ask is not offered: on DOOR.SYS, which holds
// no ZIP code, its letter stays as the file has it and the screen says why.
TEST_F(SetupTest, QuestionTheBoardCannotAskKeepsItsLetter)
{
    on_a_door_sys_board();
    options.config[cfg_questions] = "NYN";
    enter_through_on_the_door_sys_board();
    EXPECT_NE(s.raw.find(wire("ASK USER FOR 5 DIGIT ZIP CODE?: Y\r\n"
                              "  (not asked on this board: its drop file holds no ZIP code)")),
              std::string::npos)
        << s.raw;
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_questions], "NYN");
}

// Y at the question of kept answers writes line 30; Enter keeps a file of
// 29 lines as it is (every other test's whole-file comparison).
TEST_F(SetupTest, KeepingAnswersWritesLineThirty)
{
    build_board();
    const std::vector<std::string> before = cfg_lines_of(read_file(cfg_path()));
    start_on_board();
    dialog_script pass = enter_through_pass();
    type_at(pass, "KEEP ANSWERS FOR CALLERS THE BOARD HOLDS NONE FOR?", "y");
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    std::vector<std::string> expected = before;
    expected.push_back("Y");
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path())), expected);
}

// After writing, the door's check of the board, as quizgate --check shows
// it, a screen at a time.
TEST_F(SetupTest, CheckOfTheBoardAfterWriting)
{
    build_board();
    start_on_board();
    run_script(enter_through_pass());
    expect_then("ABORT WRITING CONFIG FILE?", enter_key);
    expect_then("CHECK THE BOARD NOW?", "y");
    // The check is longer than a screen: it pauses at each, then once more
    // at its end.
    int pauses = 0;
    for (std::size_t from = s.raw.size(); pauses < 20 && wait_for_after(s, from, "[Hit a key] "); ++pauses) {
        from = s.raw.find("[Hit a key] ", from) + 1;
        send_keys(s, "x");
    }
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_GE(pauses, 3) << "a pause per screen and one at the end";
    for (const char *line : {"\r\nQuestions\r\n", "  telephone number question: can be asked, the answer is \"4567\"\r\n",
                             "The door would ask a question.\r\n"})
        EXPECT_NE(s.raw.find(line), std::string::npos) << line << s.raw.substr(seen);
}

// Y at the screen of unused account changes edits them all the same.
TEST_F(SetupTest, UnusedAccountChangesCanStillBeEdited)
{
    on_a_door_sys_board();
    build_board();
    start_setup({"--dropfile", board.node_dir + "DOOR.SYS"});
    expect_then("[Hit a key] ", "x");
    dialog_script pass = enter_through_pass_on_other_board();
    type_at(pass, "EDIT THEM ALL THE SAME?", "y");
    dialog_script full = enter_through_pass();
    dialog_script changes(full.begin() + static_cast<long>(step_at(full, "REDUCE LEVEL:")),
                          full.begin() + static_cast<long>(step_at(full, "CREDITS TO ADD/-REMOVE:")) + 1);
    changes.back().keys = std::string(erase_field) + "-50\r";
    then(pass, "EDIT THEM ALL THE SAME?", changes);
    run_script(pass);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[14], "-50"); // the credits line
}

// ---- A missing file ----

TEST_F(SetupTest, MissingFileDeclinedEndsWithZeroAndMakesNoFile)
{
    build_board();
    ASSERT_EQ(unlink(cfg_path().c_str()), 0);
    start_setup({board.node_dir});
    expect_then("CREATE QUIZGATE.CFG NOW?", "N");
    EXPECT_EQ(wait_exit(s), 0);
    const std::string A = "\001";
    EXPECT_NE(s.raw.find(wire("Error opening QUIZGATE.CFG\r\n")), std::string::npos) << s.raw;
    EXPECT_NE(s.raw.find(wire("If the file QUIZGATE.CFG does not exist in the QUIZGATE.EXE Directory.\r\n")),
              std::string::npos);
    EXPECT_NE(s.raw.find(wire("It will be CREATED By answering YES to the Following Question\r\n\r\n")),
              std::string::npos);
    EXPECT_NE(s.raw.find("QUIZGATE.CFG CREATION CANCELLED"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("Installation Program"), std::string::npos) << "no title after the refusal";
    EXPECT_TRUE(entries_of(board.door_dir).empty());
}

// A new file starts from the sample's values, its directories from the
// board: Enter throughout writes a file the door can run on, with the
// sample's texts.
TEST_F(SetupTest, MissingFileCreatedWithEnterHasTheSamplesValues)
{
    build_board();
    ASSERT_EQ(unlink(cfg_path().c_str()), 0);
    start_setup({board.node_dir});
    expect_then("CREATE QUIZGATE.CFG NOW?", enter_key);
    expect_then("Installation Program", "");
    expect_then("[Hit a key] ", "x");
    run_script(enter_through_pass());
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    std::vector<std::string> expected = cfg_lines_of(read_file(QUIZGATE_SAMPLE_CFG));
    expected[cfg_notify_path] = board.node_dir + "../data/MSGS/";
    expected[cfg_log_dir] = board.door_dir;
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path())), expected);
    EXPECT_EQ(s.raw.find("DOES NOT EXIST"), std::string::npos) << "both directories are there";
}

// On a board whose host keeps no message files, a new file names none: no
// notice is written, and its colours are not asked.
TEST_F(SetupTest, MissingFileOnADoorSysBoardNamesNoMessageDirectory)
{
    on_a_door_sys_board();
    build_board();
    ASSERT_EQ(unlink(cfg_path().c_str()), 0);
    start_setup({"--dropfile", board.node_dir + "DOOR.SYS"});
    expect_then("CREATE QUIZGATE.CFG NOW?", enter_key);
    expect_then("Installation Program", "");
    expect_then("[Hit a key] ", "x");
    run_script(enter_through_pass_on_other_board());
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    std::vector<std::string> written = cfg_lines_of(read_file(cfg_path()));
    EXPECT_EQ(written[cfg_notify_path], "");
    EXPECT_EQ(written[cfg_log_dir], board.door_dir);
    EXPECT_EQ(written[cfg_questions], "YYY") << "the sample's letters, ZIP's kept unasked";
    EXPECT_EQ(s.raw.find("Notification Line 1"), std::string::npos);
}

// ---- A write that fails ----

// The file size limit and the ignored SIGXFSZ pass to the installer through
// fork and exec; the test process itself writes no file while they hold.
class SizeLimitedStart {
public:
    explicit SizeLimitedStart(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_limit);
        saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {bytes, saved_limit.rlim_max};
        ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~SizeLimitedStart()
    {
        setrlimit(RLIMIT_FSIZE, &saved_limit);
        std::signal(SIGXFSZ, saved_handler);
    }
    bool ok = false;

private:
    rlimit saved_limit = {};
    void (*saved_handler)(int) = SIG_DFL;
};

TEST_F(SetupTest, WriteFailureReportsAndLeavesTheOldFile)
{
    build_board();
    const std::string before = read_file(cfg_path());
    ASSERT_GT(before.size(), 100u);
    {
        SizeLimitedStart limited(100);
        ASSERT_TRUE(limited.ok);
        start_setup({board.node_dir});
    }
    expect_then("Installation Program", "");
    expect_then("[Hit a key] ", "x");
    pass_setting_run_chance_5(enter_key, false);
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(s.raw.find(wire("QUIZGATE.CFG WRITE ERROR\r\nError writing the new QUIZGATE.CFG: File too large\r\n")),
              std::string::npos)
        << s.raw.substr(seen);
    EXPECT_EQ(read_file(cfg_path()), before);
    EXPECT_EQ(entries_of(board.door_dir), std::set<std::string>{"QUIZGATE.CFG"});
}

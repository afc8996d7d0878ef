// Boards of other hosts: a node with DOOR.SYS and no other host file, the
// failure options --fail-exit and --on-fail, the hot keys there; a board
// with both drop files, and one whose host wrote every name in lower case,
// both running the typical failing run as the board's own host sees it.
#include <chrono>
#include <sys/stat.h>

#include <thread>

#include "question_run.h"

namespace {

template <class Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    return os << c.name;
}

std::string log_entry(const std::string &answered)
{
    return "User JOHN CALLER Failed Corvane Information Verifier\r\n    Quizgate Asked: Please Enter Last 4 "
           "Digits\r\n    And Expected 4567 But User Answered " +
           answered + "\r\n" + call_line(1, 7);
}

// A node with DOOR.SYS only: no NODE.DAB, USER/NAME.DAT or MSGS/.
class DoorSysBoard : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        door_sys_board_with_hook();
    }

    // Fails with 1111 and 2222 under the failure options; returns the exit
    // code, the verdict's pause answered.
    int fail_twice(pty_session &s, const std::vector<std::string> &extra)
    {
        std::vector<std::string> args = {board.node_dir};
        args.insert(args.end(), extra.begin(), extra.end());
        start(s, args);
        std::size_t from = answer_wrongly_twice(s);
        return from == std::string::npos ? -2 : end_at_the_pause(s, from);
    }


};

TEST_F(DoorSysBoard, FailingRunLogsRunsTheCommandAndExitsWithTheCode)
{
    pty_session s;
    EXPECT_EQ(fail_twice(s, {"--fail-exit", "3", "--on-fail", hook}), 3) << s.raw;

    EXPECT_EQ(read_file(record_path()), "args=0\n"
                                        "QUIZGATE_DROPFILE=" + board.node_dir + "DOOR.SYS\n"
                                        "QUIZGATE_LEVEL=50\n"
                                        "QUIZGATE_NAME=JOHN CALLER\n"
                                        "QUIZGATE_NODE=1\n"
                                        "QUIZGATE_QUESTION=phone\n"
                                        "QUIZGATE_USER=7\n");
    EXPECT_EQ(masked_log(read_file(log_path())),
              log_entry("2222") + "    On-fail command " + hook + " ended with exit status 0\r\n" + call_line(1, 7));
    EXPECT_FALSE(path_exists(moduser_path()));
    EXPECT_FALSE(path_exists(board.node_dir + "moduser.dat"));
    EXPECT_NE(operator_log().find("quizgate: On-fail command " + hook + " ended with exit status 0"),
              std::string::npos)
        << operator_log();

    // What the caller sees: the messages and the log's confirmation, no
    // notice and no error.
    int updated = find_row(s, "Log Updated");
    ASSERT_NE(updated, -1) << s.raw;
    EXPECT_EQ(row_text(s, updated - 1), "You have FAILED the caller verification.");
    EXPECT_EQ(s.raw.find("Message Sent"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("Error"), std::string::npos) << s.raw;
}

// The message directory is optional there: a notice only where one is.
struct notice_case {
    const char *name;
    const char *notify_path; // line 16 of QUIZGATE.CFG
    bool directory_made;
    const char *notice;      // below the board's root; empty: none anywhere
};

class NoticeOnDoorSys : public DoorSysBoard, public ::testing::WithParamInterface<notice_case> {};

TEST_P(NoticeOnDoorSys, OnlyWhereAMessageDirectoryIs)
{
    const notice_case &c = GetParam();
    std::vector<std::string> config = options.config;
    config[15] = c.notify_path;
    write_file(board.door_dir + "QUIZGATE.CFG", join_lines(config, "\r\n"));
    if (c.directory_made)
        make_dirs(root + "msgs/");
    pty_session s;
    EXPECT_EQ(fail_twice(s, {}), 0) << s.raw;
    EXPECT_EQ(masked_log(read_file(log_path())), log_entry("2222"));
    EXPECT_EQ(s.raw.find("Error"), std::string::npos) << s.raw;
    if (*c.notice) {
        EXPECT_NE(read_file(root + c.notice).find("Failed Corvane Information Verifier"), std::string::npos);
        EXPECT_NE(find_row(s, "Message Sent to Sysop"), -1) << s.raw;
    } else {
        EXPECT_EQ(s.raw.find("Message Sent"), std::string::npos) << s.raw;
        EXPECT_FALSE(path_exists(board.door_dir + "0001.MSG"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeOnDoorSys,
    ::testing::Values(notice_case{"NoneNamed", "", false, ""},
                      notice_case{"NamedButMissing", "../data/MSGS/", false, ""},
                      notice_case{"NamedAndThere", "../msgs/", true, "msgs/0001.MSG"}),
    [](const ::testing::TestParamInfo<notice_case> &info) { return std::string(info.param.name); });

TEST_F(DoorSysBoard, WithoutOptionsAFailureEndsWithZero)
{
    pty_session s;
    EXPECT_EQ(fail_twice(s, {}), 0) << s.raw;
    EXPECT_EQ(masked_log(read_file(log_path())), log_entry("2222"));
    EXPECT_FALSE(path_exists(record_path()));
}

TEST_F(DoorSysBoard, PassingRunExitsZeroAndRunsNothing)
{
    pty_session s;
    start(s, {board.node_dir, "--fail-exit", "3", "--on-fail", hook});
    ASSERT_TRUE(wait_for_output(s, field_blanks(4))) << s.raw;
    EXPECT_EQ(pass_with(s, "4567\r"), 0) << s.raw;
    EXPECT_NE(find_row(s, congratulations), -1) << s.raw;
    EXPECT_FALSE(path_exists(record_path()));
    EXPECT_FALSE(path_exists(log_path()));
}

TEST_F(DoorSysBoard, DropFileNamedOnTheCommandLine)
{
    pty_session s;
    start(s, {"--dropfile", board.node_dir + "DOOR.SYS"});
    ASSERT_TRUE(wait_for_output(s, field_blanks(4))) << s.raw;
    EXPECT_NE(find_row(s, "Please Enter Last 4 Digits 555-123-"), -1) << s.raw;
    EXPECT_EQ(pass_with(s, "4567\r"), 0) << s.raw;
}

// Each hot key answers with its one line, and the field keeps what was
// typed: 45, both keys, then 67 make the right answer.
TEST_F(DoorSysBoard, HotKeysSayThereIsNoNodeList)
{
    pty_session s;
    start(s, {board.node_dir});
    const std::string field = field_blanks(4);
    ASSERT_TRUE(wait_for_output(s, field)) << s.raw;
    send_keys(s, "45");
    ASSERT_TRUE(wait_for_output(s, field + "45")) << s.raw;
    const std::string line = "This board offers no node list or messages.";
    send_keys(s, "\x15");
    ASSERT_TRUE(wait_for_nth(s, field + "45", 2)) << s.raw;
    send_keys(s, "\x10");
    ASSERT_TRUE(wait_for_nth(s, field + "45", 3)) << s.raw;
    EXPECT_EQ(count_of(s.raw, line), 2u) << s.raw;
    std::vector<int> rows;
    for (int row = 0; row < 25; ++row)
        if (row_text(s, row) == line)
            rows.push_back(row);
    ASSERT_EQ(rows.size(), 2u) << s.raw;
    EXPECT_EQ(row_text(s, rows[0] + 1), phone_prompt + "45");
    EXPECT_EQ(row_text(s, rows[1] + 1), phone_prompt + "45");
    EXPECT_EQ(pass_with(s, "67\r"), 0) << s.raw;
    EXPECT_EQ(row_text(s, rows[1] + 1), phone_prompt + "4567");
}

// Without the pause the door ends at once, as on the board's own host; a
// caller who hangs up at the pause ends the door with the failure's code.
TEST_F(DoorSysBoard, VerdictPauseCanBeLeftOutAndAHangUpThereKeepsTheCode)
{
    pty_session quick;
    start(quick, {board.node_dir, "--no-pause-at-end"});
    ASSERT_TRUE(wait_for_output(quick, field_blanks(4))) << quick.raw;
    send_keys(quick, "4567\r");
    EXPECT_EQ(wait_exit(quick), 0);
    EXPECT_EQ(count_of(quick.raw, "[Hit a key]"), 0u) << quick.raw;

    pty_session gone;
    start(gone, {board.node_dir, "--fail-exit", "7"});
    std::size_t from = answer_wrongly_twice(gone);
    ASSERT_NE(from, std::string::npos) << gone.raw;
    ASSERT_TRUE(wait_for_after(gone, from, "[Hit a key] ")) << gone.raw;
    hang_up(gone);
    EXPECT_EQ(wait_exit(gone), 7);
    EXPECT_EQ(masked_log(read_file(log_path())), log_entry("2222")) << "the failure was written before the pause";
}

// ---- A command that cannot run as planned ----

struct hook_case {
    const char *name;
    int hook_status;     // -1: no such program
    const char *reported;
};

class FailedHook : public DoorSysBoard, public ::testing::WithParamInterface<hook_case> {};

TEST_P(FailedHook, IsReportedAndLoggedAndTheDoorStillEnds)
{
    const hook_case &c = GetParam();
    std::string command = c.hook_status < 0 ? root + "no-such-hook"
                                            : recording_hook(root + "failing.sh", record_path(), c.hook_status);
    pty_session s;
    EXPECT_EQ(fail_twice(s, {"--on-fail", command, "--fail-exit", "9"}), 9) << s.raw;
    const std::string report = "On-fail command " + command + " " + c.reported;
    EXPECT_EQ(masked_log(read_file(log_path())), log_entry("2222") + "    " + report + "\r\n" + call_line(1, 7));
    EXPECT_NE(operator_log().find("quizgate: " + report), std::string::npos) << operator_log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedHook,
    ::testing::Values(hook_case{"Missing", -1, "could not be started: No such file or directory"},
                      hook_case{"NonZeroExit", 5, "ended with exit status 5"}),
    [](const ::testing::TestParamInfo<hook_case> &info) { return std::string(info.param.name); });

// The door waits its full bound for a command that hangs, kills it, and
// still ends with the failure's code.
TEST_F(DoorSysBoard, HangingCommandIsKilledAfterThirtySeconds)
{
    write_file(root + "hang.sh", "#!/bin/sh\nexec /bin/sleep 120\n");
    chmod((root + "hang.sh").c_str(), 0700);
    pty_session s;
    start(s, {board.node_dir, "--on-fail", root + "hang.sh", "--fail-exit", "6"});
    std::size_t from = answer_wrongly_twice(s);
    ASSERT_NE(from, std::string::npos) << s.raw;
    ASSERT_TRUE(wait_for_output(s, "Log Updated")) << s.raw;
    auto logged = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_for_after(s, from, "[Hit a key] ", 45000)) << s.raw;
    auto waited = std::chrono::steady_clock::now() - logged;
    send_keys(s, " ");
    EXPECT_EQ(wait_exit(s), 6) << s.raw;
    EXPECT_GE(waited, std::chrono::seconds(29));
    EXPECT_LT(waited, std::chrono::seconds(40));
    const std::string report = "On-fail command " + root + "hang.sh did not end within 30 seconds and was killed";
    EXPECT_EQ(masked_log(read_file(log_path())), log_entry("2222") + "    " + report + "\r\n" + call_line(1, 7));
    EXPECT_NE(operator_log().find("quizgate: " + report), std::string::npos) << operator_log();
}

TEST_F(DoorSysBoard, BadOptionValuesStopAtOnce)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{board.node_dir, "--fail-exit", "256"},
          std::vector<std::string>{board.node_dir, "--fail-exit", "x"},
          std::vector<std::string>{board.node_dir, "--on-fail"}}) {
        pty_session s;
        start(s, args);
        EXPECT_EQ(wait_exit(s), 2) << args.back();
        EXPECT_NE(operator_log().find("quizgate: --"), std::string::npos) << operator_log();
        EXPECT_NE(s.raw.find("usage: quizgate"), std::string::npos) << s.raw;
    }
}

// ---- The typical failing run on boards of the board's own host ----

struct run_record {
    std::string raw;
    int exit_code = -1;
};

class TypicalRun : public QuestionRun {
protected:
    // The typical failing run's configuration: the phone question only,
    // every account-change value set.
    void typical_config(board_options &o) const
    {
        o.config[cfg_run_chance] = "1";
        o.config[cfg_questions] = only_question(1);
        set_every_account_change(o);
    }

    run_record run_on(const std::string &where, const board_options &o, const std::vector<std::string> &extra = {})
    {
        board = make_board(root + where, o);
        run_record r;
        pty_session s;
        std::vector<std::string> args = {board.node_dir};
        args.insert(args.end(), extra.begin(), extra.end());
        start(s, args);
        EXPECT_NE(answer_wrongly_twice(s), std::string::npos) << s.raw;
        r.exit_code = wait_exit(s);
        r.raw = s.raw;
        return r;
    }
};

const std::string typical_moduser = "-1000\r\n10\r\n\r\nA\r\nB\r\nI\r\nJ\r\n\r\n\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nK\r\nL";

TEST_F(TypicalRun, BothDropFilesBehaveAsXtrnDatAlone)
{
    board_options alone = options;
    typical_config(alone);
    board_options both = alone;
    both.door_sys = true;
    both.door_sys_drop.caller_name = "SOMEONE ELSE";
    both.door_sys_drop.home_phone = "555-000-1111";

    run_record a = run_on("alone", alone);
    board_layout board_a = board;
    run_record b = run_on("both", both, {"--fail-exit", "4"});

    EXPECT_EQ(a.exit_code, 0);
    EXPECT_EQ(b.exit_code, 4) << "the failure options hold on every board";
    EXPECT_EQ(b.raw, a.raw);
    EXPECT_EQ(read_file(board_a.node_dir + "MODUSER.DAT"), typical_moduser);
    for (const char *file : {"node1/MODUSER.DAT", "data/MSGS/0001.MSG", "logs/QUIZGATE.LOG"})
        EXPECT_EQ(masked_log(read_file(board.root + file)), masked_log(read_file(board_a.root + file))) << file;
}

// The host wrote xtrn.dat, node.dab, user/name.dat, msgs/ with a message
// file of lower-case name, and quizgate.cfg (which names MSGS/ in upper
// case); the log goes beside the configuration. The run is the same, and
// the files it creates take the lower case.
TEST_F(TypicalRun, LowerCaseBoard)
{
    board_options upper = options;
    typical_config(upper);
    upper.config[17] = "../door/";
    board_options lower = upper;
    lower.lower_case_names = true;

    run_record a = run_on("upper", upper);
    board_layout board_a = board;
    board = make_board(root + "lower", lower);
    write_file(board.data_dir + "msgs/0002.msg", "");
    run_record b = run_on("lower", lower);

    EXPECT_EQ(a.exit_code, 0);
    EXPECT_EQ(b.exit_code, 0);
    EXPECT_EQ(b.raw, a.raw);
    EXPECT_EQ(read_file(board.node_dir + "moduser.dat"), typical_moduser);
    EXPECT_EQ(read_file(board.data_dir + "msgs/0001.msg"), read_file(board_a.data_dir + "MSGS/0001.MSG"));
    EXPECT_EQ(masked_log(read_file(board.door_dir + "quizgate.log")), masked_log(read_file(board_a.door_dir + "QUIZGATE.LOG")));
    for (const char *upper_name : {"node1/MODUSER.DAT", "data/msgs/0001.MSG", "door/QUIZGATE.LOG"})
        EXPECT_FALSE(path_exists(board.root + upper_name)) << upper_name;
}

} // namespace

// The three questions as the caller meets them, to the end of the run:
// the prompts and complaints, a pass on the first and on the second try,
// two failures with the account-change file, the notice and the log byte
// for byte, a system operator in debug mode, and a hang-up mid-question.
#include "question_run.h"

// Everything here is local to this file: other test files of the same
// executable use names of their own.
namespace {

template <class Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    return os << c.name;
}

const char *const try_again_text = "That is not what the board has on file. ,Try Again";
const char *const wrong_text = "That is not what the board has on file.";
const char *const failed_text = "You have FAILED the caller verification.";

// "%s ,Try Again\r\n" with the sample wrong-answer message (^Ah^Ar), from
// attribute 7.
const std::string try_again_wire = "\x1b[1m\x1b[31mThat is not what the board has on file. ,Try Again\r\r\n";
// The passed line and the end sequence "^An^Ah", from attribute 7; then
// the door puts the terminal back to the normal attribute.
const std::string passed_tail = "\x1b[31m\x1b[1m\x1b[5mCongratulations!!!   \x1b[0m\x1b[1m\x1b[34mYou passed with"
                                " Flying Colors\r\r\n\x1b[0m\x1b[1m\x1b[0m";

bool ends_with(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What the board holds about the caller, and how each question looks.
struct question_case {
    int question = 1;
    std::string phone = "555-123-4567";
    std::string zip = "10001";
    std::string birth = "04/15/71";
    const char *prompt = "";    // the prompt's row, up to the field
    int width = 0;              // of the answer field
    const char *asked = "";     // its name in the notice and the log
};

question_case telephone()
{
    question_case c;
    c.question = 1;
    c.prompt = "Please Enter Last 4 Digits 555-123-";
    c.width = 4;
    c.asked = "Please Enter Last 4 Digits";
    return c;
}

question_case zip_code(const std::string &stored)
{
    question_case c;
    c.question = 2;
    c.zip = stored;
    c.prompt = "Please Enter Your ZIP CODE:";
    c.width = 10;
    c.asked = "Please Enter Your Zip Code";
    return c;
}

question_case birth_date(const std::string &stored)
{
    question_case c;
    c.question = 3;
    c.birth = stored;
    c.prompt = "Please Enter Your Birthdate (MM/DD/YY) :";
    c.width = 8;
    c.asked = "Please Enter Your Birthdate";
    return c;
}

// An answer as the field shows it: the ZIP code and the birth date arrive
// upper-cased.
std::string shown(const question_case &q, std::string answer)
{
    if (q.question != 1)
        for (char &ch : answer)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return answer;
}

// The notice in the sample colours: line 1 ^Ah^Ar / ^Ah^Ay, line 2 ^Ah^Ac /
// ^Ah^Aw, line 3 ^Ah^Ag / ^Ah^Aw.
std::string notice_bytes(const std::string &name, const std::string &asked, const std::string &expected,
                         const std::string &answered)
{
    const std::string a1 = ctrl_a("hr"), b1 = ctrl_a("hy"), a2 = ctrl_a("hc"), b2 = ctrl_a("hw"),
                      a3 = ctrl_a("hg"), b3 = ctrl_a("hw");
    return a1 + "User " + b1 + name + " " + a1 + "Failed Corvane Information Verifier\r\n" + a2 +
           "    Quizgate Asked: " + b2 + asked + "\r\n" + a3 + "    And Expected " + b3 + expected + " " + a3 +
           "But User Answered " + b3 + answered + "\r\n\r\n";
}

std::string log_bytes(const std::string &name, const std::string &asked, const std::string &expected,
                      const std::string &answered)
{
    return "User " + name + " Failed Corvane Information Verifier\r\n    Quizgate Asked: " + asked +
           "\r\n    And Expected " + expected + " But User Answered " + answered + "\r\n" + call_line(1, 7);
}

// MODUSER.DAT: 17 lines, CR LF after the first 16 only.
std::string moduser_bytes(const std::vector<std::string> &lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
    return out;
}

// The sample configuration: credits 0, level 10, nothing else.
const std::vector<std::string> sample_moduser_lines = {"0", "10", "", "", "", "", "", "", "", "",
                                                       "", "", "", "", "", "", ""};

// The prompt colour is bright cyan here, to tell it from the rest.
// Goes on at every pause until the `nth` answer field has been drawn.
void reach_field(pty_session &s, std::size_t nth)
{
    const std::string pause = "[Hit a key] ";
    while (count_of(s.raw, field_blanks(4)) < nth) {
        ASSERT_NE(wait_for_any(s, {field_blanks(4), pause}), -1) << s.raw;
        std::size_t pause_at = s.raw.rfind(pause);
        bool waiting = pause_at != std::string::npos && s.raw.find("\b \b", pause_at) == std::string::npos;
        if (count_of(s.raw, field_blanks(4)) < nth && waiting) {
            send_keys(s, " ");
            ASSERT_TRUE(wait_for_after(s, pause_at, "\b \b")) << s.raw;
        } else if (count_of(s.raw, field_blanks(4)) < nth) {
            take_output(s, 100);
        }
    }
}

class Questions : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        options.config[cfg_prompt_colour] = ctrl_a("hc");
    }

    void board_for(const question_case &q)
    {
        ask_only(q.question);
        options.drop.phone = q.phone;
        options.drop.zip = q.zip;
        options.drop.birth = q.birth;
        build_board();
    }

    // Types `answer` and Enter once the field has been drawn `nth` times.
    static void answer_at(pty_session &s, const question_case &q, std::size_t nth, const std::string &answer)
    {
        ASSERT_TRUE(wait_for_nth(s, field_blanks(q.width), nth)) << s.raw;
        send_keys(s, answer + "\r");
    }

    // On a screen of five rows: the first try answered wrong, and the
    // second field drawn.
    void at_second_try_on_five_rows(pty_session &s, const question_case &q)
    {
        options.drop.rows = 5;
        board_for(q);
        start(s, {board.node_dir});
        ASSERT_NO_FATAL_FAILURE(reach_field(s, 1));
        send_keys(s, "1111\r");
        ASSERT_TRUE(wait_for_output(s, "Try Again")) << s.raw;
        ASSERT_NO_FATAL_FAILURE(reach_field(s, 2));
    }

    static std::vector<int> rows_with(const pty_session &s, const std::string &text)
    {
        std::vector<int> rows;
        for (int row = 0; row < 25; ++row)
            if (row_text(s, row).find(text) != std::string::npos)
                rows.push_back(row);
        return rows;
    }
};

// ---- Each question: its prompt, a refused form, a pass on the first try ----

struct form_case {
    const char *name;
    question_case question;
    const char *bad_form;  // refused, with the complaint
    const char *complaint; // its row
    bool complaint_coloured;
    const char *right;
};

class QuestionForm : public Questions, public ::testing::WithParamInterface<form_case> {};

TEST_P(QuestionForm, RefusesTheWrongFormThenPassesOnTheFirstTry)
{
    const form_case &tc = GetParam();
    const question_case &q = tc.question;
    board_for(q);
    pty_session s;
    start(s, {board.node_dir});
    answer_at(s, q, 1, tc.bad_form);
    answer_at(s, q, 2, tc.right);
    EXPECT_EQ(wait_exit(s), 0);

    std::vector<int> prompts = rows_with(s, q.prompt);
    ASSERT_EQ(prompts.size(), 2u) << s.raw;
    int complaint = find_row(s, tc.complaint);
    ASSERT_NE(complaint, -1) << s.raw;
    EXPECT_EQ(row_text(s, complaint), tc.complaint);
    EXPECT_TRUE(prompts[0] < complaint && complaint < prompts[1]) << s.raw;
    EXPECT_EQ(row_text(s, prompts[0]), std::string(q.prompt) + " " + shown(q, tc.bad_form));
    EXPECT_EQ(row_text(s, prompts[1]), std::string(q.prompt) + " " + shown(q, tc.right));

    screen_cell prompt_cell = cell_at(s, prompts[1], 0);
    EXPECT_TRUE(prompt_cell.fg == vt_cyan && prompt_cell.bold) << "the prompt in the prompt colour";
    screen_cell complaint_cell = cell_at(s, complaint, 0);
    if (tc.complaint_coloured) {
        EXPECT_TRUE(complaint_cell.fg == vt_cyan && complaint_cell.bold);
    } else {
        EXPECT_TRUE(complaint_cell.fg == colour_default && !complaint_cell.bold) << "no colour of its own";
    }

    EXPECT_EQ(find_row(s, "Try Again"), -1) << "a refused form is no wrong answer";
    int passed = find_row(s, congratulations);
    EXPECT_GT(passed, prompts[1]) << s.raw;
    EXPECT_TRUE(ends_with(s.raw, "\x1b[0m\r\r\n" + passed_tail)) << ::testing::PrintToString(s.raw);
    expect_no_failure_files();
}

INSTANTIATE_TEST_SUITE_P(
    Each, QuestionForm,
    ::testing::Values(
        form_case{"Telephone", telephone(), "456", "Make Sure at Least 4 Digits are Entered", true, "4567"},
        form_case{"ZipCode", zip_code("10001"), "123", "Make Sure Proper Format Was Entered", true, "10001"},
        form_case{"BirthDate", birth_date("01/02/70"), "01-02-70", "Make Sure Correct Format was Entered MM/DD/YY",
                  false, "01/02/70"}),
    [](const ::testing::TestParamInfo<form_case> &info) { return std::string(info.param.name); });

// ---- A wrong answer, then a right one ----

struct retry_case {
    const char *name;
    question_case question;
    const char *wrong;
    const char *right;
};

class SecondTry : public Questions, public ::testing::WithParamInterface<retry_case> {};

TEST_P(SecondTry, TryAgainThenCongratulations)
{
    const retry_case &tc = GetParam();
    const question_case &q = tc.question;
    board_for(q);
    pty_session s;
    start(s, {board.node_dir});
    answer_at(s, q, 1, tc.wrong);
    answer_at(s, q, 2, tc.right);
    EXPECT_EQ(wait_exit(s), 0);

    EXPECT_EQ(count_of(s.raw, try_again_wire), 1u) << ::testing::PrintToString(s.raw);
    std::vector<int> prompts = rows_with(s, q.prompt);
    ASSERT_EQ(prompts.size(), 2u) << s.raw;
    int try_again = find_row(s, try_again_text);
    int passed = find_row(s, congratulations);
    EXPECT_EQ(row_text(s, try_again), try_again_text);
    EXPECT_TRUE(prompts[0] < try_again && try_again < prompts[1] && prompts[1] < passed) << s.raw;
    EXPECT_EQ(row_text(s, prompts[0]), std::string(q.prompt) + " " + shown(q, tc.wrong));
    EXPECT_EQ(row_text(s, prompts[1]), std::string(q.prompt) + " " + shown(q, tc.right));
    screen_cell red = cell_at(s, try_again, 0);
    EXPECT_TRUE(red.fg == vt_red && red.bold);

    // Congratulations: red, bright and blinking, then bright blue.
    screen_cell c = cell_at(s, passed, 0);
    screen_cell you = cell_at(s, passed, 21);
    EXPECT_TRUE(c.fg == vt_red && c.bold && c.blink);
    EXPECT_TRUE(you.fg == vt_blue && you.bold && !you.blink) << you.text;
    EXPECT_TRUE(ends_with(s.raw, "\x1b[0m\r\r\n" + passed_tail)) << ::testing::PrintToString(s.raw);
    expect_no_failure_files();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SecondTry,
    ::testing::Values(retry_case{"Telephone", telephone(), "4568", "4567"},
                      // compared up to the first dash, on both sides
                      retry_case{"ZipPlusFour", zip_code("12345-6789"), "54321", "12345-0000"},
                      // the answer arrives upper-cased, and is compared without case
                      retry_case{"PostalCodeInLowerCase", zip_code("k1h 8k9"), "k1h 8k8", "k1h 8k9"},
                      // eight characters with a slash: accepted, then compared
                      retry_case{"BirthDateWithLongYear", birth_date("01/02/70"), "1/2/1970", "01/02/70"}),
    [](const ::testing::TestParamInfo<retry_case> &info) { return std::string(info.param.name); });

// ---- Two wrong answers ----

struct failure_case {
    const char *name;
    question_case question;
    const char *first;
    const char *second;
    const char *expected; // as compared, in the notice and the log
    const char *answered;
};

class TwoFailures : public Questions, public ::testing::WithParamInterface<failure_case> {};

TEST_P(TwoFailures, WritesTheAccountChangeTheNoticeAndTheLog)
{
    const failure_case &tc = GetParam();
    const question_case &q = tc.question;
    board_for(q);
    pty_session s;
    start(s, {board.node_dir});
    answer_at(s, q, 1, tc.first);
    answer_at(s, q, 2, tc.second);
    EXPECT_EQ(wait_exit(s), 0);

    EXPECT_EQ(count_of(s.raw, try_again_wire), 1u) << "no Try Again after the second answer";
    EXPECT_EQ(find_row(s, "Congratulations"), -1);
    int sent = find_row(s, "Message Sent to Sysop");
    ASSERT_NE(sent, -1) << s.raw;
    EXPECT_EQ(row_text(s, sent - 2), wrong_text);
    EXPECT_EQ(row_text(s, sent - 1), failed_text);
    EXPECT_EQ(row_text(s, sent + 1), "Log Updated");

    EXPECT_EQ(read_file(moduser_path()), moduser_bytes(sample_moduser_lines));
    EXPECT_EQ(read_file(notice_path()), notice_bytes("JOHN CALLER", q.asked, tc.expected, tc.answered));
    EXPECT_EQ(masked_log(read_file(log_path())), log_bytes("JOHN CALLER", q.asked, tc.expected, tc.answered));
}

INSTANTIATE_TEST_SUITE_P(
    Each, TwoFailures,
    ::testing::Values(failure_case{"Telephone", telephone(), "1111", "2222", "4567", "2222"},
                      failure_case{"ZipCode", zip_code("12345-6789"), "11111", "22222-3333", "12345", "22222"},
                      failure_case{"BirthDate", birth_date("01/02/70"), "12/31/99", "1/2/1970", "01/02/70",
                                   "1/2/1970"}),
    [](const ::testing::TestParamInfo<failure_case> &info) { return std::string(info.param.name); });

// The typical failing run: the telephone number 555-123-4567 on file, only
// the telephone question, the answers 1111 and 2222. Every account-change
// value is set, each to a text of its own, so that each shows in its
// line; the user's message file and the log already hold an earlier
// failure, and MODUSER.DAT an older account change.
TEST_F(Questions, TypicalFailingRun)
{
    ask_only(1);
    options.drop.phone = "555-123-4567";
    set_every_account_change(options);
    build_board();
    const std::string earlier_notice = notice_bytes("MARY MODEM", "Please Enter Your Zip Code", "10001", "99999");
    const std::string earlier_log = log_bytes("MARY MODEM", "Please Enter Your Zip Code", "10001", "99999");
    write_file(notice_path(), earlier_notice);
    write_file(log_path(), earlier_log);
    write_file(moduser_path(), "an older account change\r\n");

    pty_session s;
    start(s, {board.node_dir});
    question_case q = telephone();
    answer_at(s, q, 1, "1111");
    answer_at(s, q, 2, "2222");
    EXPECT_EQ(wait_exit(s), 0);

    EXPECT_EQ(read_file(moduser_path()),
              moduser_bytes({"-1000", "10", "", "A", "B", "I", "J", "", "", "C", "D", "E", "F", "G", "H", "K", "L"}));
    EXPECT_EQ(read_file(notice_path()),
              earlier_notice + notice_bytes("JOHN CALLER", "Please Enter Last 4 Digits", "4567", "2222"));
    EXPECT_EQ(masked_log(read_file(log_path())),
              earlier_log + log_bytes("JOHN CALLER", "Please Enter Last 4 Digits", "4567", "2222"));

    // What the caller sees after the second answer: a blank line, the
    // wrong-answer and failed messages, the two confirmations; then the
    // end sequence.
    const std::string after_second = "2222\x1b[0m\r\r\n"
                                     "\r\r\n\x1b[1m\x1b[31mThat is not what the board has on file.\r\r\n"
                                     "\x1b[5mYou have FAILED the caller verification.\r\r\n"
                                     "\x1b[33mMessage Sent to Sysop\r\r\n"
                                     "Log Updated\r\r\n"
                                     "\x1b[0m\x1b[1m\x1b[0m";
    EXPECT_TRUE(ends_with(s.raw, after_second)) << ::testing::PrintToString(s.raw);
    std::vector<int> prompts = rows_with(s, "Please Enter Last 4 Digits 555-123-");
    ASSERT_EQ(prompts.size(), 2u) << s.raw;
    EXPECT_EQ(row_text(s, prompts[0]), "Please Enter Last 4 Digits 555-123- 1111");
    EXPECT_EQ(row_text(s, prompts[0] + 1), try_again_text);
    EXPECT_EQ(row_text(s, prompts[1]), "Please Enter Last 4 Digits 555-123- 2222");
    const char *const after[] = {"", wrong_text, failed_text, "Message Sent to Sysop", "Log Updated"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row_text(s, prompts[1] + 1 + i), after[i]) << "row " << i + 1 << " after the second answer";
    screen_cell failed = cell_at(s, prompts[1] + 3, 0);
    screen_cell sent = cell_at(s, prompts[1] + 4, 0);
    EXPECT_TRUE(failed.fg == vt_red && failed.bold && failed.blink);
    EXPECT_TRUE(sent.fg == vt_yellow && sent.bold);
}

// A system operator in debug mode is asked too; two wrong answers bring
// the notice and the log but no account change, then a pause, the
// configuration and a second pause.
TEST_F(Questions, SystemOperatorInDebugModeIsLetOff)
{
    ask_only(1);
    options.drop.level = 99;
    options.config[cfg_run_chance] = "2";
    build_board();
    pty_session s;
    start(s, {board.node_dir, "/D"});
    question_case q = telephone();
    answer_at(s, q, 1, "1111");
    answer_at(s, q, 2, "2222");
    ASSERT_TRUE(wait_for_output(s, "[Hit a key] ")) << s.raw;
    EXPECT_TRUE(still_running(s));
    int slide = find_row(s, "But since your a SysOp we'll Let it Slide");
    ASSERT_NE(slide, -1) << s.raw;
    EXPECT_EQ(row_text(s, slide - 2), failed_text);
    EXPECT_EQ(row_text(s, slide - 1), "NO it Doesn't");
    EXPECT_EQ(row_text(s, slide + 1), "Message Sent to Sysop");
    EXPECT_EQ(row_text(s, slide + 2), "Log Updated");
    EXPECT_EQ(count_of(s.raw, wrong_text), 1u) << "only in the Try Again line";

    send_keys(s, " ");
    ASSERT_TRUE(wait_for_nth(s, "[Hit a key] ", 2)) << s.raw;
    EXPECT_TRUE(still_running(s));
    EXPECT_NE(find_row(s, "DEBUG MODE SysOp Configuration Info"), -1) << s.raw;
    const char *const lines[] = {"Run Chance: 2", "Level to Reduce User: 10",
                                 "Notify Message Path: ../data/MSGS/0001.MSG", "User to Notify: #1 SAM SYSOP",
                                 "Log File Path: ../logs/QUIZGATE.LOG", "Security level to Skip: 60",
                                 "Wrong Answer Message: That is not what the board has on file.",
                                 "FAILED Message: You have FAILED the caller verification."};
    for (const char *line : lines)
        EXPECT_NE(find_row(s, line), -1) << line;
    EXPECT_EQ(find_row(s, "Congratulations"), -1);

    send_keys(s, " ");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_FALSE(path_exists(moduser_path()));
    EXPECT_EQ(read_file(notice_path()), notice_bytes("JOHN CALLER", q.asked, "4567", "2222"));
    EXPECT_EQ(masked_log(read_file(log_path())), log_bytes("JOHN CALLER", q.asked, "4567", "2222"));
}

// ---- A screen of five rows ----

// The pause after the failed text comes once the account change, the
// notice and the log entry are on disk: a caller who hangs up there
// leaves them complete, and saw the same texts in the same order.
TEST_F(Questions, FiveRowsHangUpAtThePauseAfterTheVerdict)
{
    const question_case q = telephone();
    pty_session s;
    ASSERT_NO_FATAL_FAILURE(at_second_try_on_five_rows(s, q));
    send_keys(s, "2222\r");
    ASSERT_TRUE(wait_for_output(s, failed_text)) << s.raw;
    std::size_t failed_at = s.raw.find(failed_text);
    ASSERT_TRUE(wait_for_after(s, failed_at, "[Hit a key] ")) << s.raw;
    EXPECT_TRUE(still_running(s));
    EXPECT_EQ(read_file(moduser_path()), moduser_bytes(sample_moduser_lines));
    EXPECT_EQ(read_file(notice_path()), notice_bytes("JOHN CALLER", q.asked, "4567", "2222"));
    EXPECT_EQ(masked_log(read_file(log_path())), log_bytes("JOHN CALLER", q.asked, "4567", "2222"));
    EXPECT_LT(s.raw.find(std::string(wrong_text) + "\r\r\n", s.raw.find("2222")), failed_at)
        << "the same texts in the same order";
    hang_up(s);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(masked_log(read_file(log_path())), log_bytes("JOHN CALLER", q.asked, "4567", "2222")) << "one entry only";
}

// At the second try, on five rows: a hang-up while the caller types leaves
// exactly the entry of a caller who left, nothing else.
TEST_F(Questions, FiveRowsHangUpAtTheSecondTry)
{
    const question_case q = telephone();
    pty_session s;
    ASSERT_NO_FATAL_FAILURE(at_second_try_on_five_rows(s, q));
    send_keys(s, "22");
    ASSERT_TRUE(wait_for_output(s, field_blanks(4) + "22")) << s.raw;
    hang_up(s);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_FALSE(path_exists(moduser_path()));
    EXPECT_FALSE(path_exists(notice_path()));
    EXPECT_EQ(masked_log(read_file(log_path())), "User JOHN CALLER Left Corvane Information Verifier\r\n"
                                     "    Quizgate Asked: Please Enter Last 4 Digits\r\n"
                                     "    And Expected 4567 But User Answered 1111 Then Left Without Answering\r\n" + call_line(1, 7));
}

// ---- A hang-up in the middle of a question ----

struct hangup_case {
    const char *name;
    std::string typed;       // before the line goes dead
    std::size_t at_field;    // the field drawn this many times
    int ended_by = 0;        // 0: the line is closed; else the signal the host sends
};

class QuestionHangUp : public Questions, public ::testing::WithParamInterface<hangup_case> {};

// The run ends at once, with exit code 0 (or, ended by the host's SIGTERM,
// by that signal). The log gets the entry of a caller who left without
// answering, and nothing else is written: not even a second wrong answer's
// files when the line dies at the second try.
TEST_P(QuestionHangUp, EndsWithCodeZeroAndLogsTheLeaving)
{
    const hangup_case &tc = GetParam();
    question_case q = telephone();
    board_for(q);
    const std::string node_file = read_file(board.ctrl_dir + "NODE.DAB");
    pty_session s;
    start(s, {board.node_dir});
    if (tc.at_field == 2)
        answer_at(s, q, 1, "1111");
    ASSERT_TRUE(wait_for_nth(s, field_blanks(4), tc.at_field)) << s.raw;
    if (!tc.typed.empty()) {
        std::size_t from = s.raw.size();
        send_keys(s, tc.typed);
        ASSERT_TRUE(wait_for_after(s, from, tc.typed)) << s.raw;
    }
    ASSERT_TRUE(still_running(s));
    if (tc.ended_by)
        send_signal(s, tc.ended_by);
    else
        hang_up(s);
    EXPECT_EQ(wait_exit(s), tc.ended_by == SIGTERM ? 128 + SIGTERM : 0);
    EXPECT_FALSE(path_exists(moduser_path()));
    EXPECT_FALSE(path_exists(notice_path()));
    std::string last_line = tc.at_field == 2 ? "But User Answered 1111 Then Left Without Answering"
                                             : "But User Left Without Answering";
    EXPECT_EQ(masked_log(read_file(log_path())), "User JOHN CALLER Left Corvane Information Verifier\r\n"
                                     "    Quizgate Asked: " + std::string(q.asked) + "\r\n"
                                     "    And Expected 4567 " + last_line + "\r\n" + call_line(1, 7));
    EXPECT_EQ(read_file(board.ctrl_dir + "NODE.DAB"), node_file);
}

INSTANTIATE_TEST_SUITE_P(During, QuestionHangUp,
                         ::testing::Values(hangup_case{"EmptyField", "", 1}, hangup_case{"WhileTyping", "22", 1},
                                           hangup_case{"SecondTry", "", 2},
                                           hangup_case{"SecondTryWhileTyping", "222", 2},
                                           hangup_case{"EndedByTheHost", "", 1, SIGTERM},
                                           hangup_case{"EndedByTheHostAtTheSecondTry", "22", 2, SIGTERM},
                                           hangup_case{"HangUpSignal", "", 1, SIGHUP}),
                         [](const ::testing::TestParamInfo<hangup_case> &info) {
                             return std::string(info.param.name);
                         });

// A caller whose terminal speaks UTF-8: the board's CP437 letters reach the
// screen as the characters they are, and a typed é arrives as one CP437
// byte (0x82), which one Backspace takes away again. Files keep CP437.
TEST_F(Questions, Utf8CallerSeesAndTypesCp437Letters)
{
    const question_case q = zip_code("10001");
    options.user_names[2] = "JOS\x90 M\x9aLLER"; // user 3 on node 2: JOSÉ MÜLLER
    options.nodes[1].state = 3;
    options.nodes[1].user = 3;
    options.drop.caller_name = "JOS\x90 M\x9aLLER";
    board_for(q);
    pty_session s;
    start(s, {board.node_dir, "--utf8"});
    ASSERT_TRUE(wait_for_nth(s, field_blanks(q.width), 1)) << s.raw;
    send_keys(s, "\x15"); // Ctrl-U: the node list, with the name from USER/NAME.DAT
    ASSERT_TRUE(wait_for_nth(s, field_blanks(q.width), 2)) << s.raw;
    EXPECT_NE(find_row(s, "JOSÉ MÜLLER"), -1) << s.raw;
    EXPECT_EQ(s.raw.find("\x90"), std::string::npos) << "no raw CP437 byte on a UTF-8 line";

    answer_at(s, q, 2, "1111");
    // é, Backspace (0x7F), then 2222 and é again: the field keeps one byte
    // for each é, and Backspace takes the whole character.
    answer_at(s, q, 3, "\xc3\xa9\x7f" "2222\xc3\xa9");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(find_row(s, "2222é"), -1) << "the answer in its field"; // upper-casing knows ASCII only
    EXPECT_EQ(masked_log(read_file(log_path())), log_bytes("JOS\x90 M\x9aLLER", q.asked, "10001", "2222\x82"));
}

} // namespace

// quizgate --local: a try-out on the console with no board: the made-up
// answers shown first, the question asked as in debug mode, and no file
// written, whether the caller passes or fails.
#include "question_run.h"

#include <filesystem>
#include <set>

namespace {

class LocalTryOut : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        ask_only(2); // the ZIP code: its made-up answer is 10001
        build_board();
    }
    // A try-out whose first answer was wrong, at its second try.
    void at_the_second_try(pty_session &s)
    {
        start(s, {"--local"});
        ASSERT_TRUE(wait_for_output(s, "Please Enter Your ZIP CODE")) << s.raw;
        send_keys(s, "99999\r");
        ASSERT_TRUE(wait_for_output(s, "Try Again")) << s.raw;
    }
    // The exit code, after a key at the pause that ends the try-out.
    int end_at_the_pause(pty_session &s)
    {
        EXPECT_TRUE(wait_for_output(s, "[Hit a key] ")) << s.raw;
        send_keys(s, " ");
        return wait_exit(s);
    }
    std::set<std::string> door_dir_entries() const
    {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(board.door_dir))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(LocalTryOut, ShowsTheMadeUpAnswersAndPasses)
{
    pty_session s;
    start(s, {"--local", "TRY OUT"});
    ASSERT_TRUE(wait_for_output(s, "Please Enter Your ZIP CODE")) << s.raw;
    EXPECT_GE(find_row(s, "Local mode: no board, nothing is written. The made-up answers:"), 0) << s.raw;
    for (const char *line : {"  telephone number: 555-123-4567", "  ZIP code: 10001", "  birth date: 04/15/71",
                             "  real name: JOHN DOE", "  city: Springfield, IL"})
        EXPECT_GE(find_row(s, line), 0) << line << s.raw;
    send_keys(s, "10001\r");
    EXPECT_EQ(end_at_the_pause(s), 0);
    EXPECT_NE(s.raw.find("You passed with Flying Colors"), std::string::npos) << s.raw;
    EXPECT_EQ(door_dir_entries(), std::set<std::string>{"QUIZGATE.CFG"});
}

TEST_F(LocalTryOut, FailingWritesNothingAndSaysSo)
{
    pty_session s;
    at_the_second_try(s);
    send_keys(s, "88888\r");
    EXPECT_EQ(end_at_the_pause(s), 0);
    EXPECT_NE(s.raw.find("Local mode: MODUSER.DAT, the notice and the log entry are not written"), std::string::npos)
        << s.raw;
    EXPECT_EQ(door_dir_entries(), std::set<std::string>{"QUIZGATE.CFG"});
    expect_no_failure_files();
}

// The second try is against the same made-up answer, read afresh as a
// drop file would be.
TEST_F(LocalTryOut, SecondTryPassesWithTheMadeUpAnswer)
{
    pty_session s;
    at_the_second_try(s);
    send_keys(s, "10001\r");
    ASSERT_TRUE(wait_for_output(s, "You passed with Flying Colors")) << s.raw;
    EXPECT_EQ(end_at_the_pause(s), 0);
    expect_no_failure_files();
}

// A try-out left at the question (the terminal closed) ends quietly and
// leaves no log entry: nothing of a try-out is written.
TEST_F(LocalTryOut, HangUpAtTheQuestionWritesNothing)
{
    pty_session s;
    at_the_second_try(s);
    hang_up(s);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(door_dir_entries(), std::set<std::string>{"QUIZGATE.CFG"});
    expect_no_failure_files();
}

} // namespace

// Answers the door keeps for callers the board holds none for: chosen once,
// asked on later calls, failed as any question; kept hashed in QUIZGATE.ANS,
// the door's file alone; listed and forgotten by the operator; kept whole
// when callers choose on many nodes at once; a file the door did not write
// refused.
#include <sys/stat.h>


#include "question_run.h"

namespace {

constexpr const char *birth_prompt = "Please Enter Your Birthdate (MM/DD/YY) : ";

class KeptAnswers : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        on_a_door_sys_node();
        options.config[cfg_questions] = "NNY"; // the birth date only
        options.config.push_back("Y");         // line 30: keep answers
        options.door_sys_drop.birth = "";      // which the board holds none of
        options.nodes = std::vector<node_values>(12);
        build_board();
    }

    std::string answers_file() const { return board.door_dir + "QUIZGATE.ANS"; }

    // The birth date typed twice alike, at the choosing call.
    int choose(pty_session &s, const std::string &birth)
    {
        if (!wait_for_output(s, "This board holds nothing to check you by."))
            return -2;
        if (!wait_for_nth(s, birth_prompt, 1))
            return -2;
        send_keys(s, birth + "\r");
        if (!wait_for_nth(s, birth_prompt, 2))
            return -2;
        std::size_t from = s.raw.size();
        send_keys(s, birth + "\r");
        if (!wait_for_after(s, from, "Your answers are kept."))
            return -2;
        return end_at_the_pause(s, from);
    }

    // quizgate with `args` in the door directory: what it writes, and its
    // exit code in `code`.
    std::string run_door_command(const std::vector<std::string> &args, int &code)
    {
        std::string command = "cd '" + board.door_dir + "' && " + QUIZGATE_BIN;
        for (const std::string &arg : args)
            command += " '" + arg + "'";
        return command_output(command + " 2>&1", &code);
    }
};

} // namespace

TEST_F(KeptAnswers, ChosenOnceThenAskedPassedAndFailed)
{
    pty_session first;
    start(first, {board.node_dir});
    EXPECT_EQ(choose(first, "07/04/76"), 0) << first.raw;
    std::string kept = read_file(answers_file());
    EXPECT_EQ(kept.find("07/04/76"), std::string::npos) << "no answer in the clear: " << kept;
    EXPECT_NE(kept.find("$argon2id$"), std::string::npos) << kept;
    struct stat st {};
    ASSERT_EQ(stat(answers_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the door's file alone";
    EXPECT_NE(masked_log(read_file(log_path())).find("User JOHN CALLER Kept Answers For Later Calls\r\n"
                                                     "    Kept: birth date\r\n"),
              std::string::npos);

    pty_session second;
    start(second, {board.node_dir});
    ASSERT_TRUE(wait_for_output(second, birth_prompt)) << second.raw;
    EXPECT_EQ(second.raw.find("nothing to check you by"), std::string::npos) << second.raw;
    EXPECT_EQ(pass_with(second, "07/04/76\r"), 0) << second.raw;

    pty_session third;
    start(third, {board.node_dir});
    EXPECT_EQ(answer_wrongly_twice_at(third, birth_prompt, "01/01/01\r", "02/02/02\r"), 0) << third.raw;
    std::string log = masked_log(read_file(log_path()));
    EXPECT_NE(log.find("    Quizgate Asked: Please Enter Your Birthdate\r\n"
                       "    And Expected the caller's kept answer But User Answered 02/02/02\r\n"),
              std::string::npos)
        << log;
}

TEST_F(KeptAnswers, ListedWithoutTheAnswerAndForgotten)
{
    pty_session first;
    start(first, {board.node_dir});
    ASSERT_EQ(choose(first, "07/04/76"), 0) << first.raw;
    int code = -1;
    std::string list = run_door_command({"--kept-answers"}, code);
    EXPECT_EQ(code, 0) << list;
    EXPECT_NE(list.find("JOHN CALLER"), std::string::npos) << list;
    EXPECT_NE(list.find("birth date"), std::string::npos) << list;
    EXPECT_EQ(list.find("07/04/76"), std::string::npos) << list;
    EXPECT_NE(list.find("1 caller with kept answers"), std::string::npos) << list;

    std::string forgot = run_door_command({"--forget", "john caller"}, code);
    EXPECT_EQ(code, 0) << forgot;
    std::string again = run_door_command({"--forget", "7"}, code);
    EXPECT_EQ(code, 1) << "nobody left to forget: " << again;

    pty_session next;
    start(next, {board.node_dir});
    EXPECT_EQ(choose(next, "12/24/80"), 0) << "forgotten callers choose again: " << next.raw;
}

TEST_F(KeptAnswers, TwelveNodesChoosingAtOnceAreAllKept)
{
    constexpr int nodes = 12;
    for (int node = 1; node <= nodes; ++node) {
        door_sys_values v = options.door_sys_drop;
        v.node = node;
        v.user_number = std::to_string(100 + node);
        v.caller_name = "CALLER " + std::to_string(node);
        make_dirs(board.root + "n" + std::to_string(node));
        write_file(board.root + "n" + std::to_string(node) + "/DOOR.SYS", join_lines(door_sys_lines(v)));
    }
    std::vector<pty_session> sessions(nodes);
    for (int node = 1; node <= nodes; ++node)
        start(sessions[node - 1], {board.root + "n" + std::to_string(node) + "/"});
    for (pty_session &s : sessions)
        ASSERT_TRUE(wait_for_nth(s, birth_prompt, 1)) << s.raw;
    // Every node types both answers, then all take the kept answers' file
    // at about the same moment.
    for (pty_session &s : sessions)
        send_keys(s, "03/03/83\r");
    for (pty_session &s : sessions)
        ASSERT_TRUE(wait_for_nth(s, birth_prompt, 2)) << s.raw;
    for (pty_session &s : sessions)
        send_keys(s, "03/03/83\r");
    for (pty_session &s : sessions) {
        ASSERT_TRUE(wait_for_output(s, "Your answers are kept.")) << s.raw;
        send_keys(s, " ");
        EXPECT_EQ(wait_exit(s), 0);
    }
    int code = -1;
    std::string list = run_door_command({"--kept-answers"}, code);
    EXPECT_NE(list.find("12 callers with kept answers"), std::string::npos) << list;
    for (int node = 1; node <= nodes; ++node)
        EXPECT_NE(list.find("CALLER " + std::to_string(node) + " "), std::string::npos) << node << list;
}

// A file the door did not write is refused: nobody chooses over it or is
// let on in place of the question it may hold for them.
TEST_F(KeptAnswers, ForeignOrDamagedFileIsRefused)
{
    for (const char *bytes : {"name,birth\nJOHN CALLER,07/04/76\n",
                              "quizgate kept answers 1\n7\tJOHN CALLER\t2027-01-04\tbirthdate=07/04/76\n"}) {
        write_file(answers_file(), bytes);
        pty_session s;
        start(s, {board.node_dir});
        EXPECT_EQ(wait_exit(s), 1) << s.raw;
        EXPECT_EQ(s.raw.find("Congratulations"), std::string::npos) << s.raw;
        EXPECT_EQ(s.raw.find("nothing to check you by"), std::string::npos) << s.raw;
        EXPECT_NE(operator_log().find("quizgate: QUIZGATE.ANS: "), std::string::npos) << operator_log();
        EXPECT_EQ(read_file(answers_file()), bytes) << "the operator's file is left as it is";
    }
}

// Line 30 off (a file of 29 lines): nothing is kept, the caller is let on
// as before.
TEST_F(KeptAnswers, FileOfTwentyNineLinesKeepsNothing)
{
    options.config.pop_back();
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0) << s.raw;
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    EXPECT_FALSE(path_exists(answers_file()));
}

// A host's placeholders on a DOOR.SYS board: made-up telephone numbers and
// the host's own dates are asked of nobody, standard error (or the log,
// where it is a terminal) says why, and birth dates in every form a host
// writes are asked and compared as the day they are.
#include "question_run.h"

// A host that writes the same telephone number for every caller, and
// today's date for one without a birth date.
class PlaceholderBoard : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        on_a_door_sys_node();
    }
    void rebuild(const std::string &birth) { placeholder_board(birth); }
};

TEST_F(PlaceholderBoard, NothingButPlaceholdersAsksNobodyAndSaysWhy)
{
    rebuild("06/25/26");
    pty_session s;
    start(s, {board.node_dir}, frozen_clock(noon_25_june_2026));
    EXPECT_EQ(wait_exit(s), 0) << "a caller asked nothing is not held at a pause: " << s.raw;
    EXPECT_EQ(s.raw.find("[Hit a key]"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    EXPECT_NE(operator_log().find("quizgate: not asked: the telephone number in " + board.node_dir +
                                  "DOOR.SYS looks made up (a straight run of digits)"),
              std::string::npos)
        << operator_log();
    EXPECT_NE(operator_log().find("the birth date in " + board.node_dir + "DOOR.SYS looks made up (today's date)"),
              std::string::npos)
        << operator_log();
    EXPECT_FALSE(path_exists(log_path()));
}

// With standard error on the caller's terminal the operator reads none of
// it there: the "not asked" lines go to QUIZGATE.LOG, a group with its
// call line, and the caller's screen shows none of them.
TEST_F(PlaceholderBoard, NotesGoToTheLogWhereStandardErrorIsATerminal)
{
    rebuild("06/25/26");
    stderr_path.clear(); // the caller's terminal
    pty_session s;
    start(s, {board.node_dir}, frozen_clock(noon_25_june_2026));
    EXPECT_EQ(wait_exit(s), 0) << s.raw;
    EXPECT_EQ(s.raw.find("not asked"), std::string::npos) << s.raw;
    EXPECT_EQ(masked_log(read_file(log_path())),
              "    not asked: the telephone number in " + board.node_dir +
                  "DOOR.SYS looks made up (a straight run of digits)\r\n"
                  "    not asked: the birth date in " + board.node_dir + "DOOR.SYS looks made up (today's date)\r\n" +
                  call_line(1, 7));
}

TEST_F(PlaceholderBoard, RealBirthDateBesideThePlaceholderIsAsked)
{
    rebuild("04/15/71");
    pty_session s;
    start(s, {board.node_dir}, frozen_clock(noon_25_june_2026));
    ASSERT_TRUE(wait_for_output(s, "Please Enter Your Birthdate (MM/DD/YY) : ")) << s.raw;
    EXPECT_EQ(pass_with(s, "04/15/71\r"), 0) << s.raw;
    EXPECT_EQ(operator_log().find("made up"), std::string::npos) << "a question was left: " << operator_log();
}

// A host's own dates and constants are no birth dates: asked of nobody,
// and standard error says which rule ruled each out.
struct host_date_case {
    const char *name;
    void (*board)(board_options &o);
    const char *why;
    const char *door32_software = nullptr; // a DOOR32.SYS naming it beside DOOR.SYS
};
void PrintTo(const host_date_case &c, std::ostream *os) { *os << c.name; }

class HostDates : public PlaceholderBoard, public ::testing::WithParamInterface<host_date_case> {};

TEST_P(HostDates, AreAskedOfNobody)
{
    options.config[cfg_questions] = "YNY";
    options.door_sys_drop.home_phone = options.door_sys_drop.work_phone = "123-456-7890";
    GetParam().board(options);
    build_board();
    if (GetParam().door32_software) {
        std::vector<std::string> lines = door32_sys_lines(options.door_sys_drop);
        lines[3] = GetParam().door32_software;
        write_file(board.node_dir + "DOOR32.SYS", join_lines(lines));
    }
    pty_session s;
    start(s, {board.node_dir}, frozen_clock(noon_25_june_2026));
    EXPECT_EQ(wait_exit(s), 0) << s.raw;
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    EXPECT_NE(operator_log().find(std::string("birth date in ") + board.node_dir + "DOOR.SYS looks made up (" +
                                  GetParam().why + ")"),
              std::string::npos)
        << operator_log();
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostDates,
    ::testing::Values(
        host_date_case{"TheLastCallsDate",
                       [](board_options &o) { o.door_sys_drop.birth = o.door_sys_drop.last_call = "03/03/80"; },
                       "the drop file's own date, of the last call (line 17)"},
        host_date_case{"Yesterday", [](board_options &o) { o.door_sys_drop.birth = "06/24/26"; },
                       "today's or yesterday's date in some time zone"},
        host_date_case{"EnvysValue",
                       [](board_options &o) {
                           o.door_sys_drop.birth = "01-01-1971";
                           o.door_sys_drop.home_phone = o.door_sys_drop.work_phone = "00-0000-0000";
                       },
                       "Envy's value for every caller", "Envy v0.1-3c1f2e"}),
    [](const auto &info) { return std::string(info.param.name); });

// A birth date in any form a host writes is asked, and the caller's
// MM/DD/YY of the same day passes.
class BirthDateForms : public PlaceholderBoard, public ::testing::WithParamInterface<const char *> {};

TEST_P(BirthDateForms, AreAskedAndPassWithTheSameDay)
{
    rebuild(GetParam());
    pty_session s;
    start(s, {board.node_dir}, frozen_clock(noon_25_june_2026));
    ASSERT_TRUE(wait_for_output(s, "Please Enter Your Birthdate (MM/DD/YY) : ")) << s.raw;
    EXPECT_EQ(pass_with(s, "07/04/76\r"), 0) << s.raw;
}

INSTANTIATE_TEST_SUITE_P(Forms, BirthDateForms, ::testing::Values("07/04/1976", "07-04-1976", "07-04-76", "7/4/76"),
                         [](const auto &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 c = c == '/' ? 's' : c == '-' ? 'd' : c;
                             return "Date" + name;
                         });

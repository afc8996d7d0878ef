// quizgate --check on DOOR.SYS boards: what it finds and shows, the
// verdict it foresees as its exit code, and each thing that would stop the
// door.
#include <sys/stat.h>

#include <cstdio>

#include "question_run.h"

// quizgate --check on a board: what it found, and its exit code.
class CheckRun : public QuestionRun {
protected:
    // The base fixture goes first, as the board made here stands on its state. A test that then
    // changes `options` has to call build_board() again, or the check reads files with the old
    // values.
    void SetUp() override
    {
        QuestionRun::SetUp();
        door_sys_board_with_hook();
    }
    void rebuild(const std::string &birth) { placeholder_board(birth); }

    // Runs the check to its end and returns its exit code; what it printed stays in `s` for
    // expect_says(). The tests expect 0 when a question would be asked, 3 when no question can be,
    // and 1 when something would stop the door. The clock stands at noon on 25 June 2026, so
    // verdicts that depend on today's date come out the same on any day.
    int check(pty_session &s, const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {"--check", board.node_dir};
        args.insert(args.end(), extra.begin(), extra.end());
        start(s, args, frozen_clock(noon_25_june_2026));
        return wait_exit(s);
    }
    // A missing text does not end the test, so one run reports every text that is absent. The
    // search is in the raw output, so a text must stand there unbroken.
    void expect_says(const pty_session &s, const std::string &text) const
    {
        EXPECT_NE(s.raw.find(text), std::string::npos) << "no \"" << text << "\" in:\n" << s.raw;
    }
};

TEST_F(CheckRun, SoundBoardWouldAsk)
{
    // One letter for each question, in the order telephone, ZIP code, birth date: the N in the
    // middle is what makes the ZIP code "not configured" below. The change reaches QUIZGATE.CFG
    // only through build_board().
    options.config[cfg_questions] = "YNY";
    build_board();
    pty_session s;
    EXPECT_EQ(check(s, {"--on-fail", hook}), 0);
    expect_says(s, board.node_dir + "DOOR.SYS, read as DOOR.SYS; its lines:");
    expect_says(s, "    12  555-123-4567");
    expect_says(s, "name JOHN CALLER, user number 7, level 50");
    // The expected answer is the last four digits of 555-123-4567, the number shown from the drop
    // file above.
    expect_says(s, "telephone number question: can be asked, the answer is \"4567\"");
    expect_says(s, "ZIP code question: not configured");
    expect_says(s, "birth date question: can be asked, the answer is \"04/15/71\"");
    expect_says(s, "standard input and output, a terminal of 25 rows and 80 columns");
    expect_says(s, hook + ", executable");
    expect_says(s, "no message directory");
    EXPECT_EQ(s.raw.find("STOP"), std::string::npos) << s.raw;
    // A check leaves no log behind, even where the door would run.
    EXPECT_FALSE(path_exists(log_path()));
}

TEST_F(CheckRun, BoardOfPlaceholdersWouldLetEveryCallerOn)
{
    // The same day as the frozen clock in check(), which is why this birth date is taken for
    // today's date.
    rebuild("06/25/26");
    pty_session s;
    EXPECT_EQ(check(s), 3);
    expect_says(s, "telephone number question: cannot be asked, the value looks made up (a straight run of digits)");
    expect_says(s, "birth date question: cannot be asked, the value looks made up (today's date)");
    expect_says(s, "The door would let every caller on.");
}

TEST_F(CheckRun, MissingLogDirectoryOrCommandWouldStopIt)
{
    build_board();
    // Removed only after build_board(), so that the board is whole but for this directory. The
    // missing command is a second fault, and both must be reported by the same run.
    remove_tree(board.root + "logs");
    pty_session s;
    EXPECT_EQ(check(s, {"--on-fail", root + "no-such-command"}), 1);
    expect_says(s, "STOP: the log's directory ../logs/ does not exist"); // as QUIZGATE.CFG names it
    expect_says(s, "STOP: " + root + "no-such-command is not an executable file");
    expect_says(s, "Something would stop the door");
}

// A host that writes DORINFO1.DEF on every node: --node says which node
// this is, and a format without a node count says so.
TEST_F(CheckRun, DorinfoOneOnEveryNodeTakesTheNodeGiven)
{
    build_board();
    std::remove((board.node_dir + "DOOR.SYS").c_str());
    // Written from the same caller values as the DOOR.SYS just removed, so only the format
    // differs.
    write_file(board.node_dir + "DORINFO1.DEF", join_lines(dorinfo_lines(options.door_sys_drop)));
    pty_session s;
    // The 3 given here must win over the 1 in the file's name.
    EXPECT_EQ(check(s, {"--node", "3"}), 3); // DORINFO1.DEF holds no answer
    expect_says(s, "node 3 (node count not given)");
}

TEST_F(CheckRun, NoDropFileOrNoNodeDirectory)
{
    build_board();
    std::remove((board.node_dir + "DOOR.SYS").c_str());
    pty_session s;
    EXPECT_EQ(check(s), 1);
    expect_says(s, "STOP: no drop file in " + board.node_dir +
                       ": looked for XTRN.DAT, DOOR32.SYS, DOOR.SYS, DORINFO*.DEF, CHAIN.TXT (in any case)");
    pty_session usage;
    // With no directory after --check the command line itself is wrong, which ends with 2 and not
    // with the 1 of a board that has a fault.
    start(usage, {"--check"}, {}, root);
    EXPECT_EQ(wait_exit(usage), 2);
}

namespace {

// What --check stops at, one fault each: exit code 1 and the STOP line.
struct check_stop_case {
    // Names the test, and also steers it: a name that begins with "Door32" makes the test write a
    // DOOR32.SYS.
    const char *name;
    // Called before the board is written, so a change to the options ends up in its files.
    void (*fault)(const std::string &root, board_options &options);
    // The cases are made before any test has its directory, so they carry the mark {root}, which
    // the test replaces when it runs.
    std::vector<std::string> args; // more of the command line; {root} is the test's directory
    std::string stop;
};
void PrintTo(const check_stop_case &c, std::ostream *os) { *os << c.name; }

void no_fault(const std::string &, board_options &) {}

// Only the first two lines are set by the case; the others keep their default values, so that
// nothing else in the file is at fault.
void write_door32(const std::string &root, const std::string &comm_type, const std::string &handle)
{
    door_sys_values v;
    std::vector<std::string> lines = door32_sys_lines(v);
    lines[0] = comm_type;
    lines[1] = handle;
    write_file(root + "node1/DOOR32.SYS", join_lines(lines));
}

class CheckStops : public CheckRun, public ::testing::WithParamInterface<check_stop_case> {};

TEST_P(CheckStops, AreFoundAndEndWithOne)
{
    const check_stop_case &tc = GetParam();
    // The order matters: the fault changes the options, build_board() writes them, and only then
    // are single files added to the finished board.
    tc.fault(root, options);
    build_board();
    write_file(root + "plain-file", "#!/bin/sh\n");
    // It begins like a script but has no execute permission, so it is the mode that must be
    // noticed.
    chmod((root + "plain-file").c_str(), 0644);
    std::vector<std::string> args;
    for (std::string arg : tc.args) {
        // The 6 is the length of "{root}"; only the first mark in an argument is replaced.
        if (std::size_t at = arg.find("{root}"); at != std::string::npos)
            arg.replace(at, 6, root);
        args.push_back(arg);
    }
    // The serial line case gets comm type 1; the other gets type 2 with the handle "9x", which
    // starts with a digit but is no number.
    if (std::string(tc.name).rfind("Door32", 0) == 0)
        write_door32(board.root, tc.name == std::string("Door32SerialLine") ? "1" : "2", "9x");
    std::string stop = tc.stop;
    if (std::size_t at = stop.find("{root}"); at != std::string::npos)
        stop.replace(at, 6, root);
    pty_session s;
    EXPECT_EQ(check(s, args), 1);
    expect_says(s, "STOP: " + stop);
    expect_says(s, "Something would stop the door");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CheckStops,
    ::testing::Values(
        check_stop_case{"CommandNotExecutable", no_fault, {"--on-fail", "{root}plain-file"},
                        "{root}plain-file is not an executable file"},
        check_stop_case{"CommandIsADirectory", no_fault, {"--on-fail", "/tmp"}, "/tmp is not an executable file"},
        check_stop_case{"CommandNotOnPath", no_fault, {"--on-fail", "no-such-command-anywhere"},
                        "no-such-command-anywhere is not found on PATH"},
        check_stop_case{"QuestionLetters",
                        [](const std::string &, board_options &o) { o.config[cfg_questions] = "YX"; }, {},
                        "line 20, the questions, is not 3 to 5 letters Y or N: \"YX\""},
        check_stop_case{"SkipLevelNoNumber",
                        [](const std::string &, board_options &o) { o.config[cfg_skip_level] = "abc"; }, {},
                        "line 19, the level to skip, is no number: \"abc\""},
        check_stop_case{"Door32HandleNotANumber", no_fault, {"--dropfile", "{root}node1/DOOR32.SYS"},
                        "DOOR32.SYS line 2, \"9x\", is not a socket's descriptor number"},
        check_stop_case{"Door32SerialLine", no_fault, {"--dropfile", "{root}node1/DOOR32.SYS"},
                        "DOOR32.SYS names a serial line (comm type 1)"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

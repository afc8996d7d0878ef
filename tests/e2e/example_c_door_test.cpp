// The C example door of examples/, on the kit's C face: on a DOOR.SYS
// board it greets with the host's whole level, answers the node list as
// the hot keys do and learns through dk_error_text that no message went, keeps what it wrote when main
// returns, and gets the reason of a failed start-up. EXAMPLE_C_DOOR_BIN
// names another build of it.
#include "door_run.h"
#include "kit_state.h"

#include <cctype>
#include <cstdlib>

using namespace doorkit;

namespace {

std::string example_c_door()
{
    const char *other = std::getenv("EXAMPLE_C_DOOR_BIN");
    return other && *other ? other : EXAMPLE_C_DOOR_BIN;
}

class ExampleCDoor : public DoorTest {
protected:
    void start_door(pty_session &s, const std::vector<std::string> &args)
    {
        session_options o;
        o.program = example_c_door();
        o.args = args;
        o.cwd = board.door_dir;
        o.stderr_path = root + "stderr.log";
        ASSERT_TRUE(start_session(s, o));
    }
};

} // namespace

TEST_F(ExampleCDoor, GreetsWithTheWholeLevelAndEndsByReturningFromMain)
{
    options.xtrn_dat = false;
    options.door_sys = true;
    options.host_files = false;
    options.door_sys_drop.level = "255";
    build_board();
    pty_session s;
    start_door(s, {"--dropfile", board.node_dir + "DOOR.SYS"});
    ASSERT_TRUE(wait_for_output(s, "[Q]uit: ")) << s.raw;
    EXPECT_EQ(row_text(s, 0), "Hello JOHN CALLER, level 255, node 1.") << "a board that does not say how many nodes";
    EXPECT_EQ(row_text(s, 1), "You have 60 minutes left.");
    send_keys(s, "n");
    ASSERT_TRUE(wait_for_output(s, "This board offers no node list or messages.")) << s.raw;
    send_keys(s, "m2\rhello\r");
    ASSERT_TRUE(wait_for_output(s, "No message sent: this board has no node records (NODE.DAB)")) << s.raw;
    send_keys(s, "q");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_GE(find_row(s, "Back to the board. Bye!"), 0) << "written just before main returned: " << s.raw;
    EXPECT_EQ(s.raw.substr(s.raw.size() - 4), "\x1b[0m") << "its last code, the normal attribute, went out too";
}

// The door's first screen, start-up's own bytes included, is one write.
TEST_F(ExampleCDoor, FirstScreenIsOneWrite)
{
    build_board();
    session_options o;
    o.program = example_c_door();
    o.args = {board.node_dir};
    o.cwd = board.door_dir;
    o.stderr_path = root + "stderr.log";
    pty_session s;
    if (!traced_session(s, o, root + "trace"))
        GTEST_SKIP() << "strace is not installed";
    ASSERT_TRUE(wait_for_output(s, "[Q]uit: ")) << s.raw;
    send_keys(s, "q");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(writes_before_first_wait(root + "trace"), 1) << read_file(root + "trace");
}

TEST_F(ExampleCDoor, FailedStartUpGivesItsReason)
{
    build_board();
    pty_session s;
    start_door(s, {root + "nowhere/"});
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(read_file(root + "stderr.log").find("can't open " + root + "nowhere/XTRN.DAT: No such file or directory"),
              std::string::npos)
        << read_file(root + "stderr.log");
}

// The verifier's own switch is no option of a door on the kit.
TEST_F(ExampleCDoor, TakesTheKitsOptionsOnly)
{
    build_board();
    pty_session s;
    start_door(s, {"/D", board.node_dir});
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(read_file(root + "stderr.log").find("unknown option '/D'"), std::string::npos)
        << read_file(root + "stderr.log");
    pty_session help;
    start_door(help, {"--help"});
    EXPECT_EQ(wait_exit(help), 0);
    EXPECT_NE(help.raw.find("--connect TARGET"), std::string::npos) << help.raw;
}

namespace {

// doorkit-board's boards of each format, read back by the kit: the C door
// greets the caller the board was made for.
struct board_format_case {
    const char *name;
    const char *format;
    const char *level; // as the format holds it
};
void PrintTo(const board_format_case &c, std::ostream *os) { *os << c.name; }

class MadeBoard : public ExampleCDoor, public ::testing::WithParamInterface<board_format_case> {};

// The board doorkit-board makes of `format`: its node 1's drop file.
std::string made_board(const std::string &dir, const std::string &format)
{
    return printed_dropfile(command_output(std::string(DOORKIT_BOARD_BIN) + " '" + dir + "' --format " + format +
                                           " --name 'MARY MODEM' --level 200 --nodes 2"));
}

// The text with every run of white space one space: a help text's words
// whatever its line breaks.
std::string words_of(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    return out;
}

} // namespace

// Every format the kit reads is one doorkit-board makes and the help texts
// name, and the door reads its board back as that format: a format added
// to the kit is found by all of them, or this fails.
TEST_F(ExampleCDoor, EveryFormatOfTheKitIsMadeNamedAndReadBack)
{
    const std::string board_help = words_of(command_output(std::string(DOORKIT_BOARD_BIN) + " --help"));
    const std::string door_help = words_of(command_output(std::string(QUIZGATE_BIN) + " --help"));
    const std::string kit_help = words_of(command_output(example_c_door() + " --help"));
    for (const doorkit::dropfile_format_row &row : doorkit::dropfile_formats()) {
        SCOPED_TRACE(row.format_name);
        EXPECT_NE(board_help.find(std::string(row.board_option) + " ("), std::string::npos) << board_help;
        EXPECT_NE(door_help.find(row.file_name), std::string::npos) << door_help;
        EXPECT_NE(kit_help.find(row.file_name), std::string::npos) << kit_help;
        std::string dropfile = made_board(root + "made", row.board_option);
        ASSERT_FALSE(dropfile.empty());
        std::string check = command_output("cd '" + root + "made/door' && " + QUIZGATE_BIN + " --check --dropfile '" +
                                      dropfile + "' 2>&1");
        EXPECT_NE(check.find(dropfile + ", read as " + row.format_name + "; its lines:"), std::string::npos)
            << check;
    }
}

// doorkit-board's caller of a few minutes without ANSI, in every format.
TEST_F(ExampleCDoor, BoardOfMinutesLeftAndNoAnsi)
{
    for (const doorkit::dropfile_format_row &row : doorkit::dropfile_formats()) {
        SCOPED_TRACE(row.format_name);
        std::string dir = root + "plain";
        std::string dropfile = printed_dropfile(command_output(std::string(DOORKIT_BOARD_BIN) + " '" + dir +
                                                               "' --format " + row.board_option +
                                                               " --minutes 5 --no-ansi"));
        ASSERT_FALSE(dropfile.empty());
        std::string check = command_output("cd '" + dir + "/door' && " + QUIZGATE_BIN + " --check --dropfile '" +
                                      dropfile + "' 2>&1");
        EXPECT_NE(check.find(", 5 minutes left, plain terminal"), std::string::npos) << check;
    }
}

// On a pipe (not the caller's line) the help texts end their lines in LF
// alone, and every door's lists the kit's --local.
TEST_F(ExampleCDoor, HelpOnAPipeHasPlainLinesAndListsLocal)
{
    for (const std::string &program : {example_c_door(), std::string(QUIZGATE_BIN), std::string(QUIZGATE_SETUP_BIN)}) {
        SCOPED_TRACE(program);
        const std::string help = command_output(program + " --help");
        EXPECT_NE(help.find("\n  --local"), std::string::npos) << help;
        EXPECT_EQ(help.find('\r'), std::string::npos) << help;
        EXPECT_EQ(command_output(program + " --version").find('\r'), std::string::npos);
    }
}

TEST_P(MadeBoard, GreetsTheCallerItWasMadeFor)
{
    std::string dropfile = made_board(root + "made", GetParam().format);
    ASSERT_FALSE(dropfile.empty());
    pty_session s;
    session_options o;
    o.program = example_c_door();
    o.args = {"--dropfile", dropfile};
    o.cwd = root + "made/door";
    ASSERT_TRUE(start_session(s, o));
    ASSERT_TRUE(wait_for_output(s, "[Q]uit: ")) << s.raw;
    EXPECT_EQ(row_text(s, 0).rfind(std::string("Hello MARY MODEM, level ") + GetParam().level, 0), 0u) << s.raw;
    send_keys(s, "q");
    EXPECT_EQ(wait_exit(s), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, MadeBoard,
                         ::testing::Values(board_format_case{"Xtrn", "xtrn", "200, "},
                                           board_format_case{"DoorSys", "door.sys", "200, "},
                                           board_format_case{"Door32Sys", "door32.sys", "200, "},
                                           board_format_case{"Dorinfo", "dorinfo", "200, "},
                                           board_format_case{"ChainTxt", "chain", "200, "}),
                         [](const auto &info) { return std::string(info.param.name); });

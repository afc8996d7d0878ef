// The C example door of examples/, on the kit's C face: on a DOOR.SYS
// board it greets with the host's whole level, answers the node list as
// the hot keys do and learns through dk_error_text that no message went, keeps what it wrote when main
// returns, and gets the reason of a failed start-up. EXAMPLE_C_DOOR_BIN
// names another build of it.
#include "door_run.h"

#include <cstdlib>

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
    EXPECT_EQ(row_text(s, 0), "Hello JOHN CALLER, level 255, node 1 of 0.");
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

// The example door of examples/ on the sample board, as a caller uses it:
// start-up, the coloured greeting, the line editor's field, the node list on
// Ctrl-U and the yes/no prompt. The door built in this tree runs by default;
// EXAMPLE_DOOR_BIN names another build of it (the install test builds one
// against the installed kit).
#include "door_run.h"

#include <cstdlib>

namespace {

std::string example_door()
{
    const char *other = std::getenv("EXAMPLE_DOOR_BIN");
    return other && *other ? other : EXAMPLE_DOOR_BIN;
}

class ExampleDoor : public DoorTest {
protected:
    void start_door(pty_session &s)
    {
        options.nodes[1].state = 3; // node 2 in use by MARY MODEM
        options.nodes[1].user = 3;
        options.nodes[1].speed = 28800;
        build_board();
        session_options o;
        o.program = example_door();
        o.args = {board.node_dir};
        o.cwd = board.door_dir;
        ASSERT_TRUE(start_session(s, o));
    }
};

} // namespace

TEST_F(ExampleDoor, GreetsListsNodesOnCtrlUAndEnds)
{
    pty_session s;
    start_door(s);
    ASSERT_TRUE(wait_for_output(s, "favourite door game? ")) << s.raw;
    EXPECT_EQ(row_text(s, 0), "Hello JOHN CALLER, caller on node 1 of The Sample Board.");
    screen_cell name = cell_at(s, 0, 6);
    EXPECT_EQ(name.fg, 3) << "the caller's name in yellow";
    EXPECT_TRUE(name.bold);
    EXPECT_EQ(row_text(s, 1), "You have 60 minutes left. Press Ctrl-U at any prompt to see who is on line.");

    send_keys(s, "tw\x15");
    ASSERT_TRUE(wait_for_output(s, "at 28800bps")) << s.raw;
    EXPECT_GE(find_row(s, "Node  2: MARY MODEM at main menu"), 0) << s.raw;
    send_keys(s, "2\r");
    ASSERT_TRUE(wait_for_output(s, "(Y/n) ? ")) << s.raw;
    EXPECT_GE(find_row(s, "Tw2 is a fine choice."), 0) << "the field kept what was typed before Ctrl-U";
    send_keys(s, "n");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_GE(find_row(s, "Back to the board. Bye!"), 0) << s.raw;
}

TEST_F(ExampleDoor, EndsWithOneWhenTheDropFileIsMissing)
{
    build_board();
    ASSERT_EQ(std::remove((board.node_dir + "XTRN.DAT").c_str()), 0);
    pty_session s;
    session_options o;
    o.program = example_door();
    o.args = {board.node_dir};
    o.cwd = board.door_dir;
    ASSERT_TRUE(start_session(s, o));
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(s.raw.find("XTRN.DAT"), std::string::npos) << s.raw;
}

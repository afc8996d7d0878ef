// The kit's C face as a C door calls it: the records it fills field by
// field, and the results that tell a door what happened (0, -1 with
// dk_error_text, a count), on a board with node records and without.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "board_writer.h"
#include "kit_state.h"
#include "doorkit/doorkit.h"
#include "fake_platform.h"

using namespace doorkit;

namespace {

class CFace : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("cface");
        ASSERT_FALSE(root.empty());
        door.caller_term = 0;
        door.caller_level = 50;
    }
    void TearDown() override
    {
        if (kit.node_handle >= 0)
            close(kit.node_handle);
        remove_tree(root);
    }

    // Four nodes; node 2's record has a different value in every field,
    // MARY MODEM is on node 3.
    void make_board_with_nodes()
    {
        board_options options;
        options.nodes[1] = {.state = 3, .error_count = 2, .activity = 8, .user = 0x0305, .speed = 0x8340,
                            .flags = 0x0102, .detail = 0x0007, .extra = 0x11223344};
        options.nodes[2] = {.state = 3, .user = 3}; // MARY MODEM
        board = make_board(root, options);
        kit.node_handle = open((board.ctrl_dir + "NODE.DAB").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(kit.node_handle, 0);
        door.board.node_records = true;
        door.board.user_names = true;
        door.node_status_dir.assign(board.ctrl_dir.c_str());
        door.board_data_dir.assign(board.data_dir.c_str());
        door.node_count = 4;
        door.this_node = 1;
        kit.name_width = 25;
    }

    std::string root;
    board_layout board;
};

TEST_F(CFace, ReadNodeFillsEveryFieldAndWriteNodePutsThemBack)
{
    make_board_with_nodes();
    dk_node_record r;
    std::memset(&r, 0xAA, sizeof r);
    ASSERT_EQ(dk_read_node(2, &r, 0), 0) << dk_error_text();
    EXPECT_EQ(r.state, DK_NODE_IN_USE);
    EXPECT_EQ(r.error_count, 2);
    EXPECT_EQ(r.activity, 8);
    EXPECT_EQ(r.user, 0x0305);
    EXPECT_EQ(r.speed, 0x8340);
    EXPECT_EQ(r.flags, 0x0102);
    EXPECT_EQ(r.detail, 0x0007);
    EXPECT_EQ(r.extra, 0x11223344u);

    ASSERT_EQ(dk_read_node(4, &r, 1), 0);
    r.user = 0x0A0B;
    r.extra = 0x55667788;
    ASSERT_EQ(dk_write_node(4, &r), 0) << dk_error_text();
    node_values expected;
    expected.user = 0x0A0B;
    expected.extra = 0x55667788;
    EXPECT_EQ(read_file(board.ctrl_dir + "NODE.DAB").substr(3 * node_record_size, node_record_size),
              node_record_bytes(expected));
    EXPECT_EQ(take_output(), "");
}

TEST_F(CFace, RecordThatIsNotThereIsMinusOneWithItsReason)
{
    make_board_with_nodes();
    dk_node_record r{};
    EXPECT_EQ(dk_read_node(44, &r, 0), -1) << "NODE.DAB holds four records";
    std::string shown = take_output();
    EXPECT_NE(shown.find("NODE.DAB holds no record for node 44"), std::string::npos) << shown;
}

// A node number the board does not have is refused with its own reason:
// nothing written, nothing on the caller's line.
TEST_F(CFace, NodeTheBoardDoesNotHaveIsRefusedQuietly)
{
    make_board_with_nodes();
    door.node_count = 4;
    for (int node : {0, 5, 99, 300}) {
        SCOPED_TRACE(node);
        note_error("an earlier failure");
        EXPECT_EQ(dk_put_node_msg(node, "hello"), -1);
        EXPECT_NE(std::string(dk_error_text()).find("no node " + std::to_string(node)), std::string::npos)
            << dk_error_text();
        char name[16];
        std::snprintf(name, sizeof name, "N%03d.MSG", node % 1000);
        EXPECT_FALSE(path_exists(board.data_dir + "MSGS/" + name));
    }
    dk_node_record r{};
    for (int node : {0, 300}) {
        note_error("an earlier failure");
        EXPECT_EQ(dk_read_node(node, &r, 0), -1);
        EXPECT_EQ(std::string(dk_error_text()), "no node " + std::to_string(node) + ": nodes are 1 to 255");
    }
    EXPECT_EQ(take_output(), "") << "nothing to the caller";
}

TEST_F(CFace, ListNodesCountsTheOthersInUse)
{
    make_board_with_nodes();
    EXPECT_EQ(dk_list_nodes(0), 2);
    std::string shown = take_output();
    EXPECT_NE(shown.find("Node  3: MARY MODEM"), std::string::npos) << shown;
}

// Without NODE.DAB every routine of the node records and messages says -1
// and why, and nothing reaches the caller's line.
TEST_F(CFace, BoardWithoutNodeRecordsIsMinusOneAndQuiet)
{
    door.board.node_records = false;
    door.board.user_names = false;
    door.board.host_files_required = false; // a host of today, whose files are optional
    door.board_data_dir.assign((root + "data/").c_str()); // no MSGS/ there
    kit.node_handle = -1;
    dk_node_record r{};
    EXPECT_EQ(dk_read_node(1, &r, 0), -1);
    EXPECT_STREQ(dk_error_text(), "this board has no node records (NODE.DAB)");
    EXPECT_EQ(dk_write_node(1, &r), -1);
    EXPECT_EQ(dk_put_node_msg(2, "hello"), -1);
    EXPECT_EQ(dk_put_user_msg(3, "hello"), -1);
    EXPECT_EQ(take_output(), "");
    EXPECT_EQ(dk_list_nodes(1), -1);
    EXPECT_EQ(take_output(), "This board offers no node list or messages.\r\r\n") << "the hot keys' line, as a line of its own";
}

TEST_F(CFace, PrintFileShowsTheFileOrRefusesAPathTooLong)
{
    write_file(root + "BULLETIN.TXT", "Welcome\r\n");
    EXPECT_EQ(dk_printfile((root + "bulletin.txt").c_str()), 0);
    std::string shown = take_output();
    EXPECT_NE(shown.find("Welcome"), std::string::npos) << shown;
    const std::string long_path = "/" + std::string(300, 'p');
    EXPECT_EQ(dk_printfile(long_path.c_str()), -1);
    EXPECT_NE(std::string(dk_error_text()).find("the path is longer than 255 characters"), std::string::npos)
        << dk_error_text();
    EXPECT_EQ(take_output(), "");
}

TEST_F(CFace, MessagesToAUserAndANodeAreZeroWhenSent)
{
    make_board_with_nodes();
    EXPECT_EQ(dk_put_user_msg(3, "hello user\r\n"), 0) << dk_error_text();
    EXPECT_EQ(read_file(board.data_dir + "MSGS/0003.MSG"), "hello user\r\n");
    EXPECT_EQ(dk_put_node_msg(2, "hello node\r\n"), 0) << dk_error_text();
    EXPECT_EQ(read_file(board.data_dir + "MSGS/N002.MSG"), "hello node\r\n");
}

// A door's own options and arguments stay in argv, in order; the kit's are
// taken wherever they stand; a wrong command line is told apart.
TEST_F(CFace, StartArgsLeavesTheDoorItsOwnArguments)
{
    board = make_board(root, board_options{});
    std::string node = board.node_dir;
    char *argv[] = {const_cast<char *>("wall"), node.data(), const_cast<char *>("--wall"), const_cast<char *>("x"),
                    const_cast<char *>("--utf8"), const_cast<char *>("extra"), const_cast<char *>("--"),
                    const_cast<char *>("--node"), nullptr};
    int argc = 8;
    ASSERT_EQ(dk_start_args(&argc, argv), 0) << dk_error_text();
    ASSERT_EQ(argc, 5);
    EXPECT_STREQ(argv[0], "wall");
    EXPECT_STREQ(argv[1], "--wall");
    EXPECT_STREQ(argv[2], "x");
    EXPECT_STREQ(argv[3], "extra");
    EXPECT_STREQ(argv[4], "--node");
    EXPECT_EQ(argv[5], nullptr);
    EXPECT_STREQ(door.node_path.c_str(), node.c_str());
}

TEST_F(CFace, StartArgsTellsAWrongCommandLineApart)
{
    char *no_node[] = {const_cast<char *>("wall"), const_cast<char *>("--wall"), nullptr};
    int argc = 2;
    EXPECT_EQ(dk_start_args(&argc, no_node), DK_USAGE);
    char *bad_node[] = {const_cast<char *>("wall"), const_cast<char *>("--node"), const_cast<char *>("x"), nullptr};
    argc = 3;
    EXPECT_EQ(dk_start_args(&argc, bad_node), DK_USAGE);
    board = make_board(root, board_options{});
    std::remove((board.node_dir + "XTRN.DAT").c_str());
    std::string node = board.node_dir;
    char *no_drop_file[] = {const_cast<char *>("wall"), node.data(), nullptr};
    argc = 2;
    EXPECT_EQ(dk_start_args(&argc, no_drop_file), -1) << "a start that failed";
    take_output();
}

// A door's first screen leaves in one write with what start-up set (the
// normal attribute), not after a write of its own.
TEST_F(CFace, FirstScreenLeavesInOneWriteWithTheStartUpsBytes)
{
    board = make_board(root, board_options{});
    std::string node = board.node_dir;
    char *argv[] = {const_cast<char *>("door"), node.data(), nullptr};
    ASSERT_EQ(dk_start(2, argv), 0) << dk_error_text();
    int writes_before = fake.writes;
    dk_put_text("Hello\r\n");
    out_flush();
    EXPECT_EQ(fake.writes - writes_before, 1);
    EXPECT_EQ(writes_before, 0) << "start-up wrote on its own";
    EXPECT_EQ(take_output(), "\x1b[0mHello\r\r\n");
}

// A caller's text loses what a terminal would take as a command, in place;
// a message keeps its codes and line structure.
TEST_F(CFace, CleanTextDropsTerminalCommandsInPlace)
{
    struct {
        const char *text;
        int keep_codes;
        const char *kept;
    } cases[] = {
        {"a\x1b[2Jb\x01hc\a\r\nd\x7f\x9a", 0, "a[2Jbhcd\x9a"},
        {"a\x1b[2Jb\x01hc\a\r\nd\x7f\x9a", 1, "a[2Jb\x01hc\a\r\nd\x9a"},
        {"\x01\x01x\x01", 1, "x"},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        char text[64];
        std::strcpy(text, c.text);
        EXPECT_EQ(dk_clean_text(text, c.keep_codes), static_cast<int>(std::strlen(c.kept)));
        EXPECT_STREQ(text, c.kept);
    }
}

TEST_F(CFace, RandomNumbersStayBelowTheirBoundAndReachEveryValue)
{
    int seen[6] = {};
    for (int i = 0; i < 600; ++i) {
        int n = dk_random(6);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 6);
        ++seen[n];
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
    EXPECT_EQ(dk_random(1), 0);
    EXPECT_EQ(dk_random(0), 0);
    EXPECT_EQ(dk_random(-5), 0);
}

TEST_F(CFace, GotoPlacesTheCursorOnAnAnsiTerminalOnly)
{
    door.caller_term = TERM_ANSI;
    kit.line_count = 10;
    EXPECT_EQ(dk_goto(5, 10), 0);
    EXPECT_EQ(take_output(), "\x1b[5;10H");
    EXPECT_EQ(kit.line_count, 0) << "a door that places its text starts a page";
    EXPECT_EQ(dk_goto(0, 1000), 0);
    EXPECT_EQ(take_output(), "\x1b[1;999H");
    door.caller_term = 0;
    EXPECT_EQ(dk_goto(5, 10), -1);
    EXPECT_EQ(take_output(), "");
}

// A locked append that cannot open its file says why and writes nothing.
TEST_F(CFace, AppendLockedReportsWhereItCannotWrite)
{
    EXPECT_EQ(dk_append_locked((root + "file").c_str(), "one\n"), 0) << dk_error_text();
    EXPECT_EQ(dk_append_locked((root + "file").c_str(), "two\n"), 0) << dk_error_text();
    EXPECT_EQ(read_file(root + "file"), "one\ntwo\n");
    EXPECT_EQ(dk_append_locked((root + "nowhere/file").c_str(), "x\n"), -1);
    EXPECT_STREQ(dk_error_text(), ("can't open " + root + "nowhere/file: No such file or directory").c_str());
    take_output();
}

} // namespace

// Messages between callers: the user and node message files, the flags in
// the node records, the message check, the send-message dialog, and the two
// hot keys that reach the dialogs from inside a key wait.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"
#include "file_faults.h"
#include "test_dirs.h"
#include "test_text.h"

using namespace doorkit;

namespace {

// Drives the message calls and the send-message dialog against a small board written to a
// temporary directory, with typed keys and terminal output going through the fake platform. A test
// builds its board with make, calls the code, then compares three things byte for byte: the
// output, the files in MSGS/, and the whole of NODE.DAB. Comparing the whole node file also
// catches a write to a neighbour's record or to a field other than the flags. The door and kit
// globals carry the caller's state between the fixture and the code, so they must be set before a
// call is made.
node_values node(std::uint8_t state, std::uint16_t user, std::uint16_t flags = 0, std::uint8_t activity = 0)
{
    node_values n;
    n.state = state;
    n.user = user;
    n.flags = flags;
    n.activity = activity;
    // The value differs from user to user, for example C0FFEE07 for user 7, so a record written
    // back to the wrong place shows in the file comparison.
    n.extra = 0xC0FFEE00u + user;
    return n;
}

// A board whose caller is user 7, JOHN CALLER, on node 1, with an ANSI
// colour terminal. User names: 1 SAM SYSOP, 2 JOHN CALLER, 3 MARY MODEM,
// 4 deleted, 5 PAT PACKET, 6 LEE LURKER, 7 JOHN CALLER.
class MessageBoard : public ::testing::Test {
protected:
    // Sets up the caller but builds no board: a derived fixture or the test itself must call make
    // before any call that needs NODE.DAB or MSGS/. Level 50 is an ordinary caller here; tests
    // that need a sysop raise it to 90.
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("messages");
        door.caller_term = 3;
        kit.current_attr = 7;
        door.caller_level = 50;
        door.caller_number = 7;
        door.caller_name.assign("JOHN CALLER");
        door.idle_warn = 180;
        door.idle_limit = 300;
        // Together with the start time below this gives the caller more than sixteen hours, so key
        // waits in the dialogs stay far from the time limit.
        door.seconds_left = 60000;
        door.started_at = static_cast<std::int32_t>(fake.wall_base);
    }
    void TearDown() override
    {
        // The handle is still negative when make never ran or its open failed, and then there is
        // nothing to close.
        if (handle >= 0)
            close(handle);
        remove_tree(root);
    }

    // Builds a fresh board and points the globals at it. It can be called again within a test,
    // once for each case of a loop. It leaves the caller's level and the default message node as
    // they are, so cases that depend on those set them again themselves.
    void make(const std::vector<node_values> &records, int this_node = 1)
    {
        if (handle >= 0)
            close(handle);
        // Removing the old tree drops the message files of an earlier case; otherwise an append
        // would add to them and the file comparisons would see both.
        remove_tree(root);
        make_dirs(root);
        board_options options;
        options.nodes = records;
        board = make_board(root, options);
        // Kept as the starting point for records_with. The code under test changes NODE.DAB, not
        // this copy.
        nodes = records;
        handle = open((board.ctrl_dir + "NODE.DAB").c_str(), O_RDWR);
        // A fatal assertion in a helper leaves only the helper, so the test that called make
        // carries on after a failure here.
        ASSERT_GE(handle, 0);
        kit.node_handle = handle;
        door.board_data_dir.assign(board.data_dir.c_str());
        door.node_status_dir.assign(board.ctrl_dir.c_str());
        kit.name_width = 25;
        door.node_count = static_cast<std::uint8_t>(records.size());
        door.this_node = static_cast<std::uint8_t>(this_node);
    }

    std::string msgs() const { return board.data_dir + "MSGS/"; }
    std::string node_file() const { return board.ctrl_dir + "NODE.DAB"; }

    // NODE.DAB as it should be: the records written, with some changed.
    std::string records_with(const std::vector<std::pair<int, std::uint16_t>> &flag_changes = {}) const
    {
        // Works on a copy, so expectations do not add up from one call to the next. Node numbers
        // count from 1, and a given value replaces the flags rather than being merged in: a node
        // that had 0x0010 and gains 0x0008 must be listed as 0x0018.
        std::vector<node_values> expected = nodes;
        for (auto [n, flags] : flag_changes)
            expected[static_cast<std::size_t>(n - 1)].flags = flags;
        std::string out;
        for (const node_values &v : expected)
            out += node_record_bytes(v);
        return out;
    }

    // The files in MSGS/.
    std::set<std::string> message_files() const { return entries_of(msgs()); }

    std::string root;
    board_layout board;
    std::vector<node_values> nodes;
    // Negative means that no node file is open.
    int handle = -1;
};

// ---- User message files ----

class UserMessages : public MessageBoard {
protected:
    void SetUp() override
    {
        MessageBoard::SetUp();
        // Flags 0x0019 hold the user message bit 0x0008 along with 0x0011, which a read must leave
        // alone. Activity 5 is one that gets no line feed before the text. Node 2 is a bystander
        // whose record must not change.
        make({node(3, 7, 0x0019, 5), node(3, 3)});
        path = msgs() + "0007.MSG";
    }
    std::string path;
};

// With no text to show, the read returns before it reaches the flag, and it does not create the
// missing file.
TEST_F(UserMessages, MissingOrEmptyFileShowsNothingAndKeepsTheFlag)
{
    read_user_msgs(7);
    EXPECT_EQ(take_output(), "");
    EXPECT_FALSE(path_exists(path));
    EXPECT_EQ(read_file(node_file()), records_with());

    write_file(path, "");
    read_user_msgs(7);
    EXPECT_EQ(take_output(), "");
    EXPECT_TRUE(path_exists(path));
    EXPECT_EQ(read_file(node_file()), records_with());
}

TEST_F(UserMessages, ShownWithCodesThenEmptiedAndFlagCleared)
{
    write_file(path, "\001r\001hHi\r\nthere\r\n");
    read_user_msgs(7);
    // The codes turn into colour sequences on the way out, and each line feed gets a carriage
    // return of its own, so CR LF in the file arrives as CR CR LF.
    EXPECT_EQ(take_output(), "\x1b[31m\x1b[1mHi\r\r\nthere\r\r\n");
    // The file is emptied and not deleted, so its name stays in the directory after a read.
    ASSERT_TRUE(path_exists(path));
    EXPECT_EQ(read_file(path), "");
    // 0x0019 without 0x0008 is 0x0011: the other two bits survive.
    EXPECT_EQ(read_file(node_file()), records_with({{1, 0x0011}}));
}

TEST_F(UserMessages, LineFeedFirstAtMainMenuAndTransferMenu)
{
    struct lf_case {
        std::uint8_t activity;
        bool line_feed;
    } cases[] = {{0, true}, {10, true}, {1, false}, {9, false}, {11, false}, {30, false}};
    // The activities 1, 9 and 11 sit next to the two that get a line feed, so a range test in
    // place of an exact match would fail. The flags are 0 here and the text is still shown:
    // read_user_msgs goes by the file, and it is check_messages that goes by the flags.
    for (const lf_case &tc : cases) {
        make({node(3, 7, 0, tc.activity)});
        write_file(path, "Hello\r\n");
        read_user_msgs(7);
        EXPECT_EQ(take_output(), std::string(tc.line_feed ? "\r\n" : "") + "Hello\r\r\n")
            << "activity " << int(tc.activity);
    }
}

// Text whose every piece differs, so that pieces read out of place show.
std::string numbered_text(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "line " + std::to_string(line) + "\r\n";
    // The cut usually falls inside a line, so the text need not end in CR LF.
    text.resize(size);
    return text;
}

TEST_F(UserMessages, FileOfAnySizeIsShownWholeAndEmptied)
{
    // 32767 is the largest signed 16-bit number and 32768 the first past it; the larger sizes show
    // that a long file is neither cut short nor shown in the wrong order.
    for (std::size_t size : {std::size_t{32767}, std::size_t{32768}, std::size_t{40000}, std::size_t{1} << 20}) {
        make({node(3, 7, 0x0019, 5), node(3, 3)});
        std::string text = numbered_text(size);
        write_file(path, text);
        read_user_msgs(7);
        EXPECT_EQ(take_output(), wire(text)) << size << " bytes";
        EXPECT_TRUE(path_exists(path));
        EXPECT_EQ(read_file(path), "") << size << " bytes";
        EXPECT_EQ(read_file(node_file()), records_with({{1, 0x0011}})) << size << " bytes";
    }
}

// Emptying the file is the read's only write: when it fails nothing is
// shown and the file stays for a later read; when only the close fails the
// file is empty, so its messages are shown and the close is reported.
TEST_F(UserMessages, FailedEmptyingShowsNothingFailedCloseShowsAll)
{
    // In the first case the 7 bytes are "Hello" with its CR LF, and both the text and the flag
    // 0x0008 remain for another try. In the second the error line comes before the message, and
    // the flag goes, leaving 0x0011, since the file no longer holds anything.
    struct emptying_case {
        file_step step;
        std::string shown;
        std::string file_after;
        std::uint16_t own_flags_after;
    } cases[] = {
        {file_step::truncate, "\aError reading 7 bytes from " + path + "\r\r\n", "Hello\r\n", 0x0019},
        {file_step::close, "\aError closing " + path + "\r\r\nHello\r\r\n", "", 0x0011},
    };
    for (const emptying_case &tc : cases) {
        make({node(3, 7, 0x0019, 5), node(3, 3)});
        write_file(path, "Hello\r\n");
        file_fault fault;
        fault.step = tc.step;
        fault.error = EIO;
        arm_file_fault(fault);
        read_user_msgs(7);
        disarm_file_faults();
        // Confirms that the read really came to the step that was set to fail.
        EXPECT_TRUE(file_fault_struck()) << file_step_name(tc.step);
        EXPECT_EQ(take_output(), tc.shown) << file_step_name(tc.step);
        EXPECT_EQ(read_file(path), tc.file_after) << file_step_name(tc.step);
        EXPECT_EQ(read_file(node_file()), records_with({{1, tc.own_flags_after}})) << file_step_name(tc.step);
    }
}

TEST_F(UserMessages, AppendNamesTheFileByUserNumber)
{
    // The number is padded to four digits but not cut to four, so user 12345 gets a five-digit
    // name.
    struct name_case {
        std::uint16_t user;
        const char *file;
    } cases[] = {{7, "0007.MSG"}, {1, "0001.MSG"}, {12345, "12345.MSG"}};
    for (const name_case &tc : cases) {
        make({node(3, 2)});
        put_user_msg(tc.user, "\001gfirst\r\n");
        put_user_msg(tc.user, "second\r\n");
        EXPECT_EQ(message_files(), std::set<std::string>{tc.file});
        // The second call adds to the end of the first, and codes are stored as they were given;
        // they take effect when the file is read.
        EXPECT_EQ(read_file(msgs() + tc.file), "\001gfirst\r\nsecond\r\n");
        EXPECT_EQ(take_output(), "");
    }
}

TEST_F(UserMessages, EveryNodeOfTheUserInUseIsFlagged)
{
    // States 3 and 4 count as in use, so nodes 2 and 4 gain 0x0008. Node 5 already has it and
    // stays at 0x0018. Nodes 3 and 7 hold user 7 but are in states 0 and 5, and nodes 1 and 6 hold
    // other users.
    make({node(3, 2), node(3, 7), node(0, 7), node(4, 7, 0x0010), node(3, 7, 0x0018), node(3, 8), node(5, 7)});
    put_user_msg(7, "hi\r\n");
    EXPECT_EQ(read_file(node_file()), records_with({{2, 0x0008}, {4, 0x0018}}));
    EXPECT_EQ(read_file(msgs() + "0007.MSG"), "hi\r\n");

    // A user on no node gets the file only.
    put_user_msg(9, "hi\r\n");
    EXPECT_EQ(read_file(node_file()), records_with({{2, 0x0008}, {4, 0x0018}}));
    EXPECT_EQ(read_file(msgs() + "0009.MSG"), "hi\r\n");
    EXPECT_EQ(take_output(), "");
}

TEST_F(UserMessages, FailedAppendTouchesNoFlag)
{
    make({node(3, 2), node(3, 7)});
    // Without its directory the file cannot be created. The flag must follow a successful append,
    // or the user would be told of a message that is not there.
    remove_tree(msgs());
    put_user_msg(7, "hi\r\n");
    EXPECT_EQ(take_output(), "\aError opening/creating " + msgs() + "0007.MSG for creat/append access\r\r\n");
    EXPECT_EQ(read_file(node_file()), records_with());
}

// ---- Node message files ----

class NodeMessages : public MessageBoard {
protected:
    void SetUp() override
    {
        MessageBoard::SetUp();
        // This node starts with 0x0801, so clearing the node message bit 0x0800 must leave 0x0001.
        make({node(3, 7, 0x0801, 0), node(3, 3, 0x0010)});
        path = msgs() + "N001.MSG";
    }
    std::string path;
};

TEST_F(NodeMessages, AppendNamesTheFileByNodeNumber)
{
    // Twelve nodes allow a two-digit number, to show the padding to three digits. None of them is
    // in use, yet the files are still written.
    std::vector<node_values> twelve(12, node(0, 0));
    make(twelve);
    put_node_msg(3, "three\r\n");
    put_node_msg(12, "\001rtwelve\r\n");
    put_node_msg(12, "again\r\n");
    EXPECT_EQ(message_files(), (std::set<std::string>{"N003.MSG", "N012.MSG"}));
    EXPECT_EQ(read_file(msgs() + "N003.MSG"), "three\r\n");
    EXPECT_EQ(read_file(msgs() + "N012.MSG"), "\001rtwelve\r\nagain\r\n");
    EXPECT_EQ(take_output(), "");
}

TEST_F(NodeMessages, FlagSetOnlyOnNodesInUse)
{
    // The file is written whatever the state; the state decides only about the flag. For states 3
    // and 4 the flags go from 0x0010 to 0x0810.
    for (std::uint8_t state : {0, 1, 2, 3, 4, 5, 9, 12}) {
        make({node(3, 7), node(state, 3, 0x0010)});
        put_node_msg(2, "msg\r\n");
        EXPECT_EQ(read_file(msgs() + "N002.MSG"), "msg\r\n") << "state " << int(state);
        bool in_use = state == 3 || state == 4;
        EXPECT_EQ(read_file(node_file()), records_with({{2, in_use ? 0x0810 : 0x0010}})) << "state " << int(state);
    }
    EXPECT_EQ(take_output(), "");
}

TEST_F(NodeMessages, FailedAppendTouchesNoFlag)
{
    remove_tree(msgs());
    put_node_msg(2, "msg\r\n");
    EXPECT_EQ(take_output(), "Couldn't open " + msgs() + "N002.MSG for append\r\r\n");
    EXPECT_EQ(read_file(node_file()), records_with());
}

// Unlike the user read, this one drops its flag before it looks at the file. Senders set the flag
// after appending, so a message that arrives after the clearing raises it again and is not left
// waiting unannounced.
TEST_F(NodeMessages, ReadClearsTheFlagFirstEvenWhenNothingWaits)
{
    read_node_msgs();
    EXPECT_EQ(take_output(), "");
    EXPECT_FALSE(path_exists(path));
    EXPECT_EQ(read_file(node_file()), records_with({{1, 0x0001}}));
}

// This node is at activity 0, where the user read would begin with a line feed; the node read does
// not.
TEST_F(NodeMessages, ShownWithoutLineFeedThenEmptied)
{
    write_file(path, "\001hone\r\ntwo\r\n");
    read_node_msgs();
    EXPECT_EQ(take_output(), "\x1b[1mone\r\r\ntwo\r\r\n");
    ASSERT_TRUE(path_exists(path));
    EXPECT_EQ(read_file(path), "");
    EXPECT_EQ(read_file(node_file()), records_with({{1, 0x0001}}));
}

TEST_F(NodeMessages, FileOfAnySizeIsShownWholeAndEmptied)
{
    // The board is not rebuilt between the two sizes, so the second read starts with the flag
    // already clear and still shows the file.
    for (std::size_t size : {std::size_t{40000}, std::size_t{3} << 20}) {
        std::string text = numbered_text(size);
        write_file(path, text);
        read_node_msgs();
        EXPECT_EQ(take_output(), wire(text)) << size << " bytes";
        EXPECT_EQ(read_file(path), "") << size << " bytes";
        EXPECT_EQ(read_file(node_file()), records_with({{1, 0x0001}}));
    }
}

// ---- The message check ----

class MessageCheck : public MessageBoard {
protected:
    // Writes both files whatever the flags are, so that a file left alone shows that its flag was
    // consulted.
    void prepare(std::uint16_t own_flags)
    {
        make({node(3, 7, own_flags, 5), node(3, 3)});
        write_file(msgs() + "0007.MSG", "FOR USER\r\n");
        write_file(msgs() + "N001.MSG", "FOR NODE\r\n");
    }
};

TEST_F(MessageCheck, ReadsWhatTheFlagsSay)
{
    // With both bits set, 0x0808, the user's messages come before the node's. The flags end at 0
    // in each case, because each read clears its own bit.
    struct check_case {
        std::uint16_t flags;
        const char *shown;
        const char *user_file_after;
        const char *node_file_after;
    } cases[] = {
        {0x0000, "", "FOR USER\r\n", "FOR NODE\r\n"},
        {0x0008, "FOR USER\r\r\n", "", "FOR NODE\r\n"},
        {0x0800, "FOR NODE\r\r\n", "FOR USER\r\n", ""},
        {0x0808, "FOR USER\r\r\nFOR NODE\r\r\n", "", ""},
    };
    for (const check_case &tc : cases) {
        prepare(tc.flags);
        check_messages();
        EXPECT_EQ(take_output(), tc.shown) << "flags " << tc.flags;
        EXPECT_EQ(read_file(msgs() + "0007.MSG"), tc.user_file_after) << "flags " << tc.flags;
        EXPECT_EQ(read_file(msgs() + "N001.MSG"), tc.node_file_after) << "flags " << tc.flags;
        EXPECT_EQ(read_file(node_file()), records_with({{1, 0}})) << "flags " << tc.flags;
    }
}

TEST_F(MessageCheck, InterruptFlagEndsTheProgramAfterTheMessages)
{
    // 0x080C is 0x0800, 0x0008 and the interrupt bit 0x0004. The call ends the process, so it runs
    // in a child, and the pattern must match the child's whole standard error: both messages and
    // nothing after them.
    prepare(0x080C);
    EXPECT_EXIT(check_messages(), ::testing::ExitedWithCode(0), "^FOR USER\r\r\nFOR NODE\r\r\n$");
    prepare(0x0004);
    EXPECT_EXIT(check_messages(), ::testing::ExitedWithCode(0), "^$");
}

// ---- The send-message dialog ----

// The prompt for the target node, from green after the node list.
std::string node_prompt(int default_node)
{
    // The text starts with CR CR LF, three characters that the hot key test strips to get the bare
    // line. It ends in bright so that the typed choice is echoed in bright.
    return "\r\r\n\x1b[0m\x1b[32mNumber of node to send message to, \x1b[0m\x1b[1mA\x1b[0m\x1b[32mll, or "
           "\x1b[0m\x1b[1mQ\x1b[0m\x1b[32muit [" +
           std::to_string(default_node) + "]: \x1b[0m\x1b[1m";
}

// "Message: " in bright yellow and the empty 70-column field in bright
// white on blue.
const std::string message_prompt = "\x1b[33m\x1b[1mMessage: \x1b[37m\x1b[44m" + std::string(70, ' ') + "\x1b[70D";

std::string to_one(const std::string &sender, const std::string &text)
{
    // This is the text as stored in the file, with its codes not yet turned into colours. An octal
    // escape has at most three digits, so the split literal means the same as \0014: the code 4
    // that sets the blue background.
    return "\a\001_\001w\001hNode  1: \001g" + sender + "\001n\001g sent you a message:\r\n\001w\001h\001" "4" + text +
           "\001n\r\n";
}

std::string to_all(const std::string &sender, const std::string &text)
{
    return "\a\001_\001w\001hNode  1: \001g" + sender + "\001n\001g sent all nodes a message:\r\n\001w\001h\001" "4" +
           text + "\001n\r\n";
}

class MessageDialog : public MessageBoard {
protected:
    // Node 1 is this one; 2 and 4 are in use, 3 waits for a call.
    void SetUp() override
    {
        MessageBoard::SetUp();
        // User 2 has the same name as the caller, so node 1 also appears as JOHN CALLER in a list.
        make({node(3, 2), node(3, 3), node(0, 0), node(3, 5)});
    }
};

TEST_F(MessageDialog, EnterSendsToTheDefaultNode)
{
    // Text carried over from an earlier input line must not turn up in the message field, which
    // has to start empty.
    kit.carry_text.assign("left over ");
    // The first Enter accepts the offered node 2, the lowest other node in use; the second ends
    // the message.
    type_keys("\rHi there\r");
    send_message_dialog();
    EXPECT_EQ(take_output(),
              "\r\n"
              "\x1b[1mNode  2: \x1b[0m\x1b[32m\x1b[1mMARY MODEM\x1b[0m\x1b[32m at main menu locally\r\n"
              "\x1b[1m\x1b[37mNode  4: \x1b[0m\x1b[32m\x1b[1mPAT PACKET\x1b[0m\x1b[32m at main menu locally\r\n" +
                  node_prompt(2) + "\x1b[0m\r\n" + message_prompt + "Hi there\x1b[0m\r\r\n");
    EXPECT_EQ(message_files(), std::set<std::string>{"N002.MSG"});
    EXPECT_EQ(read_file(msgs() + "N002.MSG"), to_one("JOHN CALLER", "Hi there"));
    EXPECT_EQ(read_file(node_file()), records_with({{2, 0x0800}}));
    EXPECT_EQ(kit.default_msg_node, 2);
}

TEST_F(MessageDialog, TypedNumberBecomesTheDefault)
{
    // The digit is taken without Enter, so the keys after it already belong to the message.
    type_keys("4Yo\r");
    send_message_dialog();
    EXPECT_EQ(kit.default_msg_node, 4);
    // Drops the first dialog's output, so that the search below sees only the second prompt.
    take_output();
    type_keys("\rAgain\r");
    send_message_dialog();
    EXPECT_NE(take_output().find(node_prompt(4)), std::string::npos);
    EXPECT_EQ(message_files(), std::set<std::string>{"N004.MSG"});
    EXPECT_EQ(read_file(msgs() + "N004.MSG"), to_one("JOHN CALLER", "Yo") + to_one("JOHN CALLER", "Again"));
    EXPECT_EQ(read_file(node_file()), records_with({{4, 0x0800}}));
}

TEST_F(MessageDialog, DefaultNodeNoLongerInUseIsReplaced)
{
    struct default_case {
        std::uint8_t before;
        int shown;
    } cases[] = {{3, 2}, {4, 4}, {2, 2}};
    // Node 3 is waiting for a call, so a default of 3 gives way to 2, while 4 and 2 are in use and
    // stay. The new default is kept even though the dialog is quit.
    for (const default_case &tc : cases) {
        kit.default_msg_node = tc.before;
        type_keys("q");
        send_message_dialog();
        std::string out = take_output();
        EXPECT_NE(out.find(node_prompt(tc.shown) + "Q\x1b[0m\r\n"), std::string::npos) << int(tc.before);
        EXPECT_TRUE(out.size() >= 7 && out.compare(out.size() - 7, 7, "Q\x1b[0m\r\n") == 0) << "Q ends the dialog";
        EXPECT_EQ(kit.default_msg_node, tc.shown);
    }
    EXPECT_TRUE(message_files().empty());
    EXPECT_EQ(read_file(node_file()), records_with());
}

TEST_F(MessageDialog, AllNodesByLevel)
{
    // 2 in use, 3 in use but takes no messages, 4 hidden, 5 waiting.
    struct all_case {
        int level;
        std::set<std::string> receivers;
        std::vector<std::pair<int, std::uint16_t>> flags_after;
    } cases[] = {
        {50, {"N002.MSG"}, {{2, 0x0800}}},
        {90, {"N002.MSG", "N003.MSG", "N004.MSG"}, {{2, 0x0800}, {3, 0x0810}, {4, 0x0800}}},
    };
    // At level 50 only node 2 is reached. At level 90 nodes 3 and 4 are reached too, and node 3
    // keeps its 0x0010 and ends at 0x0810. The sender's own node and the waiting node 5 get
    // nothing at either level.
    for (const all_case &tc : cases) {
        make({node(3, 2), node(3, 3), node(3, 5, 0x0010), node(4, 6), node(0, 0)});
        door.caller_level = static_cast<std::int8_t>(tc.level);
        kit.default_msg_node = 0;
        type_keys("aHello all\r");
        send_message_dialog();
        take_output();
        EXPECT_EQ(message_files(), tc.receivers) << "level " << tc.level;
        for (const std::string &file : tc.receivers)
            EXPECT_EQ(read_file(msgs() + file), to_all("JOHN CALLER", "Hello all")) << file;
        EXPECT_EQ(read_file(node_file()), records_with(tc.flags_after)) << "level " << tc.level;
        EXPECT_EQ(kit.default_msg_node, 2);
    }
}

TEST_F(MessageDialog, Refusals)
{
    // 3 waits for a call, 4 is hidden, 5 takes no messages, 6 takes none and
    // is anonymous.
    struct refusal_case {
        // The level matters for nodes 3 and 4, but not for node 1: a sysop cannot write to the own
        // node either.
        int level;
        const char *typed;
        std::string said; // after the echo of the choice
    } cases[] = {
        {50, "3", "\r\r\n\x1b[1mNode 3 is not in use.\r\r\n"},
        {50, "4", "\r\r\n\x1b[1mNode 4 is not in use.\r\r\n"},
        {50, "1", "\r\r\nThere's no need to send a message to yourself.\r\r\n"},
        {90, "1", "\r\r\nThere's no need to send a message to yourself.\r\r\n"},
        {50, "5", "\r\r\n\x1b[31m\x1b[1m\x1b[5mDon't bug PAT PACKET.\x1b[0m\r\r\n"},
        {50, "6", "\r\r\n\x1b[31m\x1b[1m\x1b[5mDon't bug UNKNOWN USER.\x1b[0m\r\r\n"},
    };
    for (const refusal_case &tc : cases) {
        make({node(3, 2), node(3, 3), node(0, 0), node(4, 6), node(3, 5, 0x0010), node(3, 6, 0x0011)});
        door.caller_level = static_cast<std::int8_t>(tc.level);
        kit.default_msg_node = 0;
        // The extra keys would become a message if the dialog went on after refusing, and the
        // empty MSGS/ shows that it did not.
        type_keys(std::string(tc.typed) + "never sent\r");
        send_message_dialog();
        std::string out = take_output();
        std::string tail = std::string(tc.typed) + "\x1b[0m\r\n" + tc.said;
        EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
            << "level " << tc.level << " node " << tc.typed << ": " << testing::PrintToString(out);
        EXPECT_TRUE(message_files().empty()) << "level " << tc.level << " node " << tc.typed;
        EXPECT_EQ(read_file(node_file()), records_with());
        // A refused dialog leaves these keys unread, and the next case would otherwise take them
        // as its answers.
        fake.keys.clear();
    }
}

TEST_F(MessageDialog, SysopReachesAnyNode)
{
    struct sysop_case {
        const char *typed;
        const char *file;
        std::vector<std::pair<int, std::uint16_t>> flags_after;
    } cases[] = {
        {"3", "N003.MSG", {}},              // waiting for a call: the file, no flag
        {"4", "N004.MSG", {{4, 0x0800}}},   // hidden
        {"5", "N005.MSG", {{5, 0x0810}}},   // takes no messages
    };
    // Level 90 lifts the refusals above. Node 3 still gets no flag, because put_node_msg sets it
    // only on a node in use; the text simply waits in the file.
    for (const sysop_case &tc : cases) {
        make({node(3, 2), node(3, 3), node(0, 0), node(4, 6), node(3, 5, 0x0010)});
        door.caller_level = 90;
        type_keys(std::string(tc.typed) + "From the sysop\r");
        send_message_dialog();
        take_output();
        EXPECT_EQ(message_files(), std::set<std::string>{tc.file});
        EXPECT_EQ(read_file(msgs() + tc.file), to_one("JOHN CALLER", "From the sysop")) << tc.file;
        EXPECT_EQ(read_file(node_file()), records_with(tc.flags_after)) << tc.file;
    }
}

TEST_F(MessageDialog, EmptyMessageSendsNothing)
{
    // Enter straight away leaves the field empty, and the dialog then ends with neither a file nor
    // a flag.
    type_keys("2\r");
    send_message_dialog();
    std::string out = take_output();
    std::string tail = "2\x1b[0m\r\n" + message_prompt + "\x1b[0m\r\r\n";
    EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << testing::PrintToString(out);
    EXPECT_TRUE(message_files().empty());
    EXPECT_EQ(read_file(node_file()), records_with());
}

TEST_F(MessageDialog, AnonymousSenderIsUnknownUser)
{
    // The bit 0x0001 in the sender's own record hides the name, both in a message to one node and
    // in one to all.
    make({node(3, 2, 0x0001), node(3, 3), node(0, 0), node(3, 5)});
    type_keys("2Guess who\r");
    send_message_dialog();
    type_keys("AEveryone\r");
    send_message_dialog();
    // Node 2 gets both messages in one file, in the order sent; node 4 gets only the second.
    EXPECT_EQ(read_file(msgs() + "N002.MSG"), to_one("UNKNOWN USER", "Guess who") + to_all("UNKNOWN USER", "Everyone"));
    EXPECT_EQ(read_file(msgs() + "N004.MSG"), to_all("UNKNOWN USER", "Everyone"));
}

TEST_F(MessageDialog, MessageHoldsAtMostSeventyCharacters)
{
    std::string typed;
    // The letters show which characters are kept: the seventieth is r and the last one typed is w,
    // so a field that overwrote its last place would end in w. Enter must still work once the
    // field is full.
    for (int i = 0; i < 75; ++i)
        typed += static_cast<char>('a' + i % 26);
    type_keys("2" + typed + "\r");
    send_message_dialog();
    EXPECT_EQ(read_file(msgs() + "N002.MSG"), to_one("JOHN CALLER", typed.substr(0, 70)));
}

// ---- Hot keys inside a key wait ----

class HotKeys : public MessageDialog {
protected:
    // A question line in bright cyan, begun in attribute 7.
    void ask()
    {
        // The question is written and its output dropped, so what the tests collect begins with
        // the hot key's own output.
        put_text("\001n\n\001c\001hPick: ");
        take_output();
    }
    const std::string question = "\x1b[36m\x1b[1mPick: ";
};

TEST_F(HotKeys, NodeListInsideKeyWaitThenTheLineAgain)
{
    ask();
    // \025 is Ctrl-U. The wait handles it itself and goes on, so its caller sees only the x.
    type_keys("\025x");
    EXPECT_EQ(wait_key(0), 'x');
    // The list starts while bright cyan is in force, so its first line needs only the change to
    // white; later lines follow plain green and must turn bright on again. At the end the
    // attribute goes back to 7 before the question is written again in its own colours.
    EXPECT_EQ(take_output(),
              "\r\n\r\n"
              "\x1b[37mNode  1: \x1b[0m\x1b[32m\x1b[1mJOHN CALLER\x1b[0m\x1b[32m at main menu locally\r\n"
              "\x1b[1m\x1b[37mNode  2: \x1b[0m\x1b[32m\x1b[1mMARY MODEM\x1b[0m\x1b[32m at main menu locally\r\n"
              "\x1b[1m\x1b[37mNode  4: \x1b[0m\x1b[32m\x1b[1mPAT PACKET\x1b[0m\x1b[32m at main menu locally\r\n"
              "\r\n\x1b[0m" +
                  question);
    // Zero means that what was saved on entering the hot key has been restored; anything left over
    // would upset later waits.
    EXPECT_EQ(hotkey_save_depth(), 0);
}

TEST_F(HotKeys, SendMessageKeysInsideKeyWaitRunTheDialog)
{
    // \020 is Ctrl-P and \036 is Ctrl-^; both open the same dialog. The board is rebuilt for each,
    // or the second message would join the first in the file.
    for (const char *hot : {"\020", "\036"}) {
        make({node(3, 2), node(3, 3), node(0, 0), node(3, 5)});
        ask();
        type_keys(std::string(hot) + "2Hey\rx");
        EXPECT_EQ(wait_key(0), 'x') << int(hot[0]);
        std::string out = take_output();
        EXPECT_EQ(out.substr(0, 4), "\r\n\r\n") << int(hot[0]);
        EXPECT_NE(out.find(node_prompt(2) + "2\x1b[0m\r\n" + message_prompt + "Hey\x1b[0m\r\r\n\r\n" + question),
                  std::string::npos)
            << int(hot[0]) << ": " << testing::PrintToString(out);
        // The question must be the last thing written, so that the caller is back at the line that
        // was interrupted.
        EXPECT_EQ(out.compare(out.size() - question.size(), question.size(), question), 0)
            << testing::PrintToString(out);
        EXPECT_EQ(read_file(msgs() + "N002.MSG"), to_one("JOHN CALLER", "Hey"));
        EXPECT_EQ(read_file(node_file()), records_with({{2, 0x0800}}));
        EXPECT_EQ(hotkey_save_depth(), 0);
    }
}

TEST_F(HotKeys, SendMessageKeyInsideTheDialogIsSwallowed)
{
    ask();
    // Once at the node prompt and once in the message field.
    type_keys("\020\0202H\020ey\rx");
    // The digit after the second \020 is a key of its own, choosing node 2. The inner hot keys
    // neither open a second dialog nor leave a character in the text, which stays Hey.
    EXPECT_EQ(wait_key(0), 'x');
    std::string out = take_output();
    EXPECT_EQ(count_of(out, "Number of node to send message to"), 1u);
    EXPECT_EQ(read_file(msgs() + "N002.MSG"), to_one("JOHN CALLER", "Hey"));

    // Once the dialog has ended the key works again.
    type_keys("\020qy");
    // Here q quits the new dialog, and y is the key that the wait returns.
    EXPECT_EQ(wait_key(0), 'y');
    EXPECT_EQ(count_of(take_output(), "Number of node to send message to"), 1u);
}

TEST_F(HotKeys, NodeListInsideTheDialogReturnsToItsPrompt)
{
    ask();
    type_keys("\020\0252Hey\rx");
    EXPECT_EQ(wait_key(0), 'x');
    std::string out = take_output();
    // The prompt line, as it was written after its line feed, comes back
    // right after the second list and its line feed.
    std::string line = node_prompt(2).substr(3);
    // The prompt appears once when the dialog first asks and once more after the list. The 2 typed
    // next answers the repeated prompt, so the dialog carries on from where it was.
    EXPECT_EQ(count_of(out, line), 2u) << testing::PrintToString(out);
    EXPECT_NE(out.find("at main menu locally\r\n\r\n" + line + "2\x1b[0m\r\n"), std::string::npos)
        << testing::PrintToString(out);
    EXPECT_EQ(count_of(out, "Node  1: "), 1u) << "only the hot key's list shows this node";
    EXPECT_EQ(read_file(msgs() + "N002.MSG"), to_one("JOHN CALLER", "Hey"));
}

} // namespace

// Node records in NODE.DAB: their bytes on disk, the locked read and the
// write-back, the status line of a node and the list of who is on line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"
#include "lock_holder.h"

using namespace doorkit;

namespace {

const std::string read_error = "\aError unlocking and reading NODE.DAB\r\r\n";

// A board whose NODE.DAB the kit has open, with the caller on an ANSI
// colour terminal. User names: 1 SAM SYSOP, 2 JOHN CALLER, 3 MARY MODEM,
// 4 deleted, 5 PAT PACKET, 6 LEE LURKER, 7 JOHN CALLER.
class NodeBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("nodes");
        door.caller_term = 3;
        kit.current_attr = 7;
        door.caller_level = 50;
        door.sysop_name.assign("SAM SYSOP");
        door.chat_name.assign("CHAT GUEST");
    }
    void TearDown() override
    {
        if (handle >= 0)
            close(handle);
        door.xtrn_names = nullptr;
        remove_tree(root);
    }

    void make(const std::vector<node_values> &nodes, int this_node = 1)
    {
        board_options options;
        options.nodes = nodes;
        board = make_board(root, options);
        open_node_file(O_RDWR);
        door.board_data_dir.assign(board.data_dir.c_str());
        door.node_status_dir.assign(board.ctrl_dir.c_str());
        kit.name_width = 25;
        door.node_count = static_cast<std::uint8_t>(nodes.size());
        door.this_node = static_cast<std::uint8_t>(this_node);
    }

    void open_node_file(int flags)
    {
        if (handle >= 0)
            close(handle);
        handle = open(node_file().c_str(), flags);
        ASSERT_GE(handle, 0);
        kit.node_handle = handle;
    }

    std::string node_file() const { return board.ctrl_dir + "NODE.DAB"; }

    std::string root;
    board_layout board;
    int handle = -1;
};

// ---- Status lines ----

struct status_case {
    const char *what;
    int viewer_level;
    int node;
    node_record record;
    std::vector<const char *> xtrn; // the external-program names of the drop file
    std::string expected;
};

// The label in bright white from attribute 7, then green for the state.
std::string label(const char *number) { return "\x1b[1mNode " + std::string(number) + ": \x1b[0m\x1b[32m"; }

// The caller's name in bright green, back to green, then a space.
std::string name(const char *text) { return "\x1b[1m" + std::string(text) + "\x1b[0m\x1b[32m "; }

const std::string blinking_red = "\x1b[5m\x1b[1m\x1b[31m";

node_record rec(std::uint8_t state, std::uint8_t activity = 0, std::uint16_t user = 0, std::uint16_t speed = 0,
                std::uint16_t flags = 0, std::uint16_t detail = 0, std::uint8_t errors = 0)
{
    node_record r{};
    r.state = state;
    r.error_count = errors;
    r.activity = activity;
    r.user = user;
    r.speed = speed;
    r.flags = flags;
    r.detail = detail;
    r.extra = 0x5A5A5A5A;
    return r;
}

const std::vector<const char *> two_programs = {"Trade Wars", "Lord"};
const std::vector<const char *> second_empty = {"Trade Wars", ""};

class StatusLine : public NodeBoard {};

TEST_F(StatusLine, RecordsToExactBytes)
{
    make(std::vector<node_values>(2));
    const int normal = 50, sysop = 90;
    const status_case cases[] = {
        // state 4: hidden from normal viewers, with a Q for system operators
        {"hidden, normal viewer", normal, 2, rec(4, 0, 3, 2400, 0x0011), {},
         label(" 2") + "Waiting for call (P)\r\n"},
        {"hidden, normal viewer, no flags", normal, 2, rec(4, 0, 3, 2400), {}, label(" 2") + "Waiting for call\r\n"},
        {"hidden, sysop viewer", sysop, 2, rec(4, 0, 3, 2400, 0x0011), {},
         label(" 2") + name("MARY MODEM") + "at main menu at 2400bps (P) [AQ]\r\n"},
        {"hidden, sysop viewer, no flags", sysop, 2, rec(4, 0, 3), {},
         label(" 2") + name("MARY MODEM") + "at main menu locally [Q]\r\n"},
        // external programs
        {"program 3 of 2", normal, 2, rec(3, 8, 2, 0, 0, 3), two_programs,
         label(" 2") + name("JOHN CALLER") + "running external program locally\r\n"},
        {"program 2 of 2", normal, 2, rec(3, 8, 2, 0, 0, 2), two_programs,
         label(" 2") + name("JOHN CALLER") + "running Lord locally\r\n"},
        {"empty program name", normal, 2, rec(3, 8, 2, 0, 0, 2), second_empty,
         label(" 2") + name("JOHN CALLER") + "running external program locally\r\n"},
        {"program menu", normal, 2, rec(3, 8, 2, 0, 0, 0), two_programs,
         label(" 2") + name("JOHN CALLER") + "at external program menu locally\r\n"},
        // downloads with their ETA on the 12-hour clock
        {"ETA midnight", normal, 2, rec(3, 11, 2, 14400, 0, 0), {},
         label(" 2") + name("JOHN CALLER") + "downloading at 14400bps ETA 12:00 am\r\n"},
        {"ETA 01:00", normal, 2, rec(3, 11, 2, 14400, 0, 60), {},
         label(" 2") + name("JOHN CALLER") + "downloading at 14400bps ETA 01:00 am\r\n"},
        {"ETA half past noon", normal, 2, rec(3, 11, 2, 14400, 0, 750), {},
         label(" 2") + name("JOHN CALLER") + "downloading at 14400bps ETA 12:30 pm\r\n"},
        {"ETA 11:59 before noon", normal, 2, rec(3, 11, 2, 14400, 0, 719), {},
         label(" 2") + name("JOHN CALLER") + "downloading at 14400bps ETA 11:59 am\r\n"},
        {"ETA 13:30", normal, 2, rec(3, 11, 2, 14400, 0, 810), {},
         label(" 2") + name("JOHN CALLER") + "downloading at 14400bps ETA 01:30 pm\r\n"},
        {"ETA 23:59", normal, 2, rec(3, 11, 2, 0, 0, 1439), {},
         label(" 2") + name("JOHN CALLER") + "downloading locally ETA 11:59 pm\r\n"},
        // chat channels: the low byte, and an asterisk for bits 0x1F00
        {"channel with asterisk", normal, 2, rec(3, 17, 2, 0, 0, 0x0105), {},
         label(" 2") + name("JOHN CALLER") + "in multinode chat channel 5* locally\r\n"},
        {"channel, bit outside 0x1F00", normal, 2, rec(3, 17, 2, 0, 0, 0x2005), {},
         label(" 2") + name("JOHN CALLER") + "in multinode chat channel 5 locally\r\n"},
        {"global channel", normal, 2, rec(3, 17, 2, 0, 0, 0), {},
         label(" 2") + name("JOHN CALLER") + "in multinode global chat channel locally\r\n"},
        {"unknown activity", normal, 2, rec(3, 30, 2), {}, label(" 2") + name("JOHN CALLER") + "30 locally\r\n"},
        {"speed above 32767", normal, 2, rec(3, 0, 2, 57600), {},
         label(" 2") + name("JOHN CALLER") + "at main menu at 57600bps\r\n"},
        // states without a text of their own
        {"state 12", sysop, 2, rec(12, 0, 2), {}, label(" 2") + "\r\n"},
        {"state 12 with flags, normal", normal, 2, rec(12, 0, 2, 0, 0x0006), {}, label(" 2") + " (L)\r\n"},
        {"state 12 with flags, sysop", sysop, 2, rec(12, 0, 2, 0, 0x0006), {}, label(" 2") + " (L) [I]\r\n"},
        // flag letters
        {"both message bits, one M", normal, 2, rec(3, 0, 2, 0, 0x0808), {},
         label(" 2") + name("JOHN CALLER") + "at main menu locally (M)\r\n"},
        {"every letter, sysop", sysop, 2, rec(4, 0, 2, 0, 0x03FF), {},
         label(" 2") + name("JOHN CALLER") + "at main menu locally (ALMP) [AIRUQED]\r\n"},
        {"every letter, normal", normal, 2, rec(3, 0, 2, 0, 0x03FF), {},
         label(" 2") + name("UNKNOWN USER") + "at main menu locally (ALMP)\r\n"},
        {"bits the kit does not show", sysop, 2, rec(3, 0, 2, 0, 0xF400), {},
         label(" 2") + name("JOHN CALLER") + "at main menu locally\r\n"},
        // error counts, for system operators only
        {"one error, sysop", sysop, 2, rec(0, 0, 0, 0, 0, 0, 1), {},
         label(" 2") + "Waiting for call" + blinking_red + " 1 error\r\n"},
        {"two errors, sysop", sysop, 2, rec(0, 0, 0, 0, 0, 0, 2), {},
         label(" 2") + "Waiting for call" + blinking_red + " 2 errors\r\n"},
        {"two errors, normal", normal, 2, rec(0, 0, 0, 0, 0, 0, 2), {}, label(" 2") + "Waiting for call\r\n"},
        {"errors after the groups", sysop, 2, rec(3, 0, 2, 0, 0x0010, 0, 3), {},
         label(" 2") + name("JOHN CALLER") + "at main menu locally (P)" + blinking_red + " 3 errors\r\n"},
        // new users
        {"new user with speed", normal, 2, rec(2, 0, 0, 9600), {},
         label(" 2") + "\x1b[1mNew user\x1b[0m\x1b[32m applying for access at 9600bps\r\n"},
        {"new user, local", normal, 2, rec(2, 0, 0, 0), {},
         label(" 2") + "\x1b[1mNew user\x1b[0m\x1b[32m applying for access Locally\r\n"},
        // the other states
        {"state 0", normal, 2, rec(0), {}, label(" 2") + "Waiting for call\r\n"},
        {"state 1", normal, 2, rec(1), {}, label(" 2") + "At logon prompt\r\n"},
        {"state 5", normal, 2, rec(5), {}, label(" 2") + "Offline\r\n"},
        {"state 6", normal, 2, rec(6), {}, label(" 2") + "Networking\r\n"},
        {"state 7", normal, 2, rec(7), {}, label(" 2") + "Waiting for all nodes to become inactive\r\n"},
        {"state 8", normal, 2, rec(8), {}, label(" 2") + "Running external event\r\n"},
        {"state 9", normal, 2, rec(9, 0, 0, 0, 0, 3), {},
         label(" 2") + "Waiting for node 3 to finish external event\r\n"},
        // anonymous callers
        {"anonymous, normal viewer", normal, 2, rec(3, 0, 3, 0, 0x0001), {},
         label(" 2") + name("UNKNOWN USER") + "at main menu locally\r\n"},
        {"anonymous, sysop viewer", sysop, 2, rec(3, 0, 3, 0, 0x0001), {},
         label(" 2") + name("MARY MODEM") + "at main menu locally [A]\r\n"},
        // two-digit node numbers fill the label
        {"node 12", normal, 12, rec(5), {}, label("12") + "Offline\r\n"},
    };
    for (const status_case &tc : cases) {
        std::vector<char *> names;
        std::vector<std::string> storage(tc.xtrn.begin(), tc.xtrn.end());
        for (std::string &s : storage)
            names.push_back(s.data());
        door.xtrn_names = names.empty() ? nullptr : names.data();
        door.xtrn_count = static_cast<std::uint16_t>(names.size());
        door.caller_level = static_cast<std::int8_t>(tc.viewer_level);
        kit.current_attr = 7;
        take_output();
        print_node_status(tc.node, tc.record);
        EXPECT_EQ(take_output(), tc.expected) << tc.what;
        door.xtrn_names = nullptr;
    }
}

TEST_F(StatusLine, EveryActivityText)
{
    make(std::vector<node_values>(2));
    struct activity_case {
        std::uint8_t activity;
        std::uint16_t detail;
        const char *text;
    } cases[] = {
        {0, 0, "at main menu"},
        {1, 0, "reading messages"},
        {2, 0, "reading mail"},
        {3, 0, "sending mail"},
        {4, 0, "reading text files"},
        {5, 0, "reading sent mail"},
        {6, 0, "posting message"},
        {7, 0, "posting auto-message"},
        {9, 0, "changing defaults"},
        {10, 0, "at transfer menu"},
        {12, 0, "uploading"},
        {13, 0, "transferring bidirectional"},
        {14, 0, "listing files"},
        {15, 0, "logging on"},
        {16, 0, "in local chat with SAM SYSOP"},
        {18, 0, "chatting with CHAT GUEST"},
        {19, 0, "in chat section"},
        {20, 0, "performing sysop activities"},
        {21, 0, "transferring QWK packet"},
        {22, 4, "in private chat with node 4"},
        {23, 3, "paging node 3 for private chat"},
        {24, 2, "retrieving from device #2"},
        {25, 0, "25"},
        {255, 0, "255"},
    };
    for (const activity_case &tc : cases) {
        kit.current_attr = 7;
        take_output();
        print_node_status(2, rec(3, tc.activity, 5, 2400, 0, tc.detail));
        EXPECT_EQ(take_output(), label(" 2") + name("PAT PACKET") + tc.text + " at 2400bps\r\n")
            << "activity " << int(tc.activity);
    }
}

// ---- The list of active nodes ----

// The status line of a node at main menu, locally, with the attribute that
// the previous line left: from 7 the label only adds intensity, from green
// it also sets white.
std::string listed(const char *number, const char *user, bool after_line, const char *tail = "")
{
    std::string start = after_line ? "\x1b[1m\x1b[37m" : "\x1b[1m";
    return start + "Node " + number + ": \x1b[0m\x1b[32m" + name(user) + "at main menu locally" + tail + "\r\n";
}

node_values active(std::uint8_t state, std::uint16_t user)
{
    node_values n;
    n.state = state;
    n.user = user;
    return n;
}

class NodeList : public NodeBoard {
protected:
    // Node 1 (this one) and 3 in use, node 2 waiting, node 4 hidden.
    void SetUp() override
    {
        NodeBoard::SetUp();
        make({active(3, 2), active(0, 0), active(3, 3), active(4, 5)});
    }
};

TEST_F(NodeList, OtherActiveNodesAreCountedAndTheFirstBecomesDefault)
{
    EXPECT_EQ(list_nodes(0), 1);
    EXPECT_EQ(take_output(), "\r\n" + listed(" 3", "MARY MODEM", false));
    EXPECT_EQ(kit.default_msg_node, 3);
}

TEST_F(NodeList, SelfIsListedButNotCounted)
{
    EXPECT_EQ(list_nodes(1), 1);
    EXPECT_EQ(take_output(), "\r\n" + listed(" 1", "JOHN CALLER", false) + listed(" 3", "MARY MODEM", true));
    EXPECT_EQ(kit.default_msg_node, 3);
}

TEST_F(NodeList, SysopSeesHiddenNodes)
{
    door.caller_level = 90;
    EXPECT_EQ(list_nodes(0), 2);
    EXPECT_EQ(take_output(),
              "\r\n" + listed(" 3", "MARY MODEM", false) + listed(" 4", "PAT PACKET", true, " [Q]"));
    EXPECT_EQ(kit.default_msg_node, 3);
}

TEST_F(NodeList, DefaultAlreadySetIsKept)
{
    door.caller_level = 90;
    kit.default_msg_node = 2;
    EXPECT_EQ(list_nodes(0), 2);
    EXPECT_EQ(kit.default_msg_node, 2);
}

TEST_F(NodeList, NoOtherActiveNodes)
{
    make({active(3, 2), active(0, 0), active(5, 3), active(4, 5)});
    EXPECT_EQ(list_nodes(0), 0);
    EXPECT_EQ(take_output(), "\r\nNo other active nodes.\r\r\n");
    EXPECT_EQ(kit.default_msg_node, 0);

    // Listed with itself, the "no other" line comes after this node's line,
    // in normal colour again.
    EXPECT_EQ(list_nodes(1), 0);
    EXPECT_EQ(take_output(), "\r\n" + listed(" 1", "JOHN CALLER", false) + "\x1b[0mNo other active nodes.\r\r\n");
    EXPECT_EQ(kit.default_msg_node, 0);
}

// A record another node holds past the look's wait is never read half
// written: the list shows it as this run last read it whole, and before
// any such read says it could not read it, in its place. A name file that
// cannot be opened at once is opened again for each name, with the same
// retries and messages as a single look-up.
TEST_F(NodeList, RecordLockedByAnotherNodeIsListedFromItsLastWholeRead)
{
    lock_test::lock_holder other;
    ASSERT_TRUE(other.hold(node_file(), F_WRLCK, 2 * node_record_size, node_record_size));
    EXPECT_EQ(list_nodes(1), 0);
    EXPECT_EQ(take_output(), "\r\n" + listed(" 1", "JOHN CALLER", false) +
                                 "\aError unlocking and reading NODE.DAB\r\r\n\x1b[0mNo other active nodes.\r\r\n");
    ASSERT_TRUE(other.release());
    const std::uint8_t attr_before = kit.current_attr; // each list starts in the same colour
    EXPECT_EQ(list_nodes(1), 1);
    const std::string whole = take_output();
    EXPECT_NE(whole.find("MARY MODEM"), std::string::npos) << whole;
    ASSERT_TRUE(other.hold(node_file(), F_WRLCK, 2 * node_record_size, node_record_size));
    kit.current_attr = attr_before;
    EXPECT_EQ(list_nodes(1), 1);
    EXPECT_EQ(take_output(), whole);
}

TEST_F(NodeList, NameFileHeldByAnotherNodeIsTriedForEachName)
{
    lock_test::lock_holder other;
    ASSERT_TRUE(other.hold(board.data_dir + "USER/NAME.DAT", F_WRLCK));
    username(2);
    const std::string one_lookup = take_output();
    ASSERT_NE(one_lookup.find("username: couldn't open"), std::string::npos) << one_lookup;
    EXPECT_EQ(list_nodes(1), 1);
    const std::string unknown = "\x1b[1m" + one_lookup + "UNKNOWN USER\x1b[0m\x1b[32m at main menu locally\r\n";
    EXPECT_EQ(take_output(), "\r\n\x1b[1mNode  1: \x1b[0m\x1b[32m" + unknown + "\x1b[1m\x1b[37mNode  3: \x1b[0m\x1b[32m" +
                                 unknown);
}

// Records that the file does not hold are looked up where their lines would
// be, with read_node's report: once, for the first missing node.
TEST_F(NodeList, RecordsPastTheEndOfTheFileAreReportedInPlace)
{
    door.node_count = 6;
    EXPECT_EQ(list_nodes(1), 1);
    std::string out = take_output();
    const std::string lines = "\r\n" + listed(" 1", "JOHN CALLER", false) + listed(" 3", "MARY MODEM", true);
    EXPECT_EQ(out.substr(0, lines.size()), lines);
    const std::string missing = "NODE.DAB holds no record for node 5";
    std::size_t at = out.find(missing, lines.size());
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("holds no record", at + missing.size()), std::string::npos) << out;
}

// One read of NODE.DAB for the whole list and at most one read for each
// name shown; the count comes from the kernel's tally of read calls.
TEST_F(NodeList, ReadsTheNodeFileOnceAndEachNameOnce)
{
    std::vector<node_values> nodes;
    for (int i = 0; i < 250; ++i)
        nodes.push_back(active(3, static_cast<std::uint16_t>(1 + i % 7)));
    make(nodes);
    auto read_calls = [] {
        std::string io = read_file("/proc/self/io");
        std::size_t at = io.find("syscr: ");
        return at == std::string::npos ? -1L : std::atol(io.c_str() + at + 7);
    };
    long before = read_calls();
    if (before < 0)
        GTEST_SKIP() << "no read-call count in /proc/self/io";
    long tally_cost = read_calls() - before; // reading the tally counts too
    before = read_calls();
    EXPECT_EQ(list_nodes(1), 249);
    long reads = read_calls() - before - tally_cost;
    EXPECT_LE(reads, 1 + 7) << "one read of NODE.DAB and one for each of the seven users";
    std::string out = take_output();
    EXPECT_EQ(out.find("Error"), std::string::npos);
    EXPECT_NE(out.find(listed("250", "PAT PACKET", true)), std::string::npos) << "user 5 on node 250";
}

// ---- Reading and writing records ----

// Three records as the host writes them, little-endian.
const std::string record_1(15, '\0');
const std::string record_2("\x03\x02\x0B\x34\x12\xCD\xAB\x08\x80\x0E\x0F\xEF\xCD\xAB\x89", 15);
const std::string record_3(15, '\xFF');

class NodeRecords : public NodeBoard {
protected:
    void SetUp() override
    {
        NodeBoard::SetUp();
        make(std::vector<node_values>(3));
        write_file(node_file(), record_1 + record_2 + record_3);
    }
};

TEST_F(NodeRecords, ReadDecodesLittleEndianFields)
{
    node_record r{};
    ASSERT_TRUE(read_node(2, r, false));
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(r.error_count, 2);
    EXPECT_EQ(r.activity, 11);
    EXPECT_EQ(r.user, 0x1234);
    EXPECT_EQ(r.speed, 0xABCD);
    EXPECT_EQ(r.flags, 0x8008);
    EXPECT_EQ(r.detail, 0x0F0E);
    EXPECT_EQ(r.extra, 0x89ABCDEFu);

    ASSERT_TRUE(read_node(3, r, false));
    EXPECT_EQ(r.state, 0xFF);
    EXPECT_EQ(r.user, 0xFFFF);
    EXPECT_EQ(r.flags, 0xFFFF);
    EXPECT_EQ(r.extra, 0xFFFFFFFFu);
    EXPECT_EQ(take_output(), "");
}

TEST_F(NodeRecords, WriteBackChangesOnlyThatRecord)
{
    node_record r{};
    ASSERT_TRUE(read_node(2, r, true));
    r.flags = 0x0001;
    r.detail = 0x1234;
    write_node(2, r);
    EXPECT_EQ(read_file(node_file()),
              record_1 + std::string("\x03\x02\x0B\x34\x12\xCD\xAB\x01\x00\x34\x12\xEF\xCD\xAB\x89", 15) + record_3);
    EXPECT_EQ(take_output(), "");
}

TEST_F(NodeRecords, ChangeFlagsSetsAndClearsBitsAndKeepsTheRest)
{
    EXPECT_TRUE(change_node_flags(2, 0x0010, 0x0008));
    EXPECT_EQ(read_file(node_file()),
              record_1 + std::string("\x03\x02\x0B\x34\x12\xCD\xAB\x10\x80\x0E\x0F\xEF\xCD\xAB\x89", 15) + record_3);
    EXPECT_TRUE(change_node_flags(1, 0x0800, 0));
    EXPECT_EQ(read_file(node_file()).substr(0, 15), std::string("\0\0\0\0\0\0\0\0\x08\0\0\0\0\0\0", 15));
    EXPECT_EQ(take_output(), "");
}

// /proc/self/io counts the read system calls of this process.
long read_calls()
{
    int fd = open("/proc/self/io", O_RDONLY);
    if (fd < 0)
        return -1;
    char text[512] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    long calls = -1;
    if (n > 0) {
        const char *at = std::strstr(text, "syscr: ");
        if (at)
            calls = std::atol(at + 7);
    }
    return calls;
}

std::string missing_record(int node) { return "\aNODE.DAB holds no record for node " + std::to_string(node) + "\r\r\n"; }

// A record that the file does not hold whole is not there: no attempt is
// made, and only the first such record of the run is reported.
TEST_F(NodeRecords, RecordBeyondTheEndIsNotThereAtOnceAndReportedOnce)
{
    write_file(node_file(), record_1 + record_2.substr(0, 7));
    std::string reported;
    for (int node : {2, 3, 200}) {
        for (bool lock : {false, true}) {
            node_record r{};
            long before = read_calls();
            EXPECT_FALSE(read_node(node, r, lock)) << "node " << node << " lock " << lock;
            long after = read_calls();
            reported += take_output();
            if (before >= 0 && after >= 0) {
                EXPECT_EQ(after - before, 1) << "only the look at the count, node " << node << " lock " << lock;
            }
        }
    }
    EXPECT_EQ(reported, missing_record(2));
    EXPECT_EQ(fake.slept_ns, 0) << "no pause between attempts";
    EXPECT_FALSE(change_node_flags(3, 0x0800, 0));
    EXPECT_EQ(take_output(), "");

    // The records the file holds are read as before.
    node_record r{};
    EXPECT_TRUE(read_node(1, r, true));
    write_node(1, r);
    EXPECT_EQ(take_output(), "");
}

TEST_F(NodeRecords, FailedLockedReadWritesNothing)
{
    const std::string short_file = record_1 + record_2.substr(0, 7);
    write_file(node_file(), short_file);
    EXPECT_FALSE(change_node_flags(2, 0x0800, 0));
    EXPECT_EQ(take_output(), missing_record(2));
    EXPECT_EQ(read_file(node_file()), short_file);
}

TEST_F(NodeRecords, ShortWriteIsReported)
{
    open_node_file(O_RDONLY);
    write_node(2, rec(3));
    EXPECT_EQ(take_output(), "\aError writing NODE.DAB for node 2\r\r\n");
    EXPECT_EQ(read_file(node_file()), record_1 + record_2 + record_3);
}

} // namespace

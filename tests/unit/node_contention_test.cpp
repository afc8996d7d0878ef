// Other nodes as real processes on real files: a record lock or a message
// file held by another node, sixteen nodes changing one node record at once,
// sixteen senders appending to one node message file while its node reads
// and empties it, and sixty-four unpaced senders on a user's or a node's
// message file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <atomic>
#include <cstring>
#include <thread>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"
#include "lock_holder.h"
#include "message_load.h"
#include "doorkit/platform.h"
#include "test_text.h"

using namespace doorkit;

namespace {

const std::string read_error = "\aError unlocking and reading NODE.DAB\r\r\n";

// A safety net only: a child that is still running after this long is
// stuck, and the alarm ends it so that the test fails instead of hanging.
constexpr unsigned child_alarm_seconds = 120;

// Whether another process could lock these bytes right now.
bool others_can_lock(const std::string &path, off_t start, off_t len)
{
    return lock_test::probe_lock(path, F_WRLCK, start, len) == lock_test::PROBE_GRANTED;
}

// Another node: a child process that holds an exclusive lock on a byte range
// (length 0: the whole file) until the test lets go.
struct other_node {
    lock_test::lock_holder holder;
    bool hold(const std::string &path, off_t start, off_t len) { return holder.hold(path, F_WRLCK, start, len); }
    bool release() { return holder.release(); }
};

node_values in_use(std::uint16_t user, std::uint16_t flags = 0)
{
    node_values n;
    n.state = 3;
    n.user = user;
    n.speed = 2400;
    n.flags = flags;
    n.extra = 0xA5A5A5A5u;
    return n;
}

class OtherNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("contention");
        door.caller_term = 3;
        kit.current_attr = 7;
        door.caller_level = 50;
        door.caller_number = 7;
    }
    void TearDown() override
    {
        if (handle >= 0)
            close(handle);
        remove_tree(root);
    }

    void make(const std::vector<node_values> &records, int this_node = 1)
    {
        board_options options;
        options.nodes = records;
        board = make_board(root, options);
        nodes = records;
        handle = open(node_file().c_str(), O_RDWR);
        ASSERT_GE(handle, 0);
        kit.node_handle = handle;
        door.board_data_dir.assign(board.data_dir.c_str());
        kit.name_width = 25;
        door.node_count = static_cast<std::uint8_t>(records.size());
        door.this_node = static_cast<std::uint8_t>(this_node);
    }

    // A process of its own needs its own open of NODE.DAB: record locks
    // belong to the open, and a copy inherited through fork shares them.
    void reopen_node_file()
    {
        close(handle);
        handle = open(node_file().c_str(), O_RDWR);
        kit.node_handle = handle;
    }

    // Waits like a node on this machine: nopen's pauses take real time.
    static void use_real_clock()
    {
        platform.now_seconds = posix_platform.now_seconds;
        platform.monotonic_ns = posix_platform.monotonic_ns;
        platform.sleep_ns = posix_platform.sleep_ns;
        platform.wait_lock = posix_platform.wait_lock;
        platform.wait_lock_range = posix_platform.wait_lock_range;
    }

    std::string node_file() const { return board.ctrl_dir + "NODE.DAB"; }
    std::string msgs() const { return board.data_dir + "MSGS/"; }

    std::string records() const
    {
        std::string out;
        for (const node_values &v : nodes)
            out += node_record_bytes(v);
        return out;
    }

    std::string root;
    board_layout board;
    std::vector<node_values> nodes;
    int handle = -1;
};

// ---- A record lock held by another node ----

TEST_F(OtherNodes, RecordLockHeldThroughoutMakesTheLockedReadFailAndWriteNothing)
{
    make({in_use(2), in_use(3), in_use(5)});
    other_node other;
    ASSERT_TRUE(other.hold(node_file(), 15, 15));

    node_record r{};
    EXPECT_FALSE(read_node(2, r, true));
    EXPECT_EQ(take_output(), read_error);
    EXPECT_FALSE(change_node_flags(2, 0x0800, 0));
    EXPECT_EQ(take_output(), read_error);
    EXPECT_EQ(read_file(node_file()), records());

    // A look at the held record, never read whole before, is busy: it
    // reads no bytes that the holder may be half-way through writing.
    EXPECT_FALSE(read_node(2, r, false));
    EXPECT_EQ(take_output(), read_error);
    EXPECT_NE(std::string(error_text()).find("Device or resource busy"), std::string::npos) << error_text();
    // Looking at and changing the neighbours still works.
    ASSERT_TRUE(read_node(3, r, false));
    EXPECT_EQ(r.user, 5);
    EXPECT_TRUE(change_node_flags(1, 0x0008, 0));
    EXPECT_TRUE(change_node_flags(3, 0x0008, 0));
    EXPECT_EQ(take_output(), "");
    nodes[0].flags = nodes[2].flags = 0x0008;
    EXPECT_EQ(read_file(node_file()), records());

    // The failed attempts left no lock of this node behind.
    ASSERT_TRUE(other.release());
    EXPECT_TRUE(others_can_lock(node_file(), 15, 15));

    EXPECT_TRUE(change_node_flags(2, 0x0800, 0));
    EXPECT_EQ(take_output(), "");
    nodes[1].flags = 0x0800;
    EXPECT_EQ(read_file(node_file()), records());
}

// A record read whole before and then held by another node past the
// look's wait: the look gives it as it was last read, not the bytes there
// now (the holder's half-done update), and so does the node list.
TEST_F(OtherNodes, LookAtAHeldRecordGivesItsLastWholeRead)
{
    make({in_use(2), in_use(3), in_use(5)});
    node_record r{};
    ASSERT_TRUE(read_node(2, r, false));
    other_node other;
    ASSERT_TRUE(other.hold(node_file(), 15, 15));
    const std::string half_written(8, '\xEE');
    ASSERT_EQ(pwrite(handle, half_written.data(), half_written.size(), 15), 8);
    node_record looked{};
    ASSERT_TRUE(read_node(2, looked, false));
    EXPECT_EQ(looked.user, 3);
    EXPECT_EQ(looked.state, r.state);
    EXPECT_EQ(looked.flags, r.flags);
    EXPECT_EQ(take_output(), "");
    ASSERT_TRUE(other.release());
    ASSERT_TRUE(read_node(2, looked, false));
    EXPECT_EQ(looked.state, 0xEE) << "once let go, the record is read afresh";
}

TEST_F(OtherNodes, LockedReadHoldsExactlyTheRecordUntilWrittenBack)
{
    make({in_use(2), in_use(3), in_use(5)});
    node_record r{};
    ASSERT_TRUE(read_node(2, r, true));
    EXPECT_TRUE(others_can_lock(node_file(), 14, 1));
    EXPECT_FALSE(others_can_lock(node_file(), 15, 1));
    EXPECT_FALSE(others_can_lock(node_file(), 29, 1));
    EXPECT_TRUE(others_can_lock(node_file(), 30, 1));
    write_node(2, r);
    EXPECT_TRUE(others_can_lock(node_file(), 15, 15));
    EXPECT_EQ(read_file(node_file()), records());
    EXPECT_EQ(take_output(), "");
}

TEST_F(OtherNodes, LockedReadOfARecordPastTheEndIsReportedAndLeavesNoLock)
{
    make({in_use(2), in_use(3)});
    write_file(node_file(), records() + std::string(7, '\0'));
    node_record r{};
    EXPECT_FALSE(read_node(3, r, true));
    EXPECT_EQ(take_output(), "\aNODE.DAB holds no record for node 3\r\r\n");
    EXPECT_TRUE(others_can_lock(node_file(), 30, 15));
}

// ---- A message file held by another node ----

TEST_F(OtherNodes, HeldMessageFilesAreNeitherReadNorAppended)
{
    make({in_use(7, 0x0808), in_use(3)});
    const std::string user_file = msgs() + "0007.MSG";
    const std::string node_file_1 = msgs() + "N001.MSG";
    const std::string node_file_2 = msgs() + "N002.MSG";
    write_file(user_file, "waiting\r\n");
    write_file(node_file_1, "waiting\r\n");
    write_file(node_file_2, "");
    const std::string denied = "\a\r\r\nNOPEN: ACCESS DENIED\r\r\n\a";

    {
        other_node other;
        ASSERT_TRUE(other.hold(user_file, 0, 0));
        read_user_msgs(7);
        EXPECT_EQ(take_output(), denied + "\aError opening " + user_file + " for read/write access\r\r\n");
        EXPECT_EQ(read_file(user_file), "waiting\r\n");
        EXPECT_EQ(read_file(node_file()), records()) << "the user flag stays";
    }
    {
        other_node other;
        ASSERT_TRUE(other.hold(node_file_1, 0, 0));
        read_node_msgs();
        EXPECT_EQ(take_output(), denied + "Couldn't open " + node_file_1 + " for read/write\r\r\n");
        EXPECT_EQ(read_file(node_file_1), "waiting\r\n");
        nodes[0].flags = 0x0008; // cleared before the file is looked at
        EXPECT_EQ(read_file(node_file()), records());
    }
    {
        other_node other;
        ASSERT_TRUE(other.hold(node_file_2, 0, 0));
        put_node_msg(2, "lost\r\n");
        EXPECT_EQ(take_output(), denied + "Couldn't open " + node_file_2 + " for append\r\r\n");
        EXPECT_EQ(read_file(node_file_2), "");
        EXPECT_EQ(read_file(node_file()), records()) << "no flag after a failed append";
    }
}

// ---- Sixteen nodes on one record ----


struct record_result {
    int failed_reads;   // locked reads that gave up after 100 attempts
    int failed_changes; // change_node_flags calls that did
    int own_bit_wrong;  // locked reads that showed this node's bit wrongly
    int error_lines;    // read error messages written
};

TEST_F(OtherNodes, SixteenNodesChangeOneRecordAndNoUpdateIsLost)
{
    constexpr int writers = 16;
    constexpr int rounds = 500;
    node_values shared = in_use(3);
    make({in_use(2, 0x0101), shared, in_use(5, 0x0202)});

    int go[2], results[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(results, O_CLOEXEC), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(child_alarm_seconds);
            close(go[1]);
            close(results[0]);
            reopen_node_file();
            use_real_clock(); // a real node pauses for real between attempts
            char start;
            if (read(go[0], &start, 1) != 0)
                _exit(2);
            const std::uint16_t bit = static_cast<std::uint16_t>(1u << w);
            record_result result{};
            for (int round = 0; round < rounds; ++round) {
                // Set the bit and count, with the record's own three steps.
                node_record r;
                while (!read_node(2, r, true))
                    ++result.failed_reads;
                if (r.flags & bit)
                    ++result.own_bit_wrong;
                r.flags = static_cast<std::uint16_t>(r.flags | bit);
                ++r.detail;
                write_node(2, r);
                // Clear it again.
                while (!change_node_flags(2, 0, bit))
                    ++result.failed_changes;
            }
            while (!change_node_flags(2, bit, 0))
                ++result.failed_changes;
            result.error_lines = static_cast<int>(count_of(take_output(), read_error));
            _exit(write(results[1], &result, sizeof result) == sizeof result ? 0 : 3);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(results[1]);
    close(go[1]); // all start together

    record_result total{};
    for (int w = 0; w < writers; ++w) {
        record_result one{};
        ASSERT_EQ(read(results[0], &one, sizeof one), static_cast<ssize_t>(sizeof one));
        total.failed_reads += one.failed_reads;
        total.failed_changes += one.failed_changes;
        total.own_bit_wrong += one.own_bit_wrong;
        total.error_lines += one.error_lines;
    }
    close(results[0]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }

    EXPECT_EQ(total.own_bit_wrong, 0);
    EXPECT_EQ(total.error_lines, total.failed_reads + total.failed_changes) << "each failure has its message";
    nodes[1].flags = 0xFFFF;
    nodes[1].detail = writers * rounds;
    EXPECT_EQ(read_file(node_file()), records());
    std::printf("[ contention ] %d of %d locked reads and %d of %d flag changes gave up after 100 attempts\n",
                total.failed_reads, writers * rounds + total.failed_reads, total.failed_changes,
                writers * (rounds + 1) + total.failed_changes);
}

// ---- Sixteen senders and one reader on one node message file ----

struct sender_result {
    int failed_appends;
    int first_failed; // the number of the first message whose append failed
    int collisions;   // collision lines of nopen
    int flag_failures;
};

struct reader_result {
    int reads;
    int open_failures;
    int read_failures;
    int flag_failures;
};

// "#SS.NNN" then CR LF: 9 bytes, so all 3200 fit into one read together.
std::string numbered(int sender, int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02d.%03d\r\n", sender, number);
    return text;
}

// Writers that each write node 2's record under its lock, in two pieces
// with a moment between (as a node does whose first write came up short),
// every byte of a record the same. A look without the exclusive lock, as the
// node list and the message checks take, must never see two writers' bytes.
TEST_F(OtherNodes, LooksAtARecordThatOthersKeepWritingAreNeverTorn)
{
    make({in_use(7), in_use(3), in_use(5)});
    use_real_clock();
    const std::string uniform(node_record_size, '\0');
    ASSERT_EQ(pwrite(handle, uniform.data(), uniform.size(), node_record_size), node_record_size);
    node_record first{};
    ASSERT_TRUE(read_node(2, first, false)); // as the node list has looked before
    constexpr int writers = 16;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            int fd = open(node_file().c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                return;
            unsigned char value = static_cast<unsigned char>(w + 1);
            unsigned char bytes[node_record_size];
            std::memset(bytes, value, sizeof bytes);
            struct flock lock = {};
            lock.l_whence = SEEK_SET;
            lock.l_start = node_record_size;
            lock.l_len = node_record_size;
            while (!stop.load(std::memory_order_relaxed)) {
                lock.l_type = F_WRLCK;
                if (fcntl(fd, F_OFD_SETLKW, &lock) != 0)
                    continue;
                ssize_t first = pwrite(fd, bytes, 8, node_record_size);
                std::this_thread::yield();
                ssize_t rest = pwrite(fd, bytes + 8, node_record_size - 8, node_record_size + 8);
                lock.l_type = F_UNLCK;
                fcntl(fd, F_OFD_SETLK, &lock);
                if (first != 8 || rest != node_record_size - 8)
                    break;
            }
            close(fd);
        });
    }
    int torn = 0, failed = 0;
    for (int i = 0; i < 5000; ++i) {
        node_record r{};
        if (!read_node(2, r, false)) {
            ++failed;
            continue;
        }
        std::uint8_t b = r.state;
        std::uint16_t b16 = static_cast<std::uint16_t>(b | b << 8);
        std::uint32_t b32 = static_cast<std::uint32_t>(b16) | static_cast<std::uint32_t>(b16) << 16;
        bool whole = r.error_count == b && r.activity == b && r.user == b16 && r.speed == b16 && r.flags == b16 &&
                     r.detail == b16 && r.extra == b32;
        torn += whole ? 0 : 1;
    }
    stop = true;
    for (std::thread &t : threads)
        t.join();
    take_output();
    EXPECT_EQ(torn, 0) << "of 5000 looks";
    EXPECT_EQ(failed, 0);
}

TEST_F(OtherNodes, SixteenSendersAndAReaderLoseNoMessage)
{
    constexpr int senders = 16;
    constexpr int messages = 200;
    make({in_use(2), in_use(3)});
    const std::string inbox = msgs() + "N001.MSG";
    const std::string shown_file = root + "shown.out";

    int go[2], done[2], results[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(results, O_CLOEXEC), 0);

    // The reader: node 1 reads and empties its file until the senders are
    // done, then once more, alone, for what is left; that last read also
    // clears the flag that a sender may have set after an earlier read.
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        alarm(child_alarm_seconds);
        close(go[1]);
        close(done[1]);
        close(results[0]);
        use_real_clock();
        reopen_node_file();
        char start;
        if (read(go[0], &start, 1) != 0)
            _exit(2);
        reader_result result{};
        std::string shown;
        auto read_once = [&] {
            read_node_msgs();
            ++result.reads;
            std::string out = take_output();
            result.open_failures += static_cast<int>(count_of(out, "Couldn't open"));
            result.read_failures += static_cast<int>(count_of(out, "Couldn't read"));
            result.flag_failures += static_cast<int>(count_of(out, read_error));
            // A reader that shows messages again and again needs no more
            // than this to prove it.
            if (shown.size() < 1000000)
                shown += out;
        };
        pollfd senders_done = {done[0], POLLIN, 0};
        while (poll(&senders_done, 1, 0) == 0)
            read_once();
        int left = 0;
        do
            read_once();
        while (++left < 100 && file_size(inbox.c_str()) > 0);
        write_file(shown_file, shown);
        _exit(write(results[1], &result, sizeof result) == sizeof result ? 0 : 3);
    }

    std::vector<pid_t> children;
    for (int s = 0; s < senders; ++s) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(child_alarm_seconds);
            close(go[1]);
            close(done[0]);
            close(done[1]);
            close(results[0]);
            use_real_clock();
            reopen_node_file();
            door.this_node = 2;
            char start;
            if (read(go[0], &start, 1) != 0)
                _exit(2);
            sender_result result{};
            result.first_failed = -1;
            for (int m = 0; m < messages; ++m) {
                put_node_msg(1, numbered(s, m).c_str());
                std::string out = take_output();
                if (out.find("Couldn't open") != std::string::npos || out.find("Error writing") != std::string::npos) {
                    if (result.failed_appends++ == 0)
                        result.first_failed = m;
                }
                result.collisions += static_cast<int>(count_of(out, "NOPEN COLLISION"));
                result.flag_failures += static_cast<int>(count_of(out, read_error));
            }
            _exit(write(results[1], &result, sizeof result) == sizeof result ? 0 : 3);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(done[0]);
    close(results[1]);
    close(go[1]);

    sender_result sent{};
    std::string failed_senders;
    for (int s = 0; s < senders; ++s) {
        sender_result one{};
        ASSERT_EQ(read(results[0], &one, sizeof one), static_cast<ssize_t>(sizeof one));
        sent.failed_appends += one.failed_appends;
        sent.collisions += one.collisions;
        sent.flag_failures += one.flag_failures;
        if (one.failed_appends)
            failed_senders += " " + std::to_string(one.failed_appends) + " from message " +
                              std::to_string(one.first_failed) + ";";
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sender status " << status;
    }
    char finished = 'D';
    ASSERT_EQ(write(done[1], &finished, 1), 1);
    close(done[1]);
    reader_result got{};
    ASSERT_EQ(read(results[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
    close(results[0]);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "reader status " << status;

    EXPECT_EQ(sent.failed_appends, 0) << "appends that gave up:" << failed_senders;

    // Every message shown once, each sender's in its order.
    std::string shown = read_file(shown_file);
    std::vector<std::vector<int>> seen(senders);
    int stray = 0;
    for (std::size_t at = shown.find('#'); at != std::string::npos; at = shown.find('#', at + 1)) {
        int s = 0, m = 0;
        if (std::sscanf(shown.c_str() + at, "#%2d.%3d", &s, &m) == 2 && s >= 0 && s < senders &&
            shown.compare(at + 7, 3, "\r\r\n") == 0)
            seen[static_cast<std::size_t>(s)].push_back(m);
        else
            ++stray;
    }
    EXPECT_EQ(stray, 0);
    std::vector<int> expected(messages);
    for (int m = 0; m < messages; ++m)
        expected[static_cast<std::size_t>(m)] = m;
    for (int s = 0; s < senders; ++s)
        EXPECT_EQ(seen[static_cast<std::size_t>(s)], expected) << "sender " << s;

    ASSERT_TRUE(path_exists(inbox));
    EXPECT_EQ(read_file(inbox), "");
    node_record own{};
    ASSERT_TRUE(read_node(1, own, false));
    EXPECT_EQ(own.flags & flag_node_msg, 0) << "the last read, with no sender left, cleared the flag";

    std::printf("[ contention ] %d reads (%d refused at the open, %d short); appends: %d failed, %d collision "
                "lines; record updates that gave up: %d by senders, %d by the reader\n",
                got.reads, got.open_failures, got.read_failures, sent.failed_appends, sent.collisions,
                sent.flag_failures, got.flag_failures);
}

} // namespace

// ---- Sixty-four senders and one reader, unpaced ----

class SixtyFourSenders : public ::testing::TestWithParam<bool> {};

TEST_P(SixtyFourSenders, EveryMessageShownOnceInEachSendersOrder)
{
    message_load load;
    load.senders = 64;
    load.messages = 200;
    load.node_file = GetParam();
    load.alarm_seconds = child_alarm_seconds;
    std::string root = temp_dir("message-load");
    install_fake_platform(); // nothing of an earlier test's output reaches the children
    message_load_result r = run_message_load(load, root);
    remove_tree(root);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.send_failures, 0);
    EXPECT_EQ(r.sent, 64 * 200);
    EXPECT_EQ(r.shown, 64 * 200);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.doubled, 0);
    EXPECT_EQ(r.out_of_order, 0);
    EXPECT_EQ(r.stray, 0);
    EXPECT_EQ(r.failed_reads, 0);
    EXPECT_EQ(r.left_in_file, 0);
    std::printf("[ contention ] %s file: %ld reads, longest read %.1f ms, longest send %.1f ms, %.2f s\n",
                load.node_file ? "node" : "user", r.reads, r.longest_read_ms, r.longest_send_ms, r.wall_seconds);
}

INSTANTIATE_TEST_SUITE_P(Files, SixtyFourSenders, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "NodeMessageFile" : "UserMessageFile");
                         });

/*
 * Runs a load of forked processes against one message file and checks afterwards that every
 * message reached the reader's screen. The parent makes the board and steers its children through
 * three pipes: closing `go` starts them, a byte on `done` tells the reader that the senders have
 * ended, and `results` carries one fixed-size summary from each child. Each sender also leaves a
 * file of marks for what it sent, and the reader a file of what it was shown. When all children
 * are reaped, the parent compares those files message by message.
 */
#include "message_load.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"
#include "doorkit/platform.h"
#include "test_text.h"

using namespace doorkit;

namespace {

// run_message_load spells these numbers out in the file names N001.MSG and 0007.MSG, so they must
// change together.
constexpr int reader_node = 1;
constexpr int sender_node = 2;
constexpr std::uint16_t reader_user = 7;

// "#SS.NNNN" then letters up to the length of a typical one-line message
// and CR LF: 100 bytes, with no '#' after the first.
std::string message_text(int sender, int number)
{
    // The fixed widths are what tally parses back from eight characters, which limits a load to
    // 100 senders of 10000 messages. The head takes 9 bytes, as in "#03.0012 ".
    char head[16];
    std::snprintf(head, sizeof head, "#%02d.%04d ", sender, number);
    std::string text = head;
    static const char filler[] = "a typical one-line message between two callers, padded to one hundred bytes ";
    // The index counts from the end of the head and wraps over the 76 filler characters, so 89
    // bytes of padding are the whole filler and its first 13 characters again.
    while (text.size() < 98)
        text += filler[(text.size() - std::strlen(head)) % (sizeof filler - 1)];
    return text + "\r\n";
}

std::string captured;

bool capture_write(const char *bytes, std::size_t len)
{
    captured.append(bytes, len);
    return true;
}

std::string take_captured()
{
    // Text still held in the kit's writer reaches `captured` only through this flush; without it,
    // one call's output would be counted with the next one's.
    out_flush();
    std::string out;
    out.swap(captured);
    return out;
}

// A child is a node of its own: the real platform with its output kept, its
// own open of NODE.DAB (record locks belong to the open).
void become_node(const board_layout &board, int node, unsigned alarm_seconds)
{
    // Pending alarms are not inherited across a fork, so each child sets its own. A child that the
    // signal ends has no exit status, and child_ok reports it as failed.
    alarm(alarm_seconds);
    // The assignments of whole structures come first, because they would wipe the write_out
    // replacement and the fields set below.
    platform = posix_platform;
    platform.write_out = capture_write;
    file_io = posix_file_io;
    door = door_context{};
    kit = kit_state{};
    door.board_data_dir.assign(board.data_dir.c_str());
    door.node_status_dir.assign(board.ctrl_dir.c_str());
    kit.node_handle = open((board.ctrl_dir + "NODE.DAB").c_str(), O_RDWR | O_CLOEXEC);
    kit.name_width = 25;
    door.node_count = 2;
    door.this_node = static_cast<std::uint8_t>(node);
    door.caller_number = node == reader_node ? reader_user : 3;
    door.caller_level = 50;
}

// Both summaries cross the pipe as raw bytes, so they must stay plain data without pointers. They
// are far smaller than PIPE_BUF, which keeps the writes of many senders from mixing.
struct sender_summary {
    long sent;
    long failures;
    long collisions;
    double longest_ms;
};

struct reader_summary {
    long reads;
    long failed_reads;
    double longest_ms;
};

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// No byte is ever sent: read returns 0 once every write end of the pipe is closed. A child that
// kept its own copy of that end would wait for itself.
bool wait_for_start(int go_fd)
{
    char start;
    return read(go_fd, &start, 1) == 0;
}

[[noreturn]] void run_sender(const message_load &load, const board_layout &board, int sender, int go_fd,
                             int result_fd, const std::string &status_path)
{
    become_node(board, sender_node, load.alarm_seconds);
    if (!wait_for_start(go_fd))
        _exit(2);
    sender_summary summary{};
    // One character for each message, '0' until its append is known to have worked; tally looks
    // messages up by position.
    std::string status(static_cast<std::size_t>(load.messages), '0');
    const char *failure_marks[] = {"Error opening", "Couldn't open", "Error writing"};
    for (int m = 0; m < load.messages; ++m) {
        std::string text = message_text(sender, m);
        auto start = std::chrono::steady_clock::now();
        if (load.node_file)
            put_node_msg(reader_node, text.c_str());
        else
            put_user_msg(reader_user, text.c_str());
        summary.longest_ms = std::max(summary.longest_ms, ms_since(start));
        std::string out = take_captured();
        bool failed = false;
        for (const char *mark : failure_marks)
            failed = failed || out.find(mark) != std::string::npos;
        // Collisions are counted apart from the outcome: a send that met one and then got through
        // still counts as sent.
        summary.collisions += static_cast<long>(count_of(out, "NOPEN COLLISION"));
        if (failed) {
            ++summary.failures;
        } else {
            ++summary.sent;
            status[static_cast<std::size_t>(m)] = '1';
        }
    }
    // The marks are on disk before the summary goes out. _exit then skips the exit handlers and
    // stdio buffers copied from the parent.
    write_file(status_path, status);
    _exit(write(result_fd, &summary, sizeof summary) == sizeof summary ? 0 : 3);
}

[[noreturn]] void run_reader(const message_load &load, const board_layout &board, int go_fd, int done_fd,
                             int result_fd, const std::string &inbox, const std::string &shown_path)
{
    become_node(board, reader_node, load.alarm_seconds);
    if (!wait_for_start(go_fd))
        _exit(2);
    reader_summary summary{};
    std::string shown;
    // A reader that shows messages again and again needs no more than this
    // to prove it.
    const std::size_t shown_max = 4 * static_cast<std::size_t>(load.senders) * load.messages * 102;
    const char *failure_marks[] = {"Error opening", "Error allocating", "Error reading",
                                   "Couldn't open", "Couldn't allocate", "Couldn't read"};
    auto read_once = [&] {
        auto start = std::chrono::steady_clock::now();
        if (load.node_file)
            read_node_msgs();
        else
            read_user_msgs(reader_user);
        summary.longest_ms = std::max(summary.longest_ms, ms_since(start));
        ++summary.reads;
        std::string out = take_captured();
        for (const char *mark : failure_marks)
            summary.failed_reads += static_cast<long>(count_of(out, mark));
        // The limit is tested before appending, so the output of a read is kept whole or not at
        // all and no message is cut in two.
        if (shown.size() < shown_max)
            shown += out;
    };
    // A zero timeout makes this a mere look between reads. The loop ends on the parent's byte, and
    // also when the parent closes the pipe without sending one.
    pollfd senders_done = {done_fd, POLLIN, 0};
    while (poll(&senders_done, 1, 0) == 0)
        read_once();
    // The senders are done: what is left, alone.
    int left = 0;
    // At least one read follows the signal, since a message may have arrived after the last read
    // in the loop above. The limit of 100 reads ends the run even if the file never empties.
    do
        read_once();
    while (++left < 100 && file_size(inbox.c_str()) > 0);
    write_file(shown_path, shown);
    _exit(write(result_fd, &summary, sizeof summary) == sizeof summary ? 0 : 3);
}

// Counts every message in the reader's screen against what was sent.
void tally(const message_load &load, const std::string &shown, const std::vector<std::string> &status,
           message_load_result &result)
{
    std::vector<std::vector<int>> times(static_cast<std::size_t>(load.senders),
                                        std::vector<int>(static_cast<std::size_t>(load.messages)));
    std::vector<int> last(static_cast<std::size_t>(load.senders), -1);
    for (std::size_t at = shown.find('#'); at != std::string::npos; at = shown.find('#', at + 1)) {
        int s = -1, m = -1;
        // sscanf on the whole rest of the screen would measure it each time.
        std::string head = shown.substr(at, 8);
        if (std::sscanf(head.c_str(), "#%2d.%4d", &s, &m) != 2 || s < 0 || s >= load.senders || m < 0 ||
            m >= load.messages) {
            ++result.stray;
            continue;
        }
        // The screen text went through the kit's writer, so the expected text needs the same
        // line-end conversion before they are compared.
        std::string expected = wire(message_text(s, m));
        if (shown.compare(at, expected.size(), expected) != 0) {
            // A damaged message is stray, but the search goes on right after its '#', so a whole
            // message that begins inside it is still found.
            ++result.stray;
            continue;
        }
        ++result.shown;
        // Each showing after the first counts: a message shown three times adds 2.
        if (++times[static_cast<std::size_t>(s)][static_cast<std::size_t>(m)] > 1)
            ++result.doubled;
        // Order is judged against the message of that sender shown just before: 5, 7, 6, 7 counts
        // once, for the 6. A repeat of the same number is not out of order.
        if (m < last[static_cast<std::size_t>(s)])
            ++result.out_of_order;
        last[static_cast<std::size_t>(s)] = m;
        // Stops on the message's last byte, because the loop searches from the next one.
        at += expected.size() - 1;
    }
    for (int s = 0; s < load.senders; ++s)
        for (int m = 0; m < load.messages; ++m) {
            // If the marks do not have the expected length, none of that sender's messages count
            // as sent, and those that were shown go to shown_unsent.
            bool sent = status[static_cast<std::size_t>(s)].size() == static_cast<std::size_t>(load.messages) &&
                        status[static_cast<std::size_t>(s)][static_cast<std::size_t>(m)] == '1';
            int seen = times[static_cast<std::size_t>(s)][static_cast<std::size_t>(m)];
            if (sent && seen == 0)
                ++result.lost;
            if (!sent && seen > 0)
                ++result.shown_unsent;
        }
}

bool child_ok(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// `root` is joined to the file names as it stands, so it must end in a slash. When several things
// go wrong, `error` keeps the last one noted.
message_load_result run_message_load(const message_load &load, const std::string &root)
{
    message_load_result result;
    board_options options;
    node_values reader;
    reader.state = 3;
    reader.user = reader_user;
    reader.activity = 5;
    node_values sender;
    sender.state = 3;
    sender.user = 3;
    options.nodes = {reader, sender};
    board_layout board = make_board(root, options);
    const std::string inbox = board.data_dir + (load.node_file ? "MSGS/N001.MSG" : "MSGS/0007.MSG");
    const std::string shown_path = root + "shown.out";
    auto status_path = [&](int s) { return root + "sent-" + std::to_string(s) + ".out"; };

    int go[2], done[2], results[2];
    if (pipe2(go, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0 || pipe2(results, O_CLOEXEC) != 0) {
        result.error = "pipe";
        return result;
    }
    out_flush(); // nothing of the parent's output may be written twice
    pid_t reader_pid = fork();
    if (reader_pid == 0) {
        close(go[1]);
        close(done[1]);
        close(results[0]);
        run_reader(load, board, go[0], done[0], results[1], inbox, shown_path);
    }
    std::vector<pid_t> senders;
    for (int s = 0; s < load.senders && reader_pid > 0; ++s) {
        pid_t pid = fork();
        if (pid == 0) {
            // Senders drop both write ends they inherited: go[1] so that the start can be seen,
            // done[1] so that the reader can notice the parent closing it.
            close(go[1]);
            close(done[0]);
            close(done[1]);
            close(results[0]);
            run_sender(load, board, s, go[0], results[1], status_path(s));
        }
        if (pid < 0)
            break;
        senders.push_back(pid);
    }
    close(go[0]);
    close(done[0]);
    // With the parent's own write end closed, a read of `results` can report end of file once the
    // children are gone.
    close(results[1]);
    auto started = std::chrono::steady_clock::now();
    close(go[1]); // all start together
    if (reader_pid < 0 || static_cast<int>(senders.size()) != load.senders)
        result.error = "fork";

    // Summaries arrive in the order the senders finish, so `s` only counts them and does not say
    // whose they are.
    for (std::size_t s = 0; s < senders.size(); ++s) {
        sender_summary one{};
        if (read(results[0], &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
            result.error = "a sender gave no result";
            break;
        }
        result.sent += one.sent;
        result.send_failures += one.failures;
        result.collision_lines += one.collisions;
        result.longest_send_ms = std::max(result.longest_send_ms, one.longest_ms);
    }
    // Every sender is reaped before `done` is written, so the reader's last reads meet a file that
    // nobody is appending to.
    for (pid_t pid : senders)
        if (!child_ok(pid))
            result.error = "a sender failed";
    char finished = 'D';
    if (write(done[1], &finished, 1) != 1)
        result.error = "done pipe";
    close(done[1]);
    reader_summary got{};
    if (reader_pid > 0 && read(results[0], &got, sizeof got) != static_cast<ssize_t>(sizeof got))
        result.error = "the reader gave no result";
    result.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    close(results[0]);
    if (reader_pid > 0 && !child_ok(reader_pid))
        result.error = "the reader failed";
    result.reads = got.reads;
    result.failed_reads = got.failed_reads;
    result.longest_read_ms = got.longest_ms;

    std::vector<std::string> status;
    for (int s = 0; s < load.senders; ++s)
        status.push_back(read_file(status_path(s)));
    tally(load, read_file(shown_path), status, result);
    // A sent message still in the file was never shown, so it is counted in `lost` as well as in
    // these bytes.
    result.left_in_file = static_cast<long>(read_file(inbox).size());
    return result;
}

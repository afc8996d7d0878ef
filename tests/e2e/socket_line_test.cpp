// The caller on a socket: DOOR32.SYS naming the telnet socket the door
// inherits (its answers from the DOOR.SYS beside it), --socket, and
// --connect back to a host waiting on TCP or a Unix socket. The caller's
// end is read here as a telnet client would: negotiation among the keys,
// Enter as CR NUL, and the socket still the host's when the door is done.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <thread>

#include "question_run.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Telnet's command bytes are one-character strings, so they join with + into whole commands: IAC +
// WILL + "\x01" offers option 1, echo.
const std::string IAC = "\xff";
const std::string DO = "\xfd", WILL = "\xfb", SB = "\xfa", SE = "\xf0", NOP = "\xf1";

// The caller's end of the line: every byte the door sent, and the text in
// it with telnet's commands and the NUL after CR taken out.
struct socket_caller {
    // -1 means no socket. The destructor closes whatever else is here, so a test that closes the
    // socket itself must set -1 again.
    int fd = -1;
    // Only ever appended to, which keeps an offset taken from text() valid after later reads.
    std::string raw;

    ~socket_caller()
    {
        if (fd >= 0)
            close(fd);
    }

    // Decodes all of `raw` afresh on each call, so a command split between two reads comes out
    // right once its rest has arrived.
    std::string text() const
    {
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Plain char may be signed, and then 0xFF would compare as -1 and never match.
            unsigned char b = static_cast<unsigned char>(raw[i]);
            // A doubled IAC is one data byte: FF FF gives a single FF in the text.
            if (b == 0xFF && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0xFF) {
                out.push_back(raw[++i]);
            } else if (b == 0xFF) {
                // WILL, WONT, DO and DONT (251 to 254) are followed by an option byte, the other
                // commands are not: FF FB 01 skips three bytes, FF F1 two.
                i += (i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) >= 251) ? 2 : 1;
            } else if (!(b == 0 && !out.empty() && out.back() == '\r')) {
                out.push_back(raw[i]);
            }
        }
        return out;
    }

    // Reads until `what` is in the text after byte `from` of it; false when
    // the door closed its end or the time ran out.
    bool wait_for(const std::string &what, std::size_t from = 0, int timeout_ms = session_timeout_ms)
    {
        // One deadline covers the whole wait; a door that keeps sending other text can't extend
        // it.
        auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            std::string t = text();
            if (t.size() > from && t.find(what, from) != std::string::npos)
                return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
            if (left <= 0)
                return false;
            pollfd p = {fd, POLLIN, 0};
            // A timeout or an interrupted poll goes round again, where the deadline decides.
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char buf[4096];
            ssize_t n = read(fd, buf, sizeof buf);
            // Everything read earlier was already searched at the top of the loop, so an end of
            // file here hides no match.
            if (n <= 0)
                return false;
            raw.append(buf, static_cast<std::size_t>(n));
        }
    }

    // The bytes must go out in one write. A failed ASSERT leaves only this function, and the
    // calling test runs on.
    void send(const std::string &bytes) const { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
};

// The first line is the kind of line (0 local, 2 telnet), the second the socket's descriptor
// number.
const std::vector<std::string> door32_lines(int comm_type, int handle)
{
    return {std::to_string(comm_type), std::to_string(handle), "115200", "Test Host 1.0", "7", "JOHN CALLER", "JOHNNY",
            "50", "60", "1", "1"};
}

class SocketLine : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        on_a_door_sys_node();
    }

    // A socket pair: the caller's end here, the host's end inherited by
    // the door under its own number.
    void make_caller_socket()
    {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        // The door must not inherit the caller's end: its own copy would keep the line open, and
        // it would never see the caller hang up.
        fcntl(pair[0], F_SETFD, FD_CLOEXEC);
        caller.fd = pair[0];
        host_end = pair[1];
    }

    void TearDown() override
    {
        if (host_end >= 0)
            close(host_end);
        QuestionRun::TearDown();
    }

    void write_door32(int comm_type, int handle)
    {
        write_file(board.node_dir + "DOOR32.SYS", join_lines(door32_lines(comm_type, handle)));
    }

    // Starts the door through a shell that gives its standard input as
    // `redirection` makes it ("</dev/null", "<&-").
    void start_with_input(pty_session &s, const std::string &redirection, const std::vector<std::string> &args)
    {
        session_options o;
        o.program = "/bin/sh";
        o.args = {"-c", "exec \"$0\" \"$@\" " + redirection, QUIZGATE_BIN};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.cwd = board.door_dir;
        o.stderr_path = stderr_path;
        ASSERT_TRUE(start_session(s, o));
    }

    // The host has the caller again once the door is done.
    void expect_host_still_has_the_caller()
    {
        // Closing its inherited descriptor leaves this one working, but a shutdown() by the door
        // would end the connection for both, and MENU would not arrive.
        ASSERT_EQ(write(host_end, "MENU", 4), 4);
        std::size_t from = caller.text().size();
        EXPECT_TRUE(caller.wait_for("MENU", from, 2000));
    }

    socket_caller caller;
    int host_end = -1;
};

TEST_F(SocketLine, Door32TelnetCallerPassesWithNegotiationAmongTheKeys)
{
    make_caller_socket();
    build_board();
    write_door32(2, host_end);
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(caller.wait_for(phone_prompt)) << caller.text() << read_file(stderr_path);
    EXPECT_NE(caller.raw.find(IAC + WILL + "\x01"), std::string::npos) << "the door offers to echo";
    // Without the telnet commands this is 45, 6, 7 and Enter. The subnegotiation is a window size
    // of 80 by 24 (0x50, 0x18). Strings with a NUL in them need their length given, and "\x01"
    // stays apart from "45" because a hex escape would take in the digits.
    caller.send(IAC + DO + "\x01" + "45" + IAC + SB + "\x1f" + std::string("\0\x50\0\x18", 4) + IAC + SE + "6" + IAC +
                NOP + "7" + std::string("\r\0", 2));
    ASSERT_TRUE(caller.wait_for("You passed with Flying Colors")) << caller.text() << read_file(stderr_path);
    EXPECT_NE(caller.text().find(field_blanks(4) + "4567\x1b[0m"), std::string::npos) << "only the digits were echoed";
    ASSERT_TRUE(caller.wait_for("[Hit a key]"));
    caller.send("x");
    EXPECT_EQ(wait_exit(s), 0);
    // `s` is the pseudo-terminal the door was started on, not the caller's socket.
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << "nothing for the caller on the host's terminal";
    EXPECT_FALSE(path_exists(log_path()));
    expect_host_still_has_the_caller();
}

// The rows a telnet client reports (NAWS, here with the answer) are the
// page's when the drop file gives none (DOOR32.SYS): a system operator's
// configuration screen after the answer pauses within its first 15 rows on
// a window of 15, and not before its end on one of 60.
struct window_rows_case {
    const char *name;
    int rows;
    bool pauses_early;
};
void PrintTo(const window_rows_case &c, std::ostream *os) { *os << c.name; }

class TelnetWindowRows : public SocketLine, public ::testing::WithParamInterface<window_rows_case> {};

TEST_P(TelnetWindowRows, SetThePage)
{
    make_caller_socket();
    build_board();
    std::vector<std::string> lines = door32_lines(2, host_end);
    lines[7] = "99"; // a system operator, whom debug mode asks and then shows the configuration
    write_file(board.node_dir + "DOOR32.SYS", join_lines(lines));
    pty_session s;
    start(s, {board.node_dir, "/D"});
    ASSERT_TRUE(caller.wait_for(phone_prompt)) << caller.text() << read_file(stderr_path);
    std::string naws = IAC + SB + "\x1f" + std::string("\0\x50\0", 3) + static_cast<char>(GetParam().rows) + IAC + SE;
    std::size_t from = caller.text().size();
    caller.send(naws + "4567\r");
    ASSERT_TRUE(caller.wait_for("[Hit a key]", from)) << caller.text();
    std::string t = caller.text();
    std::size_t config = t.find("SysOp Configuration Info", from);
    ASSERT_NE(config, std::string::npos) << t;
    bool early = t.find("[Hit a key]", config) < t.find("Security level to Skip", config);
    EXPECT_EQ(early, GetParam().pauses_early) << t;
    send_signal(s, SIGTERM);
    wait_exit(s);
}

INSTANTIATE_TEST_SUITE_P(Windows, TelnetWindowRows,
                         ::testing::Values(window_rows_case{"FifteenRows", 15, true},
                                           window_rows_case{"SixtyRows", 60, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SocketLine, SocketOptionCallerFailsAndIsLogged)
{
    make_caller_socket();
    build_board();
    pty_session s;
    start(s, {board.node_dir, "--socket", std::to_string(host_end), "--no-pause-at-end"});
    ASSERT_TRUE(caller.wait_for(phone_prompt)) << read_file(stderr_path);
    // CR LF must count as one Enter here; the second answer is sent only after "Try Again".
    caller.send("1111\r\n");
    ASSERT_TRUE(caller.wait_for("Try Again"));
    // Taken before the second answer, so only text that follows it can satisfy the wait for the
    // log message.
    std::size_t from = caller.text().size();
    caller.send("2222\r\n");
    ASSERT_TRUE(caller.wait_for("Log Updated", from)) << caller.text();
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(read_file(log_path()).find("And Expected 4567 But User Answered 2222"), std::string::npos);
    expect_host_still_has_the_caller();
}

// A socket whose host cleans telnet gets the door's bytes as they are: no
// offers, no CR NUL; the socket is the door's line only, never passed on
// (close-on-exec), its own flags untouched.
TEST_F(SocketLine, RawSocketBytesPassAsTheyAre)
{
    make_caller_socket();
    int flags_before = fcntl(host_end, F_GETFL);
    build_board();
    pty_session s;
    start(s, {board.node_dir, "--raw-socket", std::to_string(host_end), "--no-pause-at-end"});
    ASSERT_TRUE(caller.wait_for(phone_prompt)) << read_file(stderr_path);
    EXPECT_EQ(caller.raw.find('\xff'), std::string::npos) << "no telnet on a raw socket";
    EXPECT_NE(caller.raw.find("\r\n"), std::string::npos);
    EXPECT_EQ(caller.raw.find(std::string("\r\0", 2)), std::string::npos) << "a CR goes as it is";
    std::string fdinfo = read_file("/proc/" + std::to_string(s.pid) + "/fdinfo/" + std::to_string(host_end));
    std::size_t at = fdinfo.find("flags:");
    ASSERT_NE(at, std::string::npos) << fdinfo;
    long flags = std::strtol(fdinfo.c_str() + at + 6, nullptr, 8);
    EXPECT_NE(flags & O_CLOEXEC, 0) << "the door's descriptor of the socket is not passed on: " << fdinfo;
    caller.send("4567\r");
    ASSERT_TRUE(caller.wait_for("You passed with Flying Colors")) << caller.text();
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(fcntl(host_end, F_GETFL), flags_before) << "the host's socket keeps its flags";
}

// The telnet offers and the first screen leave in one write, as a page
// does: a second write on a TCP socket would wait for a delayed ACK.
TEST_F(SocketLine, OffersAndTheFirstScreenLeaveInOneWrite)
{
    make_caller_socket();
    build_board();
    session_options o;
    o.program = QUIZGATE_BIN;
    o.args = {board.node_dir, "--socket", std::to_string(host_end), "--no-pause-at-end"};
    o.cwd = board.door_dir;
    o.stderr_path = stderr_path;
    pty_session s;
    if (!traced_session(s, o, root + "trace"))
        GTEST_SKIP() << "strace is not installed";
    ASSERT_TRUE(caller.wait_for(phone_prompt)) << caller.text() << read_file(stderr_path);
    EXPECT_EQ(caller.raw.find(IAC + WILL + "\x01"), 0u) << "the offers come first";
    caller.send("4567\r");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(writes_before_first_wait(root + "trace"), 1) << read_file(root + "trace");
}

// With the line on a socket and standard error on a terminal that no one
// reads (as one host leaves it), the --on-fail command's output goes to
// QUIZGATE.LOG, not to that terminal.
TEST_F(SocketLine, OnFailOutputGoesToTheLogWhereStandardErrorIsATerminal)
{
    make_caller_socket();
    build_board();
    hook = root + "hook.sh";
    write_file(hook, "#!/bin/sh\necho lowering the level\n");
    chmod(hook.c_str(), 0700);
    stderr_path.clear(); // the session's terminal, apart from the line
    pty_session s;
    start(s, {board.node_dir, "--socket", std::to_string(host_end), "--no-pause-at-end", "--on-fail", hook});
    ASSERT_TRUE(caller.wait_for(phone_prompt)) << caller.text();
    caller.send("1111\r\n");
    ASSERT_TRUE(caller.wait_for("Try Again"));
    caller.send("2222\r\n");
    EXPECT_EQ(wait_exit(s), 0);
    std::string log = read_file(log_path());
    EXPECT_NE(log.find("    On-fail command " + hook + " said: lowering the level\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    On-fail command " + hook + " ended with exit status 0\r\n"), std::string::npos) << log;
    EXPECT_EQ(s.raw.find("lowering the level"), std::string::npos) << s.raw;
}

TEST_F(SocketLine, CallerHangingUpEndsTheDoor)
{
    make_caller_socket();
    build_board();
    pty_session s;
    start(s, {board.node_dir, "--socket", std::to_string(host_end)});
    ASSERT_TRUE(caller.wait_for(phone_prompt));
    close(caller.fd); // the host still holds its end
    // Keeps the destructor from closing the same number again, which might by then belong to
    // another file.
    caller.fd = -1;
    EXPECT_EQ(wait_exit(s, 2000), 0);
}

TEST_F(SocketLine, Door32NamingNoSocketUsesTheTerminal)
{
    build_board();
    write_door32(2, -1);
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, phone_prompt)) << s.raw;
    send_keys(s, "4567\r");
    ASSERT_TRUE(wait_for_output(s, "[Hit a key]"));
    send_keys(s, " ");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(read_file(stderr_path).find("DOOR32.SYS names no socket (-1): the caller's line is standard input and output"), std::string::npos)
        << read_file(stderr_path);
}

// DOOR32.SYS line 2 with comm type 2 is a whole decimal number naming a
// connected stream socket, else the door does not start: exit 1 and a line
// naming the file and the value. Nothing reaches a caller unasked.
struct handle_case {
    const char *name;
    std::string line_2;   // as written; "listener" and "udp" name such a socket
    const char *complaint;
};
void PrintTo(const handle_case &c, std::ostream *os) { *os << c.name; }

class Door32Handle : public SocketLine, public ::testing::WithParamInterface<handle_case> {};

TEST_P(Door32Handle, RefusedWithExitOne)
{
    const handle_case &tc = GetParam();
    std::string line_2 = tc.line_2;
    int other = -1;
    if (line_2 == "listener" || line_2 == "udp") {
        other = socket(AF_INET, line_2 == "udp" ? SOCK_DGRAM : SOCK_STREAM, 0);
        ASSERT_GE(other, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(other, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        if (line_2 == "listener") {
            ASSERT_EQ(listen(other, 1), 0);
        }
        line_2 = std::to_string(other);
    }
    build_board();
    std::vector<std::string> lines = door32_lines(2, 0);
    lines[1] = line_2;
    write_file(board.node_dir + "DOOR32.SYS", join_lines(lines));
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 1);
    if (other >= 0)
        close(other);
    std::string expected = "quizgate: " + board.node_dir + "DOOR32.SYS " + tc.complaint;
    if (std::size_t at = expected.find("{fd}"); at != std::string::npos)
        expected.replace(at, 4, line_2);
    EXPECT_NE(read_file(stderr_path).find(expected), std::string::npos) << read_file(stderr_path);
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    EXPECT_FALSE(path_exists(log_path()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Door32Handle,
    ::testing::Values(handle_case{"Letters", "abc", "line 2: \"abc\" is not a socket's descriptor number"},
                      handle_case{"Sign", "+9", "line 2: \"+9\" is not a socket's descriptor number"},
                      handle_case{"TrailingLetter", "9x", "line 2: \"9x\" is not a socket's descriptor number"},
                      handle_case{"TooLarge", "99999999", "line 2: \"99999999\" is not a socket's descriptor number"},
                      handle_case{"Escape", "1\x1b[2J", "line 2: \"1?[2J\" is not a socket's descriptor number"},
                      handle_case{"NotOpen", "250", "names socket 250: Bad file descriptor"},
                      handle_case{"Listener", "listener", "names socket {fd}: Transport endpoint is not connected"},
                      handle_case{"Datagram", "udp", "names socket {fd}: Socket type not supported"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SocketLine, NamedSocketThatIsNoSocketEndsTheRun)
{
    build_board();
    pty_session s;
    // Descriptor 0 is open but no socket, hence the "non-socket" error text instead of one for a
    // bad descriptor.
    start(s, {board.node_dir, "--socket", "0"});
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(read_file(stderr_path).find("quizgate: can't use the caller's socket 0: Socket operation on non-socket"),
              std::string::npos)
        << read_file(stderr_path);
}

// Hosts often start a socket door with standard input at its end or
// closed: the line is the socket, and standard input is never read.
struct stdin_case {
    const char *name;
    const char *line;        // "door32", or the option naming the socket
    const char *redirection; // of the door's standard input
};
void PrintTo(const stdin_case &c, std::ostream *os) { *os << c.name; }

class SocketWithoutInput : public SocketLine, public ::testing::WithParamInterface<stdin_case> {};

TEST_P(SocketWithoutInput, ServesTheCaller)
{
    const stdin_case &tc = GetParam();
    make_caller_socket();
    build_board();
    std::vector<std::string> args = {board.node_dir, "--no-pause-at-end"};
    if (std::string(tc.line) == "door32")
        write_door32(2, host_end);
    else
        args.insert(args.end(), {tc.line, std::to_string(host_end)});
    pty_session s;
    start_with_input(s, tc.redirection, args);
    ASSERT_TRUE(caller.wait_for(phone_prompt)) << caller.text() << read_file(stderr_path);
    caller.send("4567\r");
    ASSERT_TRUE(caller.wait_for("You passed with Flying Colors")) << caller.text() << read_file(stderr_path);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_FALSE(path_exists(log_path())) << read_file(log_path());
}

INSTANTIATE_TEST_SUITE_P(Lines, SocketWithoutInput,
                         ::testing::Values(stdin_case{"Door32InputAtEnd", "door32", "</dev/null"},
                                           stdin_case{"Door32InputClosed", "door32", "<&-"},
                                           stdin_case{"SocketInputAtEnd", "--socket", "</dev/null"},
                                           stdin_case{"RawSocketInputClosed", "--raw-socket", "<&-"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A caller who floods the door with Ctrl-U (each lists who is on) and never
// reads fills the socket; the door must still leave at its limits, logging
// the departure, and at once when the host sends SIGTERM.
class CallerStopsReading : public SocketLine {
protected:
    // The door's end of the socket holds little, so that it fills soon.
    void start_flooded(pty_session &s)
    {
        make_caller_socket();
        int small = 4096;
        ASSERT_EQ(setsockopt(host_end, SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
        build_board();
        start(s, {board.node_dir, "--raw-socket", std::to_string(host_end)});
        ASSERT_TRUE(caller.wait_for(phone_prompt)) << read_file(stderr_path);
        for (int i = 0; i < 20000; ++i)
            if (::send(caller.fd, "\x15", 1, MSG_DONTWAIT) != 1)
                break; // the door has stopped reading too
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(still_running(s)) << "the door is stuck in a write to the caller";
        int unread = 0;
        ASSERT_EQ(ioctl(caller.fd, FIONREAD, &unread), 0);
        ASSERT_GT(unread, 4096) << "the caller's side is full";
    }

    void expect_departure_logged()
    {
        EXPECT_NE(read_file(log_path()).find("And Expected 4567 But User Left Without Answering"), std::string::npos)
            << read_file(log_path());
    }
};

TEST_F(CallerStopsReading, SigtermEndsTheDoorAtOnce)
{
    pty_session s;
    start_flooded(s);
    auto sent = clock_type::now();
    send_signal(s, SIGTERM);
    EXPECT_EQ(wait_exit(s, 3000), 128 + SIGTERM);
    EXPECT_LT(clock_type::now() - sent, std::chrono::seconds(2));
    expect_departure_logged();
}

// The same on a terminal whose host stops reading it: the door's writes
// fill the terminal, and SIGTERM still ends it at once (nothing here reads
// the terminal until the door has ended).
TEST_F(CallerStopsReading, TerminalNobodyReadsIsLeftAtSigterm)
{
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, phone_prompt)) << s.raw << read_file(stderr_path);
    send_keys(s, std::string(1000, '\x15'));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(still_running(s));
    auto sent = clock_type::now();
    send_signal(s, SIGTERM);
    while (still_running(s) && clock_type::now() - sent < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(still_running(s)) << "the door is stuck in a write to its terminal";
    EXPECT_EQ(wait_exit(s), 128 + SIGTERM);
    expect_departure_logged();
}

TEST_F(CallerStopsReading, TimeLimitEndsTheDoor)
{
    options.door_sys_drop.seconds_left = "4";
    pty_session s;
    start_flooded(s);
    EXPECT_EQ(wait_exit(s, 8000), 0);
    expect_departure_logged();
    EXPECT_NE(read_file(stderr_path).find("the caller took no output until the caller's time was up"),
              std::string::npos)
        << read_file(stderr_path);
}

// A host waiting for the door to connect back: the connection is the
// caller's line, plain bytes.
class ConnectBack : public SocketLine {
protected:
    static sockaddr_un unix_address(const std::string &path)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        return address;
    }
    // A Unix socket listening at `path`; -1 when it could not be made.
    static int unix_listener(const std::string &path, int backlog)
    {
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = unix_address(path);
        if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, backlog) != 0)
            return -1;
        return listener;
    }

    // Accepts the door's connection into `caller`.
    bool accept_door(int listener)
    {
        pollfd p = {listener, POLLIN, 0};
        // The poll bounds the wait; accept4 alone would block for good if the door never
        // connected.
        if (poll(&p, 1, session_timeout_ms) != 1)
            return false;
        caller.fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return caller.fd >= 0;
    }

    // `listener` must already be listening, since the door connects as it starts. It is closed
    // here after a passing run.
    void serve_a_passing_caller(int listener, const std::string &target)
    {
        build_board();
        pty_session s;
        start(s, {board.node_dir, "--connect", target, "--no-pause-at-end"});
        ASSERT_TRUE(accept_door(listener)) << read_file(stderr_path);
        ASSERT_TRUE(caller.wait_for(phone_prompt)) << caller.raw;
        EXPECT_EQ(caller.raw.find(IAC), std::string::npos) << "no telnet on a connection back";
        caller.send("4567\r");
        ASSERT_TRUE(caller.wait_for("You passed with Flying Colors")) << caller.text();
        EXPECT_EQ(wait_exit(s), 0);
        close(listener);
    }
};

TEST_F(ConnectBack, OverTcp)
{
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the system for a free one; getsockname below finds out which it gave,
    // for the --connect argument.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &len);
    serve_a_passing_caller(listener, "127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
}

TEST_F(ConnectBack, OverAUnixSocket)
{
    std::string path = root + "door.sock";
    int listener = unix_listener(path, 1);
    ASSERT_GE(listener, 0);
    serve_a_passing_caller(listener, path);
}

// A target the door cannot use is refused on the command line (exit 2) or
// at the connection (exit 1), with a line whose control bytes are cleaned.
struct target_case {
    const char *name;
    std::string target;
    int exit_code;
    std::string said;
};
void PrintTo(const target_case &c, std::ostream *os) { *os << c.name; }

class ConnectTarget : public ConnectBack, public ::testing::WithParamInterface<target_case> {};

TEST_P(ConnectTarget, IsRefused)
{
    const target_case &tc = GetParam();
    build_board();
    pty_session s;
    start(s, {board.node_dir, "--connect", tc.target});
    EXPECT_EQ(wait_exit(s), tc.exit_code);
    std::string said = read_file(stderr_path);
    EXPECT_NE(said.find(tc.said), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ConnectTarget,
    ::testing::Values(
        target_case{"PortAbove65535", "127.0.0.1:99999", 2, "--connect takes HOST:PORT with a port from 1 to 65535"},
        target_case{"PortZero", "127.0.0.1:0", 2, "--connect takes HOST:PORT with a port from 1 to 65535"},
        target_case{"PortNotANumber", "localhost:telnet", 2, "not \"localhost:telnet\""},
        target_case{"NoPort", "localhost", 2, "--connect takes HOST:PORT"},
        target_case{"NameThatDoesNotResolve", "no-such-host.invalid:2323", 1,
                    "can't connect to no-such-host.invalid:2323: the name no-such-host.invalid does not resolve"},
        target_case{"EscapeInThePath", "/nowhere/\x1b[31mdoor.sock", 1,
                    "quizgate: can't connect to /nowhere/?[31mdoor.sock: No such file or directory"}),
    [](const auto &info) { return std::string(info.param.name); });

// A host whose socket takes no more connections (its backlog is full)
// holds the door at most 10 seconds.
TEST_F(ConnectBack, HostThatNeverAnswersIsGivenUpAfterTenSeconds)
{
    std::string path = root + "full.sock";
    int listener = unix_listener(path, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = unix_address(path);
    std::vector<int> waiting; // connections nobody accepts, until the backlog is full
    for (int i = 0; i < 8; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        waiting.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            break;
    }
    ASSERT_EQ(errno, EAGAIN) << "the backlog never filled";
    build_board();
    pty_session s;
    auto started = clock_type::now();
    start(s, {board.node_dir, "--connect", path});
    EXPECT_EQ(wait_exit(s, 15000), 1);
    auto took = clock_type::now() - started;
    EXPECT_GE(took, std::chrono::seconds(9));
    EXPECT_LT(took, std::chrono::seconds(13));
    EXPECT_NE(read_file(stderr_path).find("can't connect to " + path + ": no answer within 10 seconds"),
              std::string::npos)
        << read_file(stderr_path);
    for (int fd : waiting)
        close(fd);
    close(listener);
}

TEST_F(ConnectBack, NobodyWaitingEndsTheRunWithCodeOne)
{
    build_board();
    pty_session s;
    // Nothing is bound at this path, so the connection fails at once. The check stops before the
    // system's error text.
    start(s, {board.node_dir, "--connect", root + "nobody.sock"});
    EXPECT_EQ(wait_exit(s), 1);
    EXPECT_NE(read_file(stderr_path).find("quizgate: can't connect to " + root + "nobody.sock: "), std::string::npos)
        << read_file(stderr_path);
}

} // namespace

namespace {

// DORINFO1.DEF or DOOR32.SYS alone: the door starts, asks nothing, says
// why on standard error, and lets the caller on without a pause.
struct alone_case {
    const char *name;
    const char *file;
    std::vector<std::string> lines;
    // The name used in the door's messages, which can differ from `file`: DORINFO1.DEF is reported
    // as DORINFOn.DEF.
    const char *format;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const alone_case &c, std::ostream *os) { *os << c.name; }

class DropFileAlone : public SocketLine, public ::testing::WithParamInterface<alone_case> {};

TEST_P(DropFileAlone, StartsAsksNothingAndSaysWhy)
{
    options.door_sys = false;
    options.config[cfg_questions] = "YYY";
    build_board();
    write_file(board.node_dir + GetParam().file, join_lines(GetParam().lines));
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0) << "a caller asked nothing is not held at a pause: " << s.raw;
    EXPECT_EQ(s.raw.find("[Hit a key]"), std::string::npos) << s.raw;
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    std::string log = read_file(stderr_path);
    for (const char *value : {"telephone number", "ZIP code", "birth date"})
        EXPECT_NE(log.find(std::string("quizgate: not asked: ") + GetParam().format + " holds no " + value),
                  std::string::npos)
            << log;
    EXPECT_FALSE(path_exists(log_path()));
}

// Both cases describe a local caller (COM0, and kind 0 with handle -1), so the pause is answered
// on the terminal.
INSTANTIATE_TEST_SUITE_P(
    Formats, DropFileAlone,
    ::testing::Values(alone_case{"Dorinfo", "DORINFO1.DEF",
                                 {"THE BOARD", "SAM", "SYSOP", "COM0", "38400 BAUD,N,8,1", "0", "JOHN", "CALLER",
                                  "SPRINGFIELD", "1", "50", "30", "-1"},
                                 "DORINFOn.DEF"},
                      alone_case{"Door32", "DOOR32.SYS", door32_lines(0, -1), "DOOR32.SYS"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

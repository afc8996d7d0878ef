// The terminal session's look at what its program is doing: a program
// blocked reading its terminal waits for input (so a screen test types at
// once), one that computes or sleeps does not (so the test waits for a
// still screen instead), and a shell waiting for such a child counts as
// waiting too.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pty_session.h"

namespace {

struct wait_case {
    const char *name;
    const char *script;
    bool waits;
};
void PrintTo(const wait_case &c, std::ostream *os) { *os << c.name; }

class SessionWait : public ::testing::TestWithParam<wait_case> {};

// Looks for half a second: a waiting program is seen so soon after it
// started; a busy one never is.
bool seen_waiting(pty_session &s)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        take_output(s, 5);
        if (waits_for_input(s))
            return true;
    }
    return false;
}

TEST_P(SessionWait, IsSeenAsItIs)
{
    session_options o;
    o.program = "/bin/sh";
    o.args = {"-c", GetParam().script};
    pty_session s;
    ASSERT_TRUE(start_session(s, o));
    ASSERT_TRUE(wait_for_output(s, "ready")) << "the program started"; // not the session's own start-up
    EXPECT_EQ(seen_waiting(s), GetParam().waits);
    send_signal(s, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SessionWait,
    ::testing::Values(wait_case{"ReadingItsTerminal", "stty raw -echo; echo ready; head -c 1 >/dev/null", true},
                      wait_case{"ShellWaitingForAReader", "echo ready; head -c 1 >/dev/null; echo done", true},
                      wait_case{"Computing", "echo ready; while :; do :; done", false},
                      wait_case{"Sleeping", "echo ready; exec sleep 5", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

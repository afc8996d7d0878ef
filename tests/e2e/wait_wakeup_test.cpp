// A program left at a key wait sleeps until its next check is due, a
// minute here; a console break, a hang-up signal and a dead line still end
// that sleep at once.
#include "setup_dialog.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

struct wakeup_case {
    const char *name;
    bool installer;     // the installer at its create question; else the door at its pause
    int signal;         // 0: the line itself goes dead
    int exit_code;
    const char *after;  // written once the wait has ended; empty: nothing to look for
};

void PrintTo(const wakeup_case &c, std::ostream *os) { *os << c.name; }

class SleepingWait : public SetupTest, public ::testing::WithParamInterface<wakeup_case> {};

TEST_P(SleepingWait, EndsAtOnce)
{
    const wakeup_case &tc = GetParam();
    build_board();
    ASSERT_EQ(unlink(cfg_path().c_str()), 0);
    if (tc.installer)
        start_setup({board.node_dir});
    else
        start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, tc.installer ? "CREATE QUIZGATE.CFG NOW?" : "[Hit a key] ")) << s.raw;
    // Let the wait settle into its sleep, which would last a minute.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(still_running(s));
    if (tc.signal)
        send_signal(s, tc.signal);
    else
        hang_up(s);
    EXPECT_EQ(wait_exit(s, 5000), tc.exit_code) << "not ended 5 s after the " << tc.name;
    EXPECT_NE(s.raw.find(tc.after), std::string::npos) << s.raw;
}

INSTANTIATE_TEST_SUITE_P(
    KeyWait, SleepingWait,
    ::testing::Values(wakeup_case{"ConsoleBreak", true, SIGINT, 0, "QUIZGATE.CFG CREATION CANCELLED"},
                      wakeup_case{"HangUpSignal", true, SIGHUP, 0, ""},
                      wakeup_case{"DoorHangUpSignal", false, SIGHUP, 0, ""},
                      wakeup_case{"DoorLineClosed", false, 0, 0, ""}),
    [](const ::testing::TestParamInfo<wakeup_case> &info) { return std::string(info.param.name); });

} // namespace

// What follows a second wrong answer: the caller's messages, MODUSER.DAT,
// the notice in the chosen user's message file and the log entry, byte for
// byte, against fixture directories.
//
// The tests run in a directory of their own and give the directories
// relative to it, as a board does.
//
// The fake writer turns every LF into CR LF, so "\r\n" written by the kit
// reaches the caller as "\r\r\n".
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <csignal>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kit_state.h"
#include "board_writer.h"
#include "config_file.h"
#include "fake_platform.h"
#include "file_faults.h"
#include "doorkit/platform.h"
#include "test_dirs.h"
#include "test_text.h"
#include "verifier.h"

using namespace doorkit;

namespace {

std::string join(const std::vector<std::string> &lines, const std::string &between)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? between : "") + lines[i];
    return out;
}


const std::string enter = "\r\r\n";
const std::string yellow = "\033[33m";

// "^Ah^Ar^AiError^An^Ar^Ah opening %s\r\n" from attribute 7 or yellow.
std::string open_error(const std::string &path)
{
    return "\033[1m\033[31m\033[5mError\033[0m\033[31m\033[1m opening " + path + enter;
}
std::string write_error(const std::string &path)
{
    return "\033[1m\033[31m\033[5mError\033[0m\033[31m\033[1m writing " + path + enter;
}

const std::string sample_moduser = "-1000\r\n10\r\n\r\nA\r\n" + repeated("\r\n", 11) + "B\r\n";

std::string notice_bytes(const std::string &expected, const std::string &answer)
{
    return "\001h\001rUser \001h\001yJOHN DOE \001h\001rFailed Corvane Information Verifier\r\n"
           "\001c    Quizgate Asked: \001wPlease Enter Your Zip Code\r\n"
           "\001g    And Expected \001y" + expected + " \001gBut User Answered \001y" + answer + "\r\n\r\n";
}

std::string log_bytes(const std::string &expected, const std::string &answer)
{
    return "User JOHN DOE Failed Corvane Information Verifier\r\n"
           "    Quizgate Asked: Please Enter Your Zip Code\r\n"
           "    And Expected " + expected + " But User Answered " + answer + "\r\n" + call_line(2, 5);
}

// The call line of an entry: local time (here UTC) of the wall clock, the
// node and the user number.
TEST(LogCallLine, DateTimeNodeAndUser)
{
    install_fake_platform(); // its wall clock starts at 1700000000
    const char *zone = std::getenv("TZ");
    std::string saved = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    door.this_node = 12;
    door.caller_number = 65535;
    EXPECT_EQ(log_call_line(), "    Call: 2023-11-14 22:13:20 +0000, node 12, user 65535\r\n");
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(log_call_line(), "    Call: 2023-11-14 17:13:20 -0500, node 12, user 65535\r\n");
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    restore_platform();
}

class FailureActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        fake.answer_unscripted = "\r"; // a key wait nobody typed for is a fault
        dir = temp_dir("failure");
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(home.keep());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (const char *sub : {"node", "msgs", "logs"})
            make_dirs(sub);

        door.caller_term = 3;
        kit.current_attr = 7;
        door.caller_level = 20;
        caller_inside_time_limits();
        door.node_path.assign("node/");
        door.caller_name.assign("JOHN DOE");
        door.this_node = 2;
        door.caller_number = 5;
        sample_config();
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
        verifier_run.asked.asked_text.assign("Please Enter Your Zip Code");
        verifier_run.asked.expected_text.assign("12345");
        verifier_run.asked.answer_text.assign("54321");
    }
    void TearDown() override
    {
        EXPECT_TRUE(home.go_back()) << home.path();
        take_output();
        restore_platform();
        remove_tree(dir);
    }

    // A fresh configuration, as each run loads it.
    static void sample_config()
    {
        quizgate_config &c = verifier_run.config;
        c = quizgate_config{};
        c.wrong_msg.assign("Wrong answer.");
        c.failed_msg.assign("FAILED.");
        c.reduce_level.assign("10");
        c.credits.assign("-1000");
        c.flags_add[0].assign("A");
        c.exempt_remove.assign("B");
        c.notify_path.assign("msgs/");
        c.notify_user.assign("0001");
        c.log_dir.assign("logs/");
        c.notice_color_a[0].assign("\001h\001r");
        c.notice_color_b[0].assign("\001h\001y");
        c.notice_color_a[1].assign("\001c");
        c.notice_color_b[1].assign("\001w");
        c.notice_color_a[2].assign("\001g");
        c.notice_color_b[2].assign("\001y");
    }

    // Both actions, in their order; false when one waited for a key that
    // was not typed.
    static bool fail_twice()
    {
        write_account_change();
        send_notice();
        return fake.unscripted_waits == 0 && fake.keys.empty();
    }

    static ::testing::Matcher<const std::string &> output_is(const std::string &bytes)
    {
        return ::testing::Matcher<const std::string &>(bytes);
    }

    std::string dir;
    cwd_keeper home;
};

// What a caller below level 90 sees, with the sample messages.
const std::string caller_messages = enter + "Wrong answer." + enter + "FAILED." + enter;
const std::string confirmations = yellow + "Message Sent to Sysop" + enter + "Log Updated" + enter;

TEST_F(FailureActions, CallerFailsTwice)
{
    door.caller_level = 89; // the highest level that is not a system operator's
    ASSERT_TRUE(fail_twice());
    EXPECT_EQ(take_output(), caller_messages + confirmations);
    EXPECT_EQ(read_file("node/MODUSER.DAT"), sample_moduser);
    EXPECT_EQ(read_file("msgs/0001.MSG"), notice_bytes("12345", "54321"));
    EXPECT_EQ(masked_log(read_file("logs/QUIZGATE.LOG")), log_bytes("12345", "54321"));
    EXPECT_STREQ(verifier_run.asked.notice_name.c_str(), "msgs/0001.MSG");
    EXPECT_STREQ(verifier_run.config.notify_path.c_str(), "msgs/") << "the configuration stays as it was read";
}

// The longest directory that the configuration holds (27 characters) and
// the file name appended to it fill the field exactly.
TEST_F(FailureActions, LongestMessageDirectoryHasRoomForTheFileName)
{
    const std::string messages = std::string(26, 'm') + "/";
    make_dirs(messages);
    verifier_run.config.notify_path.assign(messages.c_str());
    send_notice();
    EXPECT_EQ(take_output(), confirmations);
    EXPECT_STREQ(verifier_run.asked.notice_name.c_str(), (messages + "0001.MSG").c_str());
    EXPECT_EQ(read_file(messages + "0001.MSG"), notice_bytes("12345", "54321"));
}

TEST_F(FailureActions, EveryFieldInItsLine)
{
    quizgate_config &c = verifier_run.config;
    auto full = [](const std::string &tag) { return tag + std::string(27 - tag.size(), '.'); };
    c.credits.assign("-123456789");
    c.reduce_level.assign("99");
    const char *add[] = {"ADD1", "ADD2", "ADD3", "ADD4"};
    const char *remove[] = {"REMOVE1", "REMOVE2", "REMOVE3", "REMOVE4"};
    for (int i = 0; i < 4; ++i) {
        c.flags_add[i].assign(full(add[i]).c_str());
        c.flags_remove[i].assign(full(remove[i]).c_str());
    }
    c.exempt_add.assign(full("EXEMPT ADD").c_str());
    c.restrict_add.assign(full("RESTRICT ADD").c_str());
    c.exempt_remove.assign(full("EXEMPT REMOVE").c_str());
    c.restrict_remove.assign(full("RESTRICT REMOVE").c_str());
    write_account_change();
    EXPECT_EQ(read_file("node/MODUSER.DAT"),
              join({"-123456789", "99", "", full("ADD1"), full("ADD2"), full("EXEMPT ADD"), full("RESTRICT ADD"), "",
                    "", full("ADD3"), full("ADD4"), full("REMOVE1"), full("REMOVE2"), full("REMOVE3"),
                    full("REMOVE4"), full("EXEMPT REMOVE"), full("RESTRICT REMOVE")},
                   "\r\n"));
}

TEST_F(FailureActions, EmptyConfigurationGivesSixteenLineEnds)
{
    verifier_run.config = quizgate_config{};
    write_account_change();
    EXPECT_EQ(take_output(), enter + enter + enter);
    EXPECT_EQ(read_file("node/MODUSER.DAT"), repeated("\r\n", 16));
}

TEST_F(FailureActions, SecondFailureAppendsAndReplacesTheAccountChange)
{
    write_file("msgs/0001.MSG", "An earlier message\r\n");
    write_file("node/MODUSER.DAT", repeated("stale account change\r\n", 10));
    ASSERT_TRUE(fail_twice());

    // Another day, another run: start-up sets attribute 7 and loads the
    // configuration again.
    take_output();
    kit.current_attr = 7;
    sample_config();
    verifier_run.config.credits.assign("-5");
    verifier_run.asked.answer_text.assign("11111");
    ASSERT_TRUE(fail_twice());
    EXPECT_EQ(take_output(), caller_messages + confirmations);
    EXPECT_EQ(read_file("node/MODUSER.DAT"), "-5\r\n10\r\n\r\nA\r\n" + repeated("\r\n", 11) + "B\r\n");
    EXPECT_EQ(read_file("msgs/0001.MSG"),
              "An earlier message\r\n" + notice_bytes("12345", "54321") + notice_bytes("12345", "11111"));
    EXPECT_EQ(masked_log(read_file("logs/QUIZGATE.LOG")), log_bytes("12345", "54321") + log_bytes("12345", "11111"));
}

TEST_F(FailureActions, MissingNodeDirectoryStillNoticesAndLogs)
{
    door.node_path.assign("nonode/");
    ASSERT_TRUE(fail_twice());
    EXPECT_EQ(take_output(), caller_messages + open_error("nonode/MODUSER.DAT") + confirmations);
    EXPECT_FALSE(path_exists("nonode"));
    EXPECT_EQ(read_file("msgs/0001.MSG"), notice_bytes("12345", "54321"));
    EXPECT_EQ(masked_log(read_file("logs/QUIZGATE.LOG")), log_bytes("12345", "54321"));
}

// The notice that cannot be written loses no log entry.
TEST_F(FailureActions, MissingMessageDirectoryStillLogs)
{
    verifier_run.config.notify_path.assign("nomsgs/");
    send_notice();
    EXPECT_EQ(take_output(), open_error("nomsgs/0001.MSG") + yellow + "Log Updated" + enter);
    EXPECT_FALSE(path_exists("nomsgs"));
    EXPECT_EQ(masked_log(read_file("logs/QUIZGATE.LOG")), log_bytes("12345", "54321"));
}

TEST_F(FailureActions, MissingLogDirectoryAfterTheNotice)
{
    verifier_run.config.log_dir.assign("nologs/");
    send_notice();
    EXPECT_EQ(take_output(), yellow + "Message Sent to Sysop" + enter + open_error("nologs/QUIZGATE.LOG"));
    EXPECT_EQ(read_file("msgs/0001.MSG"), notice_bytes("12345", "54321"));
    EXPECT_FALSE(path_exists("nologs"));
}

// The user to notify is part of the notice's file name: anything but four
// digits gets no notice, and the log still gets its entry.
TEST_F(FailureActions, NoticeOnlyForAFourDigitUser)
{
    const std::string refused = "\033[1m\033[31m\033[5mError\033[0m\033[31m\033[1m USER TO NOTIFY in QUIZGATE.CFG "
                                "is not four digits: no notice sent" + enter;
    for (const char *user : {"../x", "..", "", "12", "12a4", " 001", "001 ", "-001", "99999", "12345"}) {
        sample_config();
        kit.current_attr = 7; // as each run starts
        verifier_run.config.notify_user.assign(user);
        send_notice();
        EXPECT_EQ(take_output(), refused + yellow + "Log Updated" + enter) << "user '" << user << "'";
        EXPECT_EQ(verifier_run.config.notify_path.c_str(), std::string("msgs/")) << "user '" << user << "'";
    }
    EXPECT_FALSE(path_exists("x.MSG"));
    EXPECT_FALSE(path_exists(".MSG"));
    EXPECT_FALSE(path_exists("msgs/0001.MSG"));
    EXPECT_FALSE(path_exists("msgs/9999.MSG")) << "five digits are not cut to four";
    EXPECT_FALSE(path_exists("msgs/1234.MSG"));
    EXPECT_EQ(masked_log(read_file("logs/QUIZGATE.LOG")), repeated(log_bytes("12345", "54321"), 10));

    sample_config();
    kit.current_attr = 7;
    verifier_run.config.notify_user.assign("0042");
    send_notice();
    EXPECT_EQ(take_output(), confirmations);
    EXPECT_EQ(read_file("msgs/0042.MSG"), notice_bytes("12345", "54321"));
}

struct sysop_case {
    const char *name;
    int level;
    int debug;
    const char *before_slide; // what comes between the failed message and the slide line
};

class SysopFails : public FailureActions, public ::testing::WithParamInterface<sysop_case> {};

TEST_P(SysopFails, SparedTheAccountChangeButNoticedAndLogged)
{
    door.caller_level = static_cast<std::int8_t>(GetParam().level);
    verifier_run.options.debug_mode = static_cast<std::uint8_t>(GetParam().debug);
    write_file("node/MODUSER.DAT", "left by the host\r\n");
    type_keys(" "); // for the pause
    ASSERT_TRUE(fail_twice());
    EXPECT_EQ(take_output(), "FAILED." + enter + GetParam().before_slide + enter +
                                 "\033[31m\033[1m\033[5m\033[0m\033[1mBut since your a SysOp we'll Let it Slide" +
                                 enter + confirmations +
                                 // the pause from yellow: bright red prompt, erased, yellow again
                                 "\033[31m[Hit a key] " + repeated("\b \b", 12) + yellow);
    EXPECT_EQ(read_file("node/MODUSER.DAT"), "left by the host\r\n");
    EXPECT_EQ(read_file("msgs/0001.MSG"), notice_bytes("12345", "54321"));
    EXPECT_EQ(masked_log(read_file("logs/QUIZGATE.LOG")), log_bytes("12345", "54321"));
}

INSTANTIATE_TEST_SUITE_P(
    DebugSwitch, SysopFails,
    ::testing::Values(sysop_case{"Debug", 99, 1, "\033[31m\033[1m\033[5mNO it Doesn't \033[0m "},
                      sysop_case{"NoDebugAtNinety", 90, 0, ""}),
    [](const ::testing::TestParamInfo<sysop_case> &info) { return std::string(info.param.name); });

TEST_F(FailureActions, FilesAreCreatedForOwnerAndGroupOnly)
{
    mode_t old_mask = umask(0);
    bool done = fail_twice();
    umask(old_mask);
    ASSERT_TRUE(done);
    for (const char *path : {"node/MODUSER.DAT", "msgs/0001.MSG", "logs/QUIZGATE.LOG"}) {
        struct stat st;
        ASSERT_EQ(stat(path, &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << path;
    }
}

bool full_device_usable() { return access("/dev/full", W_OK) == 0; }

// The log's disk is full (its write is the second of the run): the notice
// is confirmed, the log's failure reported, and no "Log Updated".
TEST_F(FailureActions, FailedLogWriteIsReported)
{
    file_fault full;
    full.step = file_step::write;
    full.nth = 2;
    full.error = ENOSPC;
    arm_file_fault(full);
    send_notice();
    disarm_file_faults();
    EXPECT_EQ(take_output(), yellow + "Message Sent to Sysop" + enter + write_error("logs/QUIZGATE.LOG"));
    EXPECT_EQ(read_file("msgs/0001.MSG"), notice_bytes("12345", "54321"));
}

// The notice file is never opened through a link, even to a device: the
// open fails and no message is claimed.
TEST_F(FailureActions, FailedNoticeWriteClaimsNoMessage)
{
    if (!full_device_usable())
        GTEST_SKIP() << "/dev/full is not writable here";
    ASSERT_EQ(symlink("/dev/full", "msgs/0001.MSG"), 0);
    send_notice();
    std::string out = take_output();
    EXPECT_NE(out.find("opening msgs/0001.MSG"), std::string::npos) << out;
    EXPECT_EQ(out.find("Message Sent to Sysop"), std::string::npos) << out;
}

// The account change under a file size limit of eight bytes, lifted again
// after the call: the test's capture of the output is a file too.
void write_account_change_within_eight_bytes()
{
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    write_account_change();
    setrlimit(RLIMIT_FSIZE, &old_limit);
}

// A file size limit makes MODUSER.DAT run out of room after a few bytes;
// it is set only in a child, around the one call.
TEST_F(FailureActions, FailedAccountChangeWriteIsReported)
{
    auto run = []() {
        std::signal(SIGXFSZ, SIG_IGN);
        write_account_change_within_eight_bytes();
        door_exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), output_is(caller_messages + write_error("node/MODUSER.DAT") + "\033[0m"));
}

// Under a file-size limit the write past it fails with EFBIG instead of
// ending the process: start-up ignores SIGXFSZ. The old MODUSER.DAT stays
// whole and no temporary file is left behind.
TEST_F(FailureActions, FileSizeLimitTakesTheFailurePath)
{
    write_file("node/MODUSER.DAT", "the host's last account change\r\n");
    auto run = []() {
        platform_start(); // the signal's disposition is the default until start-up, in this process or its parent
        struct sigaction now {};
        sigaction(SIGXFSZ, nullptr, &now);
        if (now.sa_handler != SIG_IGN)
            door_exit(4);
        write_account_change_within_eight_bytes();
        bool intact = read_file("node/MODUSER.DAT") == "the host's last account change\r\n";
        bool alone = entries_of("node") == std::set<std::string>{"MODUSER.DAT"};
        door_exit(intact && alone ? 0 : 3);
    };
    // The end of the door returns the caller's terminal to the normal colour.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                output_is(caller_messages + write_error("node/MODUSER.DAT") + "\x1b[0m"));
}

} // namespace

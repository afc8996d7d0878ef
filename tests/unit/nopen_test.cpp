// Opening shared host files while another node holds them, and the
// millisecond wait in PC timer ticks that the retries use.
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"
#include "lock_holder.h"
#include "doorkit/platform.h"

using namespace doorkit;

using lock_test::lock_holder;
using lock_test::probe_lock;

namespace {

// The PC timer: 1193182 / 65536 ticks a second.
constexpr unsigned __int128 tick_ns_num = static_cast<unsigned __int128>(65536) * 1000000000u;
// One tick lasts 65536e9 / 1193182 ns, about 54,925,401.15 ns, which is not a whole number. It is
// therefore kept as a fraction, so rounding does not add up over many ticks. The 128-bit type
// keeps the products exact: k * 65536e9 alone would pass a signed 64-bit value from tick 140738
// on.
constexpr unsigned __int128 tick_ns_den = 1193182;

// Rounds down to the tick that `ns` falls in: 54,925,401 ns is still tick 0, and 54,925,402 ns is
// tick 1. `ns` must not be negative, because it is converted to an unsigned type first.
std::int64_t ticks_at(std::int64_t ns)
{
    return static_cast<std::int64_t>(static_cast<unsigned __int128>(ns) * tick_ns_den / tick_ns_num);
}

// The first nanosecond of tick `k`.
std::int64_t boundary_ns(std::int64_t k)
{
    // Adding the divisor less one rounds the quotient up, so ticks_at(boundary_ns(k)) is k, and
    // one nanosecond earlier is still tick k - 1. Rounding down would give 54,925,401 for tick 1,
    // which ticks_at puts in tick 0.
    return static_cast<std::int64_t>((static_cast<unsigned __int128>(k) * tick_ns_num + tick_ns_den - 1) /
                                     tick_ns_den);
}

// Gives the absolute tick of the fake clock, not the ticks since a test began. Checks such as "40
// ticks" below hold because those tests start in tick 0; a test that sets another start must
// subtract it.
std::int64_t fake_ticks() { return ticks_at(fake.mono_ns); }

// The count includes the entries "." and ".." and the descriptor that opendir itself uses. The
// number means something only when compared with another call's result.
int open_descriptors()
{
    int count = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++count;
        closedir(d);
    }
    return count;
}

// Compared with the whole output, byte for byte, so a second message before or after this one
// fails the check as well.
const std::string denied_line = "\a\r\r\nNOPEN: ACCESS DENIED\r\r\n\a";

std::string collision_line(const std::string &path, int count)
{
    return "\r\r\nNOPEN COLLISION - File: " + path + " Count: " + std::to_string(count) + "\r\r\n";
}

// Gives each test its own directory with one 23-byte file in it. A test that leaves an open
// descriptor in `fd` has it closed at the end.
class Nopen : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        dir = temp_dir("nopen");
        path = dir + "SHARED.DAT";
        write_file(path, "the other node's data\r\n");
    }
    void TearDown() override
    {
        // The hooks capture local variables of a test by reference, and `fake` outlives the test.
        // A hook left in place would touch variables that are gone when a later test sleeps.
        fake.on_sleep = nullptr;
        if (fd >= 0)
            close(fd);
        remove_tree(dir);
    }

    std::string dir;
    std::string path;
    // -1 means there is nothing to close. A test that closes the descriptor itself must set this
    // back, or TearDown would close the same number a second time.
    int fd = -1;
};

struct held_case {
    const char *name;
    short held_as;       // the other node's lock
    open_access access;
    bool granted;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages;
// without it, it would print the bytes of the struct.
void PrintTo(const held_case &c, std::ostream *os) { *os << c.name; }

class NopenAgainstHolder : public Nopen, public ::testing::WithParamInterface<held_case> {};

// A reader shares with readers; everything else is deny all.
TEST_P(NopenAgainstHolder, SharingModes)
{
    const held_case &c = GetParam();
    lock_holder other;
    ASSERT_TRUE(other.hold(path, c.held_as));
    // Counted after the holder has taken its lock, so descriptors the holder opened in this
    // process are in both counts and cannot pass for a leak.
    int before = open_descriptors();

    fd = nopen(path.c_str(), c.access);

    if (c.granted) {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(take_output(), "");
        EXPECT_EQ(fake.slept_ns, 0) << "a granted open does not wait";
    } else {
        EXPECT_EQ(fd, -1);
        // 51 attempts: no wait before attempts 2 to 11, one tick before each
        // of attempts 12 to 51.
        EXPECT_EQ(fake_ticks(), 40);
        EXPECT_EQ(take_output(), denied_line) << "the access-denied line, without the collision line";
        EXPECT_EQ(open_descriptors(), before) << "refused attempts leave no descriptor open";
    }
    // This matters most for the truncating cases: an open that cut the file before asking for its
    // share would return -1 and still have emptied the other node's file.
    EXPECT_EQ(read_file(path), "the other node's data\r\n") << "a held file is never changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NopenAgainstHolder,
    ::testing::Values(
        held_case{"ReaderBesideReader", F_RDLCK, ACCESS_READ, true},
        held_case{"WriterBesideReader", F_RDLCK, ACCESS_READ_WRITE, false},
        held_case{"AppenderBesideReader", F_RDLCK, ACCESS_WRITE_CREATE_APPEND, false},
        held_case{"TruncatorBesideReader", F_RDLCK, ACCESS_RW_CREATE_TRUNCATE, false},
        held_case{"ReaderBesideWriter", F_WRLCK, ACCESS_READ, false},
        held_case{"WriterBesideWriter", F_WRLCK, ACCESS_READ_WRITE, false},
        held_case{"AppenderBesideWriter", F_WRLCK, ACCESS_WRITE_CREATE_APPEND, false},
        held_case{"TruncatorBesideWriter", F_WRLCK, ACCESS_RW_CREATE_TRUNCATE, false},
        held_case{"ReadWriteAppenderBesideWriter", F_WRLCK, ACCESS_RW_CREATE_APPEND, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct release_case {
    const char *name;
    int release_at_tick; // the other node lets go after this many waits
    // The line appears from count 26 on. After 15 waits, attempt 26 succeeds with 25 refusals
    // behind it and prints nothing; after 16 waits, attempt 27 succeeds with 26 refusals and
    // prints them. 40 waits lead to attempt 51, the last one there is.
    int count;           // the collision count reported, or 0 for none
};
void PrintTo(const release_case &c, std::ostream *os) { *os << c.name; }

// Attempt k (k >= 12) follows k - 11 waits; the count is k - 1.
const release_case release_cases[] = {
    {"Attempt26IsNoCollisionYet", 15, 0},
    {"Attempt27ReportsCount26", 16, 26},
    {"Attempt51ReportsCount50", 40, 50},
};

// The other node holds the file until the case's number of waits has
// passed, and lets go then.
class ReleasedWhileRetrying : public Nopen, public ::testing::WithParamInterface<release_case> {
protected:
    // Takes the open as a function pointer so that nopen and nopen_waiting go through the same
    // story. It leaves the result in `fd`, for expect_taken to check and TearDown to close.
    void open_while_held(int (*open)(const char *, open_access))
    {
        lock_holder other;
        ASSERT_TRUE(other.hold(path, F_WRLCK));
        bool released = false;
        // The release is driven by the fake clock from inside the wait, not by a second thread or
        // real time, so it falls on the same attempt in every run.
        fake.on_sleep = [&] {
            if (!released && fake_ticks() >= GetParam().release_at_tick) {
                // A failed ASSERT here leaves only the lambda, not the test. `released` then stays
                // false, and the check after the open catches it if no later sleep manages the
                // release.
                ASSERT_TRUE(other.release());
                released = true;
            }
        };
        fd = open(path.c_str(), ACCESS_READ_WRITE);
        // Taken out before `released` and `other`, which the hook refers to, go out of scope.
        fake.on_sleep = nullptr;
        // Guards against an open that got the file while the other node still held it; without
        // this, such an open would look like a success.
        ASSERT_TRUE(released);
    }

    // The open succeeded, told of a long collision with its count, and
    // this node holds the file.
    void expect_taken()
    {
        const release_case &c = GetParam();
        EXPECT_GE(fd, 0);
        EXPECT_EQ(take_output(), c.count ? collision_line(path, c.count) : std::string());
        // Even a shared lock is refused to the probe, so the lock held now is the exclusive one
        // that read-write access asks for, not a reader's.
        EXPECT_EQ(probe_lock(path, F_RDLCK), lock_test::PROBE_REFUSED) << "now this node holds the file";
    }
};

// An empty class of its own, because GoogleTest names and instantiates a suite by its fixture
// class. The waiting open gets another one below and shares the same table.
class NopenRelease : public ReleasedWhileRetrying {};

// The other node lets go while nopen retries: the open succeeds on the next
// attempt, and a long collision is reported with its count.
TEST_P(NopenRelease, SucceedsOnceTheOtherNodeLetsGo)
{
    // A failed ASSERT in a helper returns from the helper alone; this macro ends the test as well,
    // so the checks below do not run on a half-done open.
    ASSERT_NO_FATAL_FAILURE(open_while_held(nopen));
    EXPECT_EQ(fake_ticks(), GetParam().release_at_tick) << "no wait after the open succeeded";
    expect_taken();
}

INSTANTIATE_TEST_SUITE_P(Cases, NopenRelease, ::testing::ValuesIn(release_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The waiting open keeps nopen's attempts, counts and messages, but each
// attempt after the eleventh waits for the lock itself, up to a tick.
class NopenWaitingRelease : public ReleasedWhileRetrying {};

TEST_P(NopenWaitingRelease, TakesTheFileWithinTheWaitInWhichItIsLetGo)
{
    ASSERT_NO_FATAL_FAILURE(open_while_held(nopen_waiting));
    // The first wait belongs to attempt 12, so attempt k is wait k - 11. With a release at tick
    // 16, the sixteenth wait is attempt 27 and takes the file itself; 26 attempts were refused
    // before it, which is the count nopen reports too.
    EXPECT_EQ(fake.lock_waits, GetParam().release_at_tick) << "every pause is a wait for the lock";
    EXPECT_EQ(fake_ticks(), GetParam().release_at_tick);
    expect_taken();
}

INSTANTIATE_TEST_SUITE_P(Cases, NopenWaitingRelease, ::testing::ValuesIn(release_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The holder has only a shared lock, yet the append needs the file alone and is refused. Attempts
// 12 to 51 each wait one tick for the lock, which gives the 40 waits and 40 ticks.
TEST_F(Nopen, WaitingOpenOfAFileHeldThroughoutGivesUpAsNopenDoes)
{
    lock_holder other;
    ASSERT_TRUE(other.hold(path, F_RDLCK));
    int before = open_descriptors();
    EXPECT_EQ(nopen_waiting(path.c_str(), ACCESS_WRITE_CREATE_APPEND), -1);
    EXPECT_EQ(fake.lock_waits, 40);
    EXPECT_EQ(fake_ticks(), 40);
    EXPECT_EQ(take_output(), denied_line);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(read_file(path), "the other node's data\r\n");

    // A shared lock does not keep another reader waiting.
    fake.lock_waits = 0;
    // The other node still holds its shared lock here, so this shows that nopen_waiting asks for a
    // shared lock when it only reads, and gets it in the first attempts, which do not wait.
    fd = nopen_waiting(path.c_str(), ACCESS_READ);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(fake.lock_waits, 0);
}

// The real wait, in real time: it ends when the holder lets go, or when its
// time is up while the holder keeps the file, whatever signals are blocked.
TEST_F(Nopen, RealLockWaitEndsWhenTheHolderLetsGoOrTheTimeIsUp)
{
    lock_holder other;
    ASSERT_TRUE(other.hold(path, F_WRLCK));
    // A plain open takes no share, so the calls below test wait_lock alone, without nopen's
    // attempts around it.
    int file = open(path.c_str(), O_RDWR);
    ASSERT_GE(file, 0);
    // A time of 0 asks once and does not wait. The next two calls wait 20 ms each, for an
    // exclusive and then for a shared lock; the holder's write lock shuts out both.
    EXPECT_EQ(posix_platform.wait_lock(file, true, 0), SHARE_DENIED);
    EXPECT_EQ(posix_platform.wait_lock(file, true, 20000000), SHARE_DENIED);
    EXPECT_EQ(posix_platform.wait_lock(file, false, 20000000), SHARE_DENIED);

    // The child lets go about 50 ms after the fork, while the parent is waiting below. The parent
    // cannot do both, since its wait blocks.
    pid_t releaser = fork();
    ASSERT_GE(releaser, 0);
    if (releaser == 0) {
        // _exit ends the child without running the destructors and exit handlers it copied from
        // the test process. Its exit code carries the result of release() to the parent.
        usleep(50000);
        _exit(other.release() ? 0 : 1);
    }
    // 30 seconds is far more than the 50 ms the child takes, so a slow machine does not turn the
    // release into a timeout.
    EXPECT_EQ(posix_platform.wait_lock(file, true, 30000000000), SHARE_OK);
    int status = 0;
    // Collects the child, so that no zombie is left, and tells a failed release apart from a wait
    // that went wrong.
    ASSERT_EQ(waitpid(releaser, &status, 0), releaser);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(probe_lock(path, F_RDLCK), lock_test::PROBE_REFUSED);

    // A child whose signal mask, inherited from whoever started it, blocks
    // every signal; the alarm ends it should the wait never end.
    EXPECT_EXIT(
        {
            alarm(10);
            sigset_t all;
            sigfillset(&all);
            sigdelset(&all, SIGALRM);
            sigprocmask(SIG_BLOCK, &all, nullptr);
            int again = open(path.c_str(), O_RDWR);
            _exit(posix_platform.wait_lock(again, true, 20000000) == SHARE_DENIED ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Closed only after the child above has finished: the holder let go long ago, and the lock
    // taken through `file` is the one that refuses the child.
    close(file);
}

TEST_F(Nopen, HeldFileIsNotTruncatedByATruncatingOpen)
{
    lock_holder other;
    ASSERT_TRUE(other.hold(path, F_WRLCK));
    EXPECT_EQ(nopen(path.c_str(), ACCESS_RW_CREATE_TRUNCATE), -1);
    // 21 characters of text plus CR and LF.
    EXPECT_EQ(file_size(path.c_str()), 23);
    EXPECT_EQ(read_file(path), "the other node's data\r\n");
    EXPECT_EQ(take_output(), denied_line);
}

TEST_F(Nopen, MissingFileFailsAtOnceWithoutMessage)
{
    for (open_access access : {ACCESS_READ, ACCESS_READ_WRITE}) {
        EXPECT_EQ(nopen((dir + "MISSING.DAT").c_str(), access), -1);
        // The slept time is not reset between rounds, so 0 here speaks for all the opens made so
        // far in this test.
        EXPECT_EQ(fake.slept_ns, 0) << "no retry";
        EXPECT_EQ(take_output(), "");
        EXPECT_FALSE(path_exists(dir + "MISSING.DAT")) << "only the create options make a file";
    }
    // A create option makes the file but not the directories above it, so this open fails too, and
    // just as quickly as one for a missing file.
    EXPECT_EQ(nopen((dir + "NO/SUCH/DIR.DAT").c_str(), ACCESS_RW_CREATE_APPEND), -1);
    EXPECT_EQ(fake.slept_ns, 0);
    EXPECT_EQ(take_output(), "");
}

// What other nodes see while this node has the file open.
struct hold_case {
    const char *name;
    open_access access;
    bool others_may_read;
};
void PrintTo(const hold_case &c, std::ostream *os) { *os << c.name; }

class NopenHolds : public Nopen, public ::testing::WithParamInterface<hold_case> {};

TEST_P(NopenHolds, OthersAreKeptOutAsTheModeSays)
{
    fd = nopen(path.c_str(), GetParam().access);
    ASSERT_GE(fd, 0);
    // The two probes together tell the locks apart: a shared lock lets the read probe in and
    // refuses the write probe, while an exclusive one refuses both.
    EXPECT_EQ(probe_lock(path, F_RDLCK),
              GetParam().others_may_read ? lock_test::PROBE_GRANTED : lock_test::PROBE_REFUSED);
    EXPECT_EQ(probe_lock(path, F_WRLCK), lock_test::PROBE_REFUSED);
    close(fd);
    fd = -1;
    EXPECT_EQ(probe_lock(path, F_WRLCK), lock_test::PROBE_GRANTED) << "closing lets go";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NopenHolds,
    ::testing::Values(hold_case{"ReadOnlyDeniesWrite", ACCESS_READ, true},
                      hold_case{"ReadWriteDeniesAll", ACCESS_READ_WRITE, false},
                      hold_case{"WriteAppendDeniesAll", ACCESS_WRITE_CREATE_APPEND, false},
                      hold_case{"TruncateDeniesAll", ACCESS_RW_CREATE_TRUNCATE, false},
                      hold_case{"ReadWriteAppendDeniesAll", ACCESS_RW_CREATE_APPEND, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Nopen, TwoReadersAtOnce)
{
    int first = nopen(path.c_str(), ACCESS_READ);
    ASSERT_GE(first, 0);
    lock_holder other;
    EXPECT_TRUE(other.hold(path, F_RDLCK)) << "another reader joins";
    fd = nopen(path.c_str(), ACCESS_READ);
    EXPECT_GE(fd, 0) << "and this node opens it a second time";
    // Closes only the first descriptor; the second stays in `fd` for TearDown.
    close(first);
    EXPECT_EQ(take_output(), "");
}

// The access asked for, on an unheld file.
struct access_case {
    const char *name;
    open_access access;
    int accmode;
    bool appends;
    bool creates;
    bool truncates;
};
void PrintTo(const access_case &c, std::ostream *os) { *os << c.name; }

class NopenAccess : public Nopen, public ::testing::WithParamInterface<access_case> {};

TEST_P(NopenAccess, OpensAsAsked)
{
    const access_case &c = GetParam();
    fd = nopen(path.c_str(), c.access);
    ASSERT_GE(fd, 0);
    int flags = fcntl(fd, F_GETFL);
    // The access mode is a small number under a mask, not a set of single bits: O_RDONLY is 0 and
    // could not be tested with a plain AND.
    EXPECT_EQ(flags & O_ACCMODE, c.accmode);
    EXPECT_EQ((flags & O_APPEND) != 0, c.appends);
    // Read before the first write, so an empty file here was emptied by the open itself.
    EXPECT_EQ(read_file(path), c.truncates ? "" : "the other node's data\r\n");
    if (c.accmode != O_RDONLY) {
        // Moving to the start makes the next write tell the modes apart. With O_APPEND the system
        // moves to the end before each write, so "NEW" lands after the old text; without it, "NEW"
        // replaces the first three bytes, "the".
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        ASSERT_EQ(write(fd, "NEW", 3), 3);
        std::string expected = c.truncates ? "NEW"
                               : c.appends ? "the other node's data\r\nNEW"
                                           : "NEW other node's data\r\n";
        EXPECT_EQ(read_file(path), expected);
    }
    close(fd);
    fd = -1;

    // The same access on a name that does not exist yet. `fd` may rightly be -1 from here on, and
    // even then no message is expected.
    std::string fresh = dir + "FRESH.DAT";
    fd = nopen(fresh.c_str(), c.access);
    EXPECT_EQ(fd >= 0, c.creates);
    EXPECT_EQ(path_exists(fresh), c.creates);
    EXPECT_EQ(take_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NopenAccess,
    ::testing::Values(
        access_case{"ReadOnly", ACCESS_READ, O_RDONLY, false, false, false},
        access_case{"ReadWrite", ACCESS_READ_WRITE, O_RDWR, false, false, false},
        access_case{"WriteCreateAppend", ACCESS_WRITE_CREATE_APPEND, O_WRONLY, true, true, false},
        access_case{"ReadWriteCreateTruncate", ACCESS_RW_CREATE_TRUNCATE, O_RDWR, false, true, true},
        access_case{"ReadWriteCreateAppend", ACCESS_RW_CREATE_APPEND, O_RDWR, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Nopen, CreatedFilesAreForOwnerAndGroupOnly)
{
    const open_access creating[] = {ACCESS_WRITE_CREATE_APPEND, ACCESS_RW_CREATE_TRUNCATE,
                                    ACCESS_RW_CREATE_APPEND};
    // With umask 0 nothing is masked away, so the 0660 must come from nopen itself. With 027 the
    // result is 0660 & ~027 = 0640, which shows that the caller's umask still counts.
    for (mode_t mask : {mode_t{0}, mode_t{027}}) {
        mode_t saved = umask(mask);
        for (open_access access : creating) {
            // Access and mask are both part of the name, so each open really creates its file; an
            // existing file would keep the mode it had.
            std::string fresh = dir + "NEW" + std::to_string(access) + "-" + std::to_string(mask) + ".DAT";
            int f = nopen(fresh.c_str(), access);
            // The umask belongs to the whole process. It is set again after each open, so the next
            // one starts from the case's mask whatever the call left behind.
            umask(mask);
            ASSERT_GE(f, 0);
            close(f);
            struct stat st;
            ASSERT_EQ(stat(fresh.c_str(), &st), 0);
            // 07777 takes in the set-id and sticky bits too, so none of these may be set either.
            EXPECT_EQ(st.st_mode & 07777, 0660u & ~mask) << "access " << access << ", umask " << mask;
            EXPECT_TRUE(S_ISREG(st.st_mode));
        }
        umask(saved);
    }
}

// ---- wait_ms ----

class WaitMs : public ::testing::Test {
protected:
    void SetUp() override { install_fake_platform(); }
    void TearDown() override { fake.on_sleep = nullptr; }
};

struct wait_case {
    const char *name;
    std::uint16_t ms;
    int boundaries; // N + 1
};
void PrintTo(const wait_case &c, std::ostream *os) { *os << c.name; }

class WaitMsTicks : public WaitMs, public ::testing::WithParamInterface<wait_case> {};

// N = (min(ms, 30000) - 10) / 55, or 0 for 10 ms and less; the wait ends at
// the (N + 1)-th tick boundary, whatever part of a tick has passed already.
TEST_P(WaitMsTicks, EndsAtTheTickBoundary)
{
    const wait_case &c = GetParam();
    // The starts are tick 0, the first nanosecond of tick 1000, 30 ms into it, and its last
    // nanosecond. From the last one the next boundary is 1 ns away, so a wait of one boundary ends
    // almost at once, however many milliseconds were asked for.
    for (std::int64_t start : {std::int64_t{0}, boundary_ns(1000), boundary_ns(1000) + 30000000,
                               boundary_ns(1001) - 1}) {
        fake.mono_ns = start;
        fake.slept_ns = 0;
        std::int64_t first_tick = ticks_at(start);
        wait_ms(c.ms);
        std::int64_t end_boundary = boundary_ns(first_tick + c.boundaries);
        EXPECT_EQ(fake_ticks(), first_tick + c.boundaries) << "from " << start;
        EXPECT_GE(fake.mono_ns, end_boundary);
        // The wait may overshoot the boundary by less than 1 ms, a small part of the 54.9 ms tick.
        EXPECT_LT(fake.mono_ns - end_boundary, 1000000) << "ends at the boundary, not later in the tick";
        EXPECT_EQ(fake.slept_ns, fake.mono_ns - start) << "the wait sleeps";
    }
}

// 64 and 65 ms lie on either side of a step: 54 / 55 is 0, giving one boundary, and 55 / 55 is 1,
// giving two. At the limit, 29990 / 55 is 545, giving 546, and larger values stay there.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaitMsTicks,
    ::testing::Values(wait_case{"Zero", 0, 1}, wait_case{"Ten", 10, 1}, wait_case{"Eleven", 11, 1},
                      wait_case{"Fifty", 50, 1}, wait_case{"SixtyFour", 64, 1},
                      wait_case{"SixtyFive", 65, 2}, wait_case{"OneTwenty", 120, 3},
                      wait_case{"OneSecond", 1000, 19}, wait_case{"Limit", 30000, 546},
                      wait_case{"PastTheLimit", 30001, 546}, wait_case{"Largest", 65535, 546}),
    [](const auto &info) { return std::string(info.param.name); });

// 546 ticks of about 54.925 ms make 29.989 seconds, just inside the lower bound.
TEST_F(WaitMs, LongestWaitIsAboutThirtySeconds)
{
    wait_ms(65535);
    EXPECT_GT(fake.mono_ns, 29900000000LL);
    EXPECT_LT(fake.mono_ns, 30100000000LL);
}

TEST_F(WaitMs, ConsoleBreakEndsTheWait)
{
    bool pressed = false;
    fake.on_sleep = [&] {
        if (!pressed && fake_ticks() >= 5) {
            pressed = true;
            note_console_break();
        }
    };
    wait_ms(30000);
    EXPECT_GE(fake_ticks(), 5);
    // The break comes in tick 5, and one more tick is allowed for the wait to notice it.
    EXPECT_LE(fake_ticks(), 6) << "the break ends the wait, not the 546th tick";
}

struct jump_case {
    const char *name;
    int step;      // the counter moves from tick 2 this far in one step
    int end_tick;
};
void PrintTo(const jump_case &c, std::ostream *os) { *os << c.name; }

class WaitMsClockJump : public WaitMs, public ::testing::WithParamInterface<jump_case> {};

// A leap of 127 ticks or more ends the wait at once; a smaller one counts.
TEST_P(WaitMsClockJump, LeapForward)
{
    bool leapt = false;
    fake.on_sleep = [&] {
        // At this sleep the clock has just turned to 3, while the wait last saw tick 2. Moving the
        // clock now makes the wait see a single step from 2 to 2 + step.
        if (!leapt && fake_ticks() == 3) {
            leapt = true;
            fake.mono_ns = boundary_ns(2 + GetParam().step);
        }
    };
    wait_ms(30000);
    // After a step of 126 the counter stands at 128, and the wait goes on to tick 546 as if those
    // ticks had passed normally. After 127 it stops where the leap landed, at 129.
    EXPECT_EQ(fake_ticks(), GetParam().end_tick);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitMsClockJump,
                         ::testing::Values(jump_case{"StepOf126Counts", 126, 546},
                                           jump_case{"StepOf127Ends", 127, 129},
                                           jump_case{"LongLeapEnds", 100000, 100002}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WaitMs, BreakBeforeTheCallDoesNotEndIt)
{
    note_console_break();
    // 120 ms means N = 110 / 55 = 2 and so three boundaries. Ending at tick 3 shows the wait ran
    // its full length, and the earlier break was forgotten.
    wait_ms(120);
    EXPECT_EQ(fake_ticks(), 3);
}

TEST_F(WaitMs, OutputIsFlushedBeforeWaiting)
{
    put_text("Please wait");
    std::string seen_during_wait;
    fake.on_sleep = [&] {
        // Keeps the first output that is not empty at a sleep. Text held back until the wait was
        // over would leave this string empty.
        if (seen_during_wait.empty())
            seen_during_wait = fake.output;
    };
    wait_ms(50);
    EXPECT_EQ(seen_during_wait, "Please wait");
}

} // namespace

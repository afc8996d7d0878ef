// QUIZGATE.CFG as the installer reads and writes it: the exact bytes it
// writes, the round trip through both readers, short and unreadable files,
// and a write that fails part-way leaving the old file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board_writer.h"
#include "config_file.h"
#include "fake_platform.h"
#include "file_faults.h"
#include "test_dirs.h"

using namespace doorkit;

// QUIZGATE.CFG as the door reads it.
static quizgate_config door_config;

namespace {

// The 0x01 byte that starts a colour code. As a string of its own it cannot run into the letter
// behind it: in a single literal \x01b the b would become part of the hex escape.
const std::string A = "\001";

std::string s(const char *text) { return text; }

// The lines of a file, each without its CR LF.
std::vector<std::string> split_lines(const std::string &bytes)
{
    // Text after the last CR LF is dropped, so an unfinished last line does not appear. For 9 CR
    // LF 15 CR LF the ends are found at 1 and 5, giving 9 and 15, and the search from 7 finds
    // nothing.
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    return lines;
}

// Every value of a record in file order; lines 18 and 19 as the
// installer holds them.
std::vector<std::string> values_of(const quizgate_config &c)
{
    std::vector<std::string> v = {c.run_chance.c_str(), c.reduce_level.c_str()};
    for (const auto &f : c.flags_add)
        v.push_back(f.c_str());
    for (const auto &f : c.flags_remove)
        v.push_back(f.c_str());
    for (const auto *f : {&c.exempt_add, &c.restrict_add, &c.exempt_remove, &c.restrict_remove})
        v.push_back(f->c_str());
    v.insert(v.end(), {c.credits.c_str(), c.notify_path.c_str(), c.notify_user.c_str(), c.log_dir.c_str(),
                       c.skip_level.c_str(), c.questions.c_str()});
    for (int i = 0; i < 3; ++i)
        v.insert(v.end(), {c.header_color_a[i].c_str(), c.header_color_b[i].c_str()});
    v.push_back(c.prompt_color.c_str());
    for (int i = 0; i < 3; ++i)
        v.insert(v.end(), {c.notice_color_a[i].c_str(), c.notice_color_b[i].c_str()});
    v.insert(v.end(), {c.wrong_msg.c_str(), c.failed_msg.c_str()});
    return v;
}

// The same list from the verifier's record, with line 18 given back as the
// directory it was read from and line 19 as the number's text.
std::vector<std::string> verifier_values_of(const quizgate_config &c)
{
    // The fields are copied one by one so that values_of can list both sides in the same order. A
    // field that values_of lists but that is not copied here would come out empty and fail the
    // round trip.
    quizgate_config r;
    r.run_chance = c.run_chance;
    r.reduce_level = c.reduce_level;
    for (int i = 0; i < 4; ++i) {
        r.flags_add[i] = c.flags_add[i];
        r.flags_remove[i] = c.flags_remove[i];
    }
    r.exempt_add = c.exempt_add;
    r.restrict_add = c.restrict_add;
    r.exempt_remove = c.exempt_remove;
    r.restrict_remove = c.restrict_remove;
    r.credits = c.credits;
    r.notify_path = c.notify_path;
    r.notify_user = c.notify_user;
    // The file name is 12 characters long: /bbs/data/logs/QUIZGATE.LOG has 27, so the first 15 are
    // the directory. With an empty directory the name stands alone and the cut leaves an empty
    // text.
    std::string log = log_file_path(c).c_str();
    EXPECT_EQ(log.substr(log.size() - 12), "QUIZGATE.LOG");
    r.log_dir = log.substr(0, log.size() - 12).c_str();
    // An empty line reads as 0, so 0 is given back as empty text. A record used in the round trip
    // must therefore not hold the text 0 here; the ones below hold 90 or nothing.
    int skip = skip_level_value(c);
    r.skip_level = skip == 0 ? "" : std::to_string(skip).c_str();
    r.questions = c.questions;
    for (int i = 0; i < 3; ++i) {
        r.header_color_a[i] = c.header_color_a[i];
        r.header_color_b[i] = c.header_color_b[i];
        r.notice_color_a[i] = c.notice_color_a[i];
        r.notice_color_b[i] = c.notice_color_b[i];
    }
    r.prompt_color = c.prompt_color;
    r.wrong_msg = c.wrong_msg;
    r.failed_msg = c.failed_msg;
    return values_of(r);
}

// The longest directory a line may hold (room left for the file named
// behind it), the separator last.
cfg_dir_text longest_directory(std::size_t longest, char fill)
{
    cfg_dir_text dir;
    // The separator takes one of the characters: a limit of 247 gives 246 fill characters and the
    // slash, so the text is exactly as long as allowed.
    dir.assign((std::string(longest - 1, fill) + "/").c_str());
    return dir;
}

// Every field at its full width; each first colour is two codes.
quizgate_config full_record()
{
    quizgate_config c;
    c.run_chance = "9";
    c.reduce_level = "15";
    for (int i = 0; i < 4; ++i) {
        // Each set repeats a letter of its own, A to D, so two swapped lines would show.
        c.flags_add[i] = std::string(27, static_cast<char>('A' + i)).c_str();
        c.flags_remove[i] = ("R" + std::to_string(i + 1)).c_str();
    }
    c.exempt_add = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0";
    c.restrict_add = "LPM";
    c.exempt_remove = "T";
    c.restrict_remove = "X Y";
    c.credits = "-123456789";
    c.notify_path = "/bbs/data/msgs/";
    c.notify_user = "0020";
    c.log_dir = "/bbs/data/logs/";
    c.skip_level = "90";
    c.questions = "YnY";
    for (int i = 0; i < 3; ++i) {
        // The two codes fill four bytes. The door splits a pair line after four bytes, so a
        // shorter first colour would take bytes from the second and the round trip would not
        // return what was written.
        c.header_color_a[i] = (A + "h" + A + "b").c_str();
        c.header_color_b[i] = (A + "y" + A + "h").c_str();
        c.notice_color_a[i] = (A + "r" + A + "i").c_str();
        c.notice_color_b[i] = (A + "n").c_str();
    }
    // With no second colour, the third header line ends after its first four bytes.
    c.header_color_b[2].clear();
    c.prompt_color = (A + "w" + A + "h").c_str();
    // Two bytes of colour code and 78 letters make a message of 80 bytes.
    c.wrong_msg = (A + "r" + std::string(78, 'w')).c_str();
    c.failed_msg = "You have failed; the sysop was told.";
    return c;
}

class SetupConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        dir = temp_dir("setupcfg");
        // With an empty dir, path would name QUIZGATE.CFG in the current directory. A fatal
        // failure in SetUp keeps the test body from running and writing there.
        ASSERT_FALSE(dir.empty());
        path = dir + "QUIZGATE.CFG";
    }
    void TearDown() override { remove_tree(dir); }

    std::set<std::string> entries() const { return entries_of(dir); }

    std::string dir;
    std::string path;
};

} // namespace

// ---- The bytes on disk ----

TEST_F(SetupConfigFile, WritesTheTwentyNineLinesWithTheirPrecisionCuts)
{
    quizgate_config c = full_record();
    // Longer than their lines take: a pair line keeps 8 characters, the
    // prompt colour 4.
    c.header_color_a[0] = (A + "h" + A + "bX").c_str();
    // Five bytes and four make nine for the line, so the last h is lost and the line ends in a
    // lone 0x01.
    c.header_color_b[0] = (A + "y" + A + "h").c_str();
    c.prompt_color = (A + "w" + A + "hZ").c_str();
    ASSERT_TRUE(write_setup_config(c, path.c_str()));
    std::vector<std::string> expected = {
        "9", "15",
        std::string(27, 'A'), std::string(27, 'B'), std::string(27, 'C'), std::string(27, 'D'),
        "R1", "R2", "R3", "R4",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0", "LPM", "T", "X Y",
        "-123456789", "/bbs/data/msgs/", "0020", "/bbs/data/logs/", "90", "YnY",
        A + "h" + A + "bX" + A + "y" + A, // cut inside a code
        A + "h" + A + "b" + A + "y" + A + "h",
        A + "h" + A + "b",
        A + "w" + A + "h",
        A + "r" + A + "i" + A + "n", A + "r" + A + "i" + A + "n", A + "r" + A + "i" + A + "n",
        A + "r" + std::string(78, 'w'),
        "You have failed; the sysop was told.",
    };
    EXPECT_EQ(read_file(path), join_lines(expected, "\r\n"));
}

TEST_F(SetupConfigFile, EmptyRecordWritesTwentyNineEmptyLines)
{
    // The readers go by line position, so an empty value still needs its CR LF. The file is then
    // 58 bytes long.
    ASSERT_TRUE(write_setup_config(quizgate_config{}, path.c_str()));
    std::string expected;
    for (int i = 0; i < 29; ++i)
        expected += "\r\n";
    EXPECT_EQ(read_file(path), expected);
}

TEST_F(SetupConfigFile, ReplacesAnExistingFileAndLeavesNothingElse)
{
    // The old file is far longer than the new one. The first two lines show that the new contents
    // are in place, and the list of names shows that no temporary file stays beside them.
    write_file(path, std::string(5000, 'x'));
    ASSERT_TRUE(write_setup_config(full_record(), path.c_str()));
    EXPECT_EQ(read_file(path).substr(0, 5), "9\r\n15");
    EXPECT_EQ(entries(), std::set<std::string>{"QUIZGATE.CFG"});
}

TEST_F(SetupConfigFile, KeepsTheModeOfTheFileItReplaces)
{
    write_file(path, "old\r\n");
    // chmod takes no account of the umask, so the old file has exactly this mode whatever the
    // process started with.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(write_setup_config(full_record(), path.c_str()));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask leaves out the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SetupConfigFile, NewFileGetsTheKitModeLessTheUmask)
{
    // The umask belongs to the whole process. It is put back before the first assertion, because a
    // failed ASSERT returns at once and would leave 027 in force for later tests.
    mode_t old_mask = umask(027);
    bool written = write_setup_config(full_record(), path.c_str());
    umask(old_mask);
    ASSERT_TRUE(written);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// ---- Round trip through both readers ----

struct round_trip_case {
    const char *name;
    quizgate_config config;
};

// GoogleTest calls this to print a parameter; without it a failure would show the raw bytes of the
// record.
void PrintTo(const round_trip_case &c, std::ostream *os) { *os << c.name; }

// The parameter comes through WithParamInterface because SetupConfigFile already derives from
// Test; TestWithParam would bring in a second Test base.
class RoundTrip : public SetupConfigFile, public ::testing::WithParamInterface<round_trip_case> {};

// One file is read in two ways: read_setup_config fills a record directly, while the door takes
// the raw lines first and then converts them. Both lists must equal the one made from the written
// record, so a value that either side cuts or shifts is seen.
TEST_P(RoundTrip, BothReadersGetTheWrittenValues)
{
    const quizgate_config &written = GetParam().config;
    ASSERT_TRUE(write_setup_config(written, path.c_str()));

    quizgate_config read_back;
    ASSERT_EQ(read_setup_config(path.c_str(), read_back), CFG_READ_OK);
    EXPECT_EQ(values_of(read_back), values_of(written));

    // door_config is shared between tests, so it is emptied first; a value left by an earlier test
    // could otherwise hide a line that was not converted.
    door_config = quizgate_config{};
    cfg_raw_lines raw;
    ASSERT_EQ(read_cfg_lines(path.c_str(), raw), CFG_READ_OK);
    convert_verifier_config(raw, door_config);
    EXPECT_EQ(verifier_values_of(door_config), values_of(written));
}

static quizgate_config empty_colours_record()
{
    // No colours at all: every pair line is empty.
    quizgate_config c = full_record();
    for (int i = 0; i < 3; ++i) {
        c.header_color_a[i].clear();
        c.header_color_b[i].clear();
        c.notice_color_a[i].clear();
        c.notice_color_b[i].clear();
    }
    return c;
}

static quizgate_config longest_directories_record()
{
    quizgate_config c = full_record();
    // The two directories have different fill letters, so a mix-up of their lines would show.
    c.notify_path = longest_directory(notice_dir_longest, 'n');
    c.log_dir = longest_directory(log_dir_longest, 'l');
    return c;
}

INSTANTIATE_TEST_SUITE_P(Records, RoundTrip,
                         ::testing::Values(round_trip_case{"FullWidths", full_record()},
                                           round_trip_case{"LongestDirectories", longest_directories_record()},
                                           round_trip_case{"EmptyColours", empty_colours_record()},
                                           round_trip_case{"AllEmpty", quizgate_config{}}),
                         [](const ::testing::TestParamInfo<round_trip_case> &info) {
                             // This becomes part of the test's name, so the names must be unique
                             // and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(SetupConfigFile, SampleBoardFileIsWrittenBackByteForByte)
{
    // What an operator who presses Enter everywhere gets: the same file.
    std::string original = join_lines(sample_config_lines(), "\r\n");
    write_file(path, original);
    // No field is changed between the read and the write, so trimming or a change of case in
    // either direction would show as a differing byte.
    quizgate_config c;
    ASSERT_EQ(read_setup_config(path.c_str(), c), CFG_READ_OK);
    ASSERT_TRUE(write_setup_config(c, path.c_str()));
    EXPECT_EQ(read_file(path), original);
}

// ---- The installer's reader ----

TEST_F(SetupConfigFile, InstallerKeepsTheBareLogDirectoryAndTheSkipLevelText)
{
    std::vector<std::string> lines = sample_config_lines();
    lines[15] = "..\\DATA\\MSGS\\";
    lines[17] = "..\\LOGS\\";
    lines[18] = " 7x";
    write_file(path, join_lines(lines, "\r\n"));
    quizgate_config c;
    ASSERT_EQ(read_setup_config(path.c_str(), c), CFG_READ_OK);
    EXPECT_STREQ(c.notify_path.c_str(), "../DATA/MSGS/");
    EXPECT_STREQ(c.log_dir.c_str(), "../LOGS/");
    EXPECT_STREQ(c.skip_level.c_str(), " 7");
}

// Directories of the longest lengths (room left for 0001.MSG and
// QUIZGATE.LOG in a path of 255) go through the installer whole, both
// ways; the verifier reads what the installer wrote.
TEST_F(SetupConfigFile, LongestDirectoriesRoundTripWhole)
{
    quizgate_config c;
    // 245 letters and two slashes are 247 characters, and 0001.MSG adds 8 to reach 255. The log
    // directory below has 241 and two, 243, and QUIZGATE.LOG adds 12, again 255.
    const std::string notify = "/" + std::string(245, 'm') + "/";
    const std::string logs = "/" + std::string(241, 'l') + "/";
    c.notify_path = notify.c_str();
    c.log_dir = logs.c_str();
    c.notify_user = "0001";
    ASSERT_TRUE(write_setup_config(c, path.c_str()));
    std::vector<std::string> lines = split_lines(read_file(path));
    EXPECT_EQ(lines[15], notify);
    EXPECT_EQ(lines[17], logs);
    quizgate_config back;
    ASSERT_EQ(read_setup_config(path.c_str(), back), CFG_READ_OK);
    EXPECT_EQ(std::string(back.notify_path.c_str()), notify);
    EXPECT_EQ(std::string(back.log_dir.c_str()), logs);
    cfg_raw_lines raw;
    ASSERT_EQ(read_cfg_lines(path.c_str(), raw), CFG_READ_OK);
    ASSERT_TRUE(convert_verifier_config(raw, door_config));
    EXPECT_EQ(std::string(log_file_path(door_config).c_str()), logs + "QUIZGATE.LOG");
    // Empty output shows that neither reader gave the message for a directory that is too long.
    EXPECT_EQ(take_output(), "");
}

// A directory too long for its field starts empty, after the message and a
// pause; the other values are read as ever.
TEST_F(SetupConfigFile, TooLongDirectoryStartsEmptyAfterAPause)
{
    std::vector<std::string> lines = sample_config_lines();
    // With both slashes this is 302 characters, 55 over the limit of 247.
    lines[15] = "/" + std::string(300, 'm') + "/";
    write_file(path, join_lines(lines, "\r\n"));
    // The key is queued before the read, because the reader waits for one after its message.
    type_keys("x");
    quizgate_config c;
    // The read still counts as good: one directory that does not fit does not make the whole file
    // unreadable.
    ASSERT_EQ(read_setup_config(path.c_str(), c), CFG_READ_OK);
    EXPECT_STREQ(c.notify_path.c_str(), "");
    EXPECT_STREQ(c.log_dir.c_str(), "../logs/");
    EXPECT_STREQ(c.notify_user.c_str(), "0001");
    EXPECT_NE(take_output().find("QUIZGATE.CFG line 16: the directory is longer than 247 characters"), std::string::npos);
    EXPECT_TRUE(fake.keys.empty()) << "the pause took its key";
}

TEST_F(SetupConfigFile, ShortFileGivesEmptyValuesForTheMissingLines)
{
    std::vector<std::string> lines = sample_config_lines();
    lines.resize(17);
    write_file(path, join_lines(lines, "\r\n"));
    quizgate_config c;
    ASSERT_EQ(read_setup_config(path.c_str(), c), CFG_READ_OK);
    std::vector<std::string> values = values_of(c);
    EXPECT_EQ(values[16], "0001");
    for (std::size_t i = 17; i < values.size(); ++i)
        EXPECT_EQ(values[i], "") << "value " << i;
}

TEST_F(SetupConfigFile, EmptyFileGivesEmptyValues)
{
    write_file(path, "");
    // The record starts full, so a value that the reader failed to clear would be seen. A file of
    // no bytes is still read without an error.
    quizgate_config c = full_record();
    ASSERT_EQ(read_setup_config(path.c_str(), c), CFG_READ_OK);
    EXPECT_EQ(values_of(c), values_of(quizgate_config{}));
}

TEST_F(SetupConfigFile, MissingOrUnreadableFileGivesEmptyValues)
{
    quizgate_config c = full_record();
    EXPECT_EQ(read_setup_config(path.c_str(), c), CFG_OPEN_FAILED);
    EXPECT_EQ(values_of(c), values_of(quizgate_config{}));

    make_dirs(path); // opens, but cannot be read
    // Filled again, because the first call has emptied the record and the second check would
    // otherwise prove nothing.
    c = full_record();
    EXPECT_EQ(read_setup_config(path.c_str(), c), CFG_READ_FAILED);
    EXPECT_EQ(values_of(c), values_of(quizgate_config{}));
}

// ---- A write that fails ----

// Runs the write in a child process under a file size limit of `limit`
// bytes (0: none), with SIGXFSZ ignored so that the write fails with EFBIG
// instead of ending the process. True when the write reported success.
static bool write_in_child(const quizgate_config &c, const std::string &path, rlim_t limit)
{
    // The size limit and the ignored signal hold for a whole process, and one without privileges
    // cannot raise its hard limit again. In a child they end with it, and the tests that follow
    // run without either.
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        if (limit > 0) {
            rlimit r = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0)
                _exit(3);
        }
        // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
        // which could otherwise print twice. The code carries the result: 0 written, 1 failed, 3
        // limit not set.
        _exit(write_setup_config(c, path.c_str()) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code of its own, so it is reported here and counted as
    // a failed write below.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "the limit could not be set";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// With CR LF the first two lines take 7 bytes and the next three 29 each, 94 in all, so byte 100
// falls inside the sixth line. The old contents survive because the new file takes over the name
// only by a rename after its lines are written.
TEST_F(SetupConfigFile, FullDiskLeavesTheOldFileAndNoTemporaryFile)
{
    std::string old_bytes = join_lines(sample_config_lines(), "\r\n");
    write_file(path, old_bytes);
    // The new file outgrows the limit part-way through its lines.
    EXPECT_FALSE(write_in_child(full_record(), path, 100));
    EXPECT_EQ(read_file(path), old_bytes);
    EXPECT_EQ(entries(), std::set<std::string>{"QUIZGATE.CFG"});
    // The same write without the limit succeeds: the limit was the cause.
    EXPECT_TRUE(write_in_child(full_record(), path, 0));
}

TEST_F(SetupConfigFile, FileThatCannotBeReplacedIsLeftAsItWas)
{
    make_dirs(path + "/inside"); // rename cannot put a file over a directory
    EXPECT_FALSE(write_setup_config(full_record(), path.c_str()));
    // The entry inside shows that the directory was not emptied to make way for the file.
    EXPECT_TRUE(path_exists(path + "/inside"));
    EXPECT_EQ(entries(), std::set<std::string>{"QUIZGATE.CFG"});
}

TEST_F(SetupConfigFile, MissingDirectoryFailsWithoutCreatingAnything)
{
    // The writer does not make directories on the way to the file; a missing one is a failure.
    EXPECT_FALSE(write_setup_config(full_record(), (dir + "missing/QUIZGATE.CFG").c_str()));
    EXPECT_TRUE(entries().empty());
}

// ---- Each step of the write failing ----

struct write_step_case {
    const char *name;
    file_step step;
    int error;
    cfg_write_step reported;
};

void PrintTo(const write_step_case &c, std::ostream *os) { *os << c.name; }

class WriteStep : public SetupConfigFile, public ::testing::WithParamInterface<write_step_case> {
protected:
    void TearDown() override
    {
        // TearDown also runs after a failed assertion. The fault is disarmed first, so that it
        // cannot strike while the base class removes the directory, or in the next test.
        disarm_file_faults();
        SetupConfigFile::TearDown();
    }
};

TEST_P(WriteStep, NamesTheStepAndItsErrorAndLeavesTheOldFile)
{
    std::string old_bytes = join_lines(sample_config_lines(), "\r\n");
    write_file(path, old_bytes);
    arm_file_fault({GetParam().step, 1, GetParam().error, -1});
    cfg_write_failure failure;
    EXPECT_FALSE(write_setup_config(full_record(), path.c_str(), &failure));
    // Without this check the test could pass on a failure that had another cause.
    EXPECT_TRUE(file_fault_struck());
    EXPECT_EQ(failure.step, GetParam().reported);
    EXPECT_EQ(failure.error, GetParam().error);
    EXPECT_EQ(read_file(path), old_bytes);
    EXPECT_EQ(entries(), std::set<std::string>{"QUIZGATE.CFG"});
}

// The four error numbers differ, so an error reported with the wrong step would not match. Until
// the rename succeeds the old file still has its name, which is why a failure at any of these
// steps leaves it whole.
INSTANTIATE_TEST_SUITE_P(Steps, WriteStep,
                         ::testing::Values(write_step_case{"Write", file_step::write, ENOSPC, CFG_WRITE_LINES},
                                           write_step_case{"Sync", file_step::sync, EIO, CFG_WRITE_SYNC},
                                           write_step_case{"Close", file_step::close, EDQUOT, CFG_WRITE_CLOSE},
                                           write_step_case{"Rename", file_step::rename, EXDEV, CFG_WRITE_RENAME}),
                         [](const ::testing::TestParamInfo<write_step_case> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(SetupConfigFile, ShortWritesStillWriteTheWholeFile)
{
    arm_file_fault({file_step::write, 1, 0, 7});
    bool written = write_setup_config(full_record(), path.c_str());
    // Disarmed before the assertion, which may return at once, and before the file is read back.
    disarm_file_faults();
    ASSERT_TRUE(written);
    quizgate_config c;
    ASSERT_EQ(read_setup_config(path.c_str(), c), CFG_READ_OK);
    // Equal values show that the writer went on with the remaining bytes after a write that took
    // fewer than it was given.
    EXPECT_EQ(values_of(c), values_of(full_record()));
}

// ---- Symbolic links ----

TEST_F(SetupConfigFile, ChainOfRelativeLinksReplacesTheLastTargetAndKeepsTheLinks)
{
    make_dirs(dir + "a/b/");
    write_file(dir + "a/b/real.cfg", "old\r\n");
    ASSERT_EQ(chmod((dir + "a/b/real.cfg").c_str(), 0604), 0);
    // A relative link is resolved from the directory that holds it: b/real.cfg inside a means
    // a/b/real.cfg, not a b beside QUIZGATE.CFG. A writer that joined it to the wrong directory
    // would miss the real file.
    ASSERT_EQ(symlink("b/real.cfg", (dir + "a/middle").c_str()), 0);
    ASSERT_EQ(symlink("a/middle", path.c_str()), 0);
    ASSERT_TRUE(write_setup_config(full_record(), path.c_str()));
    // readlink adds no terminator. One byte is held back and the buffer starts as zeros, so the
    // result is a proper string; it is zeroed again before the second call, or the rest of a
    // longer first name could follow a shorter one.
    char link[64] = {};
    ASSERT_GT(readlink(path.c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "a/middle");
    std::fill(std::begin(link), std::end(link), '\0');
    ASSERT_GT(readlink((dir + "a/middle").c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "b/real.cfg");
    EXPECT_EQ(read_file(dir + "a/b/real.cfg").substr(0, 5), "9\r\n15");
    struct stat st;
    ASSERT_EQ(stat((dir + "a/b/real.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // No new name in the top directory: the file was replaced at the end of the chain, not beside
    // the first link.
    EXPECT_EQ(entries(), (std::set<std::string>{"QUIZGATE.CFG", "a"}));
}

TEST_F(SetupConfigFile, LinkToAMissingFileCreatesItsTarget)
{
    ASSERT_EQ(symlink("made.cfg", path.c_str()), 0);
    ASSERT_TRUE(write_setup_config(full_record(), path.c_str()));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the new regular file.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir + "made.cfg").substr(0, 5), "9\r\n15");
}

TEST_F(SetupConfigFile, LinkLoopFailsAtTheLinkStep)
{
    // The link names itself, so following it never reaches a file. The failure must be reported as
    // the link step with ELOOP, not as a failed write or rename.
    ASSERT_EQ(symlink("QUIZGATE.CFG", path.c_str()), 0);
    cfg_write_failure failure;
    EXPECT_FALSE(write_setup_config(full_record(), path.c_str(), &failure));
    EXPECT_EQ(failure.step, CFG_WRITE_LINK);
    EXPECT_EQ(failure.error, ELOOP);
}

// ---- Owner and group ----

TEST_F(SetupConfigFile, ReplacedFileKeepsItsOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    write_file(path, "old\r\n");
    // chown takes plain numbers, so no accounts with these ids are needed. The outlook taken
    // before the write says that both will be kept, and the stat after it checks that this came
    // true.
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    cfg_owner_outlook o = cfg_owner_outlook_of(path.c_str());
    EXPECT_TRUE(o.exists);
    EXPECT_EQ(o.uid, 4321u);
    EXPECT_EQ(o.gid, 8765u);
    EXPECT_TRUE(o.owner_kept && o.group_kept);
    ASSERT_TRUE(write_setup_config(full_record(), path.c_str()));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
}

TEST_F(SetupConfigFile, MissingFileHasNoOwnerToKeep)
{
    // SetUp makes the directory but not the file, so path names nothing yet.
    EXPECT_FALSE(cfg_owner_outlook_of(path.c_str()).exists);
}

// ---- What the previews show ----

struct as_read_case {
    const char *name;
    std::string colour_a, colour_b, prompt, message;
    std::string shown_a, shown_b, shown_prompt, shown_message;
};

void PrintTo(const as_read_case &c, std::ostream *os) { *os << c.name; }

class PreviewAsRead : public ::testing::TestWithParam<as_read_case> {};

TEST_P(PreviewAsRead, ShowsWhatTheDoorReadsFromTheWrittenLines)
{
    const as_read_case &p = GetParam();
    quizgate_config c;
    // The second header pair and the third notice pair get the same colours and are checked
    // against the same result, so both kinds of line must follow one rule.
    c.header_color_a[1] = p.colour_a.c_str();
    c.header_color_b[1] = p.colour_b.c_str();
    c.notice_color_a[2] = p.colour_a.c_str();
    c.notice_color_b[2] = p.colour_b.c_str();
    c.prompt_color = p.prompt.c_str();
    c.wrong_msg = p.message.c_str();
    c.failed_msg = p.message.c_str();
    // This changes c in place, so the checks below read the same record that was filled above.
    previewed_as_read(c);
    EXPECT_EQ(s(c.header_color_a[1].c_str()), p.shown_a);
    EXPECT_EQ(s(c.header_color_b[1].c_str()), p.shown_b);
    EXPECT_EQ(s(c.notice_color_a[2].c_str()), p.shown_a);
    EXPECT_EQ(s(c.notice_color_b[2].c_str()), p.shown_b);
    EXPECT_EQ(s(c.prompt_color.c_str()), p.shown_prompt);
    EXPECT_EQ(s(c.wrong_msg.c_str()), p.shown_message);
    EXPECT_EQ(s(c.failed_msg.c_str()), p.shown_message);
}

// A pair is joined, cut at eight bytes, split after four and trimmed at the end. In
// ThreeBytesFirstSplitsACode the line is 0x01 h x 0x01 c: the first four bytes lose their trailing
// 0x01 and the second colour is a bare c. In FifthBytesAreNotWritten four and five bytes make
// nine, so the z is dropped.
INSTANTIATE_TEST_SUITE_P(
    Values, PreviewAsRead,
    ::testing::Values(
        as_read_case{"TwoCodesEachStayAsTyped", A + "h" + A + "b", A + "y" + A + "h", A + "w" + A + "h", "Bye",
                     A + "h" + A + "b", A + "y" + A + "h", A + "w" + A + "h", "Bye"},
        // One code first: the line is ^Ah^Ac and the door takes it all as
        // the first colour.
        as_read_case{"OneCodeFirstMovesTheSplit", A + "h", A + "c", A + "w", "Bye", A + "h" + A + "c", "", A + "w",
                     "Bye"},
        // Three bytes first: the split falls inside the second code, and
        // the trim drops the lone 0x01.
        as_read_case{"ThreeBytesFirstSplitsACode", A + "hx", A + "c", "", "", A + "hx", "c", "", ""},
        // A fifth byte of the prompt colour and a second colour past the
        // line's eight bytes are not written.
        as_read_case{"FifthBytesAreNotWritten", A + "h" + A + "b", A + "y" + A + "hz", A + "w" + A + "hz", "x",
                     A + "h" + A + "b", A + "y" + A + "h", A + "w" + A + "h", "x"},
        // Trailing blanks and control bytes of a message are trimmed.
        as_read_case{"MessageTrailingBytesGo", "", "", "", "Wrong answer  " + A, "", "", "", "Wrong answer"}),
    [](const ::testing::TestParamInfo<as_read_case> &info) { return std::string(info.param.name); });

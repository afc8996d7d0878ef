// USER/NAME.DAT lookups in both record widths, the shared name text,
// showing a text file with its Ctrl-A codes, and thousands separators.
//
// The fake writer turns every LF into CR LF, so "\r\n" written by the kit
// reaches the caller as "\r\r\n".
#include <gtest/gtest.h>
#include <fcntl.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"

using namespace doorkit;

namespace {

// Ten records. Record 3 is deleted; record 6 carries bytes after its fill;
// record 9 only differs from "a{b}" in bytes that are not letters.
const std::vector<std::string> board_names = {
    "SAM SYSOP",                      // 1
    "JOHN DOE",                       // 2
    "",                               // 3 deleted
    "mary modem",                     // 4
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ12",   // 5: 28 characters
    std::string("BOB\003XYZ"),        // 6: the name ends at the first 0x03
    "",                               // 7 deleted
    "JOHN DOE",                       // 8: a second JOHN DOE
    "A[B]",                           // 9
    "PAT PACKET",                     // 10
};

class UserFile : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        install_fake_platform();
        dir = temp_dir("users");
        ASSERT_FALSE(dir.empty());
        make_dirs(dir + "USER");
        write_file(dir + "USER/NAME.DAT", name_file_bytes(board_names, GetParam()));
        door.board_data_dir.assign(dir.c_str());
        kit.name_width = static_cast<std::uint8_t>(GetParam());
        door.caller_term = 3;
        kit.current_attr = 7;
    }
    void TearDown() override
    {
        take_output();
        restore_platform();
        remove_tree(dir);
    }
    std::string dir;
};

struct name_case {
    std::uint16_t number;
    const char *expected;
};

TEST_P(UserFile, UsernameReadsTheRecordOfTheNumber)
{
    const name_case cases[] = {
        {1, "SAM SYSOP"},
        {2, "JOHN DOE"},
        {3, "DELETED USER"},
        {4, "mary modem"},
        {5, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {6, "BOB"},
        {7, "DELETED USER"},
        {9, "A[B]"},
        {10, "PAT PACKET"},
        {11, "UNKNOWN USER"}, // offset equal to the length
        {12, "UNKNOWN USER"}, // beyond the end
        {2000, "UNKNOWN USER"},
        {65535, "UNKNOWN USER"},
    };
    for (const name_case &tc : cases) {
        EXPECT_STREQ(username(tc.number), tc.expected) << "user " << tc.number;
        EXPECT_EQ(take_output(), "") << "user " << tc.number;
    }
}

// A batch reads every name at its start: with the file gone afterwards,
// each name still comes back as a single look-up gives it, numbers outside
// the batch and zero go the single way, and once the outermost batch ends
// the file is opened again.
TEST_P(UserFile, BatchedNamesAreThoseOfSingleLookups)
{
    const std::uint16_t numbers[] = {1, 3, 5, 6, 10, 11, 65535, 0, 1};
    std::vector<std::string> single;
    for (std::uint16_t n : numbers)
        single.push_back(username(n));
    take_output();
    begin_username_batch(numbers, 9);
    begin_username_batch(numbers, 1); // nested: the outer batch stays
    end_username_batch();
    remove_tree(dir + "USER");
    for (std::size_t i = 0; i < single.size(); ++i)
        EXPECT_EQ(username(numbers[i]), single[i]) << "user " << numbers[i];
    EXPECT_EQ(take_output(), "\ausername: called with zero usernumber\r\r\n");
    username(2);
    EXPECT_EQ(take_output(), "\ausername: couldn't open " + dir + "USER/NAME.DAT\r\r\n") << "not in the batch";
    end_username_batch();
    username(1);
    EXPECT_EQ(take_output(), "\ausername: couldn't open " + dir + "USER/NAME.DAT\r\r\n") << "after the batch";
}

// Records far apart come in reads of their own; each name is still its own.
TEST_P(UserFile, BatchOverALongFile)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 3000; ++i)
        names.push_back(i % 500 == 0 ? "" : "USER " + std::to_string(i));
    write_file(dir + "USER/NAME.DAT", name_file_bytes(names, GetParam()));
    const std::uint16_t numbers[] = {3000, 1, 2999, 1500, 3001, 1000, 2};
    begin_username_batch(numbers, 7);
    remove_tree(dir + "USER");
    const char *expected[] = {"DELETED USER", "USER 1", "USER 2999", "DELETED USER", "UNKNOWN USER", "DELETED USER",
                              "USER 2"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(username(numbers[i]), expected[i]) << "user " << numbers[i];
    EXPECT_EQ(take_output(), "");
    end_username_batch();
}

TEST_P(UserFile, UserZeroIsReportedWithoutOpeningTheFile)
{
    remove_tree(dir + "USER");
    EXPECT_STREQ(username(0), "UNKNOWN USER");
    EXPECT_EQ(take_output(), "\ausername: called with zero usernumber\r\r\n");
}

TEST_P(UserFile, UsernameWithoutTheFile)
{
    remove_tree(dir + "USER");
    username(2);
    EXPECT_STREQ(looked_up_name.c_str(), "UNKNOWN USER");
    EXPECT_EQ(take_output(), "\ausername: couldn't open " + dir + "USER/NAME.DAT\r\r\n");
}

TEST_P(UserFile, EveryUsernameCallReturnsTheSameText)
{
    const char *first = username(1);
    EXPECT_STREQ(first, "SAM SYSOP");
    const char *second = username(2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, looked_up_name.c_str());
    EXPECT_STREQ(first, "JOHN DOE");
    username(3);
    EXPECT_STREQ(second, "DELETED USER");
}

struct number_case {
    std::string name;
    std::uint16_t expected;
};

TEST_P(UserFile, UsernumberFindsTheFirstEqualName)
{
    const number_case cases[] = {
        {"JOHN DOE", 2},
        {"john doe", 2},
        {"John Doe", 2},
        {"JOHN DOE ", 0}, // the name itself is not trimmed
        {" JOHN DOE", 0},
        {"MARY MODEM", 4},
        {"SAM SYSOP", 1},
        {"PAT PACKET", 10},
        {"", 3}, // a deleted record trims to an empty name
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", 5},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12", 0},
        {"a[b]", 9},
        {"a{b}", 0}, // only a to z are folded
        {"A{B}", 0},
        {"BOB", 0}, // the fill is not where the name ends for usernumber
        {"NOBODY", 0},
    };
    for (const number_case &tc : cases) {
        EXPECT_EQ(usernumber(tc.name.c_str()), tc.expected) << '"' << tc.name << '"';
        EXPECT_EQ(take_output(), "") << '"' << tc.name << '"';
    }
}

TEST_P(UserFile, UsernumberWithoutTheFile)
{
    remove_tree(dir + "USER");
    EXPECT_EQ(usernumber("JOHN DOE"), 0);
    EXPECT_EQ(take_output(), "\ausernumber: couldn't open " + dir + "USER/NAME.DAT\r\r\n");
}

INSTANTIATE_TEST_SUITE_P(Widths, UserFile, ::testing::Values(25, 30),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Width" + std::to_string(info.param);
                         });

// A record whose 25 name bytes hold no fill at all ends after its 25th byte.
TEST(UserFileBytes, FullLengthNameWithoutFill)
{
    install_fake_platform();
    std::string dir = temp_dir("users");
    make_dirs(dir + "USER");
    std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    write_file(dir + "USER/NAME.DAT", name + "\r\n" + "JOHN DOE" + std::string(17, '\003') + "\r\n");
    door.board_data_dir.assign(dir.c_str());
    kit.name_width = 25;
    EXPECT_STREQ(username(1), name.c_str());
    EXPECT_STREQ(username(2), "JOHN DOE");
    EXPECT_EQ(usernumber(name.c_str()), 1);
    EXPECT_EQ(usernumber("john doe"), 2);
    EXPECT_EQ(take_output(), "");
    restore_platform();
    remove_tree(dir);
}

// printfile opens its path after upper-casing it, so the tests run in a
// directory of their own and name the files relative to it.
class PrintFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        door.caller_term = 3;
        kit.current_attr = 7;
        dir = temp_dir("printfile");
        ASSERT_FALSE(dir.empty());
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_dir = here;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(old_dir.c_str()), 0);
        take_output();
        restore_platform();
        remove_tree(dir);
    }
    std::string dir;
    std::string old_dir;
};

TEST_F(PrintFile, MissingFileNamedInUpperCase)
{
    char path[] = "d:/text/news.txt";
    printfile(path);
    EXPECT_STREQ(path, "D:/TEXT/NEWS.TXT");
    EXPECT_EQ(take_output(), "\r\nFile not Found: D:/TEXT/NEWS.TXT\r\r\n");
}

TEST_F(PrintFile, ShowsTheUpperCasedFileWithItsCodes)
{
    write_file("NEWS.TXT", "\001rRed\001n news\r\n\001h\001ybright\001n\r\n");
    write_file("news.txt", "the lower-case name is not the one shown\r\n");
    char path[] = "news.txt";
    printfile(path);
    EXPECT_STREQ(path, "NEWS.TXT");
    EXPECT_EQ(take_output(), "\r\n\033[31mRed\033[0m news\r\r\n\033[1m\033[33mbright\033[0m\r\r\n");
    EXPECT_EQ(kit.output_aborted, 0);
}

TEST_F(PrintFile, FileOfAnotherCaseIsFound)
{
    make_dirs(dir + "text");
    write_file("text/news.txt", "lower\r\n");
    char path[] = "text/news.txt";
    printfile(path);
    EXPECT_STREQ(path, "TEXT/NEWS.TXT");
    EXPECT_EQ(take_output(), "\r\nlower\r\r\n");
}

TEST_F(PrintFile, EmptyFileWritesOnlyTheLineFeed)
{
    write_file("EMPTY.TXT", "");
    char path[] = "empty.txt";
    printfile(path);
    EXPECT_EQ(take_output(), "\r\n");
}

TEST_F(PrintFile, AbortStopsTheDisplayAndIsClearedAfterwards)
{
    write_file("NEWS.TXT", "not shown\r\n");
    kit.output_aborted = 1;
    char path[] = "NEWS.TXT";
    printfile(path);
    EXPECT_EQ(take_output(), "\r\n");
    EXPECT_EQ(kit.output_aborted, 0);
    printfile(path);
    EXPECT_EQ(take_output(), "\r\nnot shown\r\r\n");
}

// Sparse files, so nothing of their size is written or read: a file longer
// than one read takes is refused before anything is allocated.
TEST_F(PrintFile, FileTooLargeToShowIsRefusedWithTheReadError)
{
    for (off_t size : {off_t{0x80000000}, off_t{0xFFFFFFFF}, off_t{0x100000000}, off_t{0x100000010}}) {
        int fd = open("HUGE.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
        char path[] = "huge.txt";
        printfile(path);
        EXPECT_EQ(take_output(), "\r\n\a\r\r\nPRINTFILE: Error reading " + std::to_string(size) +
                                     " bytes from HUGE.TXT.\r\r\n");
    }
}

struct thousands_case {
    std::uint32_t value;
    const char *expected;
};

TEST(FormatThousands, CommasBetweenGroupsOfThree)
{
    const thousands_case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {10000, "10,000"},
        {100000, "100,000"},
        {999999, "999,999"},
        {1234567, "1,234,567"},
        {1000000000, "1,000,000,000"},
        {4294967295u, "4,294,967,295"},
    };
    for (const thousands_case &tc : cases) {
        // One guard byte in front of the 14 bytes of `out`, some behind.
        char buf[20];
        std::memset(buf, '#', sizeof buf);
        char *out = buf + 1;
        EXPECT_EQ(format_thousands(tc.value, out), out);
        EXPECT_STREQ(out, tc.expected) << tc.value;
        EXPECT_EQ(buf[0], '#') << tc.value << ": byte in front of the result written";
        for (std::size_t i = std::strlen(tc.expected) + 2; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], '#') << tc.value << ": byte " << i - 1 << " written";
    }
}

} // namespace

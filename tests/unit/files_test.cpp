// The small services for host files: line trimming, the decimal and
// hexadecimal conversions, and the directory look-ups.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"

using namespace doorkit;

namespace {

struct text_case {
    const char *name;
    std::string input;
    std::string expected;
};
// googletest finds this overload by argument-dependent lookup and prints the case name; without it
// a failure report would dump the raw bytes of the struct.
void PrintTo(const text_case &c, std::ostream *os) { *os << c.name; }

// googletest accepts letters, digits and underscores in a generated test name, and names must not
// repeat within one suite, so a new row needs a fresh name without spaces.
std::string case_name(const char *name) { return name; }

class TrimLine : public ::testing::TestWithParam<text_case> {};

TEST_P(TrimLine, CutsAtTabAndDropsTrailingControlAndSpace)
{
    // std::string::copy writes no terminator, so the zeroed array has to supply it.
    char buf[128] = {};
    // Fatal on purpose: 127 characters are the most that leave a zero byte at the end, and
    // LongestLine uses all of them.
    ASSERT_LT(GetParam().input.size(), sizeof buf);
    GetParam().input.copy(buf, GetParam().input.size());
    trim_line(buf);
    EXPECT_EQ(std::string(buf), GetParam().expected);
}

// The cut at the first tab comes before the trailing trim: "ABC  \tcomment" becomes "ABC  " and
// then "ABC". Codes up to 32 are trimmed from the end, so 127 stays. HighBytesStay guards the
// comparison itself: where char is signed, 0xe9 is negative and a plain "32 or less" test would
// drop it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimLine,
    ::testing::Values(
        text_case{"TabStartsAComment", "ABC\tcomment here", "ABC"},
        text_case{"SpacesBeforeTheTabGoToo", "ABC  \tcomment", "ABC"},
        text_case{"OnlyTheFirstTabCounts", "A\tB\tC", "A"},
        text_case{"LeadingTab", "\tcomment", ""},
        text_case{"LeadingSpacesStay", "   indented", "   indented"},
        text_case{"InnerSpacesStay", "two  words", "two  words"},
        text_case{"CrLfAndSpacesGo", "line   \r\n", "line"},
        text_case{"LoneLineFeed", "\n", ""},
        text_case{"AllControlCodesUpTo32Go", std::string("x\x01\x1f\x0c\x1b "), "x"},
        text_case{"DeleteIsNotWhiteSpace", "x\x7f", "x\x7f"},
        text_case{"HighBytesStay", "caf\xe9", "caf\xe9"},
        text_case{"OnlySpaces", "    ", ""},
        text_case{"Empty", "", ""},
        text_case{"LongestLine", std::string(127, 'x'), std::string(127, 'x')}),
    [](const auto &info) { return case_name(info.param.name); });

// Shared by the hexadecimal and the decimal suites. The expected value is unsigned and 32 bits
// wide, so rows for too long input state the wrapped result.
struct number_case {
    const char *name;
    std::string input;
    std::uint32_t expected;
};
void PrintTo(const number_case &c, std::ostream *os) { *os << c.name; }

class ParseHex : public ::testing::TestWithParam<number_case> {};

TEST_P(ParseHex, CountsEveryCharacterUpToASpace)
{
    EXPECT_EQ(parse_hex(GetParam().input.c_str()), GetParam().expected);
}

// Each step multiplies by 16 and adds the character's value: "1aF" gives 1, then 26, then 431.
// Nine digits push the first one out of the 32 bits. The odd rows follow from the low four bits: z
// is 0x7a, 10 plus 9 for a letter makes 19; a line feed is 0x0a and no letter, so it adds 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHex,
    ::testing::Values(
        number_case{"MixedCase", "1aF", 431},
        number_case{"Empty", "", 0},
        number_case{"StopsAtSpace", "12 34", 18},
        number_case{"LeadingSpaceGivesZero", " 12", 0},
        number_case{"Digits", "0123456789", 0x23456789u},
        number_case{"UpperLetters", "ABCDEF", 0xABCDEFu},
        number_case{"LowerLetters", "abcdef", 0xABCDEFu},
        number_case{"Largest", "FFFFFFFF", 0xFFFFFFFFu},
        number_case{"KeepsLow32Bits", "123456789", 0x23456789u},
        // No character is refused: G is 0x47, low bits 7, plus 9.
        number_case{"OtherLettersCountByTheRule", "1G", 0x20},
        number_case{"LowerOtherLetter", "z", 19},
        number_case{"LineFeedCountsAsTen", "1\n", 0x1A}),
    [](const auto &info) { return case_name(info.param.name); });

class ParseNumber : public ::testing::TestWithParam<number_case> {};

TEST_P(ParseNumber, DecimalModulo2To32)
{
    EXPECT_EQ(parse_number(GetParam().input.c_str()), GetParam().expected);
}

// Unlike the hexadecimal conversion, leading spaces and tabs are skipped here, then one sign may
// follow, and digits must come directly after it: "- 5" and "--5" give 0. A minus negates modulo 2
// to the 32, so "-1" is 4294967295. LongNumber is 99999999999 less 23 times 4294967296, which
// leaves 1215752191.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseNumber,
    ::testing::Values(
        number_case{"Plain", "123", 123},
        number_case{"Empty", "", 0},
        number_case{"NoDigits", "abc", 0},
        number_case{"LeadingSpaces", "   42", 42},
        number_case{"LeadingTab", "\t42", 42},
        number_case{"PlusSign", "+7", 7},
        number_case{"MinusOne", "-1", 4294967295u},
        number_case{"MinusZero", "-0", 0},
        number_case{"StopsAtNonDigit", "12abc", 12},
        number_case{"StopsAtSpace", "1 2", 1},
        number_case{"StopsAtLineFeed", "300\n", 300},
        number_case{"SignAloneGivesZero", "- 5", 0},
        number_case{"TwoSignsGiveZero", "--5", 0},
        number_case{"Largest", "4294967295", 4294967295u},
        number_case{"WrapsAt2To32", "4294967296", 0},
        number_case{"WrapsPastIt", "4294967297", 1},
        number_case{"LongNumber", "99999999999", 1215752191u},
        number_case{"LeadingZeros", "0001", 1}),
    [](const auto &info) { return case_name(info.param.name); });

class FileLookup : public ::testing::Test {
protected:
    // The tests append names to dir without a separator, so they count on temp_dir returning a
    // path that ends in a slash.
    void SetUp() override { dir = temp_dir("files"); }
    void TearDown() override { remove_tree(dir); }
    std::string dir;
};

TEST_F(FileLookup, NormalFileFoundWithItsSize)
{
    write_file(dir + "NAME.DAT", std::string(1234, 'x'));
    EXPECT_TRUE(file_exists((dir + "NAME.DAT").c_str()));
    EXPECT_EQ(file_size((dir + "NAME.DAT").c_str()), 1234);
}

// Size 0 must stay distinct from the -1 of a missing file, or a caller could not tell the two
// apart.
TEST_F(FileLookup, EmptyFileExistsWithSizeZero)
{
    write_file(dir + "EMPTY.DAT", "");
    EXPECT_TRUE(file_exists((dir + "EMPTY.DAT").c_str()));
    EXPECT_EQ(file_size((dir + "EMPTY.DAT").c_str()), 0);
}

TEST_F(FileLookup, MissingFileIsNotFound)
{
    EXPECT_FALSE(file_exists((dir + "MISSING.DAT").c_str()));
    EXPECT_EQ(file_size((dir + "MISSING.DAT").c_str()), -1);
    // Here the parent directories are missing too, so the look-up fails before it reaches the last
    // name.
    EXPECT_FALSE(file_exists((dir + "NO/SUCH/DIR.DAT").c_str()));
    EXPECT_EQ(file_size((dir + "NO/SUCH/DIR.DAT").c_str()), -1);
}

TEST_F(FileLookup, DirectoriesAndOtherKindsDoNotCount)
{
    make_dirs(dir + "MSGS");
    // Opening a FIFO for reading normally blocks until a writer comes, so a look-up that opened
    // the path instead of asking for its kind could hang here.
    ASSERT_EQ(mkfifo((dir + "PIPE").c_str(), 0600), 0);
    for (const std::string name : {"MSGS", "MSGS/", "PIPE"}) {
        EXPECT_FALSE(file_exists((dir + name).c_str())) << name;
        EXPECT_EQ(file_size((dir + name).c_str()), -1) << name;
    }
}

} // namespace

namespace {

// A directory and a file name make one path of up to 255 characters; a
// longer one is reported and gives the empty path, which opens nothing,
// never a cut one that names another file.
struct join_case {
    const char *name;
    // Counts both slashes, so it must be at least 2; a smaller value would wrap around in the
    // subtraction that builds the directory name.
    std::size_t dir_length;
    const char *file;
    bool fits;
};

class JoinPath : public ::testing::TestWithParam<join_case> {
protected:
    // The fake platform collects the output, which lets the test compare the report byte for byte.
    void SetUp() override { install_fake_platform(); }
};

TEST_P(JoinPath, FitsWholeOrNotAtAll)
{
    const join_case &c = GetParam();
    const std::string dir = "/" + std::string(c.dir_length - 2, 'd') + "/";
    path_text path = join_path(dir.c_str(), c.file);
    if (c.fits) {
        EXPECT_EQ(std::string(path.c_str()), dir + c.file);
        // A path that fits must also be silent.
        EXPECT_EQ(take_output(), "");
    } else {
        EXPECT_STREQ(path.c_str(), "");
        // The report gives the full length and the uncut path, though the returned path is empty.
        EXPECT_EQ(take_output(), "\r\r\nPath too long (" + std::to_string(dir.size() + std::strlen(c.file)) +
                                     " characters, at most 255): " + dir + c.file + "\r\r\n");
    }
}

// Directory and file lengths add up around the limit: 247 + 8 is 255 and fits, 248 + 8 is 256 and
// does not, and 243 + 13 is 256 again with a subdirectory in the file part.
INSTANTIATE_TEST_SUITE_P(Lengths, JoinPath,
                         ::testing::Values(join_case{"Short", 10, "XTRN.DAT", true},
                                           join_case{"Exactly255", 247, "XTRN.DAT", true},
                                           join_case{"OneOver", 248, "XTRN.DAT", false},
                                           join_case{"DirectoryAlone255", 255, "", true},
                                           join_case{"MessageFileOver", 243, "MSGS/0001.MSG", false}),
                         [](const ::testing::TestParamInfo<join_case> &info) { return std::string(info.param.name); });

} // namespace

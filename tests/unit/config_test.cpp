// QUIZGATE.CFG as the verifier reads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "board_writer.h"
#include "config_file.h"
#include "fake_platform.h"

using namespace doorkit;

// QUIZGATE.CFG as the door reads it.
static quizgate_config door_config;

namespace {

// The Ctrl-A byte, value 1, that stands before each colour letter: A + "h" + A + "c" is four
// bytes.
const std::string A = "\001";

// Gives each test its own directory and an empty configuration. load() takes the text through the
// same two steps for every test, raw lines first and then conversion, and the test looks at the
// fields in door_config.
class ConfigReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        dir = temp_dir("cfg");
        // door_config is static and outlives a test; without this, a field that a conversion
        // leaves alone would show the value of an earlier test.
        door_config = quizgate_config{};
    }
    void TearDown() override { remove_tree(dir); }

    // Writes the lines with CR LF and reads them through the verifier's reader.
    void load(const std::vector<std::string> &lines, const std::string &tail = "")
    {
        std::string path = dir + "QUIZGATE.CFG";
        // The tail goes behind the last CR LF and gets no line end of its own, which is how a test
        // makes an unfinished last line.
        write_file(path, join_lines(lines) + tail);
        cfg_raw_lines raw;
        // A failed ASSERT in a helper leaves the helper, not the test: the caller goes on with
        // converted still false.
        ASSERT_EQ(read_cfg_lines(path.c_str(), raw), CFG_READ_OK);
        converted = convert_verifier_config(raw, door_config);
    }

    std::string dir;
    // The result of the conversion, false until load() has got that far. Refused directories are
    // the case where it must stay false.
    bool converted = false;
};

} // namespace

TEST_F(ConfigReader, SampleFileFillsEveryField)
{
    std::vector<std::string> lines = sample_config_lines();
    lines[2] = "ABC";
    lines[9] = "XYZ";
    lines[10] = "E1";
    lines[13] = "R4";
    lines[14] = "-1000";
    lines[16] = "0001";
    load(lines);
    const quizgate_config &c = door_config;
    EXPECT_STREQ(c.run_chance.c_str(), "2");
    EXPECT_STREQ(c.reduce_level.c_str(), "10");
    EXPECT_STREQ(c.flags_add[0].c_str(), "ABC");
    EXPECT_STREQ(c.flags_remove[3].c_str(), "XYZ");
    EXPECT_STREQ(c.exempt_add.c_str(), "E1");
    EXPECT_STREQ(c.restrict_remove.c_str(), "R4");
    EXPECT_STREQ(c.credits.c_str(), "-1000");
    EXPECT_STREQ(c.notify_path.c_str(), "../data/MSGS/");
    EXPECT_STREQ(c.notify_user.c_str(), "0001");
    EXPECT_STREQ(log_file_path(c).c_str(), "../logs/QUIZGATE.LOG");
    EXPECT_EQ(skip_level_value(c), 60);
    EXPECT_STREQ(c.questions.c_str(), "YYY");
    EXPECT_EQ(std::string(c.header_color_a[0].c_str()), A + "h" + A + "c");
    EXPECT_EQ(std::string(c.header_color_b[0].c_str()), A + "h" + A + "y");
    EXPECT_EQ(std::string(c.prompt_color.c_str()), A + "h" + A + "w");
    EXPECT_EQ(std::string(c.notice_color_b[2].c_str()), A + "h" + A + "w");
    EXPECT_EQ(std::string(c.wrong_msg.c_str()), A + "h" + A + "rThat is not what the board has on file.");
    EXPECT_EQ(std::string(c.failed_msg.c_str()), A + "h" + A + "iYou have FAILED the caller verification.");
}

// One line of the sample replaced and the field it should produce, so a row fails for that line
// alone.
struct line_case {
    const char *name;
    int line;             // 1-based file line
    std::string text;
    std::string expected; // what the field holds
};

// ConfigReader already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ConfigLine : public ConfigReader, public ::testing::WithParamInterface<line_case> {};

// Which field each case reads back.
static std::string field_of(int line)
{
    const quizgate_config &c = door_config;
    switch (line) {
    case 1: return c.run_chance.c_str();
    case 3: return c.flags_add[0].c_str();
    case 15: return c.credits.c_str();
    case 16: return c.notify_path.c_str();
    case 17: return c.notify_user.c_str();
    case 18: return c.log_dir.empty() ? "" : log_file_path(c).c_str(); // a refused directory names no file
    case 19: return std::to_string(skip_level_value(c));
    case 20: return c.questions.c_str();
    // The bar shows where the line was split: "|" at the end means the second colour is empty.
    case 21: return std::string(c.header_color_a[0].c_str()) + "|" + c.header_color_b[0].c_str();
    case 24: return c.prompt_color.c_str();
    case 28: return c.wrong_msg.c_str();
    }
    // A line with no case above yields a text that no row expects, so a forgotten case fails
    // instead of matching an empty field.
    return "?";
}

TEST_P(ConfigLine, ConvertsAsItsLineSays)
{
    const line_case &tc = GetParam();
    std::vector<std::string> lines = sample_config_lines();
    lines[static_cast<std::size_t>(tc.line - 1)] = tc.text;
    load(lines);
    EXPECT_EQ(field_of(tc.line), tc.expected);
}

// The order of cutting and trimming differs by field. Flags are cut first, so the spaces left at
// the cut still go and 25 letters remain; the prompt is trimmed first and then cut, so three
// leading spaces leave room for just one colour code out of two. Skip level 200 keeps its low
// eight bits: 200 - 256 = -56. Directories may fill a path of 255 with their file name: 243 + 12
// for QUIZGATE.LOG, 247 + 8 for 0001.MSG. The third pair's second part is cut to five bytes and so
// ends in a lone Ctrl-A.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigLine,
    ::testing::Values(
        line_case{"FlagsCutThenTrimmed", 3, "ABCDEFGHIJKLMNOPQRSTUVWXY  0123456789abcd", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        line_case{"TabEndsAField", 3, "ABC\tcomment", "ABC"},
        line_case{"LeadingSpacesStay", 3, "  AB", "  AB"},
        line_case{"RunChanceTwoCharacters", 1, "123", "12"},
        line_case{"CreditsTenCharacters", 15, "-123456789012", "-123456789"},
        line_case{"NotifyPathBackslashes", 16, "D:\\CRVN\\DATA\\MSGS\\", "D:/CRVN/DATA/MSGS/"},
        line_case{"NotifyUserFourDigits", 17, "0001  ", "0001"},
        // One more than four: a line that names no user is not cut into one.
        line_case{"NotifyUserLongerKeepsAFifth", 17, "000123", "00012"},
        line_case{"LogPathGetsFileName", 18, "D:\\CRVN\\LOGS\\", "D:/CRVN/LOGS/QUIZGATE.LOG"},
        line_case{"LogPathLongerThan27Whole", 18, "/a/very/long/path/for/the/logs/", "/a/very/long/path/for/the/logs/QUIZGATE.LOG"},
        // The longest directories: the file named behind each fits a path of 255.
        line_case{"LogPath243Whole", 18, "/" + std::string(241, 'L') + "/  \tcomment", "/" + std::string(241, 'L') + "/QUIZGATE.LOG"},
        line_case{"NotifyPath247Whole", 16, "\\" + std::string(245, 'n') + "\\", "/" + std::string(245, 'n') + "/"},
        // what the reader took before: spaces after a short path go with the trim
        line_case{"ShortPathTrailingSpacesPast27", 16, "/bbs/msgs/" + std::string(40, ' '), "/bbs/msgs/"},
        line_case{"SkipLevel90", 19, "90", "90"},
        line_case{"SkipLevelEmpty", 19, "", "0"},
        line_case{"SkipLevelSpaceAndSign", 19, "  -5x", "-5"},
        line_case{"SkipLevelLowEightBits", 19, "200", "-56"},
        line_case{"SkipLevelNoDigits", 19, "abc", "0"},
        line_case{"QuestionsUpToALetterEachKind", 20, "ynyYnN", "ynyYn"},
        line_case{"PairOfTwoCodesEach", 21, A + "h" + A + "b" + A + "y" + A + "h", A + "h" + A + "b|" + A + "y" + A + "h"},
        line_case{"PairWithOneColour", 21, A + "h", A + "h|"},
        // The trim also takes a Ctrl-A that ends up last in the first part.
        line_case{"PairShortFirstMovesSplit", 21, A + "hx" + A + "y", A + "hx|y"},
        line_case{"PairPartsCutToFive", 21, A + "h" + A + "b" + A + "y" + A + "h" + A + "c" + A + "r",
                  A + "h" + A + "b|" + A + "y" + A + "h" + A},
        line_case{"PromptTrimThenCut", 24, "   " + A + "h" + A + "w", "   " + A + "h"},
        line_case{"WrongMessageEightyWhole", 28, std::string(79, 'w') + "!", std::string(79, 'w') + "!"},
        line_case{"WrongMessageTrimmedFirst", 28, "  Wrong!   ", "  Wrong!"}),
    [](const ::testing::TestParamInfo<line_case> &info) { return std::string(info.param.name); });

// A directory that does not fit its field whole with the file named behind
// it (0001.MSG, QUIZGATE.LOG) is refused, never cut: the field stays empty
// and the conversion fails after naming the line.
struct long_dir_case {
    const char *name;
    int line;
    std::string text;
    // The limit named in the message: 247 for the notify directory, 243 for the log directory.
    int longest;
};

class LongDirectory : public ConfigReader, public ::testing::WithParamInterface<long_dir_case> {};

TEST_P(LongDirectory, IsRefusedWithItsLineNumber)
{
    const long_dir_case &tc = GetParam();
    std::vector<std::string> lines = sample_config_lines();
    lines[static_cast<std::size_t>(tc.line - 1)] = tc.text;
    load(lines);
    EXPECT_FALSE(converted);
    EXPECT_EQ(field_of(tc.line), "");
    const std::string refusal = "QUIZGATE.CFG line " + std::to_string(tc.line) + ": the directory is longer than " +
                                std::to_string(tc.longest) + " characters";
    // Compares the whole output, so a second message or a stray line fails too.
    EXPECT_EQ(take_output(), "\r\r\n" + refusal + "\r\r\n");
    // The operator's log gets it too: the door cannot run without it.
    EXPECT_EQ(fake.operator_lines, std::vector<std::string>{refusal});
    // The other lines are read as ever.
    EXPECT_STREQ(door_config.notify_user.c_str(), "0001");
    EXPECT_STREQ(door_config.questions.c_str(), "YYY");
}

// Notify248 and Log244 are one character over their limits. LogOver1023Spaces would trim down to
// "/a/", as the 40 spaces in the table above do, but the line is longer than the reader holds, so
// it is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, LongDirectory,
    ::testing::Values(long_dir_case{"Notify248", 16, "/" + std::string(246, 'n') + "/", 247},
                      long_dir_case{"Log244", 18, "/" + std::string(242, 'l') + "/", 243},
                      long_dir_case{"Notify256", 16, "/" + std::string(254, 'n') + "/", 247},
                      // longer than the reader holds: counted as too long, whatever follows
                      long_dir_case{"NotifyOver1023", 16, "/a/" + std::string(1100, ' ') + "x", 247},
                      long_dir_case{"LogOver1023Spaces", 18, "/a/" + std::string(1100, ' '), 243}),
    [](const ::testing::TestParamInfo<long_dir_case> &info) { return std::string(info.param.name); });

// The verifier cannot run without its directories: the message, a pause,
// and the end of the run as a start-up failure.
TEST_F(ConfigReader, VerifierEndsWithCodeOneOnALongDirectory)
{
    std::vector<std::string> lines = sample_config_lines();
    lines[17] = "/" + std::string(300, 'l') + "/";
    write_file(dir + "QUIZGATE.CFG", join_lines(lines));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // load_config takes no path and looks in the current directory, so the test has to move there
    // first.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The key that answers the pause after the message, queued before the child starts.
    type_keys("x");
    EXPECT_EXIT(load_config(door_config), ::testing::ExitedWithCode(1),
                ::testing::HasSubstr("QUIZGATE.CFG line 18: the directory is longer than 243 characters"));
    // The move was made in the test's own process; go back before TearDown removes the directory.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(ConfigReader, NoticeNameFitsBehindTheLongestDirectory)
{
    std::vector<std::string> lines = sample_config_lines();
    // 1 + 245 + 1 = 247 characters, the longest directory the conversion accepts.
    lines[15] = "/" + std::string(245, 'n') + "/";
    load(lines);
    ASSERT_TRUE(converted);
    // "0001" and ".MSG" add 8 characters, so the name comes to 255. If notice_name_length were too
    // small for them, the comparison below would fail.
    fixed_text<cfg_dir_text::capacity() + notice_name_length> name; // as large as the field it is built in
    name.assign(door_config.notify_path.c_str());
    name.append("0001");
    name.append(".MSG");
    EXPECT_EQ(std::string(name.c_str()), lines[15] + "0001.MSG");
}

TEST_F(ConfigReader, LongLineDoesNotShiftTheLinesAfterIt)
{
    std::vector<std::string> lines = sample_config_lines();
    lines[27] = std::string(120, 'w');
    lines[28] = "Failed!";
    load(lines);
    EXPECT_EQ(std::string(door_config.wrong_msg.c_str()), std::string(80, 'w'));
    EXPECT_STREQ(door_config.failed_msg.c_str(), "Failed!");
}

TEST_F(ConfigReader, ShortFileLeavesMissingLinesEmpty)
{
    std::vector<std::string> lines = sample_config_lines();
    lines.resize(10);
    load(lines);
    EXPECT_STREQ(door_config.flags_remove[3].c_str(), lines[9].c_str());
    EXPECT_TRUE(door_config.exempt_add.empty());
    // With no directory, the log's name stands alone and so refers to the current directory.
    EXPECT_STREQ(log_file_path(door_config).c_str(), "QUIZGATE.LOG");
    EXPECT_EQ(skip_level_value(door_config), 0);
    EXPECT_TRUE(door_config.questions.empty());
    EXPECT_TRUE(door_config.header_color_a[0].empty());
    EXPECT_TRUE(door_config.failed_msg.empty());
}

TEST_F(ConfigReader, LastLineWithoutLineEndIsRead)
{
    std::vector<std::string> lines = sample_config_lines();
    // The sample's last line is the failed message. It is taken off and put back as the tail,
    // without CR LF.
    lines.pop_back();
    load(lines, "Last words");
    EXPECT_STREQ(door_config.failed_msg.c_str(), "Last words");
}

// load_config ends the run; the messages reach the caller first.
class ConfigLoad : public ConfigReader {
protected:
    // Called inside EXPECT_EXIT it moves just the child, so the test's own directory stays as it
    // was; a test that calls it directly has to go back itself.
    void in_dir() { ASSERT_EQ(chdir(dir.c_str()), 0); }
};

TEST_F(ConfigLoad, MissingFileReportsPausesTwiceAndEndsWithOne)
{
    door.caller_term = 3;
    door.caller_rows = 24;
    // Two keys for two pauses: one after the failure to open the file, one after the conversion
    // error that follows it.
    type_keys("xy");
    EXPECT_EXIT(
        {
            in_dir();
            load_config(door_config);
        },
        ::testing::ExitedWithCode(1),
        "Error.* opening QUIZGATE.CFG\r\r\n.*Make sure the file QUIZGATE.CFG exists in the current "
        "directory, /.*Hit a key.*Error.* converting quizgate.cfg to stream\r\r\n.*Hit a key");
}

// Opening succeeds here, so the message about opening must not appear. The pattern's "^" checks
// that the conversion error is the first thing written, and one key is enough for the single
// pause.
TEST_F(ConfigLoad, UnreadableFileReportsConversionOnly)
{
    make_dirs(dir + "QUIZGATE.CFG"); // opens, but cannot be read
    type_keys("x");
    // Should load_config return, the child ends with 9, which cannot be mistaken for the expected
    // 1.
    EXPECT_EXIT(
        {
            in_dir();
            load_config(door_config);
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(1), "^Error converting quizgate.cfg to stream\r\r\n\\[Hit a key\\] ");
}

TEST_F(ConfigLoad, ReadableFileLoads)
{
    write_file(dir + "QUIZGATE.CFG", join_lines(sample_config_lines()));
    // load_config runs in the test's own process this time, since it should return, so the current
    // directory is saved and restored before TearDown removes dir.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    in_dir();
    load_config(door_config);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_STREQ(door_config.questions.c_str(), "YYY");
    // A configuration that loads says nothing to the caller and waits for no key.
    EXPECT_EQ(take_output(), "");
}

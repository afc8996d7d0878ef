// The sample QUIZGATE.CFG that is installed for system operators: it is
// byte for byte what the installer writes for its values, and the door
// reads every line as its explanation says.
#include <gtest/gtest.h>

#include "board_writer.h"
#include "config_file.h"
#include "fake_platform.h"

using namespace doorkit;

// QUIZGATE.CFG as the door reads it.
static quizgate_config door_config;

namespace {

const std::string A = "\001";

class SampleConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        dir = temp_dir("sample-cfg");
    }
    void TearDown() override { remove_tree(dir); }
    std::string dir;
};

} // namespace

TEST_F(SampleConfig, IsWhatTheInstallerWritesForItsValues)
{
    quizgate_config config{};
    ASSERT_EQ(read_setup_config(QUIZGATE_SAMPLE_CFG, config), CFG_READ_OK);
    std::string rewritten = dir + "QUIZGATE.CFG";
    ASSERT_TRUE(write_setup_config(config, rewritten.c_str()));
    EXPECT_EQ(read_file(rewritten), read_file(QUIZGATE_SAMPLE_CFG));
}

TEST_F(SampleConfig, TheDoorReadsEveryLineAsExplained)
{
    cfg_raw_lines raw;
    ASSERT_EQ(read_cfg_lines(QUIZGATE_SAMPLE_CFG, raw), CFG_READ_OK);
    door_config = quizgate_config{};
    convert_verifier_config(raw, door_config);
    const quizgate_config &c = door_config;
    EXPECT_STREQ(c.run_chance.c_str(), "5");
    EXPECT_STREQ(c.reduce_level.c_str(), "10");
    EXPECT_STREQ(c.credits.c_str(), "0");
    EXPECT_STREQ(c.notify_path.c_str(), "/bbs/data/MSGS/");
    EXPECT_STREQ(c.notify_user.c_str(), "0001");
    EXPECT_STREQ(log_file_path(c).c_str(), "/bbs/logs/QUIZGATE.LOG");
    EXPECT_EQ(skip_level_value(c), 60);
    EXPECT_STREQ(c.questions.c_str(), "YYY");
    // Every pair line splits into two whole codes each.
    EXPECT_EQ(std::string(c.header_color_a[0].c_str()) + "|" + c.header_color_b[0].c_str(),
              A + "h" + A + "c|" + A + "h" + A + "y");
    EXPECT_EQ(std::string(c.header_color_a[2].c_str()) + "|" + c.header_color_b[2].c_str(),
              A + "n" + A + "b|" + A + "h" + A + "m");
    EXPECT_EQ(std::string(c.notice_color_a[0].c_str()) + "|" + c.notice_color_b[0].c_str(),
              A + "h" + A + "r|" + A + "h" + A + "y");
    EXPECT_EQ(std::string(c.prompt_color.c_str()), A + "h" + A + "w");
    EXPECT_EQ(std::string(c.failed_msg.c_str()), A + "h" + A + "iYou have FAILED the caller verification.");
}

// A new file starts from the sample's values: the installer's built-in
// copy writes the installed sample byte for byte.
TEST_F(SampleConfig, NewFileStartsFromTheSample)
{
    quizgate_config config{};
    config.run_chance.assign("9");
    sample_setup_config(config);
    std::string written = dir + "QUIZGATE.CFG";
    ASSERT_TRUE(write_setup_config(config, written.c_str()));
    EXPECT_EQ(read_file(written), read_file(QUIZGATE_SAMPLE_CFG));
}

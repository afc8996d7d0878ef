// A link planted where the door or the kit writes a host file (the log, the
// notice, a node's or a user's message file) or takes a message file in: it
// is refused with an error on the caller's line and standard error, never
// written, emptied or shown through, and a dangling one creates nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit_state.h"
#include "board_writer.h"
#include "failure_board.h"
#include "config_file.h"
#include "fake_platform.h"
#include "test_dirs.h"
#include "verifier.h"

using namespace doorkit;

namespace {

struct link_case {
    const char *name;
    const char *file;              // where the link is planted, below the board
    std::function<void()> act;     // what writes or reads there
    const char *caller_text;       // what the caller's line shows
};

void PrintTo(const link_case &c, std::ostream *os) { *os << c.name; }

const link_case cases[] = {
    {"Log", "logs/QUIZGATE.LOG", [] { send_notice(); }, "opening logs/QUIZGATE.LOG"},
    {"Notice", "data/MSGS/0001.MSG", [] { send_notice(); }, "opening data/MSGS/0001.MSG"},
    {"NodeMessageFile", "data/MSGS/N002.MSG", [] { put_node_msg(2, "hello\r\n"); },
     "Couldn't open data/MSGS/N002.MSG for append"},
    {"UserMessageFile", "data/MSGS/0003.MSG", [] { put_user_msg(3, "hello\r\n"); },
     "Error opening/creating data/MSGS/0003.MSG"},
    {"UserMessagesRead", "data/MSGS/0007.MSG", [] { read_user_msgs(7); }, "data/MSGS/0007.MSG"},
    {"NodeMessagesRead", "data/MSGS/N001.MSG", [] { read_node_msgs(); }, "data/MSGS/N001.MSG"},
};

class PlantedLink : public ::testing::TestWithParam<link_case> {
protected:
    void SetUp() override
    {
        install_fake_platform();
        fake.answer_unscripted = "\r";
        root = temp_dir("links");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(home.keep());
        ASSERT_EQ(chdir(root.c_str()), 0);
        make_failure_board(flag_user_msg | flag_node_msg);
        make_dirs("elsewhere");
        ASSERT_GE(kit.node_handle, 0);
        door.caller_term = 0;
    }
    void TearDown() override
    {
        if (kit.node_handle >= 0)
            close(kit.node_handle);
        kit.node_handle = -1;
        take_output();
        EXPECT_TRUE(home.go_back()) << home.path();
        restore_platform();
        remove_tree(root);
    }

    std::string root;
    cwd_keeper home;
};

TEST_P(PlantedLink, ToAFileIsRefusedAndTheFileKeepsItsBytes)
{
    const link_case &c = GetParam();
    const std::string target = root + "/elsewhere/target";
    write_file(target, "the target's own bytes\r\n");
    ASSERT_EQ(symlink(target.c_str(), c.file), 0);

    c.act();

    std::string out = take_output();
    EXPECT_NE(out.find(c.caller_text), std::string::npos) << out;
    EXPECT_EQ(read_file(target), "the target's own bytes\r\n");
    bool told = false;
    for (const std::string &line : fake.operator_lines)
        told = told || (line.find(c.file) != std::string::npos && line.find("symbolic link") != std::string::npos);
    EXPECT_TRUE(told) << testing::PrintToString(fake.operator_lines);
}

TEST_P(PlantedLink, DanglingCreatesNothing)
{
    const link_case &c = GetParam();
    const std::string target = root + "/elsewhere/not-yet";
    ASSERT_EQ(symlink(target.c_str(), c.file), 0);

    c.act();

    take_output();
    EXPECT_FALSE(path_exists(target));
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedLink, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<link_case> &info) { return info.param.name; });

} // namespace

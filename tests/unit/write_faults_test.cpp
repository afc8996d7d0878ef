// Every write path of both programs against a failing disk: the n-th write,
// sync, close or rename of the file fails (ENOSPC, EIO, a short count
// followed by a full disk). For each, the failure is reported, success is
// never claimed, and the file holds exactly its old bytes or its complete
// new bytes, with no temporary file left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ostream>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit_state.h"
#include "board_writer.h"
#include "config_file.h"
#include "fake_platform.h"
#include "failure_board.h"
#include "file_faults.h"
#include "doorkit/platform.h"
#include "test_dirs.h"
#include "verifier.h"

using namespace doorkit;

namespace {

std::string flushed_output()
{
    out_flush();
    return fake.output;
}

bool node_2_has(std::uint16_t flag)
{
    node_record r{};
    return read_node(2, r, false) && (r.flags & flag) != 0;
}

// Each runs one write and tells whether it claimed success.
bool write_moduser()
{
    write_account_change();
    return flushed_output().find("Error") == std::string::npos;
}

bool append_notice()
{
    send_notice();
    return flushed_output().find("Message Sent to Sysop") != std::string::npos;
}

bool append_log()
{
    send_notice();
    return flushed_output().find("Log Updated") != std::string::npos;
}

bool append_node_message()
{
    put_node_msg(2, "\001hNode  1: hello\r\n");
    return node_2_has(flag_node_msg);
}

bool append_user_message()
{
    put_user_msg(3, "\001hNode  1: hello\r\n");
    return node_2_has(flag_user_msg);
}

bool change_node_record() { return change_node_flags(2, 0x0100, 0); }

bool write_cfg()
{
    quizgate_config config;
    if (read_setup_config("door/QUIZGATE.CFG", config) != CFG_READ_OK)
        return false;
    config.credits.assign("-42");
    return write_setup_config(config, "door/QUIZGATE.CFG");
}

struct write_path {
    const char *name;
    const char *file;    // holds its old or its complete new bytes afterwards
    const char *old_bytes; // null: the board's own
    bool (*write)();
    const char *report;  // what the failure's report holds (null: none, the result tells)
};

const write_path paths[] = {
    {"Moduser", "node1/MODUSER.DAT", "the host's last account change\r\n", write_moduser,
     "writing node1/MODUSER.DAT"},
    {"Notice", "data/MSGS/0001.MSG", "an earlier notice\r\n", append_notice, "writing data/MSGS/0001.MSG"},
    {"Log", "logs/QUIZGATE.LOG", "an earlier entry\r\n", append_log, "writing logs/QUIZGATE.LOG"},
    {"NodeMessageFile", "data/MSGS/N002.MSG", "an earlier message\r\n", append_node_message,
     "Error writing 18 bytes to data/MSGS/N002.MSG"},
    {"UserMessageFile", "data/MSGS/0003.MSG", "an earlier message\r\n", append_user_message,
     "Error writing 18 bytes to data/MSGS/0003.MSG"},
    {"NodeRecord", "ctrl/NODE.DAB", nullptr, change_node_record, "Error writing NODE.DAB for node 2"},
    {"QuizgateCfg", "door/QUIZGATE.CFG", nullptr, write_cfg, nullptr},
};

enum after { OLD_BYTES, NEW_BYTES };

struct fault_case {
    const char *path;  // name in `paths`
    const char *name;
    file_fault fault;
    after holds;
};

void PrintTo(const fault_case &c, std::ostream *os) { *os << c.path << c.name; }

file_fault fails(file_step step, int error, int nth = 1)
{
    file_fault f;
    f.step = step;
    f.error = error;
    f.nth = nth;
    return f;
}

// A write that takes a few bytes, then a disk that stays full.
file_fault short_then_full(file_step step, int nth = 1)
{
    file_fault f = fails(step, ENOSPC, nth);
    f.short_count = 5;
    f.count = 0;
    return f;
}

// The notice is the first file send_notice writes, the log the second.
const fault_case cases[] = {
    {"Moduser", "WriteNoSpace", fails(file_step::write, ENOSPC), OLD_BYTES},
    {"Moduser", "WriteIoError", fails(file_step::write, EIO), OLD_BYTES},
    {"Moduser", "ShortWriteThenFull", short_then_full(file_step::write), OLD_BYTES},
    {"Moduser", "SyncIoError", fails(file_step::sync, EIO), OLD_BYTES},
    {"Moduser", "CloseIoError", fails(file_step::close, EIO), OLD_BYTES},
    {"Moduser", "RenameIoError", fails(file_step::rename, EIO), OLD_BYTES},
    {"Notice", "WriteNoSpace", fails(file_step::write, ENOSPC), OLD_BYTES},
    {"Notice", "ShortWriteThenFull", short_then_full(file_step::write), OLD_BYTES},
    {"Notice", "SyncIoError", fails(file_step::sync, EIO), OLD_BYTES},
    {"Notice", "CloseIoError", fails(file_step::close, EIO), OLD_BYTES},
    {"Log", "WriteNoSpace", fails(file_step::write, ENOSPC, 2), OLD_BYTES},
    {"Log", "ShortWriteThenFull", short_then_full(file_step::write, 2), OLD_BYTES},
    {"Log", "SyncIoError", fails(file_step::sync, EIO, 2), OLD_BYTES},
    {"Log", "CloseIoError", fails(file_step::close, EIO, 2), OLD_BYTES},
    {"NodeMessageFile", "WriteNoSpace", fails(file_step::write, ENOSPC), OLD_BYTES},
    {"NodeMessageFile", "ShortWriteThenFull", short_then_full(file_step::write), OLD_BYTES},
    {"NodeMessageFile", "CloseIoError", fails(file_step::close, EIO), OLD_BYTES},
    {"UserMessageFile", "WriteIoError", fails(file_step::write, EIO), OLD_BYTES},
    {"UserMessageFile", "ShortWriteThenFull", short_then_full(file_step::write), OLD_BYTES},
    {"UserMessageFile", "CloseIoError", fails(file_step::close, EIO), OLD_BYTES},
    {"NodeRecord", "WriteIoError", fails(file_step::pwrite, EIO), OLD_BYTES},
    // Seven bytes of the new record, then an error: the old bytes go back.
    {"NodeRecord", "ShortWriteThenIoError",
     [] {
         file_fault f = fails(file_step::pwrite, EIO);
         f.short_count = 7;
         f.count = 2;
         return f;
     }(),
     OLD_BYTES},
    {"QuizgateCfg", "WriteNoSpace", fails(file_step::write, ENOSPC), OLD_BYTES},
    {"QuizgateCfg", "ShortWriteThenFull", short_then_full(file_step::write), OLD_BYTES},
    {"QuizgateCfg", "SyncIoError", fails(file_step::sync, EIO), OLD_BYTES},
    {"QuizgateCfg", "CloseIoError", fails(file_step::close, EIO), OLD_BYTES},
    {"QuizgateCfg", "RenameIoError", fails(file_step::rename, EIO), OLD_BYTES},
};

const write_path &path_of(const fault_case &c)
{
    for (const write_path &p : paths)
        if (std::string(p.name) == c.path)
            return p;
    return paths[0];
}

std::string dir_of(const std::string &file) { return file.substr(0, file.rfind('/') + 1); }

class WriteFault : public ::testing::TestWithParam<fault_case> {
protected:
    void SetUp() override
    {
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_dir = here;
        root = temp_dir("write-faults");
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(chdir(root.c_str()), 0);
    }
    void TearDown() override
    {
        disarm_file_faults();
        if (kit.node_handle > 0)
            close(kit.node_handle);
        take_output();
        EXPECT_EQ(chdir(old_dir.c_str()), 0);
        remove_tree(root);
    }

    // A fresh board in the current directory, with the file's old bytes.
    void fresh_board(const write_path &p)
    {
        if (kit.node_handle > 0)
            close(kit.node_handle);
        for (const char *sub : {"node1", "node2", "ctrl", "data", "door", "logs"})
            remove_tree(sub);
        install_fake_platform();
        make_failure_board();
        if (p.old_bytes)
            write_file(p.file, p.old_bytes);
    }

    std::string old_dir;
    std::string root;
};

TEST_P(WriteFault, ReportedNeverClaimedOldOrWholeNewBytes)
{
    const fault_case &c = GetParam();
    const write_path &p = path_of(c);

    // Without a fault: the new bytes, and the write claims success.
    fresh_board(p);
    const std::string old_bytes = read_file(p.file);
    const std::set<std::string> old_entries = entries_of(dir_of(p.file));
    ASSERT_TRUE(p.write()) << take_output();
    const std::string new_bytes = read_file(p.file);
    ASSERT_NE(new_bytes, old_bytes);

    fresh_board(p);
    ASSERT_EQ(read_file(p.file), old_bytes);
    arm_file_fault(c.fault);
    bool claimed = p.write();
    disarm_file_faults();
    std::string out = take_output();

    EXPECT_TRUE(file_fault_struck());
    EXPECT_FALSE(claimed) << out;
    if (p.report) {
        EXPECT_NE(out.find(p.report), std::string::npos) << testing::PrintToString(out);
    }
    EXPECT_EQ(read_file(p.file), c.holds == OLD_BYTES ? old_bytes : new_bytes);
    EXPECT_EQ(entries_of(dir_of(p.file)), old_entries) << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Paths, WriteFault, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<fault_case> &info) {
                             return std::string(info.param.path) + info.param.name;
                         });

// A short write whose cut-back fails as well: the operator reads why the
// write failed first, then why the cut-back failed, and nothing is claimed.
class CutBackFault : public WriteFault {};

TEST_P(CutBackFault, ReportsTheWriteThenTheCutBack)
{
    const write_path &p = path_of(GetParam());
    fresh_board(p);
    file_fault write = short_then_full(file_step::write, std::string(p.name) == "Log" ? 2 : 1);
    arm_file_fault(write);
    also_arm_file_fault(fails(file_step::truncate, EIO));
    bool claimed = p.write();
    disarm_file_faults();
    take_output();

    EXPECT_FALSE(claimed);
    std::vector<std::string> about_file;
    for (const std::string &line : fake.operator_lines)
        if (line.find(p.file) != std::string::npos)
            about_file.push_back(line);
    ASSERT_EQ(about_file.size(), 2u) << testing::PrintToString(fake.operator_lines);
    EXPECT_EQ(about_file[0], std::string("can't write ") + p.file + ": No space left on device");
    EXPECT_EQ(about_file[1], std::string("can't cut the unfinished entry back out of ") + p.file +
                                 ": Input/output error");
}

INSTANTIATE_TEST_SUITE_P(Appends, CutBackFault,
                         ::testing::Values(fault_case{"Notice", "", {}, OLD_BYTES}, fault_case{"Log", "", {}, OLD_BYTES},
                                           fault_case{"NodeMessageFile", "", {}, OLD_BYTES},
                                           fault_case{"UserMessageFile", "", {}, OLD_BYTES}),
                         [](const ::testing::TestParamInfo<fault_case> &info) { return std::string(info.param.path); });

} // namespace

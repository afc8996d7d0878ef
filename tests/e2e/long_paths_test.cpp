// A board under a directory of 200 characters: the node directory on the
// command line, the drop file's directories and both directories of
// QUIZGATE.CFG are all far longer than DOS-sized fields, and the typical
// failing run still puts every file in its place, and nothing anywhere else.
#include <filesystem>
#include <set>

#include "kit_state.h"
#include "question_run.h"

using namespace doorkit;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t long_dir_length = 200;

// A directory of exactly `length` characters below `base`, ending in '/'.
std::string long_directory(const std::string &base, std::size_t length)
{
    std::string dir = base;
    for (int part = 1; dir.size() < length; ++part) {
        std::size_t room = length - dir.size() - 1; // the name, then its '/'
        std::string name = "board-directory-" + std::to_string(part) + "-";
        name.resize(std::min<std::size_t>(room, 40), 'x');
        dir += name + "/";
    }
    return dir;
}

// Every file below `base`, relative to it.
std::set<std::string> files_below(const std::string &base)
{
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(base))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), base).string());
    return files;
}

// The first stopped second whose run-chance draw with a chance of 2 lets
// the run go on: the generator, seeded with the second's low 16 bits,
// gives an odd first value.
long long second_that_draws()
{
    for (long long t = 1700000000; t < 1700000100; ++t) {
        seed_random(static_cast<unsigned>(t & 0xFFFF));
        if (next_random() % 2 == 1)
            return t;
    }
    return -1;
}

class LongPaths : public QuestionRun {};

TEST_F(LongPaths, TypicalFailingRunUnderA200CharacterDirectory)
{
    const std::string dir = long_directory(root, long_dir_length);
    ASSERT_EQ(dir.size(), long_dir_length);
    options.config[cfg_run_chance] = "2";
    options.config[cfg_questions] = only_question(1);
    options.config[cfg_credits] = "-1000";
    options.config[cfg_reduce_level] = "10";
    options.config[cfg_flags_add_1] = "A";
    options.config[cfg_exempt_remove] = "B";
    options.config[15] = dir + "data/MSGS/"; // notify directory
    options.config[17] = dir + "logs/";      // log directory
    options.drop.status_dir = dir + "ctrl/";
    options.drop.data_dir = dir + "data/";
    options.drop.phone = "555-123-4567";
    board = make_board(dir, options);
    ASSERT_GT(board.node_dir.size(), 200u);
    const std::set<std::string> before = files_below(root);

    long long second = second_that_draws();
    ASSERT_NE(second, -1);
    pty_session s;
    start(s, {board.node_dir}, frozen_clock(second));
    ASSERT_TRUE(wait_for_nth(s, field_blanks(4), 1)) << s.raw;
    EXPECT_NE(find_row(s, "Please Enter Last 4 Digits 555-123-"), -1) << s.raw;
    send_keys(s, "1111\r");
    ASSERT_TRUE(wait_for_nth(s, field_blanks(4), 2)) << s.raw;
    send_keys(s, "2222\r");
    EXPECT_EQ(wait_exit(s), 0);

    int sent = find_row(s, "Message Sent to Sysop");
    ASSERT_NE(sent, -1) << s.raw;
    EXPECT_EQ(row_text(s, sent + 1), "Log Updated");
    EXPECT_EQ(s.raw.find("Path too long"), std::string::npos) << s.raw;

    EXPECT_EQ(read_file(board.node_dir + "MODUSER.DAT"),
              "-1000\r\n10\r\n\r\nA\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nB\r\n");
    EXPECT_EQ(read_file(dir + "data/MSGS/0001.MSG"),
              "\001h\001rUser \001h\001yJOHN CALLER \001h\001rFailed Corvane Information Verifier\r\n"
              "\001h\001c    Quizgate Asked: \001h\001wPlease Enter Last 4 Digits\r\n"
              "\001h\001g    And Expected \001h\001w4567 \001h\001gBut User Answered \001h\001w2222\r\n\r\n");
    EXPECT_EQ(masked_log(read_file(dir + "logs/QUIZGATE.LOG")),
              "User JOHN CALLER Failed Corvane Information Verifier\r\n"
              "    Quizgate Asked: Please Enter Last 4 Digits\r\n"
              "    And Expected 4567 But User Answered 2222\r\n" + call_line(1, 7));

    // The three new files, and nothing else anywhere on the board.
    std::set<std::string> expected = before;
    const std::string in_root = dir.substr(root.size());
    for (const char *name : {"node1/MODUSER.DAT", "data/MSGS/0001.MSG", "logs/QUIZGATE.LOG"})
        expected.insert(in_root + name);
    EXPECT_EQ(files_below(root), expected);
}

} // namespace

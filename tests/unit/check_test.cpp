// The check of a board (quizgate --check, and the installer's offer): its
// exit code says whether the door would ask, let everyone on or stop, and a
// line names why. Each case is a DOOR.SYS board with one thing changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include "board_writer.h"
#include "fake_platform.h"
#include "kit_state.h"
#include "test_dirs.h"
#include "verifier.h"

using namespace doorkit;

namespace {

// 2023-11-14 22:13:20 UTC, the fake clock's wall time: a birth date of
// that day is the host's, not the caller's.
constexpr const char *fake_clock_day = "11/14/23";

struct check_case {
    const char *name;
    void (*change)(board_options &options);
    int code;          // 0 asks, 3 lets every caller on, 1 stops
    const char *line;  // a line the check prints
};
void PrintTo(const check_case &c, std::ostream *os) { *os << c.name; }

class BoardCheck : public ::testing::TestWithParam<check_case> {
protected:
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("check");
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(home.keep());
    }
    void TearDown() override
    {
        EXPECT_TRUE(home.go_back());
        remove_tree(root);
    }

    // The board of `options`, checked from its door directory: the check's
    // exit code, its lines in `out`.
    int check(const board_options &options, std::string &out)
    {
        board_layout board = make_board(root, options);
        EXPECT_EQ(chdir(board.door_dir.c_str()), 0);
        door.node_path.assign(board.node_dir.c_str());
        door.dropfile_name.clear();
        verifier_run.options = verifier_options{};
        ::testing::internal::CaptureStdout();
        int code = check_board(false);
        out = ::testing::internal::GetCapturedStdout();
        return code;
    }

    std::string root;
    cwd_keeper home;
};

TEST_P(BoardCheck, SaysWhatTheDoorWouldDo)
{
    board_options options;
    options.xtrn_dat = false;
    options.door_sys = true;
    options.host_files = false;
    options.config[19] = "YNY"; // the telephone and the birth-date question
    GetParam().change(options);
    std::string out;
    EXPECT_EQ(check(options, out), GetParam().code) << out;
    EXPECT_NE(out.find(GetParam().line), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardCheck,
    ::testing::Values(
        check_case{"Sound", [](board_options &) {}, 0,
                   "  telephone number question: can be asked, the answer is \"4567\"\n"},
        check_case{"OnlyPlaceholders",
                   [](board_options &o) {
                       o.door_sys_drop.home_phone = "123-456-7890";
                       o.door_sys_drop.birth = fake_clock_day;
                   },
                   3, "  birth date question: cannot be asked, the value looks made up ("},
        check_case{"ZipOnly", [](board_options &o) { o.config[19] = "NYN"; }, 3,
                   "  ZIP code question: cannot be asked, DOOR.SYS holds no ZIP code\n"},
        check_case{"BadLetters", [](board_options &o) { o.config[19] = "YQ"; }, 1,
                   "  STOP: line 20, the questions, is not 3 to 5 letters Y or N: \"YQ\"\n"},
        check_case{"NoDropFile", [](board_options &o) { o.door_sys = false; }, 1, "  STOP: no drop file in "},
        // Where answers are kept, a caller the board holds nothing for is
        // still asked: one they choose.
        check_case{"KeptAnswersWhereTheBoardHoldsNone",
                   [](board_options &o) {
                       o.door_sys_drop.home_phone = o.door_sys_drop.work_phone = "";
                       o.door_sys_drop.birth = "";
                       o.config.push_back("Y");
                   },
                   0, "this caller has none yet and would choose them\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Many doors ending at once, as when a host shuts down: every door waiting
// at its question gets SIGTERM at the same moment, and each one's departure
// reaches QUIZGATE.LOG, however many wait for the file together.
#include <memory>

#include "question_run.h"

namespace {

class ManyDoors : public QuestionRun {
protected:
    static constexpr int doors = 64;
};

TEST_F(ManyDoors, SigtermToAllAtTheQuestionLeavesEveryDeparture)
{
    ask_only(1);
    build_board();
    std::vector<std::unique_ptr<pty_session>> runs;
    for (int i = 0; i < doors; ++i) {
        runs.push_back(std::make_unique<pty_session>());
        start(*runs.back(), {board.node_dir});
    }
    for (auto &s : runs)
        ASSERT_TRUE(wait_for_output(*s, phone_prompt)) << s->raw;
    for (auto &s : runs)
        send_signal(*s, SIGTERM);
    for (auto &s : runs)
        EXPECT_EQ(wait_exit(*s), 128 + SIGTERM);
    std::string log = read_file(log_path());
    int entries = 0;
    for (std::size_t at = log.find("But User Left Without Answering"); at != std::string::npos;
         at = log.find("But User Left Without Answering", at + 1))
        ++entries;
    EXPECT_EQ(entries, doors);
}

} // namespace

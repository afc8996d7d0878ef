// The real name and the city, the questions from what today's hosts hold:
// asked only where the drop file gives them (a real name beside a handle
// that differs from it, a town that is no host's constant), compared as
// words whatever their case, and named in the log and the --on-fail
// environment.
#include <tuple>

#include "question_run.h"

namespace {

constexpr const char *real_name_prompt = "Please Enter Your Real Name: ";
constexpr const char *city_prompt = "Please Enter Your City: ";

class NamesAndTowns : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        on_a_door_sys_node();
        options.door_sys_drop.caller_name = "JOHN DOE";
        options.door_sys_drop.alias = "JOHNNY";
        options.door_sys_drop.city = "Springfield, IL";
    }
    // Only the question of the `letter`th kind (from 1), on line 20.
    void ask_only_letter(int letter)
    {
        options.config[cfg_questions] = std::string(static_cast<std::size_t>(letter - 1), 'N') + "Y";
    }
    // The board's drop file replaced by `name` with `lines`.
    void only_drop_file(const std::string &name, const std::vector<std::string> &lines)
    {
        std::remove((board.node_dir + "DOOR.SYS").c_str());
        write_file(board.node_dir + name, join_lines(lines));
    }
};

} // namespace

// On DOOR.SYS: "john doe" is JOHN DOE, "springfield" Springfield, IL.
TEST_F(NamesAndTowns, RealNameAndCityPassWhateverTheirCase)
{
    for (auto [letter, prompt, answer] : {std::tuple{4, real_name_prompt, "john doe\r"},
                                          std::tuple{5, city_prompt, "springfield\r"}}) {
        ask_only_letter(letter);
        build_board();
        pty_session s;
        start(s, {board.node_dir});
        ASSERT_TRUE(wait_for_output(s, prompt)) << s.raw;
        EXPECT_EQ(pass_with(s, answer), 0) << s.raw;
    }
}

TEST_F(NamesAndTowns, WrongRealNameIsLoggedAndNamedToTheCommand)
{
    ask_only_letter(4);
    build_board();
    hook = recording_hook(root + "hook.sh", record_path(), 0);
    pty_session s;
    start(s, {board.node_dir, "--on-fail", hook});
    EXPECT_EQ(answer_wrongly_twice_at(s, real_name_prompt, "jane roe\r", "jim poe\r"), 0) << s.raw;
    std::string log = masked_log(read_file(log_path()));
    EXPECT_EQ(log.rfind("User JOHN DOE Failed Corvane Information Verifier\r\n"
                        "    Quizgate Asked: Please Enter Your Real Name\r\n"
                        "    And Expected JOHN DOE But User Answered jim poe\r\n" +
                            call_line(1, 7),
                        0),
              0u)
        << log;
    EXPECT_NE(read_file(record_path()).find("QUIZGATE_QUESTION=realname\n"), std::string::npos)
        << read_file(record_path());
}

// Who is asked nothing: a real name that is the handle again, a town that is
// a host's constant, a DOOR.SYS of the short form (no alias line).
struct unasked_case {
    const char *name;
    int letter;
    void (*board)(board_options &o);
    const char *why; // the operator's line
};
void PrintTo(const unasked_case &c, std::ostream *os) { *os << c.name; }

class UnaskedNamesAndTowns : public NamesAndTowns, public ::testing::WithParamInterface<unasked_case> {};

TEST_P(UnaskedNamesAndTowns, AreAskedOfNobody)
{
    ask_only_letter(GetParam().letter);
    GetParam().board(options);
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    EXPECT_EQ(wait_exit(s), 0) << s.raw;
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    EXPECT_NE(operator_log().find(std::string("quizgate: not asked: ") + GetParam().why), std::string::npos)
        << operator_log();
}

INSTANTIATE_TEST_SUITE_P(
    Boards, UnaskedNamesAndTowns,
    ::testing::Values(
        unasked_case{"RealNameIsTheHandle", 4, [](board_options &o) { o.door_sys_drop.alias = "john  doe"; },
                     "no real name for JOHN DOE"},
        unasked_case{"ShortFormHasNoAlias", 4, [](board_options &o) { o.door_sys_drop.long_form = false; },
                     "no real name for JOHN DOE"},
        unasked_case{"EnvysTown", 5, [](board_options &o) { o.door_sys_drop.city = "Somewhere, The World"; },
                     "the city in"},
        unasked_case{"NoTown", 5, [](board_options &o) { o.door_sys_drop.city = ""; }, "no city for JOHN DOE"}),
    [](const auto &info) { return std::string(info.param.name); });

// Each format that carries a real name or a town has it asked, and the
// caller's own passes.
struct carrier_case {
    const char *name;
    int letter;
    const char *file;
    std::vector<std::string> (*lines)();
    const char *answer;
};
void PrintTo(const carrier_case &c, std::ostream *os) { *os << c.name; }

class Carriers : public NamesAndTowns, public ::testing::WithParamInterface<carrier_case> {};

TEST_P(Carriers, AskAndPass)
{
    ask_only_letter(GetParam().letter);
    build_board();
    only_drop_file(GetParam().file, GetParam().lines());
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, GetParam().letter == 4 ? real_name_prompt : city_prompt)) << s.raw;
    EXPECT_EQ(pass_with(s, GetParam().answer), 0) << s.raw;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Carriers,
    ::testing::Values(
        carrier_case{"Door32Sys", 4, "DOOR32.SYS",
                     [] {
                         return std::vector<std::string>{"0",     "-1", "115200", "Some Host 1.0", "7", "Mary Modem",
                                                         "MODEMQUEEN", "50", "60", "1", "1"};
                     },
                     "MARY MODEM\r"},
        carrier_case{"ChainTxt", 4, "CHAIN.TXT",
                     [] {
                         door_sys_values v;
                         std::vector<std::string> lines = chain_txt_lines(v);
                         lines[1] = "THE CALLER"; // the alias beside JOHN CALLER
                         return lines;
                     },
                     "John Caller\r"},
        carrier_case{"DorinfoDef", 5, "DORINFO1.DEF",
                     [] {
                         door_sys_values v;
                         v.city = "Shelbyville, IL";
                         return dorinfo_lines(v);
                     },
                     " shelbyville\r"}),
    [](const auto &info) { return std::string(info.param.name); });

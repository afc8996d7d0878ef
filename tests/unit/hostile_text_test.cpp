// Text that a caller or the host's user data brings in, on its way into the
// board's files and to another node: the bytes that a terminal could take
// as commands are dropped, printable bytes, CP437 letters (128-255) and,
// in a message, the kit's own Ctrl-A codes stay.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

#include "board_writer.h"
#include "config_file.h"
#include "kit_state.h"
#include "fake_platform.h"
#include "test_text.h"
#include "verifier.h"

using namespace doorkit;

namespace {

// ---- The operator's log ----

// A caller's name or a path from a drop file reaches the host's log as
// text: every control byte, the terminal's escape among them, becomes '?'.
TEST(OperatorLine, ControlBytesBecomeQuestionMarks)
{
    install_fake_platform();
    tell_operator("caller %s on %s", "EVIL\x1b[2J\x07NAME\x7f", "node\r\n1");
    ASSERT_EQ(fake.operator_lines.size(), 1u);
    EXPECT_EQ(fake.operator_lines[0], "caller EVIL?[2J?NAME? on node??1");
    restore_platform();
}

// ---- The routine itself ----

struct clean_case {
    const char *name;
    std::string in;
    std::string plain;   // CLEAN_PLAIN
    std::string message; // CLEAN_MESSAGE
};

std::string every_control_but_nul()
{
    std::string s;
    for (int ch = 1; ch < 32; ++ch)
        s += static_cast<char>(ch);
    return s + '\x7f';
}

std::string high_bytes()
{
    std::string s;
    for (int ch = 128; ch < 256; ++ch)
        s += static_cast<char>(ch);
    return s;
}

class CleanText : public ::testing::TestWithParam<clean_case> {};

TEST_P(CleanText, KeepsWhatTheRuleAllows)
{
    const clean_case &c = GetParam();
    EXPECT_EQ(clean_text(c.in.c_str(), CLEAN_PLAIN), c.plain);
    EXPECT_EQ(clean_text(c.in.c_str(), CLEAN_MESSAGE), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, CleanText,
    ::testing::Values(
        clean_case{"Printable", " ~AZaz09!", " ~AZaz09!", " ~AZaz09!"},
        clean_case{"Empty", "", "", ""},
        // A Ctrl-A whose next byte is no code goes; the byte stays by its own rule.
        clean_case{"EveryControlByte", every_control_but_nul(), "", "\a\n\r"},
        clean_case{"TitleAndClearScreen", "\x1b]0;x\a\x1b[2JEVIL", "]0;x[2JEVIL", "]0;x\a[2JEVIL"},
        clean_case{"CodesOnlyInAMessage", "\x01hBright\x01n \x01L\x01\x80", "hBrightn L\x80",
                   "\x01hBright\x01n \x01L\x01\x80"},
        clean_case{"CodeLettersEitherCase", "\x01-\x01_\x01" "0\x01" "7\x01y\x01P", "-_07yP",
                   "\x01-\x01_\x01" "0\x01" "7\x01y\x01P"},
        clean_case{"NoCodeAfterCtrlA", "\x01Z\x01x\x01\x1b[m\x01", "Zx[m", "Zx[m"},
        clean_case{"CtrlATwice", "\x01\x01h", "h", "\x01h"},
        clean_case{"CtrlAThenDelete", "a\x01\x7f" "b", "ab", "ab"},
        // CP437 letters and lines, 128 to 255, all stay.
        clean_case{"HighBytes", high_bytes(), high_bytes(), high_bytes()},
        clean_case{"Cp437Name", "Fran\x87ois M\x81ller \x9b\x9c\x9d\x9e\x9f", "Fran\x87ois M\x81ller \x9b\x9c\x9d\x9e\x9f",
                   "Fran\x87ois M\x81ller \x9b\x9c\x9d\x9e\x9f"}),
    [](const ::testing::TestParamInfo<clean_case> &info) { return std::string(info.param.name); });

// ---- From each source to each file and to node 2 ----

enum text_source { CALLER_NAME, ZIP_CODE, TYPED_MESSAGE, TYPED_ANSWER };

struct injection_case {
    const char *name;
    text_source source;
    std::string in;   // as the drop file holds it, or as typed
    std::string kept; // in every file and on node 2's screen
};

void PrintTo(const injection_case &c, std::ostream *os) { *os << c.name; }

// The clean values of the sources a case does not change.
const std::string clean_name = "JOHN CALLER";
const std::string clean_zip = "10001";
const std::string clean_message = "Hello";
const std::string clean_answer = "99999";

std::string notice_bytes(const std::string &name, const std::string &expected, const std::string &answer)
{
    // The sample configuration's notice colours.
    return "\001h\001rUser \001h\001y" + name + " \001h\001rFailed Corvane Information Verifier\r\n"
           "\001h\001c    Quizgate Asked: \001h\001wPlease Enter Your Zip Code\r\n"
           "\001h\001g    And Expected \001h\001w" + expected + " \001h\001gBut User Answered \001h\001w" + answer +
           "\r\n\r\n";
}

std::string log_bytes(const std::string &name, const std::string &expected, const std::string &answer)
{
    return "User " + name + " Failed Corvane Information Verifier\r\n"
           "    Quizgate Asked: Please Enter Your Zip Code\r\n"
           "    And Expected " + expected + " But User Answered " + answer + "\r\n" + call_line(1, 7);
}

std::string node_message_bytes(const std::string &name, const std::string &text)
{
    return "\a\001_\001w\001hNode  1: \001g" + name + "\001n\001g sent you a message:\r\n\001w\001h\001" "4" + text +
           "\001n\r\n";
}

// What a terminal shows of the kit's output: every SGR sequence (ESC [
// digits m) taken out. Any other escape sequence stays in, and fails the
// comparison.
std::string without_colours(const std::string &bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
                ++j;
            if (j < bytes.size() && bytes[j] == 'm') {
                i = j;
                continue;
            }
        }
        out += bytes[i];
    }
    return out;
}

// Node 1's caller (the drop file's name and ZIP code) sends node 2 a
// message and fails the ZIP code question twice; then node 2 reads its
// messages.
class Injection : public ::testing::TestWithParam<injection_case> {
protected:
    void SetUp() override
    {
        install_fake_platform();
        fake.answer_unscripted = "\r";
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_dir = here;
        root = temp_dir("hostile");
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(old_dir.c_str()), 0);
        take_output();
        restore_platform();
        remove_tree(root);
    }

    std::string old_dir;
    std::string root;
};

TEST_P(Injection, OnlySafeBytesReachTheFilesAndNodeTwo)
{
    const injection_case &c = GetParam();
    board_options options;
    options.drop.caller_name = c.source == CALLER_NAME ? c.in : clean_name;
    options.drop.zip = c.source == ZIP_CODE ? c.in : clean_zip;
    options.nodes[1].state = 3; // MARY MODEM on node 2
    options.nodes[1].user = 3;
    board_layout board = make_board(root, options);
    ASSERT_EQ(chdir(board.door_dir.c_str()), 0);
    door.node_path.assign("../node1/");
    door_init();
    load_config(verifier_run.config);

    const std::string name = c.source == CALLER_NAME ? c.kept : clean_name;
    const std::string zip = c.source == ZIP_CODE ? c.kept : clean_zip;
    const std::string text = c.source == TYPED_MESSAGE ? c.kept : clean_message;
    const std::string answered = c.source == TYPED_ANSWER ? c.kept : clean_answer;

    type_keys("2" + (c.source == TYPED_MESSAGE ? c.in : clean_message) + "\r");
    send_message_dialog();
    const std::string node_file = board.data_dir + "MSGS/N002.MSG";
    EXPECT_EQ(read_file(node_file), node_message_bytes(name, text));
    const std::string answer = c.source == TYPED_ANSWER ? c.in : clean_answer;
    type_keys(answer + "\r");
    ask_once(QUESTION_ZIP);
    type_keys(answer + "\r");
    ask_once(QUESTION_ZIP);
    send_notice();
    EXPECT_EQ(fake.unscripted_waits, 0);

    door.this_node = 2;
    take_output();
    read_node_msgs();
    const std::string node_two = take_output();
    EXPECT_EQ(read_file(board.data_dir + "MSGS/0001.MSG"), notice_bytes(name, zip, answered));
    EXPECT_EQ(masked_log(read_file(board.root + "logs/QUIZGATE.LOG")), log_bytes(name, zip, answered));
    EXPECT_EQ(read_file(node_file), "") << "emptied once read";
    EXPECT_EQ(without_colours(node_two), "\aNode  1: " + name + " sent you a message:\r\r\n" + text + "\r\r\n")
        << ::testing::PrintToString(node_two);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, Injection,
    ::testing::Values(
        injection_case{"NameSetsTitleAndClearsScreen", CALLER_NAME, "\x1b]0;x\a\x1b[2JMALLORY", "]0;x[2JMALLORY"},
        injection_case{"NameWithColoursCarriageReturnAndCodes", CALLER_NAME, "\x1b[31mBOB\rX\x01l\x7f\x08Y",
                       "[31mBOBXlY"},
        injection_case{"NameInCp437", CALLER_NAME, "Fran\x87ois M\x81ller \x9b\x9c\x9d\xe1\xff",
                       "Fran\x87ois M\x81ller \x9b\x9c\x9d\xe1\xff"},
        injection_case{"ZipCodeClearsScreen", ZIP_CODE, "\x1b[2J1234", "[2J1234"},
        injection_case{"ZipCodeWithBellAndDelete", ZIP_CODE, "12\a34\x7f" "5", "12345"},
        // The message field takes no codes and no control keys.
        injection_case{"TypedMessageWithCtrlAAndBell", TYPED_MESSAGE, "Gr\x81\xe1" "e \x01r\a!", "Gr\x81\xe1" "e r!"},
        injection_case{"TypedAnswerInCp437", TYPED_ANSWER, "\x9a\x8e" "12", "\x9a\x8e" "12"},
        injection_case{"TypedAnswerWithControls", TYPED_ANSWER, "12\a34\x1f" "5", "12345"}),
    [](const ::testing::TestParamInfo<injection_case> &info) { return std::string(info.param.name); });

} // namespace

// What today's terminals send for the keys a caller presses (xterm, tmux,
// PuTTY, the Linux console, BBS terminal programs), typed into the
// telephone question's field and into the send-message dialog's prompts:
// the field's text and cursor after each, and the answer that reaches the
// comparison.
#include "question_run.h"

#include <chrono>
#include <thread>

// Everything here is local to this file: other test files of the same
// executable use names of their own.
namespace {

template <class Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    return os << c.name;
}

const std::string esc = "\x1b";

struct terminal_case {
    const char *name;
    std::string keys;   // what the terminal sends into the empty field
    std::string later;  // sent after a pause longer than the lone-ESC wait; empty: none
    std::string field;  // the field's text afterwards
    int cursor;         // the cursor's column in the field; -1: the keys ended the line
    std::string finish; // sent next; Enter follows, and the line is then 4567
};

// The text of `width` cells from `col` on `row`, without trailing blanks.
std::string cells_text(const pty_session &s, int row, int col, int width)
{
    std::string text;
    for (int c = col; c < col + width; ++c)
        text += cell_at(s, row, c).text;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The last row that starts with `text`, or -1.
int last_row_starting(const pty_session &s, const std::string &text)
{
    for (int r = 24; r >= 0; --r)
        if (row_text(s, r).find(text) == 0)
            return r;
    return -1;
}

// Waits until the field shows `text` with the cursor at `cursor_col`.
bool wait_for_field(pty_session &s, const std::string &row_start, int col, int width, const std::string &text,
                    int cursor_col)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(3000);
    for (;;) {
        int row = last_row_starting(s, row_start);
        if (row != -1 && cells_text(s, row, col, width) == text && cursor_column(s) == cursor_col)
            return true;
        if (clock::now() > deadline)
            return false;
        take_output(s, 20);
    }
}

// The keys; then, once the door has echoed what it took of them, a pause
// well beyond the decoder's 50 ms, and the later keys.
void send_case_keys(pty_session &s, const terminal_case &tc)
{
    std::size_t from = s.raw.size();
    send_keys(s, tc.keys);
    if (!tc.later.empty()) {
        EXPECT_TRUE(wait_for_after(s, from, "45")) << s.raw;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        send_keys(s, tc.later);
    }
}

// Home, End, Delete, Insert, the arrows and the keys without a meaning for
// the editor, in every form a terminal sends them. Insert's mark and the
// redraws save and restore the cursor with ESC [s and ESC [u; the cursor
// checks rely on the session handing them to libvterm as ESC 7 and ESC 8,
// since libvterm 0.1.4 reads ESC [s as a margin setting.
const terminal_case terminal_cases[] = {
    {"BackspaceAsDel", "12\x7f\x7f" "4567", "", "4567", 4, ""},
    {"BackspaceAsBs", "12\b\b4567", "", "4567", 4, ""},
    {"LeftCsi", "4568" + esc + "[D", "", "4568", 3, "7"},
    {"LeftSs3", "4568" + esc + "OD", "", "4568", 3, "7"},
    {"LeftWithCtrl", "4568" + esc + "[1;5D", "", "4568", 3, "7"},
    {"RightCsi", "4567" + esc + "[D" + esc + "[D" + esc + "[C", "", "4567", 3, ""},
    {"RightSs3", "4567" + esc + "OD" + esc + "OD" + esc + "OC", "", "4567", 3, ""},
    {"HomeCsiH", "4567" + esc + "[H", "", "4567", 0, ""},
    {"HomeSs3H", "4567" + esc + "OH", "", "4567", 0, ""},
    {"HomeTilde1", "4567" + esc + "[1~", "", "4567", 0, ""},
    {"HomeTilde7", "4567" + esc + "[7~", "", "4567", 0, ""},
    {"EndCsiF", "4567" + esc + "[H" + esc + "[F", "", "4567", 4, ""},
    {"EndSs3F", "4567" + esc + "[H" + esc + "OF", "", "4567", 4, ""},
    {"EndTilde4", "4567" + esc + "[H" + esc + "[4~", "", "4567", 4, ""},
    {"EndTilde8", "4567" + esc + "[H" + esc + "[8~", "", "4567", 4, ""},
    {"Insert", "567" + esc + "[H" + esc + "[2~4", "", "4567", 1, ""},
    {"Delete", "4557" + esc + "[H" + esc + "[C" + esc + "[C" + esc + "[3~", "", "457", 2, "67"},
    {"UpIsNoHotKey", "45" + esc + "[A" + esc + "OA", "", "45", 2, "67"},
    {"PagesAreSwallowed", "45" + esc + "[5~" + esc + "[6~", "", "45", 2, "67"},
    {"FunctionKeysAreSwallowed", "45" + esc + "OP" + esc + "[15~" + esc + "[24~" + esc + "[[A" + esc + "[1;2Q", "", "45",
     2, "67"},
    {"DownEndsTheLine", "4567" + esc + "[B", "", "", -1, ""},
    {"DownSs3EndsTheLine", "4567" + esc + "OB", "", "", -1, ""},
    // A lone ESC is ESC: the kit's own escape handling takes the "[2~"
    // that comes later as an unknown sequence and types its "~".
    {"LoneEscape", "45" + esc, "[2~", "45~", 3, "\x7f" "67"},
    // So does a sequence the decoder does not know.
    {"UnknownSequenceReachesTheKit", "45" + esc + "[200~", "", "45~", 3, "\x7f" "67"},
    {"EscapeThenADigit", "45" + esc + "6", "", "456", 3, "7"},
};

// The telephone question for the number 555-123-4567.
class PhoneQuestion : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        ask_only(1);
    }
};

class TerminalKeysInTheQuestion : public PhoneQuestion, public ::testing::WithParamInterface<terminal_case> {};

TEST_P(TerminalKeysInTheQuestion, FieldCursorAndAnswer)
{
    const terminal_case &tc = GetParam();
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, field_blanks(4))) << s.raw;
    send_case_keys(s, tc);
    if (tc.cursor >= 0) {
        EXPECT_TRUE(wait_for_field(s, phone_prompt, phone_field_column, 4, tc.field, phone_field_column + tc.cursor))
            << "field " << ::testing::PrintToString(cells_text(s, find_row(s, phone_prompt), phone_field_column, 4))
            << " cursor " << cursor_column(s) << "\n"
            << ::testing::PrintToString(s.raw);
        send_keys(s, tc.finish + "\r");
    }
    EXPECT_EQ(finish_passing_run(s), 0);
    expect_passed_with_4567(s, find_row(s, phone_prompt));
    EXPECT_EQ(s.raw.find("Number of node"), std::string::npos) << "no hot key";
}

INSTANTIATE_TEST_SUITE_P(Sent, TerminalKeysInTheQuestion, ::testing::ValuesIn(terminal_cases),
                         [](const ::testing::TestParamInfo<terminal_case> &info) {
                             return std::string(info.param.name);
                         });

// Node 1 is this caller's; node 2 has MARY MODEM on it, so the dialog has
// someone to send to.
class DialogBoard : public PhoneQuestion {
protected:
    void SetUp() override
    {
        PhoneQuestion::SetUp();
        node_values mary;
        mary.state = 3;
        mary.user = 3;
        options.nodes[1] = mary;
    }

    std::string node_messages(int node) const
    {
        return read_file(board.data_dir + "MSGS/N00" + std::to_string(node) + ".MSG");
    }

    // Starts the run, types 45 and opens the dialog at its node prompt.
    void open_dialog(pty_session &s)
    {
        build_board();
        start(s, {board.node_dir});
        ASSERT_TRUE(wait_for_output(s, field_blanks(4))) << s.raw;
        send_keys(s, "45");
        ASSERT_TRUE(wait_for_output(s, field_blanks(4) + "45")) << s.raw;
        send_keys(s, "\x10");
        ASSERT_TRUE(wait_for_output(s, "uit [2]: ")) << s.raw;
    }

    // Back in the question's field: 67 completes its line, which passes.
    void answer_the_question(pty_session &s)
    {
        ASSERT_TRUE(wait_for_nth(s, phone_prompt, 2)) << s.raw;
        send_keys(s, "67\r");
        EXPECT_EQ(finish_passing_run(s), 0);
        expect_passed_with_4567(s, last_row_starting(s, phone_prompt));
    }
};

constexpr int message_column = 9; // behind "Message: "

class TerminalKeysInTheDialog : public DialogBoard, public ::testing::WithParamInterface<terminal_case> {};

// The message line is a line editor of its own: the same keys, the same
// text, and the line reaches node 2's message file.
TEST_P(TerminalKeysInTheDialog, MessageFieldCursorAndText)
{
    const terminal_case &tc = GetParam();
    pty_session s;
    open_dialog(s);
    send_keys(s, "2");
    ASSERT_TRUE(wait_for_output(s, "Message: ")) << s.raw;
    ASSERT_TRUE(wait_for_output(s, field_blanks(70))) << s.raw;
    send_case_keys(s, tc);
    if (tc.cursor >= 0) {
        EXPECT_TRUE(wait_for_field(s, "Message: ", message_column, 70, tc.field, message_column + tc.cursor))
            << "cursor " << cursor_column(s) << "\n"
            << ::testing::PrintToString(s.raw);
        send_keys(s, tc.finish + "\r");
    }
    answer_the_question(s);
    const std::string message = "\a\x01_\x01w\x01hNode  1: \x01gJOHN CALLER\x01n\x01g sent you a message:\r\n"
                                "\x01w\x01h\x01" "44567\x01n\r\n";
    EXPECT_EQ(node_messages(2), message);
}

INSTANTIATE_TEST_SUITE_P(Sent, TerminalKeysInTheDialog, ::testing::ValuesIn(terminal_cases),
                         [](const ::testing::TestParamInfo<terminal_case> &info) {
                             return std::string(info.param.name);
                         });

struct node_prompt_case {
    const char *name;
    std::string keys;  // at the node prompt
    const char *shown; // the prompt's row afterwards
};

class NodePromptKeys : public DialogBoard, public ::testing::WithParamInterface<node_prompt_case> {};

// Up and Insert select nothing (once they selected "All" and node 2);
// Backspace as the terminal sends it takes back a digit. Twelve nodes, so
// that a first digit 1 waits for a second.
TEST_P(NodePromptKeys, SelectOnlyWhatWasMeant)
{
    const node_prompt_case &tc = GetParam();
    options.drop.node_count = 12;
    options.nodes.resize(12);
    pty_session s;
    open_dialog(s);
    send_keys(s, tc.keys);
    ASSERT_TRUE(wait_for_output(s, "Message: ")) << s.raw;
    ASSERT_TRUE(wait_for_output(s, field_blanks(70))) << s.raw;
    EXPECT_NE(find_row(s, tc.shown), -1) << s.raw;
    EXPECT_EQ(s.raw.find("not in use"), std::string::npos) << s.raw;
    send_keys(s, "Hi\r");
    answer_the_question(s);
    EXPECT_NE(node_messages(2).find("Hi"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Sent, NodePromptKeys,
    ::testing::Values(node_prompt_case{"Up", esc + "[A" + esc + "OA2", "Quit [2]: 2"},
                      node_prompt_case{"Insert", esc + "[2~2", "Quit [2]: 2"},
                      node_prompt_case{"BackspaceAsDel", "1\x7f" "2", "Quit [2]: 2"},
                      node_prompt_case{"HomeAndEnd", esc + "[1~" + esc + "[4~" + esc + "[H2", "Quit [2]: 2"}),
    [](const ::testing::TestParamInfo<node_prompt_case> &info) { return std::string(info.param.name); });

struct enter_case {
    const char *name;
    std::string enter;
};

class EnterForms : public PhoneQuestion, public ::testing::WithParamInterface<enter_case> {};

// A wrong first answer ended by the form of Enter: one Enter, never two,
// so the second try's field waits empty and takes the right answer.
TEST_P(EnterForms, AreOneEnter)
{
    const std::string &enter = GetParam().enter;
    build_board();
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, field_blanks(4))) << s.raw;
    send_keys(s, "1111" + enter);
    ASSERT_TRUE(wait_for_nth(s, field_blanks(4), 2)) << s.raw;
    take_output(s, 200);
    EXPECT_EQ(s.raw.find("Make Sure"), std::string::npos) << "a second Enter at the empty field";
    send_keys(s, "4567" + enter);
    EXPECT_TRUE(wait_for_output(s, "Congratulations")) << s.raw;
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_NE(find_row(s, congratulations), -1) << s.raw;
    EXPECT_EQ(s.raw.find("Make Sure"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sent, EnterForms,
                         ::testing::Values(enter_case{"Cr", "\r"}, enter_case{"CrLf", "\r\n"},
                                           enter_case{"CrNul", std::string("\r\0", 2)},
                                           enter_case{"LfAlone", "\n"}),
                         [](const ::testing::TestParamInfo<enter_case> &info) { return std::string(info.param.name); });

} // namespace

// The two hot keys pressed in the telephone question's field: Ctrl-U
// lists the nodes, Ctrl-P (or Ctrl-^) sends a message to another node;
// afterwards the interrupted line comes back in its colours and the
// question can still be answered.
#include "question_run.h"

// Everything here is local to this file: other test files of the same
// executable use names of their own.
namespace {

template <class Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
    return os << c.name;
}

const std::string &prompt_text = phone_prompt;
constexpr int field_column = phone_field_column;
const std::string field = field_blanks(4);

// Node 1 is this caller's, idle in its record; node 2 has MARY MODEM on
// it at the main menu; nodes 3 and 4 wait for a call.
class HotKeys : public QuestionRun {
protected:
    node_values mary;

    void SetUp() override
    {
        QuestionRun::SetUp();
        ask_only(1);
        mary.state = 3;
        mary.user = 3;
        mary.speed = 0;
        options.nodes[1] = mary;
        build_board();
    }

    std::string node_file() const { return read_file(board.ctrl_dir + "NODE.DAB"); }
    std::string node_message_path(int node) const
    {
        return board.data_dir + "MSGS/N00" + std::to_string(node) + ".MSG";
    }

    // Starts the run and types "45" into the field.
    void start_with_45(pty_session &s)
    {
        start(s, {board.node_dir});
        ASSERT_TRUE(wait_for_output(s, field)) << s.raw;
        send_keys(s, "45");
        ASSERT_TRUE(wait_for_output(s, field + "45")) << s.raw;
    }

    // The bytes of the line that a hot key pressed at byte `at` interrupts.
    static std::string line_before(const pty_session &s, std::size_t at)
    {
        std::size_t lf = s.raw.rfind('\n', at - 1);
        return lf == std::string::npos ? std::string() : s.raw.substr(lf + 1, at - lf - 1);
    }

    // Once the line interrupted at byte `at` has been written again, the
    // last output: its bytes unchanged, the prompt, and 45 in the blue field
    // with the cursor behind it. Returns the line's row.
    int expect_line_restored(pty_session &s, std::size_t at, std::size_t from)
    {
        EXPECT_TRUE(wait_for_after(s, from, prompt_text)) << s.raw;
        EXPECT_TRUE(wait_for_after(s, s.raw.find(prompt_text, from), field + "45")) << s.raw;
        const std::string line = line_before(s, at);
        EXPECT_NE(line.find(prompt_text + "\x1b[44m" + field + "45"), std::string::npos)
            << ::testing::PrintToString(line);
        EXPECT_TRUE(s.raw.size() >= line.size() && s.raw.compare(s.raw.size() - line.size(), line.size(), line) == 0)
            << ::testing::PrintToString(s.raw);
        int row = -1;
        for (int r = 24; r >= 0 && row == -1; --r)
            if (row_text(s, r).find(prompt_text) == 0)
                row = r;
        EXPECT_NE(row, -1) << s.raw;
        if (row == -1)
            return -1;
        EXPECT_EQ(row_text(s, row), prompt_text + "45");
        for (int col = field_column; col < field_column + 4; ++col)
            EXPECT_TRUE(is_field_cell(cell_at(s, row, col))) << "column " << col;
        screen_cell prompt_cell = cell_at(s, row, 0);
        EXPECT_TRUE(is_white(prompt_cell) && prompt_cell.bold && prompt_cell.bg == colour_default)
            << "the prompt colour, bright white";
        EXPECT_EQ(cursor_column(s), field_column + 2);
        return row;
    }

    // The question goes on: 67 completes the line, which passes.
    void expect_answer_completes(pty_session &s, int row)
    {
        send_keys(s, "67\r");
        EXPECT_EQ(finish_passing_run(s), 0);
        expect_passed_with_4567(s, row);
    }
};

// ---- Ctrl-U: the node list ----

TEST_F(HotKeys, CtrlUListsTheNodesAndReturnsToTheField)
{
    const std::string nodes_before = node_file();
    pty_session s;
    start_with_45(s);
    int prompt_row = find_row(s, prompt_text);
    std::size_t from = s.raw.size();
    send_keys(s, "\x15");
    int row = expect_line_restored(s, from, from);
    ASSERT_NE(row, -1);

    // A line feed, the list (which starts with one) with this node too, a
    // line feed, the line.
    EXPECT_EQ(row, prompt_row + 5);
    EXPECT_EQ(row_text(s, prompt_row), prompt_text + "45") << "the interrupted line stays";
    EXPECT_EQ(row_text(s, prompt_row + 1), "");
    EXPECT_EQ(row_text(s, prompt_row + 2), "Node  1: Waiting for call");
    EXPECT_EQ(row_text(s, prompt_row + 3), "Node  2: MARY MODEM at main menu locally");
    EXPECT_EQ(row_text(s, prompt_row + 4), "");
    EXPECT_EQ(find_row(s, "Node  3"), -1) << "idle nodes are not listed";
    EXPECT_EQ(find_row(s, "No other active nodes."), -1);

    int listed = prompt_row + 3;
    screen_cell label = cell_at(s, listed, 0);
    screen_cell name = cell_at(s, listed, 9);
    screen_cell activity = cell_at(s, listed, 20);
    EXPECT_TRUE(is_white(label) && label.bold && label.bg == colour_default) << "label bright white";
    EXPECT_TRUE(name.fg == vt_green && name.bold) << "name bright green";
    EXPECT_TRUE(activity.fg == vt_green && !activity.bold) << "activity green";

    expect_answer_completes(s, row);
    EXPECT_EQ(node_file(), nodes_before) << "the list only reads the records";
}

// After Backspace inside the line the screen line is the editor's, not
// the bytes that were written for it: the field comes back as 56 with the
// cursor on the 5, and the next keys land in it.
TEST_F(HotKeys, LineAfterEditingInsideIsTheEditors)
{
    pty_session s;
    start(s, {board.node_dir});
    ASSERT_TRUE(wait_for_output(s, field)) << s.raw;
    send_keys(s, "456\x1b[D\x1b[D\x7f");
    ASSERT_TRUE(wait_for_output(s, "56 \x1b[3D")) << s.raw; // the end of the Backspace's echo
    std::size_t from = s.raw.size();
    send_keys(s, "\x15");
    ASSERT_TRUE(wait_for_after(s, from, "Node  2: ")) << s.raw;
    ASSERT_TRUE(wait_for_after(s, s.raw.find("Node  2: ", from), field + "56\x1b[2D")) << s.raw;
    int row = -1;
    for (int r = 24; r >= 0 && row == -1; --r)
        if (row_text(s, r).find(prompt_text) == 0)
            row = r;
    ASSERT_NE(row, -1) << s.raw;
    EXPECT_EQ(row_text(s, row), prompt_text + "56");
    EXPECT_EQ(cursor_column(s), field_column);
    for (int col = field_column; col < field_column + 4; ++col)
        EXPECT_TRUE(is_field_cell(cell_at(s, row, col))) << "column " << col;
    // Insert 4, Insert off again, End, 7.
    send_keys(s, "\x1b[2~4\x1b[2~\x1b[F7\r");
    EXPECT_EQ(finish_passing_run(s), 0);
    expect_passed_with_4567(s, row);
}

// ---- Ctrl-P: a message to another node ----

struct message_case {
    const char *name;
    std::string hot_key;
    std::string node_keys;     // at the node prompt
    const char *node_row;      // the node prompt's row afterwards
    std::string message_keys;  // at the message prompt, Enter included
    const char *text;          // the message sent; nullptr: nothing sent
    const char *refusal;       // the dialog's last row; nullptr: none
};

class SendMessage : public HotKeys, public ::testing::WithParamInterface<message_case> {};

const char *const node_prompt = "Number of node to send message to, All, or Quit [2]:";

TEST_P(SendMessage, FromTheFieldAndBackToIt)
{
    const message_case &tc = GetParam();
    const std::string earlier = "\x01nAn earlier message\r\n";
    write_file(node_message_path(2), earlier);
    const std::string nodes_before = node_file();
    pty_session s;
    start_with_45(s);
    int prompt_row = find_row(s, prompt_text);
    std::size_t from = s.raw.size();
    send_keys(s, tc.hot_key);
    ASSERT_TRUE(wait_for_after(s, from, "uit [2]: ")) << s.raw;
    // Only the other active node is listed before the prompt.
    EXPECT_EQ(row_text(s, prompt_row + 2), "Node  2: MARY MODEM at main menu locally");
    EXPECT_EQ(find_row(s, "Node  1:"), -1);
    send_keys(s, tc.node_keys);
    if (tc.text) {
        ASSERT_TRUE(wait_for_after(s, from, "Message: ")) << s.raw;
        ASSERT_TRUE(wait_for_after(s, s.raw.find("Message: ", from), field_blanks(70))) << s.raw;
        send_keys(s, tc.message_keys);
    }
    int row = expect_line_restored(s, from, s.raw.find("uit [2]: ", from));
    ASSERT_NE(row, -1);

    int node_row = find_row(s, node_prompt);
    ASSERT_NE(node_row, -1) << s.raw;
    EXPECT_EQ(row_text(s, node_row), tc.node_row);
    if (tc.text) {
        EXPECT_EQ(row_text(s, node_row + 1), std::string("Message: ") + tc.text);
        // This node's number, the caller's name and the text, in the
        // one-node format.
        const std::string message = "\a\x01_\x01w\x01hNode  1: \x01gJOHN CALLER\x01n\x01g sent you a message:\r\n"
                                    "\x01w\x01h\x01" "4" + std::string(tc.text) + "\x01n\r\n";
        EXPECT_EQ(read_file(node_message_path(2)), earlier + message);
        node_values flagged = mary;
        flagged.flags = 0x0800;
        EXPECT_EQ(node_file(), node_record_bytes(node_values{}) + node_record_bytes(flagged) +
                                   node_record_bytes(node_values{}) + node_record_bytes(node_values{}));
    } else {
        EXPECT_EQ(read_file(node_message_path(2)), earlier);
        EXPECT_EQ(node_file(), nodes_before);
    }
    if (tc.refusal) {
        EXPECT_NE(find_row(s, tc.refusal), -1) << s.raw;
    }
    EXPECT_FALSE(path_exists(node_message_path(3)));
    EXPECT_FALSE(path_exists(node_message_path(1)));

    expect_answer_completes(s, row);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, SendMessage,
    ::testing::Values(
        message_case{"NodeTyped", "\x10", "2", "Number of node to send message to, All, or Quit [2]: 2",
                     "Hello there\r", "Hello there", nullptr},
        message_case{"EnterTakesTheNodeShown", "\x10", "\r", node_prompt, "Hi\r", "Hi", nullptr},
        // Ctrl-P inside its own dialog is swallowed.
        message_case{"CtrlCaretAndCtrlPInTheText", "\x1e", "2",
                     "Number of node to send message to, All, or Quit [2]: 2", "Hel\x10lo\r", "Hello", nullptr},
        message_case{"NodeNotInUse", "\x10", "3", "Number of node to send message to, All, or Quit [2]: 3", "",
                     nullptr, "Node 3 is not in use."},
        message_case{"EmptyMessageSendsNothing", "\x10", "2\r", "Number of node to send message to, All, or Quit [2]: 2",
                     "", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<message_case> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// A terminal of 200 rows is paged at its own height: the node list of 250
// nodes pauses after 199 lines, not at the 127 a signed byte holds.
class TallTerminal : public QuestionRun {};

TEST_F(TallTerminal, NodeListPausesAtTheTerminalsHeight)
{
    ask_only(1);
    options.drop.rows = 0; // the drop file gives none: the terminal's
    node_values caller;
    caller.state = 3;
    caller.user = 3;
    options.nodes.assign(250, caller);
    options.drop.node_count = 250;
    build_board();
    session_options o;
    o.program = QUIZGATE_BIN;
    o.args = {board.node_dir};
    o.cwd = board.door_dir;
    o.rows = 200;
    pty_session s;
    ASSERT_TRUE(start_session(s, o));
    ASSERT_TRUE(wait_for_output(s, phone_prompt)) << s.raw;
    std::size_t from = s.raw.size();
    send_keys(s, "\x15");
    ASSERT_TRUE(wait_for_after(s, from, "[Hit a key]")) << s.raw.substr(from);
    std::string page = s.raw.substr(from, s.raw.find("[Hit a key]", from) - from);
    std::size_t lines = 0;
    for (std::size_t at = page.find("\n"); at != std::string::npos; at = page.find("\n", at + 1))
        ++lines;
    EXPECT_GE(lines, 190u) << page;
    EXPECT_LT(lines, 200u) << page;
    send_signal(s, SIGTERM);
    wait_exit(s);
}

} // namespace

// The line editor as a caller's terminal meets it in the telephone
// question: the blue field and its colours, the keys and escape sequences
// a terminal sends, Ctrl-C, and the idle bells and limit of the key wait,
// run on a clock that the test sets.
#include "question_run.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <fstream>
#include <sstream>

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
// From attribute 7: high intensity, then the blue background.
const std::string blue_field = "\x1b[1m\x1b[44m" + field_blanks(4);

// The telephone question with its prompt in attribute 7, so that the
// field's own colour is all that the wire shows before the blanks.
class EditorField : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        ask_only(1);
        options.config[cfg_prompt_colour] = ctrl_a("n");
    }

    // Starts the run and waits for the field.
    void start_at_field(pty_session &s, const std::vector<std::string> &env = {})
    {
        build_board();
        start(s, {board.node_dir}, env);
        ASSERT_TRUE(wait_for_output(s, prompt_text + blue_field)) << s.raw;
    }

    // The row of the question's prompt, once it is on the screen.
    int prompt_row(const pty_session &s) const { return find_row(s, "Please Enter Last 4 Digits"); }

    // After the run ended: the answer was 4567, shown in the blue field,
    // and nothing was written for a failure.
    void expect_passed_with_4567(const pty_session &s) const
    {
        QuestionRun::expect_passed_with_4567(s, prompt_row(s));
    }
};

// ---- The field and its colours ----

TEST_F(EditorField, FourBlueBlanksTypedDigitsStayBlueNormalAfterEnter)
{
    pty_session s;
    start_at_field(s);
    int row = prompt_row(s);
    ASSERT_NE(row, -1);
    EXPECT_EQ(row_text(s, row), "Please Enter Last 4 Digits 555-123-");
    EXPECT_EQ(cell_at(s, row, field_column - 1).bg, colour_default) << "the space before the field";
    for (int col = field_column; col < field_column + 4; ++col) {
        screen_cell c = cell_at(s, row, col);
        EXPECT_EQ(c.text, " ");
        EXPECT_TRUE(is_field_cell(c)) << "column " << col;
    }
    EXPECT_EQ(cell_at(s, row, field_column + 4).bg, colour_default) << "the field is four wide";
    EXPECT_EQ(cursor_column(s), field_column);

    send_keys(s, "45");
    std::size_t field_at = s.raw.find(blue_field);
    ASSERT_TRUE(wait_for_after(s, field_at, blue_field + "45")) << s.raw;
    EXPECT_EQ(cursor_column(s), field_column + 2);
    EXPECT_EQ(cell_at(s, row, field_column).text, "4");
    EXPECT_EQ(cell_at(s, row, field_column + 1).text, "5");
    for (int col = field_column; col < field_column + 4; ++col)
        EXPECT_TRUE(is_field_cell(cell_at(s, row, col))) << "column " << col;

    // A fifth key does not fit and is not echoed; Enter puts the attribute
    // back to 7 before CR LF.
    send_keys(s, "678\r");
    EXPECT_EQ(finish_passing_run(s), 0);
    EXPECT_EQ(between(s.raw, 0, blue_field, "\r"), "4567\x1b[0m");
    EXPECT_NE(s.raw.find(blue_field + "4567\x1b[0m\r\r\n"), std::string::npos) << s.raw;
    expect_passed_with_4567(s);
}

// ---- Keys as a terminal sends them ----

struct key_case {
    const char *name;
    std::string keys; // typed into the empty field, before Enter
    std::string echo; // what the editor writes for them, up to the attribute 7 of Enter
};

class EditorKey : public EditorField, public ::testing::WithParamInterface<key_case> {};

// Every case ends with the line 4567: it passes, and the field shows it.
TEST_P(EditorKey, EditsTheField)
{
    const key_case &tc = GetParam();
    pty_session s;
    start_at_field(s);
    send_keys(s, tc.keys + "\r");
    EXPECT_EQ(finish_passing_run(s), 0);
    EXPECT_EQ(between(s.raw, 0, blue_field, "\x1b[0m\r"), tc.echo);
    expect_passed_with_4567(s);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EditorKey,
    ::testing::Values(
        key_case{"LeftThenOverwrite", "4568\x1b[D7", "4568\x1b[D7"},
        key_case{"LeftAndRightWithinTheLine", "4X67\x1b[D\x1b[D\x1b[D5\x1b[C\x1b[C",
                 "4X67\x1b[D\x1b[D\x1b[D5\x1b[C\x1b[C"},
        key_case{"RightAtTheEndDoesNothing", "4567\x1b[C", "4567"},
        key_case{"LeftAtTheStartDoesNothing", "\x1b[D4567", "4567"},
        key_case{"CursorUpIsDiscarded", "45\x1b[A67", "4567"},
        // A modifier counts as the plain key: Ctrl-Left is Left.
        key_case{"ModifiedLeftIsLeft", "4568\x1b[1;5D7", "4568\x1b[D7"},
        key_case{"UnknownSequenceIsDiscardedByTheEditor", "45\x1b[1;5Z67", "4567"},
        key_case{"EscapeWithoutBracketKeepsTheNextKey", "45\x1b" "67", "4567"},
        key_case{"ControlKeysForLeftAndRight", "4568\x1d" "7\x1d\x06", "4568\x1b[D7\x1b[D\x1b[C"},
        key_case{"CtrlCChangesNothing", "45\x03" "67\x03", "4567"},
        key_case{"BackspaceAtTheEnd", "4568\b7", "4568\b \b7"},
        key_case{"BackspaceInsideThenEnd", "4X56\x1b[D\x1b[D\b\x05" "7", "4X56\x1b[D\x1b[D\b56 \x1b[3D\x1b[2C7"},
        key_case{"CtrlXErasesTheLine", "1234\x18" "4567", "1234\b \b\b \b\b \b\b \b4567"},
        // The mark at the end of the screen line, then the rest of the line
        // shifted right; Enter draws the line again, which clears the mark.
        key_case{"InsertMode", "467\x1b[D\x1b[D\x1f" "5",
                 "467\x1b[D\x1b[D\x1b[s\x1b[79C\x1b[5m\xb0\x1b[0m\x1b[1m\x1b[44m\x1b[u667\x1b[3D5"
                 "\b\b4567\x1b[s\x1b[K\x1b[u\x1b[2D"}),
    [](const ::testing::TestParamInfo<key_case> &info) { return std::string(info.param.name); });

// ---- The idle limit, on a clock that the test moves ----

// The stopped wall clock of the preloaded library reads its seconds from
// the program's environment on every call; moving it means rewriting that
// text in the running program's memory.
class child_clock {
public:
    ~child_clock()
    {
        if (mem_ >= 0)
            close(mem_);
    }

    // Finds the clock's text in the program's environment.
    bool attach(pid_t pid, std::string &why)
    {
        std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
        std::size_t paren = stat.rfind(')');
        if (paren == std::string::npos) {
            why = "no /proc stat";
            return false;
        }
        // Fields after the command name start with field 3; the
        // environment's bounds are fields 50 and 51.
        std::istringstream fields(stat.substr(paren + 1));
        std::vector<std::string> after;
        for (std::string f; fields >> f;)
            after.push_back(f);
        if (after.size() < 49) {
            why = "no environment bounds in /proc stat";
            return false;
        }
        std::uintptr_t env_start = std::stoull(after[47]);
        std::uintptr_t env_end = std::stoull(after[48]);
        mem_ = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR | O_CLOEXEC);
        if (mem_ < 0) {
            why = std::string("cannot open the program's memory: ") + std::strerror(errno);
            return false;
        }
        std::string env(env_end - env_start, '\0');
        if (pread(mem_, env.data(), env.size(), static_cast<off_t>(env_start)) != static_cast<ssize_t>(env.size())) {
            why = std::string("cannot read the environment: ") + std::strerror(errno);
            return false;
        }
        const std::string name = "QUIZGATE_FAKE_TIME=";
        std::size_t at = env.find(std::string(1, '\0') + name);
        at = env.compare(0, name.size(), name) == 0 ? 0 : at == std::string::npos ? at : at + 1;
        if (at == std::string::npos) {
            why = "no clock in the environment";
            return false;
        }
        at += name.size();
        std::size_t end = env.find('\0', at);
        value_ = env.substr(at, end - at);
        value_at_ = env_start + at;
        return true;
    }

    // Sets the clock to `seconds`, which must have as many digits as the
    // starting value. Digits go one by one from the last, so that a reader
    // in between sees no time later than the new one.
    bool set(long long seconds)
    {
        std::string text = std::to_string(seconds);
        if (text.size() != value_.size())
            return false;
        for (std::size_t i = text.size(); i-- > 0;) {
            if (text[i] == value_[i])
                continue;
            if (pwrite(mem_, &text[i], 1, static_cast<off_t>(value_at_ + i)) != 1)
                return false;
            value_[i] = text[i];
        }
        return true;
    }

private:
    int mem_ = -1;
    std::string value_;
    std::uintptr_t value_at_ = 0;
};

constexpr long long clock_start = 1700000000;
const std::string bells = "\a\a\a\a\a";

struct idle_case {
    const char *name;
    std::string key;    // typed `key_at` seconds into the wait; empty: none
    int key_at;
    std::string answer; // what the door writes for the key once it is taken; empty: nothing
};

class EditorIdle : public EditorField, public ::testing::WithParamInterface<idle_case> {
protected:
    child_clock clock;

    // The key wait sleeps until its next check falls due by its own clock,
    // so a clock changed from outside is seen at the next wake-up. Page Up
    // is no key: it wakes the wait, which looks at the clock again, without
    // starting a new one. A pause lets it do so before the test goes on.
    void let_the_wait_see_the_clock(pty_session &s)
    {
        send_keys(s, "\x1b[5~");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        take_output(s, 0);
    }

    void set_clock(long long offset) { ASSERT_TRUE(clock.set(clock_start + offset)) << offset; }
};

// Five bells 180 seconds into the wait, and "Inactive too long." with
// exit code 0 at 300 seconds, then the normal attribute; a key that is
// taken starts a new wait, and so does the end of a hot key's dialog (the
// caller was busy in it), while a key that is no key (Page Up) does not.
// The caller left at the question: the log says so.
TEST_P(EditorIdle, BellsThenInactiveTooLong)
{
    const idle_case &tc = GetParam();
    pty_session s;
    start_at_field(s, frozen_clock(clock_start));
    std::string why;
    ASSERT_TRUE(clock.attach(s.pid, why)) << why;
    // The field is on the screen a moment before its wait reads the clock:
    // the wait must have begun at the start before the clock moves.
    let_the_wait_see_the_clock(s);

    long long wait_start = 0;
    if (!tc.key.empty()) {
        set_clock(tc.key_at);
        send_keys(s, tc.key);
        if (!tc.answer.empty()) {
            ASSERT_TRUE(wait_for_after(s, s.raw.find(blue_field), tc.answer)) << s.raw;
            // A dialog's end restarts the clock before the line it writes
            // again reaches the terminal.
            if (tc.key == "\x15") {
                ASSERT_TRUE(wait_for_nth(s, blue_field, 2)) << s.raw;
            }
            wait_start = tc.key_at;
        }
        let_the_wait_see_the_clock(s);
    }

    set_clock(wait_start + 179);
    let_the_wait_see_the_clock(s);
    EXPECT_EQ(count_of(s.raw, "\a"), 0u) << "no bell before 180 seconds";

    set_clock(wait_start + 180);
    send_keys(s, "\x1b[5~");
    ASSERT_TRUE(wait_for_output(s, bells)) << s.raw;

    set_clock(wait_start + 299);
    let_the_wait_see_the_clock(s);
    EXPECT_TRUE(still_running(s)) << "ended before 300 seconds";
    EXPECT_EQ(count_of(s.raw, "\a"), 5u) << "the bells sound once in a wait";
    EXPECT_EQ(s.raw.find("Inactive"), std::string::npos);

    set_clock(wait_start + 300);
    send_keys(s, "\x1b[5~");
    EXPECT_EQ(wait_exit(s), 0);
    // In the normal colours: the field's blue is reset first.
    const std::string tail = "\x1b[0m\r\r\nInactive too long.\r\r\n";
    ASSERT_GE(s.raw.size(), tail.size());
    EXPECT_EQ(s.raw.substr(s.raw.size() - tail.size()), tail);
    int row = find_row(s, "Inactive too long.");
    ASSERT_NE(row, -1);
    EXPECT_EQ(cell_at(s, row, 0).bg, colour_default);
    EXPECT_EQ(find_row(s, "Congratulations"), -1);
    EXPECT_FALSE(path_exists(moduser_path()));
    EXPECT_FALSE(path_exists(notice_path()));
    // Standard error is the caller's terminal here: the limit's line for
    // the operator goes to the log, a group of its own.
    EXPECT_EQ(masked_log(read_file(log_path())), "User JOHN CALLER Left Corvane Information Verifier\r\n"
                                     "    Quizgate Asked: Please Enter Last 4 Digits\r\n"
                                     "    And Expected 4567 But User Left Without Answering\r\n" + call_line(1, 7) +
                                     "    JOHN CALLER on node 1: inactive too long; the door ended\r\n" +
                                     call_line(1, 7));
}

INSTANTIATE_TEST_SUITE_P(Wait, EditorIdle,
                         ::testing::Values(idle_case{"NothingTyped", "", 0, ""},
                                           idle_case{"DigitStartsANewWait", "4", 170, "4"},
                                           idle_case{"HotKeyDialogStartsANewWait", "\x15", 170, "Node  1: "},
                                           idle_case{"PageUpIsNoKey", "\x1b[5~", 100, ""}),
                         [](const ::testing::TestParamInfo<idle_case> &info) { return std::string(info.param.name); });

// ---- Limits on a screen of three rows ----

struct small_limit_case {
    const char *name;
    long seconds_left;
    long long at;        // the clock, in seconds after the start, once the field waits
    const char *message; // written once
    const char *end;     // its line end, and the reset where the text has colours of its own
    const char *logged;  // the host's log line (standard error)
};

class SmallScreenLimit : public EditorField, public ::testing::WithParamInterface<small_limit_case> {};

// Three rows: the limit's message would complete a screen and its pause
// would wait into the same limit. The message comes once, unpaged, and the
// door ends with code 0 in the normal attribute.
TEST_P(SmallScreenLimit, EndsOnceWithoutAPause)
{
    const small_limit_case &tc = GetParam();
    options.drop.rows = 3;
    options.drop.seconds_left = tc.seconds_left;
    build_board();
    pty_session s;
    stderr_path = root + "/stderr.log";
    start(s, {board.node_dir}, frozen_clock(clock_start));
    // The header pauses every two lines on the way to the field.
    const std::string pause = "[Hit a key] ";
    while (s.raw.find(prompt_text + blue_field) == std::string::npos) {
        ASSERT_NE(wait_for_any(s, {prompt_text + blue_field, pause}), -1) << s.raw;
        std::size_t at = s.raw.rfind(pause);
        if (s.raw.find(prompt_text + blue_field) == std::string::npos && at != std::string::npos &&
            s.raw.find("\b \b", at) == std::string::npos) {
            send_keys(s, " ");
            ASSERT_TRUE(wait_for_after(s, at, "\b \b")) << s.raw;
        }
    }
    std::size_t pauses = count_of(s.raw, pause);
    child_clock clock;
    std::string why;
    ASSERT_TRUE(clock.attach(s.pid, why)) << why;
    // Page Up is no key: it reaches the field's wait, and the pause lets
    // that wait read its starting clock before the clock moves.
    send_keys(s, "\x1b[5~");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(clock.set(clock_start + tc.at));
    send_keys(s, "\x1b[5~"); // it wakes the sleeping wait, which sees the clock
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(count_of(s.raw, tc.message), 1u) << s.raw;
    EXPECT_EQ(count_of(s.raw, pause), pauses) << "no pause after the field";
    const std::string end = std::string(tc.message) + tc.end;
    ASSERT_GE(s.raw.size(), end.size());
    EXPECT_EQ(s.raw.substr(s.raw.size() - end.size()), end) << ::testing::PrintToString(s.raw);
    int row = find_row(s, tc.message);
    ASSERT_NE(row, -1) << s.raw;
    EXPECT_EQ(cell_at(s, row, 0).bg, colour_default) << "the limit's text on the answer field's blue";
    EXPECT_FALSE(path_exists(moduser_path()));
    EXPECT_NE(read_file(log_path()).find("But User Left Without Answering"), std::string::npos);
    EXPECT_EQ(read_file(stderr_path), std::string("quizgate: JOHN CALLER on node 1: ") + tc.logged + "\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, SmallScreenLimit,
                         ::testing::Values(small_limit_case{"TimeUsedUp", 60, 61, "Time's up.", "\r\n\x1b[0m",
                                                            "the caller's time is up; the door ended"},
                                           small_limit_case{"Idle", 3600, 300, "Inactive too long.", "\r\r\n",
                                                            "inactive too long; the door ended"}),
                         [](const ::testing::TestParamInfo<small_limit_case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

// The key wait, its limits and hot keys, and the prompts built on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "board_writer.h"
#include "kit_state.h"
#include "fake_platform.h"

using namespace doorkit;

namespace {

constexpr std::int64_t second = 1000000000;

void key_at(std::int64_t at_ns, unsigned char code, unsigned char scan = 0)
{
    fake.keys.push_back({at_ns, {code, scan}});
}

class KeyWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        door.caller_term = 3;
        kit.current_attr = 7;
        door.idle_warn = 180;
        door.idle_limit = 300;
        door.seconds_left = 60000;
        door.caller_level = 50;
        door.started_at = static_cast<std::int32_t>(fake.wall_base);
    }
};

} // namespace

TEST_F(KeyWait, IdleCallerGetsBellsThenIsEnded)
{
    EXPECT_EXIT(wait_key(0), ::testing::ExitedWithCode(0), "^\a\a\a\a\a\r\r\nInactive too long.\r\r\n$");
}

TEST_F(KeyWait, BellsComeAfterWarnTimeOnly)
{
    key_at(179 * second, 'x');
    EXPECT_EQ(wait_key(0), 'x');
    EXPECT_EQ(take_output(), "");
    key_at(fake.mono_ns + 181 * second, 'y');
    EXPECT_EQ(wait_key(0), 'y');
    EXPECT_EQ(take_output(), "\a\a\a\a\a");
}

// Keys that the filter ignores do not restart the idle time: a digit after
// 300 seconds comes too late.
TEST_F(KeyWait, IgnoredKeysDoNotDelayTheLimit)
{
    for (int s = 10; s < 300; s += 10)
        key_at(s * second, 'a');
    key_at(301 * second, '5');
    EXPECT_EXIT(wait_key(MODE_DIGITS), ::testing::ExitedWithCode(0), "Inactive too long");
}

TEST_F(KeyWait, TimeLimitEndsCallerBelowNinety)
{
    door.seconds_left = 10;
    EXPECT_EXIT(wait_key(0), ::testing::ExitedWithCode(0), "^\r\n\x1b\\[31m\x1b\\[1mTime's up.\r\n\x1b\\[0m$");
}

TEST_F(KeyWait, TimeLimitSparesLevelNinety)
{
    door.seconds_left = 10;
    door.caller_level = 90;
    key_at(100 * second, 'k');
    EXPECT_EQ(wait_key(0), 'k');
    EXPECT_EQ(take_output(), "");
}

TEST_F(KeyWait, TimeCountsFromStartNotFromTheWait)
{
    door.seconds_left = 10;
    fake.mono_ns = 8 * second;
    key_at(9 * second, 'k');
    EXPECT_EQ(wait_key(0), 'k');
    EXPECT_EXIT(wait_key(0), ::testing::ExitedWithCode(0), "Time's up");
}

TEST_F(KeyWait, HangUpEndsQuietly)
{
    door.status_check = 1;
    key_at(0, 'a');
    EXPECT_EQ(wait_key(0), 'a');
    fake.connected = false;
    EXPECT_EXIT(wait_key(0), ::testing::ExitedWithCode(0), "^$");
}

TEST_F(KeyWait, FiltersAndUpperCase)
{
    struct filter_case {
        std::uint16_t mode;
        std::string typed;
        int expected;
    } cases[] = {
        {0, "\na", 'a'},                      // a line feed is always ignored
        {MODE_UPPER, "q", 'Q'},
        {MODE_UPPER, "\xe4", 0xE4},           // only a to z change
        {MODE_DIGITS, "ab!7", '7'},
        {MODE_DIGITS, "x\b", '\b'},           // control keys pass
        {MODE_DIGITS, "\x80", 0x80},          // so do keys from 128
        {MODE_LETTERS, "1 .z", 'z'},
        {MODE_LETTERS, "1\r", '\r'},
    };
    for (const filter_case &tc : cases) {
        reset_key_state();
        fake.keys.clear();
        type_keys(tc.typed);
        EXPECT_EQ(wait_key(tc.mode), tc.expected) << "mode " << tc.mode << " keys " << tc.typed;
    }
}

TEST_F(KeyWait, ScanCodesBecomeEditingKeysWithoutHotKeys)
{
    struct scan_case {
        unsigned char scan;
        int key;
    } cases[] = {{0x47, 0x02}, {0x48, 0x1E}, {0x4B, 0x1D}, {0x4D, 0x06},
                 {0x4F, 0x05}, {0x50, 0x0D}, {0x52, 0x1F}, {0x53, 0x7F}};
    for (const scan_case &tc : cases) {
        key_at(0, 0, tc.scan);
        EXPECT_EQ(poll_key(), tc.key) << "scan " << int(tc.scan);
    }
    EXPECT_EQ(take_output(), ""); // Up arrow is 0x1E but opens no dialog
    key_at(0, 0, 0x3B);            // F1: no key
    key_at(0, 'z');
    EXPECT_EQ(wait_key(0), 'z');
}

// A door's special keys come by name, none a character or Enter; its line
// editor takes the cursor keys as its own and passes over up, down, paging
// and function keys, so that they end no line.
TEST_F(KeyWait, DoorsGetSpecialKeysByName)
{
    kit.named_keys = true;
    struct scan_case {
        unsigned char scan;
        int key;
    } cases[] = {{0x48, KEY_UP},   {0x50, KEY_DOWN},  {0x4B, KEY_LEFT}, {0x4D, KEY_RIGHT}, {0x47, KEY_HOME},
                 {0x4F, KEY_END},  {0x49, KEY_PGUP},  {0x51, KEY_PGDN}, {0x52, KEY_INS},   {0x53, KEY_DEL},
                 {0x3B, KEY_F1},   {0x44, KEY_F10},   {0x85, KEY_F11},  {0x86, KEY_F12}};
    for (const scan_case &tc : cases) {
        key_at(0, 0, tc.scan);
        EXPECT_EQ(wait_key(MODE_UPPER), tc.key) << "scan " << int(tc.scan);
        EXPECT_GT(tc.key, 0xFF);
    }
    EXPECT_EQ(take_output(), "") << "no hot key opened";
    key_at(0, 'a');
    key_at(0, 'c');
    key_at(0, 0, 0x4B); // left: between a and c
    key_at(0, 0, 0x52); // insert, as the editor starts overwriting
    key_at(0, 'b');
    key_at(0, 0, 0x50); // down: passed over
    key_at(0, 0, 0x3B); // F1: passed over
    key_at(0, '\r');
    char line[11] = "";
    EXPECT_EQ(edit_line(line, 10, MODE_KEEP_TEXT), 3);
    EXPECT_STREQ(line, "abc");
    kit.named_keys = false;
}

TEST_F(KeyWait, CtrlCAndConsoleBreakDeliverThree)
{
    type_keys("\003");
    EXPECT_EQ(poll_key(), 3);
    EXPECT_EQ(kit.output_aborted, 1);
    kit.output_aborted = 0;
    break_handler();
    EXPECT_EQ(poll_key(), 3); // nothing typed
    type_keys("x");
    EXPECT_EQ(poll_key(), 3); // while aborted every key is 3
    kit.output_aborted = 0;
    type_keys("\003y");
    EXPECT_EQ(wait_key(0), 3);
    EXPECT_EQ(wait_key(0), 'y'); // the next wait clears the flag
    EXPECT_EQ(kit.output_aborted, 0);
}

TEST_F(KeyWait, PushedKeysComeFirstInOrder)
{
    type_keys("t");
    push_key('a');
    push_key('b');
    EXPECT_EQ(wait_key(0), 'a');
    EXPECT_EQ(wait_key(0), 'b');
    EXPECT_EQ(wait_key(0), 't');
}

// Keys typed while the door starts are thrown away, all of them, but a key
// that arrives afterwards reaches the first prompt.
TEST_F(KeyWait, StartUpDrainLeavesOnlyLaterKeys)
{
    type_keys("abc\r");
    key_at(second, 'k');
    drain_keys();
    EXPECT_EQ(wait_key(0), 'k');
}

TEST_F(KeyWait, FullRingDropsNewKeys)
{
    for (int i = 0; i < 300; ++i)
        push_key('A' + i % 26);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(poll_key(), 'A' + i % 26) << i;
    EXPECT_EQ(poll_key(), 0);
}

// The interrupted line comes back in its colours after the dialog, and the
// kit knows the terminal shows the colour the line ended in.
TEST_F(KeyWait, HotKeysRedrawTheInterruptedLine)
{
    std::string dir = temp_dir("hotkey");
    write_file(dir + "NODE.DAB", node_record_bytes(node_values{}));
    const std::string others_only = "\x1b[0mNo other active nodes.\r\r\n";
    // The node list shows this node too.
    const std::string with_self = "Node  1: \x1b[0m\x1b[32mWaiting for call\r\n\x1b[0mNo other active nodes.\r\r\n";
    const struct {
        const char *key;
        std::string dialog;
    } cases[] = {{"\020", others_only}, {"\036", others_only}, {"\025", with_self}};
    for (const auto &tc : cases) {
        const char *hot = tc.key;
        SetUp();
        kit.node_handle = open((dir + "NODE.DAB").c_str(), O_RDWR);
        door.node_count = 1;
        door.this_node = 1;
        put_text("ok\n\001r\001hName: \001w");
        put_text("Jo");
        take_output();
        type_keys(std::string(hot) + "x");
        EXPECT_EQ(wait_key(0), 'x');
        // The line began before its colour codes were sent, in attribute 7.
        EXPECT_EQ(take_output(), "\r\n\r\n" + tc.dialog + "\r\n\x1b[31m\x1b[1mName: \x1b[37mJo") << int(hot[0]);
        EXPECT_EQ(hotkey_save_depth(), 0);
        EXPECT_EQ(kit.line_count, 0);
        EXPECT_EQ(kit.current_attr, 0x0F);
        close(kit.node_handle);
    }
    remove_tree(dir);
}

// An interrupted line that is empty has no start attribute of its own:
// afterwards the kit believes the attribute that the terminal shows.
TEST_F(KeyWait, EmptyInterruptedLineLeavesTheShownAttribute)
{
    std::string dir = temp_dir("hotkey");
    write_file(dir + "NODE.DAB", node_record_bytes(node_values{}));
    kit.node_handle = open((dir + "NODE.DAB").c_str(), O_RDWR);
    door.node_count = 1;
    door.this_node = 1;
    put_text("Name\n\001r\001h");
    take_output();
    type_keys("\025x");
    EXPECT_EQ(wait_key(0), 'x');
    std::string out = take_output();
    // The list ends in attribute 7 ("\e[0m No other..."); the empty line
    // brings back bright red, and the kit knows it.
    const std::string end = "No other active nodes.\r\r\n\r\n\x1b[31m\x1b[1m";
    ASSERT_GE(out.size(), end.size()) << out;
    EXPECT_EQ(out.substr(out.size() - end.size()), end) << ::testing::PrintToString(out);
    EXPECT_EQ(kit.current_attr, 0x0C);
    close(kit.node_handle);
    remove_tree(dir);
}

// Four minutes in the send-message dialog are no idle time: the wait that
// the hot key interrupted starts its idle clock again when the dialog
// returns, bells included.
TEST_F(KeyWait, HotKeyDialogRestartsTheIdleClock)
{
    std::string dir = temp_dir("hotkey");
    board_options options;
    node_values mary;
    mary.state = 3;
    mary.user = 3;
    options.nodes[1] = mary;
    board_layout board = make_board(dir, options);
    kit.node_handle = open((board.ctrl_dir + "NODE.DAB").c_str(), O_RDWR);
    door.node_count = 4;
    door.this_node = 1;
    door.board_data_dir.assign(board.data_dir.c_str());
    key_at(100 * second, 0x10);           // Ctrl-P
    key_at(340 * second, 'q');            // quits the dialog four minutes later
    key_at(630 * second, 'x');            // 290 seconds after it returned
    auto run = []() {
        int key = wait_key(0);
        std::string out = take_output();
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::_Exit(key == 'x' ? 42 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(42), "uit \\[2\\]: .*Q\x1b\\[0m\r\n\r\n\a\a\a\a\a$");
    close(kit.node_handle);
    remove_tree(dir);
}

// On a screen of two or three rows a limit's message and the pause would
// each complete a screen: the message is written without paging, once,
// and the door ends with code 0 (and the normal attribute).
struct small_screen_case {
    const char *name;
    int rows;
    int seconds_left;
    bool in_a_pause;
    const char *output; // a regular expression of all that is written
};

class SmallScreen : public KeyWait, public ::testing::WithParamInterface<small_screen_case> {};

TEST_P(SmallScreen, LimitEndsTheDoorOnce)
{
    const small_screen_case &tc = GetParam();
    door.caller_rows = static_cast<std::int16_t>(tc.rows);
    door.seconds_left = static_cast<std::uint16_t>(tc.seconds_left);
    auto run = [&tc]() {
        if (tc.in_a_pause)
            pause_screen();
        else
            wait_key(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), tc.output);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SmallScreen,
    ::testing::Values(
        small_screen_case{"TimeUpOnThreeRows", 3, 60, false, "^\r\n\x1b\\[31m\x1b\\[1mTime's up.\r\n\x1b\\[0m$"},
        // A limit's text starts from the normal colours, not the prompt's.
        small_screen_case{"TimeUpInThePause", 3, 60, true,
                          "^\x1b\\[31m\x1b\\[1m\\[Hit a key\\] \x1b\\[0m\r\n\x1b\\[31m\x1b\\[1mTime's up.\r\n\x1b\\[0m$"},
        small_screen_case{"IdleOnTwoRows", 2, 60000, false, "^\a\a\a\a\a\r\r\nInactive too long.\r\r\n$"},
        small_screen_case{"IdleOnThreeRows", 3, 60000, false, "^\a\a\a\a\a\r\r\nInactive too long.\r\r\n$"},
        small_screen_case{"IdleInThePauseOnTwoRows", 2, 60000, true,
                          "^\x1b\\[31m\x1b\\[1m\\[Hit a key\\] \a\a\a\a\a\x1b\\[0m\r\r\nInactive too long.\r\r\n$"}),
    [](const ::testing::TestParamInfo<small_screen_case> &info) { return std::string(info.param.name); });

TEST_F(KeyWait, IdleWaitFlushesAndYields)
{
    put_text("prompt");
    key_at(2 * second, 'k');
    EXPECT_EQ(wait_key(0), 'k');
    EXPECT_EQ(fake.output, "prompt"); // flushed before the wait
    EXPECT_EQ(fake.writes, 1);
    EXPECT_EQ(fake.mono_ns, 2 * second); // slept in poll until the key came
}

// The wait sleeps until its next check is due, so each check still fires
// within its second: a wait that began 0.7 s into a second sees the bells
// at the start of second 180, and a key a millisecond later finds them rung.
struct due_case {
    const char *name;
    std::int64_t key_ns;   // when the one key arrives
    int seconds_left;
    std::int8_t level;
    const char *output;    // before the key, or the exit's message
    bool ends;             // the wait ends the program instead of taking the key
};

class CheckOnItsSecond : public KeyWait, public ::testing::WithParamInterface<due_case> {};

TEST_P(CheckOnItsSecond, FiresAtTheStartOfItsSecondAndNotBefore)
{
    const due_case &tc = GetParam();
    constexpr std::int64_t ms = 1000000;
    fake.mono_ns = 700 * ms;
    door.seconds_left = static_cast<std::uint16_t>(tc.seconds_left);
    door.caller_level = tc.level;
    key_at(tc.key_ns, 'k');
    if (tc.ends) {
        EXPECT_EXIT(wait_key(0), ::testing::ExitedWithCode(0), tc.output);
        return;
    }
    EXPECT_EQ(wait_key(0), 'k');
    EXPECT_EQ(take_output(), tc.output);
}

constexpr std::int64_t ms_ns = 1000000;

INSTANTIATE_TEST_SUITE_P(
    KeyWait, CheckOnItsSecond,
    ::testing::Values(due_case{"NoBellsJustBefore", 180 * second - ms_ns, 60000, 50, "", false},
                      due_case{"BellsJustAfter", 180 * second + ms_ns, 60000, 50, "\a\a\a\a\a", false},
                      due_case{"TimeLeftJustBefore", 101 * second - ms_ns, 100, 50, "", false},
                      due_case{"TimeUpJustAfter", 101 * second + ms_ns, 100, 50, "Time's up", true},
                      due_case{"NoTimeLimitAtNinety", 150 * second, 100, 90, "", false},
                      due_case{"ActiveJustBeforeTheLimit", 300 * second - ms_ns, 60000, 50, "\a\a\a\a\a", false},
                      due_case{"InactiveJustAfter", 300 * second + ms_ns, 60000, 50, "Inactive too long", true}),
    [](const ::testing::TestParamInfo<due_case> &info) { return std::string(info.param.name); });

// Left alone, the wait wakes only when a check is due, however far away:
// at 180 s (the bells), then at the key, its sleep asked to last to the
// idle limit at 300 s.
TEST_F(KeyWait, IdleWaitSleepsUntilDue)
{
    key_at(250 * second, 'k');
    EXPECT_EQ(wait_key(0), 'k');
    EXPECT_EQ(take_output(), "\a\a\a\a\a");
    EXPECT_EQ(fake.waits, 2);
    ASSERT_EQ(fake.wait_ms_asked.size(), 2u);
    EXPECT_GT(fake.wait_ms_asked[1], 100000u) << "the second sleep lasts until the idle limit";
}

struct yes_no_case {
    std::string keys;
    int yes_result;
    const char *yes_reply;
    int no_result;
    const char *no_reply;
};

class YesNo : public KeyWait, public ::testing::WithParamInterface<yes_no_case> {};

TEST_P(YesNo, AnswersAndReplies)
{
    const yes_no_case &tc = GetParam();
    type_keys(tc.keys);
    EXPECT_EQ(ask_default_yes("Send"), tc.yes_result);
    EXPECT_EQ(take_output(), std::string("\x1b[34m\x1b[1mSend (Y/n) ? \x1b[37m") + tc.yes_reply);
    EXPECT_EQ(kit.output_aborted, 0);
    SetUp();
    type_keys(tc.keys);
    EXPECT_EQ(ask_default_no("Send"), tc.no_result);
    EXPECT_EQ(take_output(), std::string("\x1b[34m\x1b[1mSend (y/N) ? \x1b[37m") + tc.no_reply);
    EXPECT_EQ(kit.output_aborted, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, YesNo,
                         ::testing::Values(yes_no_case{"y", 1, "Yes\r\r\n", 0, "Yes\r\r\n"},
                                           yes_no_case{"N", 0, "No\r\r\n", 1, "No\r\r\n"},
                                           yes_no_case{"\r", 1, "Yes\r\r\n", 1, "No\r\r\n"},
                                           yes_no_case{"xq n", 0, "No\r\r\n", 1, "No\r\r\n"},
                                           // Ctrl-C answers without a reply
                                           yes_no_case{"\003", 0, "", 1, ""}));

struct choice_case {
    const char *name;
    int max;
    std::string keys;
    int result;
    std::string output;
};

class Choice : public KeyWait, public ::testing::WithParamInterface<choice_case> {};

TEST_P(Choice, ReadsKeyOrNumber)
{
    const choice_case &tc = GetParam();
    const char set[] = "qa";
    kit.current_attr = 0x0E;
    type_keys(tc.keys);
    EXPECT_EQ(get_choice(set, tc.max), tc.result);
    EXPECT_EQ(take_output(), tc.output);
    EXPECT_STREQ(set, "qa") << "the keys are the door's: not written into";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Choice,
    ::testing::Values(choice_case{"LetterOfSet", 8, "q", 'Q', "Q\x1b[0m\r\n"},
                      choice_case{"DigitThatFillsAtOnce", 8, "7", 0x8007, "7\x1b[0m\r\n"},
                      choice_case{"LeadingZeroRefused", 8, "07", 0x8007, "7\x1b[0m\r\n"},
                      choice_case{"NineTooBigForEight", 8, "9\r", 0, "\x1b[0m\r\n"},
                      choice_case{"EnterAlone", 8, "\r", 0, "\x1b[0m\r\n"},
                      choice_case{"TwoDigits", 12, "12", 0x800C, "12\x1b[0m\r\n"},
                      choice_case{"ThirteenRefused", 12, "13\r", 0x8001, "1\x1b[0m\r\n"},
                      choice_case{"BackspaceTakesDigitBack", 12, "1\b7", 0x8007, "1\b \b7\x1b[0m\r\n"},
                      choice_case{"SetLetterAfterDigitIgnored", 12, "1q\r", 0x8001, "1\x1b[0m\r\n"},
                      choice_case{"HighKeysIgnored", 12, "\xe9q", 'Q', "Q\x1b[0m\r\n"},
                      choice_case{"SetOnlyIgnoresDigitsAndEnter", 0, "5\ra", 'A', "A\x1b[0m\r\n"}),
    [](const ::testing::TestParamInfo<choice_case> &info) { return std::string(info.param.name); });

TEST_F(KeyWait, NumberReads)
{
    struct number_case {
        int max;
        std::string keys;
        int result;
        std::string output;
    } cases[] = {
        {100, "42\r", 42, "42\r\n"},
        {100, "\r", 0, "\r\n"},
        {100, "q", -1, "Q\r\n"},
        {100, "4\003", -1, "4\r\n"},
        {100, "100", 100, "100\r\n"},
        {100, "5\b9\r", 9, "5\b \b9\r\n"},
        {9, "0x5", 5, "5\r\n"},
    };
    for (const number_case &tc : cases) {
        SetUp();
        type_keys(tc.keys);
        EXPECT_EQ(get_number(tc.max), tc.result) << tc.keys;
        EXPECT_EQ(take_output(), tc.output) << tc.keys;
    }
}

// Runs of quizgate that ask one chosen question: a run chance of 1 asks
// every caller below the skip level, and the questions line enables only
// the question wanted, so every run takes the same path. Also the waits
// these runs need beyond the session's own: for the n-th time a text is
// shown, and for the text that follows a given point of the output.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "door_run.h"

// More lines of QUIZGATE.CFG (0-based).
inline constexpr int cfg_reduce_level = 1;
inline constexpr int cfg_flags_add_1 = 2;    // sets 1 to 4 on lines 3 to 6
inline constexpr int cfg_flags_remove_1 = 6; // sets 1 to 4 on lines 7 to 10
inline constexpr int cfg_exempt_add = 10;
inline constexpr int cfg_restrict_add = 11;
inline constexpr int cfg_exempt_remove = 12;
inline constexpr int cfg_restrict_remove = 13;
inline constexpr int cfg_credits = 14;
inline constexpr int cfg_prompt_colour = 23;
inline constexpr int cfg_wrong_msg = 27;
inline constexpr int cfg_failed_msg = 28;

// Every account-change value set, as a typical failing run has them:
// credits -1000, level 10, flags A to D added and E to H removed, and the
// exemptions and restrictions I to L.
inline void set_every_account_change(board_options &o)
{
    o.config[cfg_credits] = "-1000";
    o.config[cfg_reduce_level] = "10";
    const char *const add[] = {"A", "B", "C", "D"}, *const remove[] = {"E", "F", "G", "H"};
    for (int set = 0; set < 4; ++set) {
        o.config[cfg_flags_add_1 + set] = add[set];
        o.config[cfg_flags_remove_1 + set] = remove[set];
    }
    o.config[cfg_exempt_add] = "I";
    o.config[cfg_restrict_add] = "J";
    o.config[cfg_exempt_remove] = "K";
    o.config[cfg_restrict_remove] = "L";
}

// ANSI colour indexes as libvterm reports them.
inline constexpr int vt_black = 0, vt_red = 1, vt_green = 2, vt_yellow = 3, vt_blue = 4, vt_magenta = 5,
                     vt_cyan = 6, vt_white = 7;

// The telephone question for the number 555-123-4567: its prompt, and the
// screen column where its field starts.
inline const std::string phone_prompt = "Please Enter Last 4 Digits 555-123- ";
inline const std::string congratulations = "Congratulations!!!   You passed with Flying Colors";
inline constexpr int phone_field_column = 36;

// White: after "\e[0m" the terminal's own foreground is the white of
// attribute 7.
inline bool is_white(const screen_cell &c) { return c.fg == vt_white || c.fg == colour_default; }

// A cell of an answer field: bright white on blue.
inline bool is_field_cell(const screen_cell &c) { return c.bg == vt_blue && is_white(c) && c.bold; }

// The questions line that enables one question (1 telephone, 2 ZIP code,
// 3 birth date).
inline std::string only_question(int question)
{
    std::string letters = "NNN";
    letters[static_cast<std::size_t>(question - 1)] = 'Y';
    return letters;
}

// The blanks of an answer field and the move back to its first column.
inline std::string field_blanks(int width)
{
    return std::string(static_cast<std::size_t>(width), ' ') + "\x1b[" + std::to_string(width) + "D";
}

// Waits until `text` has been written at least `count` times.
inline bool wait_for_nth(pty_session &s, const std::string &text, std::size_t count,
                         int timeout_ms = session_timeout_ms)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (count_of(s.raw, text) >= count)
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || !take_output(s, static_cast<int>(left)))
            return count_of(s.raw, text) >= count;
    }
}

// Answers the four-digit question wrongly twice (1111, then 2222); returns
// how much output had come before the second answer, or npos when an
// answer field did not come.
inline std::size_t answer_wrongly_twice(pty_session &s)
{
    const std::string field = field_blanks(4);
    if (!wait_for_nth(s, field, 1))
        return std::string::npos;
    send_keys(s, "1111\r");
    if (!wait_for_nth(s, field, 2))
        return std::string::npos;
    std::size_t from = s.raw.size();
    send_keys(s, "2222\r");
    return from;
}

// Waits until one of `texts` has been written; returns its index, or -1.
inline int wait_for_any(pty_session &s, const std::vector<std::string> &texts, int timeout_ms = session_timeout_ms)
{
    auto found = [&]() {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (s.raw.find(texts[i]) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (found() != -1)
            return found();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || !take_output(s, static_cast<int>(left)))
            return found();
    }
}

// After an answer that should pass: waits for the end of the run; when
// the answer was taken as wrong or refused, hangs up rather than waiting
// for the next one. Returns the exit code.
inline int finish_passing_run(pty_session &s)
{
    if (wait_for_any(s, {"Congratulations", "Try Again", "Make Sure"}) != 0)
        hang_up(s);
    return wait_exit(s);
}

// Waits until `text` has been written somewhere after byte `from`.
inline bool wait_for_after(pty_session &s, std::size_t from, const std::string &text,
                           int timeout_ms = session_timeout_ms)
{
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (s.raw.size() > from && s.raw.find(text, from) != std::string::npos)
            return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || !take_output(s, static_cast<int>(left)))
            return s.raw.size() > from && s.raw.find(text, from) != std::string::npos;
    }
}

// The bytes written after the first `anchor` that follows byte `from`,
// up to (not including) the next `end`; "<missing>" when either is absent.
inline std::string between(const std::string &raw, std::size_t from, const std::string &anchor,
                           const std::string &end)
{
    std::size_t a = raw.find(anchor, from);
    if (a == std::string::npos)
        return "<missing>";
    a += anchor.size();
    std::size_t b = raw.find(end, a);
    if (b == std::string::npos)
        return "<missing>";
    return raw.substr(a, b - a);
}

// The cursor's column on the rendered screen (0-based).
inline int cursor_column(const pty_session &s)
{
    VTermPos pos = {0, 0};
    vterm_state_get_cursorpos(vterm_obtain_state(s.vt), &pos);
    return pos.col;
}

// The noon of a day the tests' stopped clock shows (UTC): the birth-date
// rules judge dates against it.
inline constexpr long long noon_25_june_2026 = 1782388800;

// A shell script that records its arguments' count and the QUIZGATE_
// variables of its environment in `record`, then exits with `status`.
inline std::string recording_hook(const std::string &path, const std::string &record, int status)
{
    write_file(path, "#!/bin/sh\n"
                     "{ echo \"args=$#\"; /usr/bin/env | /usr/bin/sort | /bin/grep '^QUIZGATE_'; } > '" +
                         record + "'\nexit " + std::to_string(status) + "\n");
    chmod(path.c_str(), 0700);
    return path;
}

class QuestionRun : public DoorTest {
protected:
    // Every caller is asked, and only `question`.
    void ask_only(int question)
    {
        options.config[cfg_run_chance] = "1";
        options.config[cfg_questions] = only_question(question);
    }

    // A node with DOOR.SYS only (no NODE.DAB, USER/NAME.DAT or MSGS/), every
    // caller asked the telephone question, standard error the host's log.
    void on_a_door_sys_node()
    {
        ask_only(1);
        options.xtrn_dat = false;
        options.door_sys = true;
        options.host_files = false;
        stderr_path = root + "stderr.log";
    }

    // That node built, with a --on-fail command that records its run.
    void door_sys_board_with_hook()
    {
        on_a_door_sys_node();
        build_board();
        hook = recording_hook(root + "hook.sh", record_path(), 0);
    }
    std::string hook;

    // Two wrong answers at `prompt`, then the verdict's pause answered;
    // the exit code, or -2 when a prompt or the pause did not come.
    int answer_wrongly_twice_at(pty_session &s, const std::string &prompt, const std::string &first,
                                const std::string &second)
    {
        if (!wait_for_nth(s, prompt, 1))
            return -2;
        send_keys(s, first);
        if (!wait_for_nth(s, prompt, 2))
            return -2;
        std::size_t from = s.raw.size();
        send_keys(s, second);
        return end_at_the_pause(s, from);
    }

    // That node for a host that writes the same telephone number for every
    // caller (123-456-7890), and `birth` as the birth date; the telephone
    // and birth-date questions configured.
    void placeholder_board(const std::string &birth)
    {
        on_a_door_sys_node();
        options.config[cfg_questions] = "YNY";
        options.door_sys_drop.home_phone = "123-456-7890";
        options.door_sys_drop.work_phone = "123-456-7890";
        options.door_sys_drop.birth = birth;
        build_board();
    }

    std::string operator_log() const { return read_file(stderr_path); }

    std::string record_path() const { return root + "hook-record.txt"; }

    // The host clears the screen when the door ends, so the verdict stays
    // on it behind the kit's pause: the door still runs there, and ends at a
    // key with the run's exit code. -2 when no pause came, -3 when the door
    // had ended before the key.
    int end_at_the_pause(pty_session &s, std::size_t from, int timeout_ms = session_timeout_ms)
    {
        if (!wait_for_after(s, from, "[Hit a key] ", timeout_ms))
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!still_running(s))
            return -3;
        send_keys(s, " ");
        return wait_exit(s);
    }

    // A right answer; the exit code once the pause after "Congratulations"
    // is answered.
    int pass_with(pty_session &s, const char *answer)
    {
        std::size_t from = s.raw.size();
        send_keys(s, answer);
        if (!wait_for_after(s, from, "Congratulations"))
            return -2;
        return end_at_the_pause(s, from);
    }

    std::string moduser_path() const { return board.node_dir + "MODUSER.DAT"; }
    std::string notice_path() const { return board.data_dir + "MSGS/0001.MSG"; }
    std::string log_path() const { return board.root + "logs/QUIZGATE.LOG"; }

    // Nothing of a failure has reached the board's files.
    void expect_no_failure_files() const
    {
        EXPECT_FALSE(path_exists(moduser_path())) << read_file(moduser_path());
        EXPECT_FALSE(path_exists(notice_path())) << read_file(notice_path());
        EXPECT_FALSE(path_exists(log_path())) << read_file(log_path());
    }

    // After the run ended: the phone answer 4567 stands in the blue field on
    // `row`, the caller passed on the first try, and nothing was written.
    void expect_passed_with_4567(const pty_session &s, int row) const
    {
        ASSERT_NE(row, -1) << s.raw;
        EXPECT_EQ(row_text(s, row), phone_prompt + "4567") << s.raw;
        for (int col = phone_field_column; col < phone_field_column + 4; ++col)
            EXPECT_TRUE(is_field_cell(cell_at(s, row, col))) << "column " << col;
        EXPECT_NE(find_row(s, congratulations), -1) << s.raw;
        EXPECT_EQ(find_row(s, "Try Again"), -1) << s.raw;
        expect_no_failure_files();
    }
};

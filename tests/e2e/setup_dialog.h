// Helpers of the installer's end-to-end tests: quizgate-setup started on a
// board under a pseudo-terminal, and a script of its prompts that a test
// walks through, typing at each prompt once it has appeared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "door_run.h"
#include "test_dirs.h"

// One prompt of the dialog and the keys typed once it has appeared.
struct dialog_step {
    std::string prompt;
    std::string keys;
};

using dialog_script = std::vector<dialog_step>;

inline constexpr const char *erase_field = "\x18"; // Ctrl-X empties the editor's line
inline constexpr const char *enter_key = "\r";

// Lines of QUIZGATE.CFG (0-based) that the installer's tests look at.
inline constexpr int cfg_notify_path = 15;
inline constexpr int cfg_notify_user = 16;
inline constexpr int cfg_log_dir = 17;

// The questions of the real name and the city, which a board's own host
// (XTRN.DAT) holds no value for: asked where a board may hold them.
inline void ask_real_name_and_city(dialog_script &pass)
{
    for (std::size_t i = 0; i < pass.size(); ++i)
        if (pass[i].prompt == "BIRTH DATE?:") {
            pass.insert(pass.begin() + static_cast<long>(i) + 1, {{"REAL NAME?:", enter_key}, {"CITY?:", enter_key}});
            return;
        }
}

// One pass with Enter at every prompt and at every question: every value
// is kept and every screen accepted, up to "Is Everything the way you want
// it?" included.
inline dialog_script enter_through_pass()
{
    dialog_script pass = {{"RUN CHANCE:", enter_key}, {"REDUCE LEVEL:", enter_key}};
    for (const char *set : {"1:", "2:", "3:", "4:"})
        pass.push_back({std::string("REMOVE FLAG SET ") + set, enter_key});
    for (const char *set : {"1:", "2:", "3:", "4:"})
        pass.push_back({std::string("ADD FLAG SET ") + set, enter_key});
    for (const char *label : {"EXEMPTIONS TO ADD:", "EXEMPTIONS TO REMOVE:", "RESTRICTIONS TO ADD:",
                              "RESTRICTIONS TO REMOVE:", "CREDITS TO ADD/-REMOVE:", "NOTIFY MESSAGE PATH:",
                              "USER TO NOTIFY:", "LOG FILE PATH:", "SECURITY LEVEL TO SKIP:", "PHONE NUMBER?:",
                              "ZIP CODE?:", "BIRTH DATE?:", "Is This Correct?",
                              "KEEP ANSWERS FOR CALLERS THE BOARD HOLDS NONE FOR?"})
        pass.push_back({label, enter_key});
    for (int line = 0; line < 3; ++line) {
        pass.push_back({"Input Color Number 1 Now. ", enter_key});
        pass.push_back({"Input Color Number 2 Now. ", enter_key});
        pass.push_back({"Is This What You Want?", enter_key});
    }
    pass.push_back({"Input Color for Question Now ", enter_key});
    pass.push_back({"Is This What You Want?", enter_key});
    for (const char *line : {"1", "2", "3"})
        for (const char *colour : {"1", "2"})
            pass.push_back({std::string("Notification Line ") + line + " Color " + colour + " Now: ", enter_key});
    pass.push_back({"Is This What You Want?", enter_key});
    pass.push_back({"ENTER WRONG ANSWER MESSAGE NOW.", enter_key});
    pass.push_back({"Is This What You Want?", enter_key});
    pass.push_back({"ENTER FAILED MESSAGE NOW.", enter_key});
    pass.push_back({"Is This What You Want?", enter_key});
    pass.push_back({"[Hit a key] ", "x"});
    pass.push_back({"Is Everything the way you want it?", enter_key});
    return pass;
}

// What the installer asks on a board whose host never reads MODUSER.DAT,
// beside the pass of the board's own host.
struct other_board_asks {
    bool notify_user = false;    // the board's own host without its names at hand
    bool zip_asked = false;      // a board of no drop file, whose answers are unknown
    bool notice_written = false; // its message directory is there
};

// The same pass on a board whose host never reads MODUSER.DAT (DOOR.SYS):
// the account changes are one screen of their own, passed by Enter; the
// user to notify, the ZIP code question (DOOR.SYS holds none) and the
// notice's colours (where no notice is written, a screen that says so) are
// asked only as `asks` says.
inline dialog_script enter_through_pass_on_other_board(other_board_asks asks = {})
{
    dialog_script full = enter_through_pass();
    dialog_script pass;
    for (const dialog_step &step : full) {
        const std::string &p = step.prompt;
        bool account_change = p == "REDUCE LEVEL:" || p.rfind("REMOVE FLAG SET", 0) == 0 ||
                              p.rfind("ADD FLAG SET", 0) == 0 || p.rfind("EXEMPTIONS", 0) == 0 ||
                              p.rfind("RESTRICTIONS", 0) == 0 || p == "CREDITS TO ADD/-REMOVE:";
        bool notice_colour = p.rfind("Notification Line ", 0) == 0;
        if (account_change || (p == "USER TO NOTIFY:" && !asks.notify_user) ||
            (p == "ZIP CODE?:" && !asks.zip_asked) || (notice_colour && !asks.notice_written))
            continue;
        pass.push_back(step);
        if (p == "RUN CHANCE:")
            pass.push_back({"EDIT THEM ALL THE SAME?", enter_key});
    }
    // DOOR.SYS holds a real name beside the alias and a town; a board of no
    // drop file may hold them.
    ask_real_name_and_city(pass);
    if (!asks.notice_written) {
        // The notice's screen, which ended in its question, is a pause now.
        auto prompt_colour = std::find_if(pass.begin(), pass.end(), [](const dialog_step &step) {
            return step.prompt == "Input Color for Question Now ";
        });
        auto notice_question = pass.erase(prompt_colour + 2);
        pass.insert(notice_question, {{"NOT WRITTEN ON THIS BOARD", ""}, {"[Hit a key] ", "x"}});
    }
    return pass;
}

// The index of the `occurrence`-th step (0 is the first) with this prompt.
inline std::size_t step_at(const dialog_script &script, const std::string &prompt, int occurrence = 0)
{
    for (std::size_t i = 0; i < script.size(); ++i)
        if (script[i].prompt == prompt && occurrence-- == 0)
            return i;
    ADD_FAILURE() << "no step " << prompt;
    return script.size() - 1;
}

// Types `keys` at that step instead of Enter.
inline void type_at(dialog_script &script, const std::string &prompt, const std::string &keys, int occurrence = 0)
{
    script[step_at(script, prompt, occurrence)].keys = keys;
}

// Inserts further steps right after that step.
inline void then(dialog_script &script, const std::string &prompt, const dialog_script &more, int occurrence = 0)
{
    std::size_t at = step_at(script, prompt, occurrence) + 1;
    script.insert(script.begin() + static_cast<long>(at), more.begin(), more.end());
}

// The keys that type a long entry into a prompt of rows of 79 characters:
// Enter after each row, and an empty row after a full last one when the
// field has room left.
inline std::string rows_of(const std::string &entry, std::size_t capacity)
{
    std::string keys;
    for (std::size_t at = 0; at < entry.size(); at += 79)
        keys += entry.substr(at, 79) + "\r";
    if (entry.size() % 79 == 0 && entry.size() < capacity)
        keys += "\r";
    return keys;
}

// What an operator would check of a file: its bytes, owner, group and mode.
struct file_facts {
    std::string bytes;
    unsigned uid = 0, gid = 0, mode = 0;
    bool operator==(const file_facts &) const = default;
};

inline file_facts facts_of(const std::string &path)
{
    file_facts f;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return f;
    f.bytes = read_file(path);
    f.uid = st.st_uid;
    f.gid = st.st_gid;
    f.mode = st.st_mode & 07777;
    return f;
}

inline void PrintTo(const file_facts &f, std::ostream *os)
{
    *os << "owner " << f.uid << ":" << f.gid << " mode " << std::oct << f.mode << std::dec << " bytes "
        << ::testing::PrintToString(f.bytes);
}

inline std::vector<std::string> cfg_lines_of(const std::string &bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size())
        lines.push_back(bytes.substr(start));
    return lines;
}

// The installer lands beside the door at the top of the build directory.
inline std::string setup_program()
{
#ifdef QUIZGATE_SETUP_BIN
    return QUIZGATE_SETUP_BIN;
#else
    std::string door = QUIZGATE_BIN;
    return door.substr(0, door.rfind('/') + 1) + "quizgate-setup";
#endif
}

class SetupTest : public DoorTest {
protected:
    pty_session s;
    std::size_t seen = 0; // the output up to here has been waited for
    bool stuck = false;   // a prompt did not come: the rest of the script is skipped

    std::string cfg_path() const { return board.door_dir + "QUIZGATE.CFG"; }

    // The board of another host: DOOR.SYS, no NODE.DAB, names or messages.
    void on_a_door_sys_board()
    {
        options.xtrn_dat = false;
        options.door_sys = true;
        options.host_files = false;
    }

    void start_setup(const std::vector<std::string> &args, const std::vector<std::string> &env = {},
                     const std::string &cwd = "")
    {
        session_options o;
        o.program = setup_program();
        o.args = args;
        o.env = env;
        o.cwd = cwd.empty() ? board.door_dir : cwd;
        ASSERT_TRUE(start_session(s, o));
    }

    // Starts the installer on node 1 and takes the title's pause.
    void start_on_board()
    {
        start_setup({board.node_dir});
        expect_then("Installation Program", "");
        expect_then("[Hit a key] ", "x");
    }

    // Waits until `text` appears after what was waited for before.
    bool wait_past(const std::string &text)
    {
        for (;;) {
            std::size_t at = s.raw.find(text, seen);
            if (at != std::string::npos) {
                seen = at + text.size();
                return true;
            }
            if (!wait_for_output_after(s, "", s.raw.size() + 1))
                return false;
        }
    }

    void expect_then(const std::string &prompt, const std::string &keys)
    {
        if (stuck)
            return;
        if (!wait_past(prompt)) {
            stuck = true;
            ADD_FAILURE() << "no \"" << prompt << "\" after: " << s.raw.substr(seen) << "\non the screen:\n" << screen_text(s, false);
            return;
        }
        send_keys(s, keys);
    }

    // Walks through steps `from` to `to` (not included) of the script.
    void run_script(const dialog_script &script, std::size_t from = 0, std::size_t to = SIZE_MAX)
    {
        for (std::size_t i = from; i < script.size() && i < to; ++i)
            expect_then(script[i].prompt, script[i].keys);
    }

    // The screen row that holds `label` as it was left when the step after
    // it came: the entry with its echo.
    std::string row_of(const std::string &label) { return row_text(s, find_row(s, label)); }

    // The last question: Enter writes the file, Y aborts. Once the file is
    // written on a board, the check of the board is offered and declined.
    void last_chance(const std::string &keys, bool check_offered = true)
    {
        expect_then("ABORT WRITING CONFIG FILE?", keys);
        if (keys == enter_key && check_offered)
            expect_then("CHECK THE BOARD NOW?", enter_key);
    }

    // The whole installer on the DOOR.SYS board of `options`, Enter at
    // every prompt and at LAST CHANCE; it ends with 0.
    void enter_through_on_the_door_sys_board()
    {
        build_board();
        start_setup({"--dropfile", board.node_dir + "DOOR.SYS"});
        expect_then("Installation Program", "");
        expect_then("[Hit a key] ", "x");
        run_script(enter_through_pass_on_other_board());
        last_chance(enter_key);
        EXPECT_EQ(wait_exit(s), 0);
    }

    // A whole pass that changes RUN CHANCE to 5, with `keys` typed at the
    // last question.
    void pass_setting_run_chance_5(const std::string &keys, bool check_offered = true)
    {
        dialog_script pass = enter_through_pass();
        type_at(pass, "RUN CHANCE:", std::string(erase_field) + "5\r");
        run_script(pass);
        last_chance(keys, check_offered);
    }

    // The raw output from the last awaited text up to the next `text`.
    std::string output_until(const std::string &text)
    {
        std::size_t from = seen;
        if (!wait_past(text))
            return s.raw.substr(from);
        return s.raw.substr(from, seen - from);
    }
};

// Screens 1 to 7 of a pass: the numbers, flags, exemptions, restrictions,
// credits, the two directories, the user to notify, the skip level and the
// three questions. Explanations and labels go out by plain console output.
#include <cctype>
#include <cstring>
#include <string>

#include "setup.h"
#include "verifier.h"

using namespace doorkit;

namespace {

// A number prompt: only digits are stored. An empty entry, or one with
// anything else in it (Tab types spaces), is asked again from the present
// value, so an empty number, which the door would take as 0, never reaches
// the file.
template <std::size_t N>
void edit_number(const char *label, int max, fixed_text<N> &setting)
{
    for (;;) {
        fixed_text<N> entry;
        edit_setting(label, max, MODE_NUMBER_SETTING, entry, setting.c_str());
        if (all_digits(entry.c_str())) {
            setting = entry;
            return;
        }
        print_text("\001r\001h\001iA NUMBER IS NEEDED HERE: DIGITS 0 TO 9 ONLY\r\n\001n");
    }
}

// The settings of MODUSER.DAT, which only the board's own host reads back.
bool account_changes_used() { return door.board.reads_account_changes; }

void screen_run_chance_and_level()
{
    clear_and_home();
    console_print("                 SysOp Configuration\r\n");
    console_print("                 ~~~~~~~~~~~~~~~~~~~\r\n");
    console_print("This Line contains the percentage chance out of 10 that you want this\r\n");
    console_print("program to run, 1 = always, 2 = 50%% of the time, etc.\r\n");
    console_print("Press ENTER to retain old value.\r\n");
    edit_number("RUN CHANCE:", 1, setup_config.run_chance);
    if (!account_changes_used())
        return;
    console_print("\r\nThis Line contains the level you want any user that fails\r\n");
    console_print("this test to be lowered to.\r\n");
    edit_number("REDUCE LEVEL:", 2, setup_config.reduce_level);
}

// The four flag sets of one kind: `what` is "removed from" or "added to".
void screen_flag_sets(const char *what, const char *label_start, fixed_text<27> (&sets)[4])
{
    clear_and_home();
    for (int set = 1; set <= 4; ++set) {
        console_print("\r\nInput The Flags you want %s Flag Set %d.\r\n", what, set);
        fixed_text<20> label;
        label.assign(label_start);
        label.append_char(static_cast<char>('0' + set));
        label.append_char(':');
        edit_setting(label.c_str(), 27, MODE_SETTING, sets[set - 1]);
    }
}

void screen_remove_flags() { screen_flag_sets("removed from", "REMOVE FLAG SET ", setup_config.flags_remove); }

void screen_add_flags() { screen_flag_sets("added to", "ADD FLAG SET ", setup_config.flags_add); }

void screen_exemptions_and_restrictions()
{
    clear_and_home();
    console_print("\r\nInput The Exemptions you want added to the users account.\r\n");
    edit_setting("EXEMPTIONS TO ADD:", 27, MODE_SETTING, setup_config.exempt_add);
    console_print("\r\nInput The Exemptions to Remove from the users account.\r\n");
    edit_setting("EXEMPTIONS TO REMOVE:", 27, MODE_SETTING, setup_config.exempt_remove);
    console_print("\r\nInput The Restrictions you want added to the users account.\r\n");
    edit_setting("RESTRICTIONS TO ADD:", 27, MODE_SETTING, setup_config.restrict_add);
    console_print("\r\nInput The Restrictions to Remove from the users account.\r\n");
    edit_setting("RESTRICTIONS TO REMOVE:", 27, MODE_SETTING, setup_config.restrict_remove);
}

// A long entry in rows of the editor: the label, then one row after the
// other, the whole entry being the rows joined. A row that is full, or that
// started from a part of the present value with more after it, goes on in
// the next row; an empty row or a shorter last row ends the entry. Enter in
// every row keeps the present value.
template <std::size_t N>
void edit_in_rows(const char *label, fixed_text<N> &setting)
{
    const fixed_text<N> start = setting;
    fixed_text<N> entry;
    std::size_t offered = 0; // bytes of `start` that rows have started from
    console_print("%s", label);
    for (;;) {
        std::size_t room = N - entry.len();
        std::size_t width = room < entry_row_width ? room : entry_row_width;
        edit_buffer.assign(start.c_str() + offered, width);
        offered += edit_buffer.len();
        edit_line(edit_buffer.data(), static_cast<int>(width), MODE_SETTING);
        entry.append(edit_buffer.c_str());
        bool goes_on = edit_buffer.len() == width || offered < start.len();
        if (edit_buffer.empty() || entry.len() == N || !goes_on)
            break;
    }
    setting = entry;
}

// What the operator decides about a directory that is not there: true to
// keep it all the same (it may be made later), false to type it again.
bool keep_missing_directory(const directory_text &dir)
{
    print_text("\001r\001h\001iTHE DIRECTORY %s DOES NOT EXIST\r\n\001n", dir.c_str());
    return ask_default_no("\001w\001hKEEP IT ANYWAY?\001y") == 0;
}

// A directory prompt: backslashes typed are taken as the separator, and the
// separator is appended when missing. The door needs both directories, so an
// empty entry is asked again; an entry without room left for the separator
// too, since the verifier would name its files wrongly.
// `optional`: a board without messages, where a notice is left out when
// its directory is not there; none or a missing one is taken as it is.
// `longest`: the most the directory may hold, so that the file named
// behind it fits a path whole.
void edit_directory(const char *label, directory_text &dir, std::size_t longest, bool optional = false)
{
    directory_text entry = dir;
    for (;;) {
        edit_in_rows(label, entry);
        native_path(entry.data());
        bool fits = !entry.empty() && end_with_separator(entry) && entry.len() <= longest;
        if (optional && (entry.empty() || (fits && !directory_exists(entry.c_str())))) {
            dir = entry;
            return;
        }
        if (entry.empty()) {
            print_text("\001r\001h\001iA DIRECTORY IS NEEDED HERE\r\n\001n");
            entry = dir;
        } else if (!fits) {
            print_text("\001r\001h\001iTHE PATH AND ITS TRAILING / MUST FIT IN %d CHARACTERS\r\n\001n",
                       static_cast<int>(longest));
        } else if (directory_exists(entry.c_str()) || keep_missing_directory(entry)) {
            dir = entry;
            return;
        }
    }
}

// USER TO NOTIFY, asked until the entry is four digits. Every try starts
// from the value the pass started with.
void edit_notify_user()
{
    fixed_text<4> start;
    start = setup_config.notify_user;
    for (;;) {
        console_print("\r\nEnter the Number of the user you want to notify when\r\n");
        console_print("when someone fails QUIZGATE.\r\n");
        console_print("Include all Preceding 0's.  ie: user #1 = 0001 user # 20 = 0020.\r\n");
        fixed_text<4> entry;
        edit_setting("USER TO NOTIFY:", 4, MODE_NUMBER_SETTING, entry, start.c_str());
        std::uint16_t number = user_number_value(entry.c_str());
        fixed_text<25> name;
        if (door.board.user_names) {
            name.assign(username(number));
            console_print("User to Notify: #%d %s\r\n", number, name.c_str());
        } else
            console_print("User to Notify: #%d\r\n", number); // no USER/NAME.DAT to name the user
        if (is_user_number(entry.c_str())) {
            setup_config.notify_user = entry;
            return;
        }
        print_text("\001r\001h\001iYOU MUST INCLUDE ALL PRECEDING '0's\r\n\001n");
        pause_screen();
        clear_and_home();
    }
}

// On a board whose host never reads MODUSER.DAT, its settings are shown as
// not used there and kept as they are: Enter goes past them, Y edits them
// all the same. True to edit them.
bool edit_unused_account_changes()
{
    clear_and_home();
    console_print("                 Account Changes: NOT USED ON THIS BOARD\r\n");
    console_print("                 ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n");
    console_print("The level to reduce to, the flag sets, exemptions, restrictions and credits\r\n");
    console_print("go to MODUSER.DAT, which this board's host never reads (its drop file:\r\n");
    console_print("%s). They are kept as they are (level \"%s\", credits \"%s\").\r\n", door.board.format_name,
                  setup_config.reduce_level.c_str(), setup_config.credits.c_str());
    return ask_default_no("\r\n\001w\001hEDIT THEM ALL THE SAME?\001y") == 0;
}

void screen_account_changes()
{
    bool edit = account_changes_used() || edit_unused_account_changes();
    if (!edit)
        return;
    if (!account_changes_used()) {
        clear_and_home();
        edit_number("REDUCE LEVEL:", 2, setup_config.reduce_level);
    }
    screen_remove_flags();
    screen_add_flags();
    screen_exemptions_and_restrictions();
    if (!account_changes_used()) {
        console_print("\r\n");
        edit_setting("CREDITS TO ADD/-REMOVE:", 10, MODE_SETTING, setup_config.credits);
    }
}

void screen_credits_paths_and_user()
{
    clear_and_home();
    if (account_changes_used()) {
        console_print("\r\nEnter the amount of credits you want removed/added to the\r\n");
        console_print("users account (-1000 removes / 1000 adds).\r\n");
        edit_setting("CREDITS TO ADD/-REMOVE:", 10, MODE_SETTING, setup_config.credits);
    }
    console_print("\r\nEnter the COMPLETE Path to your MSGS Directory.\r\n");
    console_print("INCLUDE the TRAILING BACKSLASH.\r\n");
    bool messages = door.board.host_files_required;
    if (messages) {
        console_print("EXAMPLE: 'c:\\crvn\\data\\msgs\\'\r\nTHIS DIRECTORY MUST EXIST!\r\n");
    } else {
        console_print("This board's host keeps no message files: without this directory the\r\n");
        console_print("notice is left out, and the log still written. Enter nothing for none.\r\n");
    }
    edit_directory("NOTIFY MESSAGE PATH:\r\n", setup_config.notify_path, notice_dir_longest, !messages);
    // Where the board keeps user names, also when they cannot be read here.
    if (door.board.user_names || door.board.host_files_required)
        edit_notify_user();
    else if (!is_user_number(setup_config.notify_user.c_str()))
        setup_config.notify_user.assign("0001"); // no names to choose from: the notice goes to 0001.MSG
    console_print("\r\nEnter the Complete Log Path you would like QUIZGATE.LOG\r\n");
    console_print("to be written to.  INCLUDE the Trailing BACKSLASH\r\n");
    console_print("EXAMPLE: 'c:\\crvn\\data\\logs\\'\r\nTHIS DIRECTORY MUST EXIST!\r\n");
    edit_directory("LOG FILE PATH:\r\n", setup_config.log_dir, log_dir_longest);
}

void screen_skip_level()
{
    clear_and_home();
    console_print("\r\nEnter the Level of Users you want to exempt from\r\n");
    console_print("having to pass this test.  All users with this security level\r\n");
    console_print("and Above will have the message 'You are Trusted' Displayed.\r\n");
    console_print("to them\r\n");
    edit_number("SECURITY LEVEL TO SKIP:", 2, setup_config.skip_level);
}

// One letter of the questions: starts from `start` and is appended as typed.
void edit_question(const char *label, char start)
{
    fixed_text<1> start_text;
    start_text.append_char(start);
    fixed_text<1> letter;
    edit_setting(label, 1, MODE_SETTING, letter, start_text.c_str());
    setup_config.questions.append(letter.c_str());
}

// A question the board cannot ask (its drop file holds no such answer) is
// not offered: the letter stays as it is (N where there is none, so that
// the later ones keep their places), and the screen says why. True when
// the N stands for no letter at all.
bool keep_question(const char *label, char start, const char *value_name)
{
    char letter = start ? start : 'N';
    console_print("%s %c\r\n", label, letter);
    console_print("  (not asked on this board: its drop file holds no %s)\r\n", value_name);
    setup_config.questions.append_char(letter);
    return start == '\0';
}

// One question: asked where the board holds its answer, else kept. True
// when it added an N for a letter the file did not have.
bool question(const char *label, char start, bool board_holds, const char *value_name)
{
    if (board_holds || door.local_mode) {
        edit_question(label, start);
        return false;
    }
    return keep_question(label, start, value_name);
}

// The question labels end at this column, the first one's length.
constexpr std::size_t question_label_end = 47;

// The letters are taken by position, whatever they are, as the verifier
// reads them; an empty answer moves the later ones forward. One question
// a kind of the question table, its label right-aligned.
void screen_questions()
{
    do {
        decltype(setup_config.questions) before = setup_config.questions;
        clear_and_home();
        put_text("\001n");
        console_print("Enter 'y' or 'n' for each of the questions you want to ask.\r\n");
        setup_config.questions.clear();
        // The letters up to the last one the file or the operator gave: an
        // N that only holds a place at the end is left out again.
        std::size_t given = 0;
        for (int i = 0; const question_row *row = question_at(i); ++i) {
            std::size_t length = std::strlen(row->setup_label);
            std::string label = (i == 0 ? "\r\n" : "") +
                                std::string(length < question_label_end ? question_label_end - length : 0, ' ') +
                                row->setup_label;
            char start = i < static_cast<int>(before.len()) ? before.s[i] : '\0';
            if (!question(label.c_str(), start, board_holds(door.board, row->datum), row->value_name) ||
                i < question_letters_required)
                given = setup_config.questions.len();
        }
        setup_config.questions.assign(setup_config.questions.c_str(), given);
        console_print("\r\nQuestions = %s ", setup_config.questions.c_str());
    } while (!ask_default_yes("\r\n\r\n\001y\001hIs This Correct?\001g"));
}

// Line 30: Y keeps answers for callers the board holds none for. Enter
// keeps what the file says; a file without the line keeps without it
// unless the operator says Y.
void screen_keep_answers()
{
    console_print("\r\nWhere the board holds no answer for a caller, the door can have the caller\r\n");
    console_print("choose answers (kept hashed in QUIZGATE.ANS) and ask one of them on later calls.\r\n");
    const char *question = "\001w\001hKEEP ANSWERS FOR CALLERS THE BOARD HOLDS NONE FOR?\001y";
    bool was_on = std::toupper(static_cast<unsigned char>(setup_config.keep_answers.s[0])) == 'Y';
    bool on = was_on ? ask_default_yes(question) == 1 : ask_default_no(question) == 0;
    if (on != was_on || !setup_config.keep_answers.empty())
        setup_config.keep_answers.assign(on ? "Y" : "N");
}

} // namespace

bool end_with_separator(directory_text &dir)
{
    if (dir.last() == path_sep)
        return true;
    if (dir.len() == dir.capacity())
        return false;
    dir.append_char(path_sep);
    return true;
}

std::uint16_t user_number_value(const char *entry) { return static_cast<std::uint16_t>(parse_number(entry)); }

bool all_digits(const char *entry)
{
    if (*entry == '\0')
        return false;
    for (const char *p = entry; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

void run_plain_screens()
{
    screen_run_chance_and_level();
    screen_account_changes();
    screen_credits_paths_and_user();
    screen_skip_level();
    screen_questions();
    screen_keep_answers();
}

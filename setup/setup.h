// The installer's process-wide state and its steps: command line and
// start, the plain screens 1 to 7, the colour and message screens 8 to 14,
// and the summary with its two questions.
#pragma once

#include <cstdint>
#include <type_traits>

#include "config_file.h"
#include "doorkit/door.h"
#include "maker_notice.h"


// The installer is version 2.00; it shows the version in these pieces.
inline constexpr const char *setup_version_major = "2";
inline constexpr const char *setup_version_minor = "0";
inline constexpr const char *setup_version_patch = "0";

// The working copy of QUIZGATE.CFG that every screen edits.
extern quizgate_config setup_config;
// The one entry buffer of every prompt: the longest entry is 80 characters.
extern doorkit::fixed_text<80> edit_buffer;

// A directory setting: the field's type, so that the prompt takes as much
// as the field holds.
using directory_text = decltype(quizgate_config::notify_path);
static_assert(std::is_same_v<directory_text, decltype(quizgate_config::log_dir)>, "both directories alike");

// A directory longer than this is typed in rows of this width: the editor
// takes at most 80 characters, and a row one short of the screen's 80
// columns keeps the cursor out of the last column, where terminals differ.
inline constexpr std::size_t entry_row_width = 79;

// Mode words of the prompts.
inline constexpr std::uint16_t MODE_SETTING = doorkit::MODE_FIELD | doorkit::MODE_KEEP_TEXT;
inline constexpr std::uint16_t MODE_NUMBER_SETTING = doorkit::MODE_FIELD | doorkit::MODE_KEEP_TEXT | doorkit::MODE_DIGITS;
inline constexpr std::uint16_t MODE_COLOUR = doorkit::MODE_CODES | doorkit::MODE_KEEP_TEXT | doorkit::MODE_NO_NEWLINE;

// ---- Command line and start ----
enum setup_command { SETUP_RUN, SETUP_HELP, SETUP_VERSION, SETUP_BAD_OPTION };

// The installer's exit codes.
inline constexpr int setup_exit_done = 0;   // the file was written, or the operator left without writing
inline constexpr int setup_exit_failed = 1; // it could not start, or the write failed
inline constexpr int setup_exit_usage = 2;  // the command line was wrong

// Fills node_path (ending in the separator) from the arguments or
// CRVNNODE, or else sets local mode; "/D" is accepted and ignored. `environment_node` is the
// variable's value or null.
setup_command read_setup_command_line(int argc, const char *const *argv, const char *environment_node);
void show_setup_usage();
// The --help text: the command line and every option.
void show_setup_help();
void show_setup_version();

// Fills setup_config from QUIZGATE.CFG, or asks to create the file when it
// is not there and starts from the sample's values; true for a new file.
// Ends the program with status 0 when the operator declines, and with 1
// when the file is there but cannot be opened or read (nothing is written
// then).
bool load_setup_config();
// A new file's directories from the board rather than the sample's: the
// board's message directory (none where the host keeps no message files
// and the board has none) and the door's own directory for the log.
void take_directories_from_board();
// Without a drop file (--local, or no node directory): asks once whether
// the board is the board's own host (MODUSER.DAT read back, its message
// files kept), which the screens ask the board description.
void ask_board_kind();
// The cleared screen with the installer's title, then a pause.
void show_title();
// clear_screen, and the cursor to the top left corner on an ANSI terminal:
// a VT-style terminal leaves the cursor where it was on ESC [2J, so each
// screen would otherwise start wherever the last one ended.
void clear_and_home();

// ---- Prompts shared by the screens ----
// Edits `setting` in edit_buffer, starting from `start`, with the label
// written before the field.
template <std::size_t N>
void edit_setting(const char *label, int max, std::uint16_t mode, doorkit::fixed_text<N> &setting, const char *start)
{
    edit_buffer.assign(start);
    doorkit::console_print("%s", label);
    doorkit::edit_line(edit_buffer.data(), max, mode);
    setting.assign(edit_buffer.c_str());
}

template <std::size_t N>
void edit_setting(const char *label, int max, std::uint16_t mode, doorkit::fixed_text<N> &setting)
{
    doorkit::fixed_text<N> start = setting;
    edit_setting(label, max, mode, setting, start.c_str());
}

// ---- Screens 1 to 7 ----
void run_plain_screens();
// Appends the separator to a directory that lacks it; false when the
// directory is too long to take it.
bool end_with_separator(directory_text &dir);
// The decimal value of a user number entry (leading digits, 16 bits).
std::uint16_t user_number_value(const char *entry);
// True for an entry of digits 0 to 9 only, at least one.
bool all_digits(const char *entry);

// ---- Screens 8 to 14 and the preview page ----
void run_color_screens();
void show_previews();
void edit_color(const char *prompt, colour_text &field);


// ---- Summary and confirmation ----
// Runs passes until the operator accepts the summary; false when the
// operator then aborts at the last question.
bool run_passes();
// Writes QUIZGATE.CFG and ends the program: status 1 after writing, 0 with
// the write error, naming the step that failed, when it failed.
[[noreturn]] void write_and_exit();

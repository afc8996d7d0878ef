// QUIZGATE.CFG: 29 text lines whose meaning is their position. This module
// is the file format's one owner; the verifier reads it here, and the
// installer reads and writes it here.
#pragma once

#include <cstdint>
#include <string>

#include "doorkit/door.h"


inline constexpr int cfg_line_count = 29;
// Line 30, which a file of 29 lines lacks: Y keeps answers for callers the
// board holds none for. The file is written with it only when it is set.
inline constexpr int cfg_keep_answers_line = 29;
inline constexpr int cfg_lines_read = 30;
// Line 20's letters: one for each question kind of the door's question
// table (which checks that it has as many rows).
inline constexpr int cfg_question_letters = 5;
inline constexpr const char *cfg_file_name = "QUIZGATE.CFG";
// QUIZGATE.CFG in the current directory, whatever the case of its name.
inline doorkit::path_text cfg_file_path() { return doorkit::host_path("", cfg_file_name); }
inline constexpr const char *log_file_name = "QUIZGATE.LOG";

// Only the first 80 characters of a line are significant.
using cfg_line = doorkit::fixed_text<80>;
using colour_text = doorkit::fixed_text<5>;

// The two directory lines (0-based) are held whole, up to this many
// characters: a directory must fit its field whole, never cut.
inline constexpr int cfg_notify_dir_line = 15;
inline constexpr int cfg_log_dir_line = 17;
using cfg_whole_line = doorkit::fixed_text<1023>;

struct cfg_raw_lines {
    cfg_line line[cfg_lines_read]; // line[0] is file line 1; a missing line is empty
    cfg_whole_line notify_dir;     // line 16 whole
    cfg_whole_line log_dir;        // line 18 whole
    bool notify_dir_cut = false;   // longer than cfg_whole_line holds
    bool log_dir_cut = false;
};

enum cfg_read_result { CFG_READ_OK, CFG_OPEN_FAILED, CFG_READ_FAILED };

// Both directories of QUIZGATE.CFG hold up to 255 characters, like every
// path of the kit.
using cfg_dir_text = doorkit::path_text;
// The notice's file name: the directory, four digits and ".MSG".
inline constexpr std::size_t notice_name_length = 8;
// The longest directory lines 16 and 18 may hold: the file named behind it
// (0001.MSG, QUIZGATE.LOG) must fit a path of the kit whole.
inline constexpr std::size_t notice_dir_longest = cfg_dir_text::capacity() - notice_name_length;
inline constexpr std::size_t log_dir_longest =
    cfg_dir_text::capacity() - std::char_traits<char>::length(log_file_name);

// Reads the 29 lines of `path` without line-end translation (a carriage
// return stays and goes with the trim). On failure errno says why.
cfg_read_result read_cfg_lines(const char *path, cfg_raw_lines &raw);

// A pair line: the first four characters are colour A, the rest colour B;
// each is trimmed and cut to five.
void read_pair_line(const cfg_line &line, colour_text &a, colour_text &b);

// True for a user to notify (line 17) of exactly four digits: the verifier
// names the user's message file by them.
bool is_user_number(const char *text);

// QUIZGATE.CFG as both programs hold it: one field a line, each cut to its
// width, the two directories whole. The door and the installer read some
// lines to widths of their own (see their readers); what the door derives
// from a line (the skip level's number, the notice's and the log's file
// names) is computed where it is used.
struct quizgate_config {
    doorkit::fixed_text<2> run_chance;       // line 1
    doorkit::fixed_text<2> reduce_level;     // line 2
    doorkit::fixed_text<27> flags_add[4];    // lines 3-6
    doorkit::fixed_text<27> flags_remove[4]; // lines 7-10
    doorkit::fixed_text<27> exempt_add;      // line 11
    doorkit::fixed_text<27> restrict_add;    // line 12
    doorkit::fixed_text<27> exempt_remove;   // line 13
    doorkit::fixed_text<27> restrict_remove; // line 14
    doorkit::fixed_text<10> credits;         // line 15
    cfg_dir_text notify_path;       // line 16: the notice's directory
    // Line 17: four digits. The door reads one more, so that a longer line
    // names no user's file rather than the first four's.
    doorkit::fixed_text<5> notify_user;
    cfg_dir_text log_dir;           // line 18: the directory of QUIZGATE.LOG
    // Line 19: the door takes the whole line as its number, the installer
    // two characters.
    cfg_line skip_level;
    // Line 20: Y or N for each question kind in the question table's order
    // (phone, ZIP code, birth date, real name, city).
    doorkit::fixed_text<cfg_question_letters> questions;
    colour_text header_color_a[3];  // lines 21-23
    colour_text header_color_b[3];
    colour_text prompt_color;       // line 24
    colour_text notice_color_a[3];  // lines 25-27
    colour_text notice_color_b[3];
    doorkit::fixed_text<80> wrong_msg;       // line 28
    doorkit::fixed_text<80> failed_msg;      // line 29
    doorkit::fixed_text<1> keep_answers;     // line 30: Y, N, or empty where the file has 29 lines
};

// The skip level as the door compares it: the decimal number of line 19
// in a signed byte.
std::int8_t skip_level_value(const quizgate_config &c);
// The log's file: line 18's directory followed by QUIZGATE.LOG.
using log_file_text = doorkit::fixed_text<cfg_dir_text::capacity() + 12>;
log_file_text log_file_path(const quizgate_config &c);
// That file as it stands on the board: found in any case, or the name a new
// one gets (host_new_path).
doorkit::path_text log_file_on_board(const quizgate_config &c);

// Fills `config` from the raw lines as the door reads them. False, after
// its message, when a directory line does not fit its field whole; that
// field is then empty.
bool convert_verifier_config(const cfg_raw_lines &raw, quizgate_config &config);

// Reads QUIZGATE.CFG from the current directory into `config`, as the door
// reads it. A file that cannot be opened or read, or whose directory does
// not fit, is reported to the caller, and the run ends as a start-up
// failure.
void load_config(quizgate_config &config);

// ---- The installer's side ----

// Fills `config` from the raw lines as the installer reads them. False,
// after its message, when a directory line does not fit its field whole;
// that field is then empty, for the operator to enter again.
bool convert_setup_config(const cfg_raw_lines &raw, quizgate_config &config);

// Reads `path` into `config`. A file that cannot be opened or read leaves
// every value empty, with errno saying why; missing lines are empty values.
// A directory that does not fit is reported, followed by a pause, and left
// empty.
cfg_read_result read_setup_config(const char *path, quizgate_config &config);

// The sample QUIZGATE.CFG's values (share/QUIZGATE.CFG.in, built in), with
// which a new file starts.
void sample_setup_config(quizgate_config &config);

// Whether a failure's notice goes into the message directory `dir` (line
// 16) on this board: always where the host keeps its message files (a
// missing directory is an error there), elsewhere only when the directory
// is named and there.
bool notice_dir_in_use(const char *dir);

// The steps of a write, to say which one failed.
enum cfg_write_step {
    CFG_WRITE_DONE,   // nothing failed
    CFG_WRITE_LINK,   // following a symbolic link to the file it names
    CFG_WRITE_CREATE, // creating the temporary file
    CFG_WRITE_OWNER,  // giving it the old file's owner and group
    CFG_WRITE_MODE,   // giving it the old file's mode
    CFG_WRITE_LINES,  // writing the lines
    CFG_WRITE_SYNC,   // flushing it to disk
    CFG_WRITE_CLOSE,  // closing it
    CFG_WRITE_RENAME, // renaming it over the file
};

struct cfg_write_failure {
    cfg_write_step step = CFG_WRITE_DONE;
    int error = 0; // errno of the failed step
};

// Writes the 29 lines of `config` to `path` with CR LF line ends, each cut
// to its width (a directory line to its field's). When `path` is a
// symbolic link, the file it names is replaced and the link stays. The
// lines go to a temporary file beside that file, which gets its owner and
// group (as far as the process may give them, see cfg_owner_outlook_of) and
// its mode, is flushed to disk and then renamed over it, so a reader sees
// the old file or the new one, never a part. Returns false when any step
// fails, and fills `failure` when given; the old file is then as it was and
// the temporary file is gone.
bool write_setup_config(const quizgate_config &config, const char *path, cfg_write_failure *failure = nullptr);

// Whose the file at `path` (its links followed) is, and whether the file
// that write_setup_config puts in its place keeps that owner and group.
struct cfg_owner_outlook {
    bool exists = false;
    unsigned uid = 0, gid = 0;         // the file's owner and group
    unsigned new_uid = 0, new_gid = 0; // who writes the new file
    bool owner_kept = false;           // the new file can be given `uid`
    bool group_kept = false;           // and `gid`
};
cfg_owner_outlook cfg_owner_outlook_of(const char *path);

// Turns the colours and messages of `c` into what a reader of the written
// file gets: a pair line cut to 8 and split after 4, the prompt colour cut
// to 4, each trimmed. The previews show these, as the door will.
void previewed_as_read(quizgate_config &c);

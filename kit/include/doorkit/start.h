// A door's start and end: the kit's command line, start-up (the caller's
// line, the drop file, the host's files), errors and the operator's lines
// on standard error, and the way out through door_exit.
#pragma once

#include <string>

#include "context.h"

namespace doorkit {

// ---- Start-up in one call ----
// Result of start() when the door is to end at once with 0 (it answered
// --help or --version).
inline constexpr int start_end = 1;
// Start-up in one call: the line (raw mode, signals), the command line (the
// node directory or --dropfile, --utf8, the line options, --help,
// --version), the drop file and the host's files. Never ends the process:
// 0 when the door goes on, start_end, or -1 on an error, whose text
// error_text() returns (it went to standard error too).
int start(int argc, char **argv);
// Result of start_args() for a wrong command line (a kit option without its
// value or with a wrong one, no node directory): told apart from a start
// that failed (-1).
inline constexpr int start_usage = 2;
// Start-up for a door with options and arguments of its own: the kit takes
// its own options wherever they stand (--dropfile, --socket, --raw-socket,
// --connect, --node, --local [NAME], --utf8, --help, --version) and the
// first plain argument as the node directory, and leaves everything else
// in argv, in order, for the door (unknown options included, not
// refused; all after "--"); argc says how many are left, argv[0] being the
// program. Returns as start() does, or start_usage for a wrong command
// line.
int start_args(int &argc, char **argv);
// Why the last routine that failed failed: what, the path, the system's
// reason; "" before any failure.
const char *error_text();
// Sets what error_text() returns, for a failure that is the door's to
// report (nothing goes to standard error). Control bytes become '?', as in
// every line of the operator's.
void note_error(const char *format, ...) KIT_PRINTF(1, 2);

// ---- Start-up step by step (the programs' own start) ----
// Start-up: the caller's data, the board description, NODE.DAB opened for
// the run, the record width of USER/NAME.DAT, the kit's defaults. A
// failure ends the run with exit code 1 (fail_start).
void door_init();
// What door_init finds, without touching the line or any file: the
// caller's data and the board description (node_records when NODE.DAB is
// there, not opened); INTRCRVN.DAT is neither read nor deleted. False when
// the drop file cannot be opened (errno says why). For a check of a board.
bool door_inspect();
// The caller's data read afresh from the drop file, and the kit's defaults
// set again, as at start-up (the verifier's second try).
void door_reload();
// A start-up failure: ends the run with exit code 1, or, within start(),
// returns there with -1.
[[noreturn]] void fail_start();

// ---- The command line ----
// What a command line asks for, as read_door_command_line reads it.
enum door_command {
    DOOR_COMMAND_RUN,
    DOOR_COMMAND_USAGE,
    DOOR_COMMAND_HELP,
    DOOR_COMMAND_VERSION,
    DOOR_COMMAND_BAD_OPTION, // an option nobody knows, named on standard error
};
// What a program adds to the kit's command line, set before
// read_door_command_line: the switch /D (-d, --debug), and an environment
// variable that asks for UTF-8 when set to 1, yes or on (any case). A door
// gets neither unless it sets them.
struct command_line_extras {
    bool debug_switch = false;
    const char *utf8_variable = nullptr;
};
extern command_line_extras command_extras;
// True for an argument that has an option's form: it begins with '-', or
// is a slash and one letter (the /D of the door's command line).
bool looks_like_option(const char *arg);
// Fills node_path (ending in the separator) and dropfile_name (--dropfile
// PATH) from the arguments; when none names a directory, node_path is the
// drop file's directory or else `environment_node` (CRVNNODE, or null); a
// directory too long for node_path is reported and ends the program with
// exit code 1;
// `debug_switch` tells whether /D was given. --help and --version are no
// node directories. Any other argument of an option's form is refused
// (DOOR_COMMAND_BAD_OPTION, after a line on standard error naming it);
// after "--" every argument is a directory.
door_command read_door_command_line(int argc, const char *const *argv, const char *environment_node,
                                    bool &debug_switch);
// DOOR_COMMAND_HELP or DOOR_COMMAND_VERSION when -h/--help or -V/--version
// stands before any "--" (they win over everything else), else
// DOOR_COMMAND_RUN; nothing else is looked at or said.
door_command help_or_version(int argc, const char *const *argv);
// Writes a --help or --version text, formatted as printf formats it: on a
// terminal through the kit's output, whose lines end in CR LF whatever
// mode the terminal is in; elsewhere (a pipe, a file) as it is, lines
// ending in LF.
void help_print(const char *format, ...) KIT_PRINTF(1, 2);
// One entry of a --help text: `lead` (the option, indented), then `text`
// from `column` on, wrapped at word ends into lines of at most 79 columns,
// each ending in "\n". A lead as wide as the column or wider has the text
// start on the next line.
std::string help_entry(const char *lead, const std::string &text, int column);
// The --help entries of the kit's options that name drop-file formats
// (--dropfile and --node), their texts from column `column` on, listing
// the formats from the kit's rows.
std::string dropfile_options_help(int column);

// ---- The operator's lines ----
// One line to standard error for the system operator: the program's name,
// then the formatted text. Where standard error reaches no operator, the
// line goes to the door's operator log instead (set_operator_log).
void tell_operator(const char *format, ...) KIT_PRINTF(1, 2);
// The door's own log for the operator's lines, where standard error
// reaches nobody who reads it (error_reaches_operator() is false): `keep`
// takes each line, `flush` runs once as the door ends through door_exit.
// Without one such lines are left out, as the caller's line is no log.
void set_operator_log(void (*keep)(const char *line), void (*flush)());
// Runs the operator log's flush (door_exit does).
void flush_operator_log();
// One line to standard error for the one who started the program, whatever
// the caller's line is (a wrong command line, a line that cannot be used):
// the program's name, then the text; error_text() returns it after.
void tell_starter(const char *format, ...) KIT_PRINTF(1, 2);
// "<program>: <what> <path>: <the system's error text>".
void tell_operator_failure(const char *what, const char *path, int error);
// ---- The way out ----
// `action` runs once when the door ends through door_exit, whatever ends
// it: a limit, a hang-up, SIGTERM or SIGHUP, the host's status word, or
// the door's own call; and, for a door started by start() or start_args(),
// when main returns. Paging is stopped; the caller's line is still open
// where it is. Null for none; a door clears it once the work it guards is
// done.
void set_exit_action(void (*action)());
// The exit code of an end that the caller's line or a limit brings (a
// hang-up, the idle or time limit, the host's status word): 0 unless a door
// sets another, as one does that has already reached its verdict.
void set_limit_exit_code(int code);
// The exit code set_limit_exit_code gave, else 0.
int limit_exit_code();
// Ends the program: the exit action, the operator log's flush, the caller's
// output sent, the terminal restored; then exit with `code`.
[[noreturn]] void door_exit(int code);

} // namespace doorkit

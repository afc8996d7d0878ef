// The door kit: the process-wide door context and every public routine of
// the kit's caller side (attribute-coded output, keys) and host side (drop
// file, shared files). Both programs include this one header.
#pragma once

#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fixed_text.h"

namespace doorkit {

#define KIT_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

inline constexpr const char *kit_version = "2.24";

// Native path separator; the host's directories end in it.
inline constexpr char path_sep = '/';

// Terminal bits of caller_term.
inline constexpr std::uint8_t TERM_ANSI = 0x01;
inline constexpr std::uint8_t TERM_COLOR = 0x02;

// Mode word of wait_key and edit_line.
inline constexpr std::uint16_t MODE_UPPER = 0x0001;
inline constexpr std::uint16_t MODE_CAPITALISE = 0x0002;
inline constexpr std::uint16_t MODE_DIGITS = 0x0004;
inline constexpr std::uint16_t MODE_WRAP = 0x0008;
inline constexpr std::uint16_t MODE_CODES = 0x0010;
inline constexpr std::uint16_t MODE_FIELD = 0x0040;
inline constexpr std::uint16_t MODE_KEEP_TEXT = 0x0080;
inline constexpr std::uint16_t MODE_EMPTY_RETURNS = 0x0100;
inline constexpr std::uint16_t MODE_NO_NEWLINE = 0x0200;
inline constexpr std::uint16_t MODE_LETTERS = 0x0400;

// Access combinations of nopen.
enum open_access {
    ACCESS_READ,                // read only, others may read (deny write)
    ACCESS_READ_WRITE,          // read and write, deny all
    ACCESS_WRITE_CREATE_APPEND, // write only, create, append, deny all
    ACCESS_RW_CREATE_TRUNCATE,  // read and write, create, truncate, deny all
    ACCESS_RW_CREATE_APPEND,    // read and write, create, append, deny all
};

inline constexpr std::size_t line_record_size = 512;

// A path: a directory of the host, or a directory followed by a file name.
// Paths never fit by being cut: one that does not fit is an error.
using path_text = fixed_text<255>;

// The drop files the kit reads: the board's own XTRN.DAT, whose host also
// keeps NODE.DAB, USER/NAME.DAT and MSGS/ and reads MODUSER.DAT back, and
// the common DOOR.SYS of other hosts, beside which those files are
// optional. Which one a board has is the drop-file module's to know; the
// rest of the kit and the programs ask the board description.
enum dropfile_format : std::uint8_t {
    DROPFILE_XTRN,
    DROPFILE_DOOR_SYS,
    DROPFILE_DOOR32_SYS, // today's common file: the line (a socket), no caller answers
    DROPFILE_DORINFO,    // DORINFOn.DEF, n the node
    DROPFILE_CHAIN_TXT,
    DROPFILE_LOCAL, // --local: no host, no drop file
};

// All that the kit knows of a drop-file format, one row a format: how its
// file is found, how it is read, what its board offers and which caller
// data it carries, and how the kit's tools and help texts name it. The
// programs and tools list the formats from these rows; none names one
// itself. What a row does not say is as on the boards of other hosts: no
// files of the host's own required, nothing read back, no pause after the
// door, no answers held.
struct dropfile_format_row {
    dropfile_format kind;
    const char *format_name;  // as the board description names it
    const char *file_name;    // in the node directory, in any case; a '*' stands for any characters
    const char *board_option; // doorkit-board's --format value
    const char *board_files;  // what doorkit-board makes for a node of this format
    bool (*read)(const char *path); // fills the door context; false when the file cannot be opened
    bool host_files_required = false;    // NODE.DAB, USER/NAME.DAT and MSGS/ are the host's: one missing is an error
    bool reads_account_changes = false;  // the host applies MODUSER.DAT
    bool host_pauses_after_door = false; // the host waits for a key after the door, so its last text stays readable
    bool has_status_override = false;    // INTRCRVN.DAT may name the status word for this run
    bool names_line = false;             // the file names the caller's line (a socket)
    bool node_named_by_option = false;   // no node in the file, or node 1's name on every node: --node tells
    bool any_other_name = false;         // the format of a file named with --dropfile whose name is no row's
    const char *answers_beside = nullptr; // the file beside it that may hold the caller's answers
    bool holds_phone = false, holds_birth = false, holds_zip = false;
};

// Every format the kit reads, in the order a node directory is searched.
struct dropfile_format_list {
    const dropfile_format_row *rows;
    std::size_t count;
    const dropfile_format_row *begin() const { return rows; }
    const dropfile_format_row *end() const { return rows + count; }
};
dropfile_format_list dropfile_formats();
// The row of a format; local mode's, which has no file, is the board's own.
const dropfile_format_row &dropfile_format_of(dropfile_format kind);
// The row of the drop file that was found (door.dropfile_kind).
const dropfile_format_row &dropfile_row();

// The caller's line named on the command line, which wins over the one
// the drop file names.
enum line_request : std::uint8_t {
    LINE_AS_DROPFILE_SAYS, // DOOR32.SYS's socket, else standard input and output
    LINE_NAMED_SOCKET,     // --socket FD: a telnet socket
    LINE_NAMED_RAW_SOCKET, // --raw-socket FD: a socket whose host did telnet
    LINE_NAMED_CONNECT,    // --connect TARGET: a host waiting for the door
};

// The caller's line as the drop file names it (DOOR32.SYS does; the other
// formats leave it on standard input and output).
enum dropfile_line_kind : std::uint8_t {
    DROPFILE_LINE_CONSOLE,    // standard input and output
    DROPFILE_LINE_SOCKET,     // the telnet socket `socket`
    DROPFILE_LINE_NO_SOCKET,  // a telnet line whose socket is -1: standard input and output
    DROPFILE_LINE_BAD_SOCKET, // a telnet line whose descriptor, `written`, is no whole number
    DROPFILE_LINE_SERIAL,     // a serial line, which the kit cannot use
};
struct dropfile_line {
    dropfile_line_kind kind = DROPFILE_LINE_CONSOLE;
    std::int32_t socket = -1;
    fixed_text<20> written;        // the descriptor as the file writes it
    std::uint8_t socket_line = 0;  // the file's line that names the socket
};

// What the board offers, filled once at start-up from the drop file that
// was found and the host's files beside it.
struct board_description {
    const char *format_name = "XTRN.DAT"; // the drop file's format: "XTRN.DAT", "DOOR.SYS", "DOOR32.SYS", ...
    bool node_records = true;           // NODE.DAB is open: the node list, node states, messages between nodes
    bool user_names = true;             // USER/NAME.DAT is there: names for user numbers
    bool host_files_required = true;    // the host keeps those files and MSGS/: one missing is an error
    bool reads_account_changes = true;  // the host applies MODUSER.DAT after the door ends
    bool host_pauses_after_door = true; // the host waits for a key before it clears the door's screen
    // The caller data the drop file carries, and so which questions a board
    // can ask (each still needs a value for the caller).
    bool holds_phone = true;
    bool holds_birth = true;
    bool holds_zip = true;
    // The file beside the drop file that may hold the caller's answers
    // (DOOR.SYS beside DOOR32.SYS), or null.
    const char *answers_beside = nullptr;
    // The caller's line the drop file names.
    dropfile_line line;
};
// (Until start-up fills it: the board's own host, which keeps every file.)

// What the host's files told: the caller, the node, the board and its
// paths. A door reads these; the kit's own running state is in `kit`.
struct door_context {
    // Set by the program before door_init.
    path_text node_path;
    // The drop file named on the command line (--dropfile), or empty: then
    // XTRN.DAT in the node directory, or DOOR.SYS when there is none.
    fixed_text<255> dropfile_name;
    // --local [NAME]: the console, no host and no drop file; the caller is
    // NAME, or else the login user.
    bool local_mode;
    fixed_text<25> local_name;
    // The caller's line named on the command line, its socket or target.
    line_request line_named;
    int line_named_socket;
    fixed_text<255> line_named_target;
    // --node N: the node where the drop file gives none (CHAIN.TXT) or is
    // the file of node 1 on every node (DORINFO1.DEF); 0 when not given.
    std::uint8_t named_node;

    // Which drop file door_init read, its full path, and what the board
    // offers.
    dropfile_format dropfile_kind;
    fixed_text<255> dropfile_path;
    // The file the caller's answers (telephone, birth date, ZIP code) were
    // read from: the drop file, or the DOOR.SYS beside a DOOR32.SYS.
    fixed_text<255> answers_path;
    board_description board;

    // From the drop file (XTRN.DAT's line in brackets; the lines the kit
    // does not use keep the names of their lines).
    fixed_text<25> caller_name;      // [1]
    fixed_text<40> board_name;       // [2]
    fixed_text<40> sysop_name;       // [3]
    fixed_text<40> chat_name;        // [4]
    path_text node_status_dir;       // [5] the directory of NODE.DAB
    path_text board_data_dir;        // [6] the directory of USER/ and MSGS/
    std::uint8_t node_count;         // [7]
    std::uint8_t this_node;          // [8]
    std::uint16_t seconds_left;      // [9] counted from started_at
    std::uint8_t caller_term;        // [10] TERM_ bits
    std::int16_t caller_rows;        // [11] a signed byte there; other drop files up to 255
    std::int32_t dropline_12;
    std::uint16_t caller_level;      // [13] the host's whole level: 0-255 in XTRN.DAT, 0-65535 in DOOR.SYS
    fixed_text<8> caller_birth;      // [15] MM/DD/YY
    // A date the host writes of its own, not the caller's (DOOR.SYS line 17,
    // the last call), as MM/DD/YY; empty when the drop file gives none.
    fixed_text<8> host_date;
    char dropline_16;
    std::uint16_t caller_number;     // [17] the caller's user number
    fixed_text<12> caller_phone;     // [18] "555-123-4567"
    std::uint8_t status_check;       // [19] nonzero: the host's status word is watched
    std::uint16_t dropline_20;
    std::uint16_t dropline_21;
    std::int32_t dropline_22;
    std::uint8_t dropline_flags;     // [23] bit 0x01, [24] bit 0x02
    fixed_text<40> dropline_25_30[6];
    std::uint32_t status_word_addr;  // [31] (or INTRCRVN.DAT)
    std::uint16_t xtrn_count;        // [32] external programs
    char **xtrn_names;               // their names, for the node list
    fixed_text<26> dropline_b1_b4[4];
    std::uint32_t dropline_b5;
    fixed_text<30> dropline_b6;
    fixed_text<30> dropline_b7;
    fixed_text<10> caller_zip;       // [B8]
    fixed_text<26> dropline_b9;
    fixed_text<26> dropline_b10;
    std::uint16_t idle_options;      // [B11]
    fixed_text<25> dropline_b12;

    // From DOOR32.SYS: the host's name and version.
    fixed_text<40> host_software;

    // Set by door_init without the drop file; a door may change the limits.
    std::int32_t started_at;         // wall clock at start-up, in seconds
    std::uint16_t idle_warn;         // seconds without a key before the bells
    std::uint16_t idle_limit;        // seconds without a key before the door ends
};

// The bytes of one node's record in NODE.DAB.
inline constexpr int node_record_size = 15;

// The kit's own running state: output, keys and open files. A door does not
// touch it.
struct kit_state {
    std::uint16_t desqview;          // the idle yield's version (always there)
    volatile std::sig_atomic_t output_aborted;
    std::uint8_t default_msg_node;   // the send-message dialog's default
    std::uint8_t text_attr;
    std::uint8_t hotkey_attr;
    int node_handle;                 // NODE.DAB, open for the run; -1 without one
    std::uint8_t name_width;         // USER/NAME.DAT's record width: 25 or 30
    bool node_missing_reported;      // a record beyond the end of NODE.DAB was reported
    // The last whole read of each node's record this run: what a look at a
    // record that another node holds past the look's wait gives.
    unsigned char node_reads[255 * node_record_size];
    bool node_read_known[255];

    // Output state.
    std::uint8_t current_attr;
    std::int16_t line_count;         // lines since the last pause, up to a screen of 255 rows
    fixed_text<80> carry_text;
};

extern door_context door;
extern kit_state kit;

// Current-line record: what was written since the last line feed.
struct line_record {
    char line_text[line_record_size];
    std::uint16_t line_len;
    std::uint8_t line_start_attr;
};
extern line_record current_line;

// ---- Attribute-coded output ----
void put_char(unsigned char ch);
void put_text(const char *str);
void put_raw(const char *str);
void print_text(const char *format, ...) KIT_PRINTF(1, 2);
void vprint_text(const char *format, std::va_list args) KIT_PRINTF(1, 0);
void print_raw(const char *format, ...) KIT_PRINTF(1, 2);
std::size_t visible_length(const char *str);
void set_attr(std::uint8_t attr);
void apply_code(unsigned char code);
// True for the letters (either case) that apply_code acts on after Ctrl-A.
bool is_kit_code_letter(unsigned char code);
void clear_screen();
void pause_screen();
// The rows a screen page has: the drop file's, unless it gives none or more
// than the line reports (the terminal's size, the telnet window), which are
// then the line's, up to max_screen_rows.
int caller_screen_rows();
// The tallest page: the most rows a drop file can give.
inline constexpr int max_screen_rows = 255;
void put_hotkey_text(const char *str);

// Paging stops for the rest of the run: what a way out writes cannot wait.
void stop_paging();
// Output is held, not sent and not paged, until the next key wait or
// release_output; then it goes out in order, paged as usual. Lets work
// that must not be held up by a pause run before the caller sees its texts.
void hold_output();
void release_output();
// On the way out: held output goes out unpaged, and an ANSI terminal is
// put back to the normal attribute (one ESC [0m, only when needed).
void end_caller_output();

// Text formatted as printf formats it, cut after 1023 bytes: what every
// routine of the kit that takes a format writes out.
struct formatted_text {
    char bytes[1024];
    std::size_t len;
};
void vformat_text(formatted_text &out, const char *format, std::va_list args) KIT_PRINTF(2, 0);

// Plain console output: formatted straight to standard output, without
// Ctrl-A handling, line counting or the abort test.
void console_print(const char *format, ...) KIT_PRINTF(1, 2);

// ---- Keys and prompts ----
int poll_key();
void push_key(int key);
int wait_key(std::uint16_t mode);
void check_time_left();
void check_host_status();
void give_up_slice();
int ask_default_yes(const char *question);
int ask_default_no(const char *question);
// A key of `keys` (either case), a number 1..max with bit 0x8000, or 0 for
// Enter alone.
int get_choice(const char *keys, int max);
int get_number(int max);
// Empties the key ring and the hot-key save stack.
void reset_key_state();
int hotkey_save_depth();
// `action` runs once when the door ends through door_exit, whatever ends
// it: a limit, a hang-up, the host's status word, or the door's own call;
// with paging stopped. Null for none; a door clears it once the work it
// guards is done.
void set_exit_action(void (*action)());
void run_exit_action();

// ---- Line editor ----
int edit_line(char *buf, int max, std::uint16_t mode);
// The line editor whose key wait is running, if any. A hot key takes it
// (it is then none) while its dialog runs, and afterwards has the editor
// write its line again: the text before the field as it was written, then
// the field as the editor holds it, the cursor in its place.
struct edit_state;
edit_state *take_line_in_edit();
void redraw_line_in_edit(edit_state *e);
void redraw_field(const char *text, int cursor, int width, std::uint16_t mode);
int keep_known_codes(char *text);

// ---- User names and text display ----
// The last name username returned; every call overwrites it.
extern fixed_text<25> looked_up_name;
const char *username(std::uint16_t number);
// Reads the names of `count` user numbers in one open of USER/NAME.DAT;
// until the matching end, username returns them without opening the file
// again. Calls nest; a file that cannot be opened at once leaves username
// to open it itself, with its retries and messages.
void begin_username_batch(const std::uint16_t *numbers, int count);
void end_username_batch();
std::uint16_t usernumber(const char *name);
// Shows a text file with its Ctrl-A codes; upper-cases `path` in place and
// opens that name, or else the file of that name in another case.
void printfile(char *path);
// `out` needs 14 bytes.
char *format_thousands(std::uint32_t value, char *out);

// The caller's seconds left now: door.seconds_left counted down from
// door.started_at, never below 0.
long seconds_left_now();

// The wall-clock second at which a write to the caller that has found no
// room since the second `since` gives up: the idle limit counted from then
// or the caller's time limit, whichever comes first; 0 before start-up has
// set the limits (no limit then).
std::int64_t output_wait_deadline(std::int64_t since);
// Tells the operator that such a write ran into the caller's limits.
void note_output_wait_ended(std::int64_t since);

// The attribute bits of set_attr: foreground 0-7, bright, background (the
// colour times 16), blinking.
inline constexpr std::uint8_t ATTR_FOREGROUND = 0x07;
inline constexpr std::uint8_t ATTR_BRIGHT = 0x08;
inline constexpr std::uint8_t ATTR_BACKGROUND = 0x70;
inline constexpr std::uint8_t ATTR_BLINK = 0x80;
inline constexpr std::uint8_t ATTR_NORMAL = 0x07; // white on black

// ---- Node records ----
// The states of a node record.
enum node_state : std::uint8_t {
    NODE_WAITING = 0,
    NODE_LOGON = 1,
    NODE_NEW_USER = 2,
    NODE_IN_USE = 3,
    NODE_QUIET = 4, // in use, shown to system operators only
    NODE_OFFLINE = 5,
    NODE_NETWORKING = 6,
    NODE_EVENT_WAIT = 7,
    NODE_EVENT = 8,
    NODE_EVENT_WAIT_NODE = 9,
};
inline constexpr std::uint16_t flag_anonymous = 0x0001;
inline constexpr std::uint16_t flag_interrupt = 0x0004;
inline constexpr std::uint16_t flag_user_msg = 0x0008;
inline constexpr std::uint16_t flag_no_messages = 0x0010;
inline constexpr std::uint16_t flag_node_msg = 0x0800;

struct node_record {
    std::uint8_t state;
    std::uint8_t error_count;
    std::uint8_t activity;
    std::uint16_t user;
    std::uint16_t speed;
    std::uint16_t flags;
    std::uint16_t detail;
    std::uint32_t extra;
};

// Reads node 1..255; with `lock` the record stays locked for write_node.
// False (after its message) when no attempt succeeded; no lock is held then.
bool read_node(int node, node_record &record, bool lock);
// Writes the record and releases its lock; false (after its message) when
// the record could not be written, which leaves its old bytes. Both are
// false without a message on a board without NODE.DAB (error_text says so).
bool write_node(int node, const node_record &record);
// Locked read-modify-write of a record's flags; false when the read or the
// write failed.
bool change_node_flags(int node, std::uint16_t set, std::uint16_t clear);
void print_node_status(int node, node_record record);
// The status lines of the active nodes; returns how many other nodes. On a
// board without NODE.DAB: the line the hot keys show there, and 0.
std::uint16_t list_nodes(int include_self);
// "This board offers no node list or messages."
void show_no_node_list();

// ---- Messages between nodes ----
// Shows the messages waiting for this caller and node; nothing on a board
// without node records.
void check_messages();
void read_user_msgs(std::uint16_t user_number);
// Appends to the message file of a user or node and flags the node in use;
// false (after the message on the caller's line; error_text says why) when
// the file could not be written, and false without a word to the caller on
// a board without message files or node records.
bool put_user_msg(std::uint16_t user_number, const char *text);
void read_node_msgs();
// Nothing, and false, on a board without node records.
bool put_node_msg(int node, const char *text);
void send_message_dialog();

// ---- Text from callers for files and other nodes ----
enum clean_rule {
    CLEAN_PLAIN,   // printable bytes and bytes 128-255
    CLEAN_MESSAGE, // also the kit's Ctrl-A codes, CR, LF and BEL: a message file's own form
};
// A copy of `text` without the bytes that a terminal could take as
// commands: every byte below 32 and 127 is dropped, apart from what the
// rule keeps. A caller's name, answers and messages pass this on their way
// into a file or to another node.
std::string clean_text(const char *text, clean_rule rule);

// ---- Command line ----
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
// One entry of a --help text: `lead` (the option, indented), then `text`
// from `column` on, wrapped at word ends into lines of at most 79 columns,
// each ending in "\n". A lead as wide as the column or wider has the text
// start on the next line.
std::string help_entry(const char *lead, const std::string &text, int column);
// The --help entries of the kit's options that name drop-file formats
// (--dropfile and --node), their texts from column `column` on, listing
// the formats from the kit's rows.
std::string dropfile_options_help(int column);

// ---- Start-up and shared files ----
// Start-up: the caller's data, the board description, NODE.DAB opened for
// the run, the record width of USER/NAME.DAT, the kit's defaults.
void door_init();
// What door_init finds, without touching the line or any file: the
// caller's data and the board description (node_records when NODE.DAB is
// there, not opened); INTRCRVN.DAT is neither read nor deleted. False when
// the drop file cannot be opened (errno says why). For a check of a board.
bool door_inspect();
// The caller's data read afresh from the drop file, and the kit's defaults
// set again, as at start-up (the verifier's second try).
void door_reload();
void break_handler();
int nopen(const char *path, open_access access);
// nopen for a file that a stream of other nodes keeps taking (a message
// file): after the immediate attempts it waits for the lock itself, up to a
// tick an attempt, rather than pausing a tick and trying again. Same
// attempts, bounds and messages as nopen.
int nopen_waiting(const char *path, open_access access);
void wait_ms(std::uint16_t milliseconds);
void trim_line(char *text);
// A field from a line of a host file, in the order the format reads it:
// cut to `width` and then trimmed, or trimmed and then cut.
template <std::size_t N, std::size_t M>
void cut_then_trim(fixed_text<N> &field, const fixed_text<M> &line, std::size_t width)
{
    field.assign(line.c_str(), width);
    trim_line(field.data());
}
template <std::size_t N, std::size_t M>
void trim_then_cut(fixed_text<N> &field, const fixed_text<M> &line, std::size_t width)
{
    fixed_text<M> trimmed = line;
    trim_line(trimmed.data());
    field.assign(trimmed.c_str(), width);
}
std::uint32_t parse_hex(const char *text);
std::uint32_t parse_number(const char *text);
// Strict decimal text: true, with `value` set, only when `text` is 1 to 10
// digits and nothing else (no sign, space or other byte) and at most `most`.
bool parse_whole_number(const char *text, std::uint32_t most, std::uint32_t &value);
bool file_exists(const char *path);
// True when `path` names a directory (or a link to one).
bool directory_exists(const char *path);
std::int32_t file_size(const char *path);
// The bytes of a small text file (a drop file) in one go; false when it
// cannot be opened.
bool read_whole_file(const char *path, std::string &bytes);

// A directory field of the host followed by a file name. A path longer
// than path_text holds is reported ("Path too long") and the result is
// empty, which opens nothing.
path_text join_path(const char *dir, const char *name);
// The directory part of a path, up to and with its last separator; empty
// for a bare file name.
path_text directory_of(const char *path);
// board_data_dir + "USER/NAME.DAT".
path_text name_file_path();
// Reads up to `len` bytes at `offset` in one read; returns the count.
std::size_t read_at(int fd, long offset, char *buf, std::size_t len);

// ---- The host's file names, whatever their case ----
// `dir` (ending in the separator, or empty for the current directory)
// followed by `name`, whose parts are separated by the separator: each part
// is the exact name when that exists, otherwise the entry of its directory
// that differs from it only in case. A part found neither way is kept as
// given, and so is the rest of the name.
path_text host_path(const char *dir, const char *name);
// A file the door creates for the host: the existing file in any case, or
// else `name` in the case the host uses in its directory: lower case when
// more of the names there are in lower case than in upper case, upper case
// otherwise (also when the directory shows nothing).
path_text host_new_path(const char *dir, const char *name);

// The node's drop file: the one named by dropfile_name (DOOR.SYS unless
// its name is XTRN.DAT), else XTRN.DAT in the node directory, else
// DOOR.SYS there; both looked up whatever their case. With neither, the
// path of XTRN.DAT.
dropfile_format find_drop_file(path_text &path);
// The drop files looked for in a node directory, in the order looked for:
// "XTRN.DAT, DOOR32.SYS, ..." ('*' for any characters).
const char *dropfile_names();
// Finds the drop file, reads the caller's data from it into the door
// context and fills what the board description takes from its format;
// false when it cannot be opened.
bool read_caller_data();
// Converts every backslash of a path read from a host file or the command
// line into the native separator.
void native_path(char *path);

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
// append_and_close on `path`, its failure told to the operator: first why
// the append failed, then why the cut-back failed when it did. The
// caller's line is the caller's to tell; errno keeps the append's reason.
bool append_reporting(int fd, const char *path, const void *bytes, std::size_t len, bool sync);

// Ends the program: flushes the caller's output, restores the terminal.
[[noreturn]] void door_exit(int code);

// ---- One start-up call, errors ----
// Result of start() when the door is to end at once with 0 (it answered
// --help or --version).
inline constexpr int start_end = 1;
// Start-up in one call: the line (raw mode, signals), the command line (the
// node directory or --dropfile, --utf8, the line options, --help,
// --version), the drop file and the host's files. Never ends the process:
// 0 when the door goes on, start_end, or -1 on an error, whose text
// error_text() returns (it went to standard error too).
int start(int argc, char **argv);
// Why the last routine that failed failed: what, the path, the system's
// reason; "" before any failure.
const char *error_text();
// Sets what error_text() returns, for a failure that is the door's to
// report (nothing goes to standard error). Control bytes become '?', as in
// every line of the operator's.
void note_error(const char *format, ...) KIT_PRINTF(1, 2);
// A start-up failure: ends the run with exit code 1, or, within start(),
// returns there with -1.
[[noreturn]] void fail_start();
// The exit code of an end that the caller's line or a limit brings (a
// hang-up, the idle or time limit, the host's status word): 0 unless a door
// sets another, as one does that has already reached its verdict.
void set_limit_exit_code(int code);
int limit_exit_code();

// ---- Random generator: 0..32767, restartable by seed ----
void seed_random(unsigned seed);
int next_random();

} // namespace doorkit

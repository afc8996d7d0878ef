// The host's side of the kit: the drop-file formats, the host's shared
// files (opened under the sharing rules, found whatever their case), the
// node records, the messages between callers and user names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "context.h"

namespace doorkit {

// ---- The drop-file formats ----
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
    std::uint8_t holds = 0; // the caller data it carries: datum_bit of each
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

// Sets the caller's value of `datum` in the door context, cut to its field,
// as a drop file would give it; a real name goes beside the caller's name,
// which is then the handle. (Local mode's made-up answers.)
void set_caller_datum(caller_datum datum, const char *value);

// The drop files looked for in a node directory, in the order looked for:
// "XTRN.DAT, DOOR32.SYS, ..." ('*' for any characters).
const char *dropfile_names();

// ---- Shared files ----
// Access combinations of nopen.
enum open_access {
    ACCESS_READ,                // read only, others may read (deny write)
    ACCESS_READ_WRITE,          // read and write, deny all
    ACCESS_WRITE_CREATE_APPEND, // write only, create, append, deny all
    ACCESS_RW_CREATE_TRUNCATE,  // read and write, create, truncate, deny all
    ACCESS_RW_CREATE_APPEND,    // read and write, create, append, deny all
};
// Opens a file of the host's under the sharing rules: a file another node
// holds is tried again, 51 times in all (the first 11 at once, then a tick
// apart). Returns the descriptor, or -1 (errno says why, error_text too);
// "NOPEN COLLISION" after 26 tries and "NOPEN: ACCESS DENIED" when every
// try was refused go to the caller.
int nopen(const char *path, open_access access);
// nopen for a file that a stream of other nodes keeps taking (a message
// file): after the immediate attempts it waits for the lock itself, up to a
// tick an attempt, rather than pausing a tick and trying again. Same
// attempts, bounds and messages as nopen.
int nopen_waiting(const char *path, open_access access);
// Appends `text` to the file at `path` (created, mode 0660, when it is not
// there) in one write under the file's exclusive lock, waiting for other
// nodes that hold it as nopen_waiting does, flushed to disk: lines that
// many doors append at once stay whole. A write that fails part-way is cut
// back out. False when it could not (error_text says why; the caller's
// line gets nopen's messages only).
bool append_locked(const char *path, const char *text);
// Waits about `milliseconds` (at most 30 s) in ticks of 55 ms; a console
// break ends it early. The caller's output is sent first.
void wait_ms(std::uint16_t milliseconds);
// Cuts `text` at its first tab and drops the spaces and control bytes at
// its end.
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
// Hexadecimal text up to the first space or its end, any byte taken as a
// digit by its low bits (as the host's files are read).
std::uint32_t parse_hex(const char *text);
// Decimal text: leading white space, an optional sign, digits up to the
// first non-digit, accumulated modulo 2^32; 0 for no digits.
std::uint32_t parse_number(const char *text);
// Strict decimal text: true, with `value` set, only when `text` is 1 to 10
// digits and nothing else (no sign, space or other byte) and at most `most`.
bool parse_whole_number(const char *text, std::uint32_t most, std::uint32_t &value);
// True when `path` names a regular file (or a link to one).
bool file_exists(const char *path);
// True when `path` names a directory (or a link to one).
bool directory_exists(const char *path);
// The size of the regular file `path` (at most INT32_MAX), or -1.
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
// Converts every backslash of a path read from a host file or the command
// line into the native separator.
void native_path(char *path);

// ---- Node records (NODE.DAB) ----
// The bytes of one node's record in NODE.DAB.
inline constexpr int node_record_size = 15;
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
// The flags of a node record.
inline constexpr std::uint16_t flag_anonymous = 0x0001;
inline constexpr std::uint16_t flag_interrupt = 0x0004;
inline constexpr std::uint16_t flag_user_msg = 0x0008;   // a message waits in the user's file
inline constexpr std::uint16_t flag_no_messages = 0x0010; // the caller takes no messages
inline constexpr std::uint16_t flag_node_msg = 0x0800;   // a message waits in the node's file

// One record of NODE.DAB, as read_node gives it and write_node takes it.
struct node_record {
    std::uint8_t state;       // node_state
    std::uint8_t error_count;
    std::uint8_t activity;    // what the caller does (0 main menu, 8 a door, ...)
    std::uint16_t user;       // the caller's user number
    std::uint16_t speed;      // the connection's speed
    std::uint16_t flags;      // flag_ bits
    std::uint16_t detail;     // the activity's detail (the door's number, minutes)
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
// Writes one line of the node list for `record`: "Node  N: " and what the
// caller there does.
void print_node_status(int node, node_record record);
// The status lines of the active nodes; returns how many other nodes. On a
// board without NODE.DAB: the line the hot keys show there, and 0.
std::uint16_t list_nodes(int include_self);
// "This board offers no node list or messages."
void show_no_node_list();

// ---- Messages between callers ----
// Shows the messages waiting for this caller and node; nothing on a board
// without node records.
void check_messages();
// With `on`, a message that another node sends the caller while the door
// waits for a key (wait_key, edit_line, the prompts) is shown within about
// a second, between the interrupted line and its redraw, as the Ctrl-P
// dialog is; the door is not woken while none comes (the message files are
// watched). False, and error_text says why, on a board without node
// records or where the files cannot be watched. Off at start-up.
bool show_messages_while_waiting(bool on);
// Shows the messages waiting in the user's message file and empties it.
void read_user_msgs(std::uint16_t user_number);
// Appends to the message file of a user or node and flags the node in use;
// false (after the message on the caller's line; error_text says why) when
// the file could not be written, and false without a word to the caller on
// a board without message files or node records.
bool put_user_msg(std::uint16_t user_number, const char *text);
// Shows the messages waiting in this node's message file and empties it.
void read_node_msgs();
// Nothing, and false, on a board without node records.
bool put_node_msg(int node, const char *text);
// The Ctrl-P dialog: the node list, the node to send to, the message line.
void send_message_dialog();

// ---- User names (USER/NAME.DAT) ----
// The last name username returned; every call overwrites it.
extern fixed_text<25> looked_up_name;
// The name of user `number` (from 1), or "UNKNOWN USER" when the board
// has no such name; the text lives in looked_up_name.
const char *username(std::uint16_t number);
// Reads the names of `count` user numbers in one open of USER/NAME.DAT;
// until the matching end, username returns them without opening the file
// again. Calls nest; a file that cannot be opened at once leaves username
// to open it itself, with its retries and messages.
void begin_username_batch(const std::uint16_t *numbers, int count);
void end_username_batch();
// The user number of `name` (any case), or 0 when no user has it.
std::uint16_t usernumber(const char *name);

// ---- Appends that tell the operator ----
// append_and_close on `path`, its failure told to the operator: first why
// the append failed, then why the cut-back failed when it did. The
// caller's line is the caller's to tell; errno keeps the append's reason.
bool append_reporting(int fd, const char *path, const void *bytes, std::size_t len, bool sync);

} // namespace doorkit

// The door context: what the host's files told about the caller, the node
// and the board, filled at start-up and read by the door; and the few
// definitions every part of the kit shares.
#pragma once

#include <cstdint>

#include "fixed_text.h"

namespace doorkit {

// Marks a routine that takes a printf format, for the compiler to check.
#define KIT_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

// The kit's version, as a door's --version shows it.
inline constexpr const char *kit_version = "2.24";

// Native path separator; the host's directories end in it.
inline constexpr char path_sep = '/';

// A path: a directory of the host, or a directory followed by a file name.
// Paths never fit by being cut: one that does not fit is an error.
using path_text = fixed_text<255>;

// Terminal bits of caller_term.
inline constexpr std::uint8_t TERM_ANSI = 0x01;
inline constexpr std::uint8_t TERM_COLOR = 0x02;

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

// The caller's line named on the command line, which wins over the one
// the drop file names.
enum line_request : std::uint8_t {
    LINE_AS_DROPFILE_SAYS, // DOOR32.SYS's socket, else standard input and output
    LINE_NAMED_SOCKET,     // --socket FD: a telnet socket
    LINE_NAMED_RAW_SOCKET, // --raw-socket FD: a socket whose host did telnet
    LINE_NAMED_CONNECT,    // --connect TARGET: a host waiting for the door
};

// The caller's data that a drop file may carry and a door may check the
// caller by: each a bit of a format's and the board's `holds`.
enum caller_datum : std::uint8_t {
    DATUM_PHONE,     // caller_phone
    DATUM_ZIP,       // caller_zip
    DATUM_BIRTH,     // caller_birth
    DATUM_REAL_NAME, // caller_real_name beside caller_handle
    DATUM_CITY,      // caller_city
    DATUM_COUNT,
};
inline constexpr std::uint8_t datum_bit(caller_datum datum) { return static_cast<std::uint8_t>(1u << datum); }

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
    // The caller data the drop file carries (datum_bit of each), and so
    // which questions a board can ask (each still needs a value for the
    // caller).
    std::uint8_t holds = datum_bit(DATUM_PHONE) | datum_bit(DATUM_ZIP) | datum_bit(DATUM_BIRTH);
    // The file beside the drop file that may hold the caller's answers
    // (DOOR.SYS beside DOOR32.SYS), or null.
    const char *answers_beside = nullptr;
    // The caller's line the drop file names.
    dropfile_line line;
};
// (Until start-up fills it: the board's own host, which keeps every file.)

// Whether the board's drop file carries `datum`.
inline bool board_holds(const board_description &board, caller_datum datum)
{
    return (board.holds & datum_bit(datum)) != 0;
}

// The values of XTRN.DAT that the kit reads past without using them, each
// converted as the file's format says (the numbers checked for their
// field's range, the texts cut and trimmed or not), for a door that knows
// what its host writes there. By kind, each in file order.
struct xtrn_unused_values {
    std::int32_t signed_numbers[2]; // lines 12 and 22
    std::uint16_t number;           // line 20
    std::uint16_t hex_word;         // line 21, hexadecimal, its low 16 bits
    std::uint32_t hex_number;       // line B5, hexadecimal
    char first_char;                // line 16's first character
    std::uint8_t yes_flags;         // bit 0x01: line 23 starts with Y (either case); 0x02: line 24
    fixed_text<40> texts[6];        // lines 25 to 30, cut to 40 and trimmed
    fixed_text<26> untrimmed[6];    // lines B1 to B4, B9 and B10, cut to 26, as they stand
    fixed_text<30> trimmed[3];      // lines B6 and B7 (cut to 30, then trimmed) and B12 (trimmed, cut to 25)
};

// What the host's files told: the caller, the node, the board and its
// paths. A door reads these and may change the limits at its end.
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

    // From the drop file (XTRN.DAT's line in brackets).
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
    std::uint16_t caller_level;      // [13] the host's whole level: 0-255 in XTRN.DAT, 0-65535 in DOOR.SYS
    fixed_text<8> caller_birth;      // [15] MM/DD/YY
    // A date the host writes of its own, not the caller's (DOOR.SYS line 17,
    // the last call), as MM/DD/YY; empty when the drop file gives none.
    fixed_text<8> host_date;
    std::uint16_t caller_number;     // [17] the caller's user number
    fixed_text<12> caller_phone;     // [18] "555-123-4567"
    std::uint8_t status_check;       // [19] nonzero: the host's status word is watched
    std::uint32_t status_word_addr;  // [31] (or INTRCRVN.DAT)
    std::uint16_t xtrn_count;        // [32] external programs
    char **xtrn_names;               // their names, for the node list
    fixed_text<10> caller_zip;       // [B8]
    std::uint16_t idle_options;      // [B11]
    // From the formats that give both a real name and a handle (DOOR32.SYS,
    // DOOR.SYS's long form, CHAIN.TXT), and the caller's town or location
    // (DOOR.SYS, DORINFOn.DEF); empty where the file gives none.
    fixed_text<40> caller_real_name;
    fixed_text<40> caller_handle;
    fixed_text<40> caller_city;
    xtrn_unused_values xtrn_unused;  // what else XTRN.DAT holds

    // From DOOR32.SYS: the host's name and version.
    fixed_text<40> host_software;

    // Set by door_init without the drop file; a door may change the limits.
    std::int32_t started_at;         // wall clock at start-up, in seconds
    std::uint16_t idle_warn;         // seconds without a key before the bells
    std::uint16_t idle_limit;        // seconds without a key before the door ends
};

// The process's one door context.
extern door_context door;

} // namespace doorkit

// The kit's own running state and the routines its wings share among
// themselves: not part of a door's face. The kit's sources, its white-box
// tests and its fuzz targets include this.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "doorkit/door.h"

namespace doorkit {

// The kit's own running state: output, keys and open files. A door does not
// touch it.
struct kit_state {
    std::uint16_t idle_yield_version; // the key wait's idle yield (always there)
    bool named_keys;                 // special keys as KEY_UP ... (doors through start()), else the editor's codes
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
    std::int16_t line_count;         // rows since the last pause, up to a screen of 255 rows
    std::uint16_t line_column;       // the cursor's column on the caller's screen, from 0
    fixed_text<80> carry_text;
};
extern kit_state kit;

// What was written since the last line feed, for a redraw after a hot key.
inline constexpr std::size_t line_record_size = 512;
struct line_record {
    char line_text[line_record_size];
    std::uint16_t line_len;
    std::uint8_t line_start_attr;
};
extern line_record current_line;

// ---- Keys ----
// Empties the key ring and the hot-key save stack.
void reset_key_state();
// How deep hot keys are nested (a dialog's keys inside another's).
int hotkey_save_depth();
// True when a message for the caller came while the key wait waited
// (show_messages_while_waiting), and is waiting in its file.
bool messages_arrived();
// Shows the caller's waiting messages, the user's and the node's.
void show_arrived_messages();
// Runs the exit action, once (door_exit does).
void run_exit_action();
// The door's way out, once: paging stopped, the exit action, the operator
// log's flush, the caller's output sent in the normal attribute. door_exit
// runs it, and so does the process's end for a door that returns from main.
void finish_door();
// The line editor whose key wait is running, if any. A hot key takes it
// (it is then none) while its dialog runs, and afterwards has the editor
// write its line again: the text before the field as it was written, then
// the field as the editor holds it, the cursor in its place.
struct edit_state;
edit_state *take_line_in_edit();
void redraw_line_in_edit(edit_state *e);

// ---- Output that finds no room ----
// The wall-clock second at which a write to the caller that has found no
// room since the second `since` gives up: the idle limit counted from then
// or the caller's time limit, whichever comes first; 0 before start-up has
// set the limits (no limit then).
std::int64_t output_wait_deadline(std::int64_t since);
// Tells the operator that such a write ran into the caller's limits.
void note_output_wait_ended(std::int64_t since);

// ---- Node records ----
// A node number there can be: 1 to 255. False, with its error text,
// otherwise.
bool node_number_valid(int node);
// A node the board has: a valid number, and no more than the drop file or
// NODE.DAB counts where one does. False, with its error text, otherwise.
bool node_on_board(int node);

// ---- Start-up's pieces ----
// The console break (Ctrl-C on the console): counted, acted on at the next
// key wait.
void break_handler();
// Reads up to `len` bytes at `offset` in one read; returns the count.
std::size_t read_at(int fd, long offset, char *buf, std::size_t len);
// board_data_dir + "USER/NAME.DAT".
path_text name_file_path();
// The node's drop file: the one named by dropfile_name (its name says its
// format), else the first format's file in the node directory, in any
// case. With none, the path of the board's own XTRN.DAT.
dropfile_format find_drop_file(path_text &path);
// Finds the drop file, reads the caller's data from it into the door
// context and fills what the board description takes from its format;
// false when it cannot be opened.
bool read_caller_data();
// The row of the drop file that was found (door.dropfile_kind).
const dropfile_format_row &dropfile_row();

} // namespace doorkit

// The host side's own view of the drop-file formats: one reader a format,
// each filling the door context's caller data from its file, and the table
// that ties a format to its file name, its reader and what its host keeps.
#pragma once

#include <string>
#include <vector>

#include "kit_state.h"

namespace doorkit {

// Each reads its file into the door context; false when it cannot be
// opened. A line whose directory does not fit is a start-up failure.
bool read_xtrn_dat(const char *path);
bool read_door_sys(const char *path);
bool read_door32_sys(const char *path);
bool read_dorinfo_def(const char *path);
bool read_chain_txt(const char *path);

// Local mode's caller and board (see local_board.cpp).
void read_local_caller();

// The telephone numbers and birth date of the DOOR.SYS at `path`, when its
// caller is `caller` or `alias` (any case); false, and nothing taken,
// otherwise.
bool take_door_sys_answers(const char *path, const char *caller, const char *alias);

// ---- The line-numbered drop files (see dropfile_lines.cpp) ----
using drop_lines = std::vector<std::string>;
// No such file has more lines than this that the kit reads.
inline constexpr std::size_t drop_lines_kept = 52;
// The lines of a file, CR LF or LF; false when it cannot be opened.
bool load_drop_lines(const char *path, drop_lines &lines);
// Line `number` (from 1) without its surrounding white space; empty when
// the file ends before it.
std::string line_at(const drop_lines &lines, std::size_t number);
// A decimal line limited to 0..max; empty or no digits gives 0.
std::uint32_t number_at(const drop_lines &lines, std::size_t number, std::uint32_t max);
std::string digits_of(const std::string &text);
// Everything that only XTRN.DAT gives starts empty: no board name, no ZIP
// code, no host status word to watch, no names of external programs; and
// no socket named.
void clear_xtrn_fields();
// The optional files (NODE.DAB, USER/NAME.DAT, MSGS/) are looked for in the
// node directory; the node count is what NODE.DAB holds there.
void set_board_directories();
// At most 65535 seconds.
void set_seconds_left(std::uint32_t seconds);
// ANSI colour, or plain text.
void set_ansi_colour(bool ansi);
// The real name, or the alias when the host wrote none.
void set_caller_name(const std::string &real_name, const std::string &alias);

// Frees the names of the external programs of an earlier read.
void release_program_names();

} // namespace doorkit

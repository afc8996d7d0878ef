// Local mode: the door on the console, with no host and no drop file. The
// caller is the login user (or the name given), a system operator's level
// 100 with an hour left, ANSI colour, the terminal's own rows, node 1 of
// 1; the board has no node records, user names or messages, and no host
// reads anything back.
#include <pwd.h>
#include <unistd.h>

#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

namespace {

const char *login_name()
{
    if (const passwd *entry = getpwuid(getuid()))
        return entry->pw_name;
    return "SYSOP";
}

} // namespace

void read_local_caller()
{
    clear_xtrn_fields();
    door.dropfile_kind = DROPFILE_LOCAL;
    door.dropfile_path.clear();
    door.answers_path.clear();
    door.board = board_description{
        .format_name = "local",
        .node_records = false,
        .user_names = false,
        .host_files_required = false,
        .reads_account_changes = false,
        .host_pauses_after_door = true, // nobody clears the console after the door
        .holds = 0,
        .answers_beside = nullptr,
        .line = dropfile_line{},
    };
    set_caller_name(door.local_name.empty() ? login_name() : door.local_name.c_str(), "");
    door.caller_level = 100;
    door.seconds_left = 3600;
    door.caller_term = TERM_ANSI | TERM_COLOR;
    door.caller_rows = 0; // the terminal's
    door.caller_number = 1;
    door.this_node = 1;
    door.node_count = 1;
    door.node_status_dir.clear();
    door.board_data_dir.clear();
}

} // namespace doorkit

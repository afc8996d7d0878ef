// The host side's own view of the drop-file formats: one reader a format,
// each filling the door context's caller data from its file, and the table
// that ties a format to its file name, its reader and what its host keeps.
#pragma once

#include "doorkit/door.h"

// Each reads its file into the door context; false when it cannot be
// opened. A line whose directory does not fit is a start-up failure.
bool read_xtrn_dat(const char *path);
bool read_door_sys(const char *path);

// Frees the names of the external programs of an earlier read.
void release_program_names();

// One row a format.
struct dropfile_format_row {
    dropfile_format kind;
    const char *file_name;      // in the node directory, in any case
    bool (*read)(const char *path);
    bool host_files_required;   // NODE.DAB, USER/NAME.DAT and MSGS/ are the host's: one missing is an error
    bool reads_account_changes; // the host applies MODUSER.DAT
    bool host_pauses_after_door; // the host waits for a key after the door, so its last text stays readable
    bool has_status_override;   // INTRCRVN.DAT may name the status word for this run
    bool holds_phone, holds_birth, holds_zip;
};

// The row of the drop file that was found (door.dropfile_kind).
const dropfile_format_row &dropfile_row();

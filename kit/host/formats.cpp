// The drop-file formats the kit reads, one row each, and the drop file of
// the node: the one named with --dropfile (its name decides the format), or
// else the first format whose file the node directory holds, in any case.
// Adding a format is one reader (its own file, its line map at the top)
// and one row here; everything else that names formats reads the rows.
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <strings.h>

#include "kit_state.h"
#include "dropfile_readers.h"

namespace doorkit {

namespace {

const dropfile_format_row formats[] = {
    {.kind = DROPFILE_XTRN,
     .format_name = "XTRN.DAT",
     .file_name = "XTRN.DAT",
     .board_option = "xtrn",
     .board_files = "XTRN.DAT, NODE.DAB, USER/NAME.DAT, MSGS/",
     .read = read_xtrn_dat,
     .host_files_required = true,
     .reads_account_changes = true,
     .host_pauses_after_door = true,
     .has_status_override = true,
     .holds = datum_bit(DATUM_PHONE) | datum_bit(DATUM_ZIP) | datum_bit(DATUM_BIRTH)},
    // Found before DOOR.SYS: a host that writes both names the caller's
    // line in DOOR32.SYS, and its reader takes the answers from DOOR.SYS
    // (and then says the board holds them).
    {.kind = DROPFILE_DOOR32_SYS,
     .format_name = "DOOR32.SYS",
     .file_name = "DOOR32.SYS",
     .board_option = "door32.sys",
     .board_files = "DOOR32.SYS",
     .read = read_door32_sys,
     .names_line = true,
     .answers_beside = "DOOR.SYS",
     .holds = datum_bit(DATUM_REAL_NAME)},
    {.kind = DROPFILE_DOOR_SYS,
     .format_name = "DOOR.SYS",
     .file_name = "DOOR.SYS",
     .board_option = "door.sys",
     .board_files = "DOOR.SYS",
     .read = read_door_sys,
     .any_other_name = true,
     .holds = datum_bit(DATUM_PHONE) | datum_bit(DATUM_BIRTH) | datum_bit(DATUM_REAL_NAME) | datum_bit(DATUM_CITY)},
    {.kind = DROPFILE_DORINFO,
     .format_name = "DORINFOn.DEF",
     .file_name = "DORINFO*.DEF",
     .board_option = "dorinfo",
     .board_files = "DORINFOn.DEF",
     .read = read_dorinfo_def,
     .node_named_by_option = true,
     .holds = datum_bit(DATUM_CITY)},
    {.kind = DROPFILE_CHAIN_TXT,
     .format_name = "CHAIN.TXT",
     .file_name = "CHAIN.TXT",
     .board_option = "chain",
     .board_files = "CHAIN.TXT",
     .read = read_chain_txt,
     .node_named_by_option = true,
     .holds = datum_bit(DATUM_REAL_NAME)},
};

const dropfile_format_row &row_of(dropfile_format kind)
{
    for (const dropfile_format_row &row : formats)
        if (row.kind == kind)
            return row;
    return formats[0];
}

// The board's own format: reported missing when the node has no drop file.
const dropfile_format_row &own_format() { return row_of(DROPFILE_XTRN); }

const char *base_name(const char *path)
{
    const char *slash = std::strrchr(path, path_sep);
    return slash ? slash + 1 : path;
}

bool name_is_of(const char *name, const dropfile_format_row &row)
{
    return fnmatch(row.file_name, name, FNM_CASEFOLD) == 0;
}

// A drop file named on the command line: the format of its name, any
// other name being that of the row for other names (DOOR.SYS, the common
// file of other hosts).
const dropfile_format_row &format_named(const char *path)
{
    for (const dropfile_format_row &row : formats)
        if (name_is_of(base_name(path), row))
            return row;
    for (const dropfile_format_row &row : formats)
        if (row.any_other_name)
            return row;
    return own_format();
}

// The row's file in the node directory: its exact name, else one that
// differs only in case; for a name with a '*', the first matching entry in
// name order (DORINFO1.DEF before DORINFO2.DEF).
bool find_in_node(const dropfile_format_row &row, path_text &path)
{
    if (!std::strchr(row.file_name, '*')) {
        path = host_path(door.node_path.c_str(), row.file_name);
        return file_exists(path.c_str());
    }
    DIR *dir = opendir(door.node_path.c_str());
    if (!dir)
        return false;
    std::string first;
    while (dirent *entry = readdir(dir))
        if (name_is_of(entry->d_name, row) && (first.empty() || std::strcmp(entry->d_name, first.c_str()) < 0))
            first = entry->d_name;
    closedir(dir);
    if (first.empty())
        return false;
    path = join_path(door.node_path.c_str(), first.c_str());
    return file_exists(path.c_str());
}

} // namespace

dropfile_format_list dropfile_formats() { return {formats, sizeof formats / sizeof formats[0]}; }

const dropfile_format_row &dropfile_format_of(dropfile_format kind) { return row_of(kind); }

const dropfile_format_row &dropfile_row() { return row_of(door.dropfile_kind); }

const char *dropfile_names()
{
    static std::string names;
    names.clear();
    for (const dropfile_format_row &row : formats)
        names += (names.empty() ? "" : ", ") + std::string(row.file_name);
    return names.c_str();
}

dropfile_format find_drop_file(path_text &path)
{
    if (!door.dropfile_name.empty()) {
        path = host_path("", door.dropfile_name.c_str());
        return format_named(path.c_str()).kind;
    }
    for (const dropfile_format_row &row : formats)
        if (find_in_node(row, path))
            return row.kind;
    path = host_path(door.node_path.c_str(), own_format().file_name);
    return own_format().kind;
}

bool read_caller_data()
{
    path_text path;
    door.dropfile_kind = find_drop_file(path);
    door.dropfile_path = path;
    door.answers_path = path;
    const dropfile_format_row &row = dropfile_row();
    board_description &b = door.board;
    b.format_name = row.format_name;
    b.host_files_required = row.host_files_required;
    b.reads_account_changes = row.reads_account_changes;
    b.host_pauses_after_door = row.host_pauses_after_door;
    b.holds = row.holds;
    b.answers_beside = row.answers_beside;
    return row.read(path.c_str());
}

} // namespace doorkit

// The host's file names in whatever case the host wrote them. Linux hosts
// differ: one writes XTRN.DAT, another xtrn.dat. A name is looked up part by
// part: the exact name first, then one case-insensitive look through its
// directory. A file the door creates takes the case that the names already
// in its directory show.
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "kit_state.h"

namespace doorkit {

namespace {

bool exists(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// The directory part as opendir takes it: "." for the current directory.
const char *dir_for_listing(const path_text &dir) { return dir.empty() ? "." : dir.c_str(); }

enum letter_case { CASE_NONE, CASE_LOWER, CASE_UPPER, CASE_MIXED };

letter_case case_of(const char *name)
{
    bool lower = false, upper = false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
        lower = lower || std::islower(*p);
        upper = upper || std::isupper(*p);
    }
    if (lower && upper)
        return CASE_MIXED;
    return lower ? CASE_LOWER : upper ? CASE_UPPER : CASE_NONE;
}

// How many names of a directory are all lower case and all upper case;
// names without letters or with both cases do not count.
struct case_tally {
    int lower = 0;
    int upper = 0;
};

// The entry of `dir` that differs from `part` only in case; the smallest
// such name when there are several, so the choice does not depend on the
// order of the directory. False when there is none. The same look fills
// `tally`, when given, for a file that is to be created there.
bool find_ignoring_case(const path_text &dir, const char *part, path_text &found, case_tally *tally)
{
    DIR *listing = opendir(dir_for_listing(dir));
    if (!listing)
        return false;
    bool any = false;
    while (dirent *entry = readdir(listing)) {
        if (tally) {
            letter_case c = case_of(entry->d_name);
            tally->lower += c == CASE_LOWER;
            tally->upper += c == CASE_UPPER;
        }
        if (strcasecmp(entry->d_name, part) != 0)
            continue;
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0)
            found.assign(entry->d_name);
        any = true;
    }
    closedir(listing);
    return any;
}

// Appends one part of a name to `path`: as given when that exists, else
// the entry of that directory that matches it without case. False when
// neither was found; the part is appended as given then.
bool append_part(path_text &path, const char *part, std::size_t len, case_tally *tally = nullptr)
{
    fixed_text<255> wanted;
    wanted.assign(part, len);
    path_text candidate = path;
    candidate.append(wanted.c_str());
    if (wanted.empty() || exists(candidate.c_str()) || std::strcmp(wanted.c_str(), ".") == 0 ||
        std::strcmp(wanted.c_str(), "..") == 0) {
        path = candidate;
        return true;
    }
    path_text found;
    if (!find_ignoring_case(path, wanted.c_str(), found, tally)) {
        path = candidate;
        return false;
    }
    path.append(found.c_str());
    return true;
}

// `dir` followed by `name`, each part of `name` resolved in turn; once a
// part is missing, it and the rest are appended as given. An absolute name
// starts from the root.
path_text resolve(const char *dir, const char *name)
{
    path_text path;
    path.assign(dir);
    const char *part = name;
    for (;;) {
        const char *end = std::strchr(part, path_sep);
        std::size_t len = end ? static_cast<std::size_t>(end - part) : std::strlen(part);
        bool found = append_part(path, part, len);
        if (!end)
            break;
        if (!found) {
            path.append(end);
            break;
        }
        path.append_char(path_sep);
        part = end + 1;
    }
    return path;
}

// A name found in another case has the same length, so a path that fits as
// written fits as found; one that does not fit is reported by join_path and
// comes back empty, naming no file.
bool fits(const char *dir, const char *name) { return !join_path(dir, name).empty() || (!*dir && !*name); }

} // namespace

path_text host_path(const char *dir, const char *name)
{
    if (!fits(dir, name))
        return {};
    return resolve(dir, name);
}

path_text host_new_path(const char *dir, const char *name)
{
    if (!fits(dir, name))
        return {};
    const char *slash = std::strrchr(name, path_sep);
    path_text folder;
    if (slash)
        folder = host_path(dir, directory_of(name).c_str());
    else
        folder.assign(dir);
    const char *file = slash ? slash + 1 : name;
    path_text path = folder;
    case_tally tally;
    if (append_part(path, file, std::strlen(file), &tally))
        return path;
    fixed_text<255> cased;
    cased.assign(file);
    // Lower case when more of the directory's names are all lower case
    // than all upper case.
    bool lower = tally.lower > tally.upper;
    for (char *p = cased.data(); *p; ++p) {
        unsigned char ch = static_cast<unsigned char>(*p);
        *p = static_cast<char>(lower ? std::tolower(ch) : std::toupper(ch));
    }
    path = folder;
    path.append(cased.c_str());
    return path;
}

} // namespace doorkit

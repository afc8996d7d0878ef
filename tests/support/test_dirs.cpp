/*
 * Lists the names in a directory, and remembers the current directory so that a test can return to
 * it.
 */
#include "test_dirs.h"

#include <climits>
#include <dirent.h>
#include <unistd.h>

std::set<std::string> entries_of(const std::string &dir)
{
    std::set<std::string> names;
    DIR *d = opendir(dir.c_str());
    // A failed opendir leaves d null, which skips the loop and returns the empty set.
    while (dirent *e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.insert(e->d_name);
    if (d)
        closedir(d);
    return names;
}

bool cwd_keeper::keep()
{
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here))
        return false;
    saved = here;
    return true;
}

bool cwd_keeper::go_back() const { return chdir(saved.c_str()) == 0; }

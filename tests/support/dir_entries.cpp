/*
 * Gathers the names into a sorted set, so the result doesn't depend on the order readdir gives
 * them.
 */
#include "dir_entries.h"

#include <dirent.h>

std::set<std::string> entries_of(const std::string &dir)
{
    std::set<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.insert(e->d_name);
    if (d)
        closedir(d);
    return names;
}

// What a test checks of a directory: the names in it.
#pragma once

#include <set>
#include <string>

// The names in `dir`, without "." and ".."; empty when it cannot be read.
std::set<std::string> entries_of(const std::string &dir);

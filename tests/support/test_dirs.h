// Directories as the tests see them: the names in one, and the current
// directory a test leaves as it found it.
#pragma once

#include <set>
#include <string>

// The names in `dir`, without "." and ".."; empty when it cannot be read.
std::set<std::string> entries_of(const std::string &dir);

// The current directory when a test starts, to go back to when it ends, so
// that a test working inside its board leaves the next one where it was.
class cwd_keeper {
public:
    // Remembers the current directory; false when it cannot be read.
    bool keep();
    // Goes back there; false when that fails.
    bool go_back() const;
    const std::string &path() const { return saved; }

private:
    std::string saved;
};

// Failures the system operator must be able to find: besides the caller's
// screen, each goes to standard error, which hosts keep in their logs, as
// one line naming the program.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "door.h"

namespace {

// A host that gives the door no log of its own leaves standard error on the
// caller's line, where the caller already reads the message: no second copy.
bool error_goes_to_caller()
{
    struct stat err, out;
    return fstat(STDERR_FILENO, &err) == 0 && fstat(STDOUT_FILENO, &out) == 0 && err.st_dev == out.st_dev &&
           err.st_ino == out.st_ino;
}

} // namespace

void tell_operator(const char *format, ...)
{
    if (error_goes_to_caller())
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Control bytes from a path or a drop file must not reach the host's log
    // as terminal commands.
    for (char *at = line; *at; ++at)
        if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7F)
            *at = '?';
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line);
    std::fflush(stderr);
}

void tell_operator_failure(const char *what, const char *path, int error)
{
    tell_operator("%s %s: %s", what, path, std::strerror(error));
}

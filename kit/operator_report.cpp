// Failures the system operator must be able to find: besides the caller's
// screen, each goes to the platform's operator line (standard error, which
// hosts keep in their logs) as one line naming the program.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "door.h"
#include "platform.h"

void tell_operator(const char *format, ...)
{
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
    platform.operator_line(line);
}

void tell_operator_failure(const char *what, const char *path, int error)
{
    tell_operator("%s %s: %s", what, path, std::strerror(error));
}

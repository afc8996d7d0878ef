// Failures the system operator must be able to find: besides the caller's
// screen, each goes to the platform's operator line (standard error, which
// hosts keep in their logs) as one line naming the program.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

namespace {

// The last failure told to the operator: what error_text() returns.
fixed_text<1023> last_error;

// Formats the line into last_error. Control bytes from a path, a drop file
// or a command line must not reach the host's log or a terminal as
// commands: each becomes '?'.
__attribute__((format(printf, 1, 0))) void note_cleaned(const char *format, va_list args)
{
    formatted_text line;
    vformat_text(line, format, args);
    for (char *at = line.bytes; *at; ++at)
        if (static_cast<unsigned char>(*at) < 0x20 || *at == 0x7F)
            *at = '?';
    last_error.assign(line.bytes);
}

void (*operator_log_keep)(const char *line) = nullptr;
void (*operator_log_flush)() = nullptr;

} // namespace

void set_operator_log(void (*keep)(const char *line), void (*flush)())
{
    operator_log_keep = keep;
    operator_log_flush = flush;
}

void flush_operator_log()
{
    void (*flush)() = operator_log_flush;
    operator_log_flush = nullptr; // once
    if (flush)
        flush();
}

void tell_operator(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    note_cleaned(format, args);
    va_end(args);
    if (operator_log_keep && !error_reaches_operator())
        operator_log_keep(last_error.c_str());
    else
        platform.operator_line(last_error.c_str());
}

void tell_starter(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    note_cleaned(format, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, last_error.c_str());
    std::fflush(stderr);
}

const char *error_text() { return last_error.c_str(); }

void note_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    note_cleaned(format, args);
    va_end(args);
}

void tell_operator_failure(const char *what, const char *path, int error)
{
    // The kit opens the files it writes without following a final link,
    // which the system reports as a loop.
    const char *reason = error == ELOOP ? "it is a symbolic link, which is not followed" : std::strerror(error);
    tell_operator("%s %s: %s", what, path, reason);
}

} // namespace doorkit

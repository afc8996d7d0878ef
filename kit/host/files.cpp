// Small file services for the host's shared files: opening under the
// sharing rules with retries, line trimming, number conversions, and
// directory look-ups.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

namespace {

constexpr int max_retries = 50;
constexpr int retries_without_wait = 10;

int open_flags(open_access access)
{
    switch (access) {
    case ACCESS_READ: return O_RDONLY;
    case ACCESS_READ_WRITE: return O_RDWR;
    case ACCESS_WRITE_CREATE_APPEND: return O_WRONLY | O_CREAT | O_APPEND;
    case ACCESS_RW_CREATE_TRUNCATE: return O_RDWR | O_CREAT;
    case ACCESS_RW_CREATE_APPEND: return O_RDWR | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

// The retry loop of both opens: 51 attempts, the first 11 at once. nopen
// pauses a tick before each later attempt; the waiting open instead makes
// each later attempt a wait of up to a tick for the lock itself, so it takes
// the file the moment its holder lets go.
int open_with_retries(const char *path, open_access access, bool wait_for_lock)
{
    int flags = open_flags(access);
    bool truncate = access == ACCESS_RW_CREATE_TRUNCATE;
    int retries = 0;
    int fd = -1;
    share_result result;
    for (;;) {
        if (wait_for_lock && retries > retries_without_wait) {
            out_flush();
            result = open_shared_waiting(path, flags, truncate, &fd, ns_to_next_tick());
        } else {
            result = open_shared(path, flags, truncate, &fd);
        }
        if (result != SHARE_DENIED)
            break;
        if (retries == max_retries) {
            ++retries;
            break;
        }
        ++retries;
        if (retries > retries_without_wait && !wait_for_lock)
            wait_ms(50);
    }
    if (retries >= 26 && retries <= 50)
        print_text("\r\nNOPEN COLLISION - File: %s Count: %d\r\n", path, retries);
    if (result == SHARE_DENIED)
        put_text("\a\r\nNOPEN: ACCESS DENIED\r\n\a");
    if (result == SHARE_OK)
        return fd;
    int error = errno;
    if (result == SHARE_DENIED)
        note_error("can't open %s: another process holds it", path);
    else
        note_error("can't open %s: %s", path, std::strerror(error));
    errno = error;
    return -1;
}

} // namespace

int nopen(const char *path, open_access access) { return open_with_retries(path, access, false); }

int nopen_waiting(const char *path, open_access access) { return open_with_retries(path, access, true); }

bool append_locked(const char *path, const char *text)
{
    int fd = nopen_waiting(path, ACCESS_WRITE_CREATE_APPEND);
    if (fd < 0)
        return false;
    if (!append_and_close(fd, text, std::strlen(text), true)) {
        note_error("can't write %s: %s", path, std::strerror(errno));
        return false;
    }
    return true;
}

void trim_line(char *text)
{
    char *tab = std::strchr(text, '\t');
    if (tab)
        *tab = '\0';
    std::size_t n = std::strlen(text);
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32)
        text[--n] = '\0';
}

std::uint32_t parse_hex(const char *text)
{
    std::uint32_t result = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p && *p != ' '; ++p) {
        result = result * 16 + (*p & 0x0F);
        if (*p & 0x40)
            result += 9;
    }
    return result;
}

// Decimal text: leading white space, an optional sign, digits up to the
// first non-digit, accumulated modulo 2^32.
std::uint32_t parse_number(const char *text)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
    return negative ? 0u - value : value;
}

bool parse_whole_number(const char *text, std::uint32_t most, std::uint32_t &value)
{
    std::size_t len = std::strlen(text);
    if (len == 0 || len > 10 || std::strspn(text, "0123456789") != len)
        return false;
    unsigned long long whole = std::strtoull(text, nullptr, 10);
    if (whole > most)
        return false;
    value = static_cast<std::uint32_t>(whole);
    return true;
}

bool file_exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool directory_exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::int32_t file_size(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    // A file of 2 GiB or more is the largest size there is, not a negative one.
    if (st.st_size > INT32_MAX)
        return INT32_MAX;
    return static_cast<std::int32_t>(st.st_size);
}

bool read_whole_file(const char *path, std::string &bytes)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bytes.clear();
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return true;
}

path_text join_path(const char *dir, const char *name)
{
    path_text path;
    std::size_t length = std::strlen(dir) + std::strlen(name);
    if (length > path.capacity()) {
        console_print("\r\nPath too long (%zu characters, at most %zu): %s%s\r\n", length, path.capacity(), dir,
                      name);
        return path;
    }
    path.assign(dir);
    path.append(name);
    return path;
}

path_text directory_of(const char *path)
{
    path_text dir;
    const char *slash = std::strrchr(path, path_sep);
    if (slash)
        dir.assign(path, static_cast<std::size_t>(slash - path + 1));
    return dir;
}

path_text name_file_path() { return host_path(door.board_data_dir.c_str(), "USER/NAME.DAT"); }

// The host's files are regular files: one read returns every byte up to
// their end, unless a signal interrupts it.
std::size_t read_at(int fd, long offset, char *buf, std::size_t len)
{
    for (;;) {
        ssize_t n = pread(fd, buf, len, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return 0;
    }
}

void native_path(char *path)
{
    for (char *p = path; *p; ++p)
        if (*p == '\\')
            *p = path_sep;
}

bool append_reporting(int fd, const char *path, const void *bytes, std::size_t len, bool sync)
{
    int cut_back_error = 0;
    if (append_and_close(fd, bytes, len, sync, &cut_back_error))
        return true;
    tell_operator_failure("can't write", path, errno);
    if (cut_back_error)
        tell_operator_failure("can't cut the unfinished entry back out of", path, cut_back_error);
    return false;
}

} // namespace doorkit

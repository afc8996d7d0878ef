// Preloaded into quizgate-setup by the end-to-end tests: while
// QUIZGATE_FAIL_STEP names a step (write, fsync, close, rename or fchown),
// that call fails when it works on QUIZGATE.CFG's temporary file, with the
// errno an operator would meet there. Every other call is the real one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool step_fails(const char *step)
{
    const char *value = std::getenv("QUIZGATE_FAIL_STEP");
    return value && std::strcmp(value, step) == 0;
}

bool is_temporary_file(const char *path) { return std::strstr(path, "QUIZGATE.CFG.") != nullptr; }

bool names_temporary_file(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return false;
    path[n] = '\0';
    return is_temporary_file(path);
}

template <class Fn>
Fn real(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t write(int fd, const void *bytes, size_t len)
{
    static auto real_write = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (step_fails("write") && names_temporary_file(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real_write(fd, bytes, len);
}

extern "C" int fsync(int fd)
{
    static auto real_fsync = real<int (*)(int)>("fsync");
    if (step_fails("fsync") && names_temporary_file(fd)) {
        errno = EIO;
        return -1;
    }
    return real_fsync(fd);
}

// As on a network file system: the descriptor is gone, the close reports
// the error the server gave.
extern "C" int close(int fd)
{
    static auto real_close = real<int (*)(int)>("close");
    if (step_fails("close") && names_temporary_file(fd)) {
        real_close(fd);
        errno = EDQUOT;
        return -1;
    }
    return real_close(fd);
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    static auto real_rename = real<int (*)(const char *, const char *)>("rename");
    if (step_fails("rename") && is_temporary_file(from)) {
        errno = EACCES;
        return -1;
    }
    return real_rename(from, to);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    static auto real_fchown = real<int (*)(int, uid_t, gid_t)>("fchown");
    if (step_fails("fchown") && names_temporary_file(fd)) {
        errno = EPERM;
        return -1;
    }
    return real_fchown(fd, owner, group);
}

// Another node, as a second real process: it opens a host file, takes an
// open-file-description lock on it (the kind the kit takes for its sharing
// modes and record locks) and holds it until told to let go.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lock_test {

// F_RDLCK (deny write, as for a reader) or F_WRLCK (deny all).
inline bool take_ofd_lock(int fd, short type, off_t start, off_t len)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = len;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

inline int open_for_lock(const std::string &path, short type)
{
    return open(path.c_str(), (type == F_RDLCK ? O_RDONLY : O_RDWR) | O_CLOEXEC);
}

// How another process fares when it tries to lock the file now.
enum probe_result { PROBE_GRANTED, PROBE_REFUSED, PROBE_ERROR };

inline probe_result probe_lock(const std::string &path, short type, off_t start = 0, off_t len = 0)
{
    pid_t pid = fork();
    if (pid < 0)
        return PROBE_ERROR;
    if (pid == 0) {
        int fd = open_for_lock(path, type);
        if (fd < 0)
            _exit(2);
        if (take_ofd_lock(fd, type, start, len))
            _exit(0);
        _exit(errno == EAGAIN || errno == EACCES ? 1 : 2);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return PROBE_ERROR;
    switch (WEXITSTATUS(status)) {
    case 0: return PROBE_GRANTED;
    case 1: return PROBE_REFUSED;
    default: return PROBE_ERROR;
    }
}

// A child process holding a lock. The parent talks to it through two pipes:
// one byte 'R' asks it to release, and it answers once the lock is gone.
class lock_holder {
public:
    lock_holder() = default;
    lock_holder(const lock_holder &) = delete;
    lock_holder &operator=(const lock_holder &) = delete;
    ~lock_holder() { stop(); }

    // True once the child holds the lock.
    bool hold(const std::string &path, short type, off_t start = 0, off_t len = 0)
    {
        int to_child[2], from_child[2];
        if (pipe2(to_child, O_CLOEXEC) != 0)
            return false;
        if (pipe2(from_child, O_CLOEXEC) != 0) {
            close(to_child[0]);
            close(to_child[1]);
            return false;
        }
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            // Keep no copy of another holder's pipes, or that holder's
            // child would never see its parent let go.
            for (int other = 3; other < 1024; ++other)
                if (other != to_child[0] && other != from_child[1])
                    close(other);
            int fd = open_for_lock(path, type);
            char state = fd >= 0 && take_ofd_lock(fd, type, start, len) ? 'L' : 'E';
            if (write(from_child[1], &state, 1) != 1 || state != 'L')
                _exit(1);
            char cmd;
            while (read(to_child[0], &cmd, 1) == 1) {
                if (cmd == 'R' && fd >= 0) {
                    close(fd);
                    fd = -1;
                    char done = 'r';
                    if (write(from_child[1], &done, 1) != 1)
                        _exit(1);
                }
            }
            _exit(0); // the parent closed its end
        }
        close(to_child[0]);
        close(from_child[1]);
        cmd_fd_ = to_child[1];
        ack_fd_ = from_child[0];
        char state = 0;
        return read(ack_fd_, &state, 1) == 1 && state == 'L';
    }

    // Lets go of the lock; returns once the child has closed the file.
    bool release()
    {
        char cmd = 'R', done = 0;
        return cmd_fd_ >= 0 && write(cmd_fd_, &cmd, 1) == 1 && read(ack_fd_, &done, 1) == 1 && done == 'r';
    }

    void stop()
    {
        if (cmd_fd_ >= 0)
            close(cmd_fd_);
        if (ack_fd_ >= 0)
            close(ack_fd_);
        cmd_fd_ = ack_fd_ = -1;
        if (pid_ > 0) {
            int status;
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int cmd_fd_ = -1;
    int ack_fd_ = -1;
};

} // namespace lock_test

/*
 * Stands between the kit's file_io table and the POSIX operations. Arming swaps in the wrappers,
 * and each asks strikes() whether its call is to fail; if not, the call passes through unchanged.
 * The armed list and the per-step counters are shared by all wrappers, so a test arms first, adds
 * further faults next and disarms last.
 */
#include "file_faults.h"

#include <cerrno>
#include <vector>

#include "doorkit/platform.h"

using namespace doorkit;

namespace {

// The armed faults, at most one a step.
std::vector<file_fault> armed;
bool struck = false;
int calls[6] = {};

const file_fault *armed_for(file_step step)
{
    for (const file_fault &f : armed)
        if (f.step == step)
            return &f;
    return nullptr;
}

// True when this call of `step` is one to fail.
bool strikes(file_step step)
{
    const file_fault *f = armed_for(step);
    if (!f)
        return false;
    // Calls are counted only while their step has a fault, so one added later counts from its own
    // arming.
    int call = ++calls[static_cast<int>(step)];
    // With nth 2 and count 3, calls 2, 3 and 4 fail and call 5 goes through; with count 0, every
    // call from 2 on fails.
    if (call < f->nth || (f->count > 0 && call >= f->nth + f->count))
        return false;
    struck = true;
    errno = f->error;
    return true;
}

// The first failing call of a write may take part of its bytes.
long short_or_fail(file_step step, std::size_t len)
{
    // Relies on strikes() having just returned true: the fault exists and this call is already
    // counted.
    const file_fault *f = armed_for(step);
    bool first = calls[static_cast<int>(step)] == f->nth;
    // A short count of 3 cuts a 10-byte write to 3 bytes, but a 3-byte write fails outright.
    if (first && f->short_count >= 0 && static_cast<std::size_t>(f->short_count) < len)
        return f->short_count;
    return -1;
}

long faulty_write(int fd, const void *bytes, std::size_t len)
{
    if (!strikes(file_step::write))
        return posix_file_io.write(fd, bytes, len);
    long n = short_or_fail(file_step::write, len);
    return n >= 0 ? posix_file_io.write(fd, bytes, static_cast<std::size_t>(n)) : -1;
}

long faulty_pwrite(int fd, const void *bytes, std::size_t len, long offset)
{
    if (!strikes(file_step::pwrite))
        return posix_file_io.pwrite(fd, bytes, len, offset);
    long n = short_or_fail(file_step::pwrite, len);
    return n >= 0 ? posix_file_io.pwrite(fd, bytes, static_cast<std::size_t>(n), offset) : -1;
}

int faulty_sync(int fd) { return strikes(file_step::sync) ? -1 : posix_file_io.sync(fd); }

// A failed close still releases the descriptor, as close(2) does on Linux.
int faulty_close(int fd)
{
    if (!strikes(file_step::close))
        return posix_file_io.close(fd);
    // The real close may change errno, so the injected value is kept across it.
    int error = errno;
    posix_file_io.close(fd);
    errno = error;
    return -1;
}

int faulty_rename(const char *from, const char *to)
{
    return strikes(file_step::rename) ? -1 : posix_file_io.rename(from, to);
}

int faulty_truncate(int fd, long length)
{
    return strikes(file_step::truncate) ? -1 : posix_file_io.truncate(fd, length);
}

} // namespace

void arm_file_fault(const file_fault &fault)
{
    armed.assign(1, fault);
    struck = false;
    for (int &count : calls)
        count = 0;
    file_io = {
        .write = faulty_write,
        .pwrite = faulty_pwrite,
        .sync = faulty_sync,
        .close = faulty_close,
        .rename = faulty_rename,
        .truncate = faulty_truncate,
    };
}

// Leaves the wrappers, counters and struck flag alone, so arm_file_fault must come first.
void also_arm_file_fault(const file_fault &fault) { armed.push_back(fault); }

void disarm_file_faults()
{
    armed.clear();
    file_io = posix_file_io;
}

bool file_fault_struck() { return struck; }

std::string file_step_name(file_step step)
{
    static const char *const names[] = {"write", "pwrite", "sync", "close", "rename", "truncate"};
    return names[static_cast<int>(step)];
}

// Fault injection for the file_io seam: the n-th call of one file step
// fails with a chosen errno, or (for a write) takes only part of its bytes;
// the calls after it may go on failing.
#pragma once

#include <string>

enum class file_step { write, pwrite, sync, close, rename, truncate };

struct file_fault {
    file_step step = file_step::write;
    int nth = 1;          // 1 for the first call of the step after arming
    int error = 0;        // errno of the failure; 0 with short_count for a short write
    long short_count = -1; // for write and pwrite: take this many bytes and report them
    // Consecutive calls of the step that fail from the n-th on (0: every
    // one, as on a full disk); only the first takes the short count, the
    // others fail with `error`.
    int count = 1;
};

// Arms one fault; the calls of every step are counted from here.
void arm_file_fault(const file_fault &fault);
// Arms a fault of another step beside the armed one (a write that fails,
// then the truncation that would cut it back).
void also_arm_file_fault(const file_fault &fault);
// Puts the real file operations back and forgets the fault.
void disarm_file_faults();
// Whether the armed fault has struck.
bool file_fault_struck();
// "write", "sync", ...: for test names and messages.
std::string file_step_name(file_step step);

// A replaceable platform for unit tests: scripted keys, a fake clock that
// sleeps and waits advance at once, and captured output.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "doorkit/platform.h"


struct scripted_key {
    std::int64_t at_ns; // arrives once the fake monotonic clock reaches this
    doorkit::platform_key key;
};

struct fake_line_state {
    std::string output;          // every byte the kit wrote, after flushing
    std::deque<scripted_key> keys;
    std::int64_t wall_base = 1700000000; // wall clock at monotonic 0, in seconds
    std::int64_t mono_ns = 0;
    bool connected = true;
    bool write_ok = true;
    int writes = 0;              // write_out calls
    std::int64_t slept_ns = 0;   // total of sleep_ns requests
 std::vector<std::string> operator_lines; // what went to the operator's log, a line each
    int lock_waits = 0;          // waits for a lock that another process held
    int waits = 0;               // wait_input calls
    std::vector<unsigned> wait_ms_asked; // what each wait_input call asked for
    // Runs after each sleep has advanced the clock: lets a test act at a
    // chosen moment of a wait (release a lock, press Ctrl-Break).
    std::function<void()> on_sleep;
    // A key wait with nothing scripted would run into the idle limit and end
    // the test program. When this is set, such a wait gets these keys typed
    // instead and counts in unscripted_waits, a fault of the test; a test
    // that keeps waiting for keys nobody typed is ended with code 97.
    std::string answer_unscripted;
    int unscripted_waits = 0;
};

extern fake_line_state fake;

// Resets the fake state and the kit's door context, and installs the fake.
void install_fake_platform();
// Puts the real operations back.
void restore_platform();
// A caller well inside every time limit of the key wait: an hour left from
// now on the fake clock, warned after 180 idle seconds and out after 300.
void caller_inside_time_limits();

// Queues typed bytes that arrive at once.
void type_keys(const std::string &bytes);
// Everything written so far, flushed first; clears the capture.
std::string take_output();

// Ending the test program in the middle of an ordinary test must fail that
// test. ctest runs each test case as its own process and judges only its
// exit status, so an exit with status 0 from code under test would count as
// a pass though the test never reached its checks.
#pragma once

// True when ending the process now would cut a test short: a test of the
// main test process is running and this is neither a death test's child nor
// a process that a test forked.
bool ending_cuts_a_test_short();

// Reports the test that the exit cut short and ends the process with
// early_end_status.
[[noreturn]] void fail_cut_short_test(int code);

inline constexpr int early_end_status = 98;

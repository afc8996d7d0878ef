#include "early_end_guard.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

pid_t main_test_pid = 0;

// std::exit and std::quick_exit land here, whoever calls them; the exit
// status is not known at this point.
void check_exit_status_unknown()
{
    if (ending_cuts_a_test_short())
        fail_cut_short_test(-1);
}

// Registered before main: the process-wide hooks see every later exit. The
// test registry is made first so that it outlives the hooks.
const bool guard_installed = [] {
    testing::UnitTest::GetInstance();
    main_test_pid = getpid();
    std::atexit(check_exit_status_unknown);
    std::at_quick_exit(check_exit_status_unknown);
    return true;
}();

} // namespace

bool ending_cuts_a_test_short()
{
    return guard_installed && getpid() == main_test_pid && !testing::internal::InDeathTestChild() &&
           testing::UnitTest::GetInstance()->current_test_info() != nullptr;
}

void fail_cut_short_test(int code)
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::fflush(stdout);
    if (code >= 0)
        std::fprintf(stderr, "\n[  FAILED  ] %s.%s: the program ended with exit code %d in the middle of the test\n",
                     test->test_suite_name(), test->name(), code);
    else
        std::fprintf(stderr, "\n[  FAILED  ] %s.%s: the program ended in the middle of the test\n",
                     test->test_suite_name(), test->name());
    std::fflush(stderr);
    std::_Exit(early_end_status);
}

// Preloaded into quizgate by the end-to-end tests: while QUIZGATE_FAKE_TIME
// is set, the wall clock stands still at that many seconds, so the random
// generator's seeds from the clock are the same in every run. Other clocks
// are the real ones.
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace {

bool fake_seconds(long long *seconds)
{
    const char *value = std::getenv("QUIZGATE_FAKE_TIME");
    if (!value)
        return false;
    *seconds = std::atoll(value);
    return true;
}

bool is_wall_clock(clockid_t id) { return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE; }

} // namespace

extern "C" time_t time(time_t *out) noexcept
{
    long long seconds = 0;
    if (!fake_seconds(&seconds)) {
        timespec ts = {};
        clock_gettime(CLOCK_REALTIME, &ts);
        seconds = ts.tv_sec;
    }
    if (out)
        *out = static_cast<time_t>(seconds);
    return static_cast<time_t>(seconds);
}

extern "C" int clock_gettime(clockid_t id, struct timespec *ts) noexcept
{
    long long seconds = 0;
    if (is_wall_clock(id) && fake_seconds(&seconds)) {
        ts->tv_sec = static_cast<time_t>(seconds);
        ts->tv_nsec = 0;
        return 0;
    }
    using real_fn = int (*)(clockid_t, struct timespec *);
    static real_fn real = reinterpret_cast<real_fn>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(id, ts);
}

extern "C" int gettimeofday(struct timeval *__restrict tv, void *__restrict) noexcept
{
    timespec ts = {};
    clock_gettime(CLOCK_REALTIME, &ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(ts.tv_nsec / 1000);
    return 0;
}

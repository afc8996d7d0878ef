// What a door costs the machine, measured side by side in one run against
// baselines on the same machine:
//   - key to echo at the answer field of a real quizgate under a
//     pseudo-terminal, against echo-baseline (blocking read, one write),
//     the two typed into in turn, key by key;
//   - wake-ups and CPU time of a door left 60 s at its answer field, beside
//     the baseline left as long;
//   - fork and exec to the first byte on the caller's line, against cat of
//     the door's input files, in turn;
//   - write calls for the header's screen and for a whole failing run (when
//     strace is installed);
//   - read calls for an answer pasted in one write against the same keys
//     typed one by one: the reads of the line (when strace is installed)
//     and all the door's reads (/proc/PID/io);
//   - the node list's time and system calls at 4 and 250 nodes;
//   - the second page of a 250-node list on a TCP socket with Nagle on.
// Each figure is printed beside its target, then all of them as the
// table in docs/performance.md. The benchmark reports; it never fails.
//
//   kit-bench [--idle SECONDS] [--door PATH]
#include <algorithm>
#include <sstream>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"
#include "doorkit/platform.h"

using namespace doorkit;

namespace {

using clock_type = std::chrono::steady_clock;

std::string door_program = QUIZGATE_BIN;
const std::string baseline_program = ECHO_BASELINE_BIN;
const std::string example_program = EXAMPLE_DOOR_BIN;
const std::string setup_program = QUIZGATE_SETUP_BIN;

double micros_since(clock_type::time_point from)
{
    return std::chrono::duration<double, std::micro>(clock_type::now() - from).count();
}

// ---- Figures: what is printed, and the table built from them ----

struct figure {
    std::string measure;
    std::string target;
    std::string measured;
};
std::vector<figure> figures;

void report(const std::string &measure, const std::string &target, const std::string &measured)
{
    std::printf("%-58s %s\n%-58s target: %s\n", measure.c_str(), measured.c_str(), "", target.c_str());
    figures.push_back({measure, target, measured});
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

double median(const std::vector<double> &values) { return percentile(values, 0.5); }

// ---- A program on a pseudo-terminal ----

struct child {
    pid_t pid = -1;
    int master = -1;
    std::string seen; // everything it wrote so far
};

// Starts `argv` in `cwd` with a new pseudo-terminal as its line; *forked
// is the moment just before the fork.
bool spawn(child &c, const std::vector<std::string> &argv, const std::string &cwd,
           clock_type::time_point *forked = nullptr, const std::string &stdout_path = "")
{
    int slave;
    winsize size = {24, 80, 0, 0};
    if (openpty(&c.master, &slave, nullptr, nullptr, &size) != 0)
        return false;
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    if (forked)
        *forked = clock_type::now();
    c.pid = fork();
    if (c.pid == 0) {
        close(c.master);
        login_tty(slave);
        if (!stdout_path.empty()) {
            int out = open(stdout_path.c_str(), O_WRONLY);
            dup2(out, STDOUT_FILENO);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    close(slave);
    c.seen.clear();
    return c.pid > 0;
}

// Reads what the child writes for up to `ms`; false once its line is closed.
bool read_some(child &c, int ms)
{
    pollfd p = {c.master, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0)
        return true;
    char buf[8192];
    ssize_t n = read(c.master, buf, sizeof buf);
    if (n <= 0)
        return false;
    c.seen.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool read_until(child &c, const std::string &want, std::size_t from = 0, int ms = 5000)
{
    auto end = clock_type::now() + std::chrono::milliseconds(ms);
    while (c.seen.find(want, from) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count());
        if (left <= 0 || !read_some(c, left))
            return false;
    }
    return true;
}

// Reads until the line is closed (the program has ended), answering the
// pause prompt with a key.
void read_to_the_end(child &c, int ms = 10000)
{
    auto end = clock_type::now() + std::chrono::milliseconds(ms);
    std::size_t pauses_answered = 0;
    while (clock_type::now() < end) {
        if (!read_some(c, 100))
            return;
        std::size_t pauses = 0;
        for (std::size_t at = c.seen.find("[Hit a key]"); at != std::string::npos; at = c.seen.find("[Hit a key]", at + 1))
            ++pauses;
        if (pauses > pauses_answered) {
            pauses_answered = pauses;
            if (write(c.master, " ", 1) != 1)
                return;
        }
    }
}

int finish(child &c, bool kill_it)
{
    if (kill_it && c.pid > 0)
        kill(c.pid, SIGKILL);
    int status = 0;
    if (c.pid > 0)
        waitpid(c.pid, &status, 0);
    if (c.master >= 0)
        close(c.master);
    c.pid = -1;
    c.master = -1;
    return status;
}

// ---- The process's own counts from /proc ----

long proc_status_value(pid_t pid, const char *name)
{
    std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    std::size_t at = status.find(name);
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(name) + 1);
}

// CPU time in nanoseconds, as the scheduler counts it.
double cpu_ns(pid_t pid)
{
    std::string sched = read_file("/proc/" + std::to_string(pid) + "/schedstat");
    return sched.empty() ? -1 : std::stod(sched);
}

long self_io(const char *name)
{
    std::string io = read_file("/proc/self/io");
    std::size_t at = io.find(name);
    return at == std::string::npos ? -1 : std::atol(io.c_str() + at + std::strlen(name) + 2);
}

std::string find_strace()
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t colon = dirs.find(':', at);
        if (colon == std::string::npos)
            colon = dirs.size();
        std::string candidate = dirs.substr(at, colon - at) + "/strace";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = colon + 1;
    }
    return "";
}

// ---- The board: the Overview's failing caller, asked for the telephone ----

const std::string answer_field = "    \x1b[4D"; // the blank field and the move back to its start

board_layout make_bench_board(const std::string &root, int nodes, int rows = 24)
{
    board_options options;
    options.drop.rows = rows;
    options.config[0] = "1";    // run chance 1: the draw always passes
    options.config[19] = "YNN"; // the telephone question only
    options.drop.node_count = nodes;
    // A caller of their own on every node, so each line needs a name read.
    for (int i = static_cast<int>(options.user_names.size()); i < nodes; ++i)
        options.user_names.push_back("CALLER " + std::to_string(i + 1));
    options.nodes.assign(static_cast<std::size_t>(nodes), node_values{});
    for (int i = 0; i < nodes; ++i) {
        options.nodes[static_cast<std::size_t>(i)].state = 3; // in use, at the main menu
        options.nodes[static_cast<std::size_t>(i)].user = static_cast<std::uint16_t>(i + 1);
    }
    return make_board(root, options);
}

bool start_door_at_field(child &c, const board_layout &board, clock_type::time_point *forked = nullptr)
{
    if (!spawn(c, {door_program, board.node_dir}, board.door_dir, forked))
        return false;
    return read_until(c, answer_field);
}

// ---- Key to echo ----

// Throws away what is left of an earlier echo.
void drain(child &c)
{
    while (read_some(c, 0) && !c.seen.empty())
        c.seen.clear();
}

// The same key written to both programs at once, the first given the key
// first, and the time until each one's echo begins to come back.
bool echo_both(child &first, child &second, char key, double &first_us, double &second_us)
{
    drain(first);
    drain(second);
    auto first_sent = clock_type::now();
    if (write(first.master, &key, 1) != 1)
        return false;
    auto second_sent = clock_type::now();
    if (write(second.master, &key, 1) != 1)
        return false;
    first_us = second_us = -1;
    auto give_up = clock_type::now() + std::chrono::seconds(2);
    while ((first_us < 0 || second_us < 0) && clock_type::now() < give_up) {
        pollfd p[2] = {{first.master, POLLIN, 0}, {second.master, POLLIN, 0}};
        if (poll(p, 2, 100) <= 0)
            continue;
        if ((p[0].revents & POLLIN) && first_us < 0) {
            first_us = micros_since(first_sent);
            read_some(first, 0);
        }
        if ((p[1].revents & POLLIN) && second_us < 0) {
            second_us = micros_since(second_sent);
            read_some(second, 0);
        }
    }
    return first_us >= 0 && second_us >= 0;
}

void bench_latency(const board_layout &board, int keys)
{
    child door, baseline;
    if (!start_door_at_field(door, board) || !spawn(baseline, {baseline_program}, "") || !read_until(baseline, ">")) {
        std::printf("latency: a program did not start\n");
        finish(door, true);
        finish(baseline, true);
        return;
    }
    // A digit and a Backspace in turn: the four-digit field never fills
    // and every key is echoed. Each key goes to both programs, every 10 ms.
    std::vector<double> at_door, at_baseline;
    auto next = clock_type::now();
    for (int i = 0; i < keys; ++i) {
        char key = i % 2 == 0 ? '1' : '\b';
        double b = 0, d = 0;
        bool ok = i % 4 < 2 ? echo_both(baseline, door, key, b, d) : echo_both(door, baseline, key, d, b);
        if (!ok)
            break;
        at_baseline.push_back(b);
        at_door.push_back(d);
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
    finish(door, true);
    finish(baseline, true);
    if (at_door.empty()) {
        std::printf("latency: no echo came back\n");
        return;
    }
    double dm = median(at_door), bm = median(at_baseline);
    double d9 = percentile(at_door, 0.9), b9 = percentile(at_baseline, 0.9);
    report(format("key to echo at the answer field, %zu keys at 10 ms gaps", at_door.size()),
           "about the baseline's (at most 1.10 x)",
           format("median %.0f us vs %.0f us (%.2f x), 90th percentile %.0f us vs %.0f us (%.2f x)", dm, bm, dm / bm,
                  d9, b9, d9 / b9));
}

// ---- Keys in one read ----

// The read calls a program has made so far (/proc/PID/io).
long proc_reads(pid_t pid)
{
    std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    std::size_t at = io.find("syscr:");
    return at == std::string::npos ? -1 : std::atol(io.c_str() + at + 6);
}

// Reads of the caller's line (fd 0) in a trace of read calls, up to the
// hang-up that ends the run (the first read that finds the line closed).
int count_line_reads(const std::string &trace)
{
    int reads = 0;
    for (std::size_t at = trace.find("read(0,"); at != std::string::npos; at = trace.find("read(0,", at + 1)) {
        std::size_t end = trace.find('\n', at);
        std::string line = trace.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::size_t result = line.rfind("= ");
        if (result == std::string::npos || std::atol(line.c_str() + result + 2) == 0 ||
            line.find("EIO") != std::string::npos)
            break;
        ++reads;
    }
    return reads;
}

// The wrong answer of the failing run, after Backspace has taken back a
// digit thirteen times: 30 keys that are all echoed, then Enter.
std::string answer_keys()
{
    std::string keys;
    for (int i = 0; i < 13; ++i)
        keys += "1\b";
    return keys + "1111\r";
}

struct answer_reads {
    long reads = -1;     // read calls of the whole door (syscr), untraced
    int line_reads = -1; // read calls of the line, traced
};

// One door at its answer field given the answer pasted in one write or
// typed key by key (each key's echo awaited), counted from the field to
// the next answer field (the second try), where it sleeps again.
answer_reads reads_for_answer(const board_layout &board, const std::string &root, bool pasted, bool traced)
{
    answer_reads r;
    std::string strace = find_strace();
    if (traced && strace.empty())
        return r;
    std::string trace_file = root + (pasted ? "paste-trace" : "typed-trace");
    std::vector<std::string> argv = {door_program, board.node_dir};
    if (traced)
        argv.insert(argv.begin(), {strace, "-qq", "-e", "trace=read", "-o", trace_file});
    child c;
    if (!spawn(c, argv, board.door_dir) || !read_until(c, answer_field, 0, 10000)) {
        finish(c, true);
        return r;
    }
    usleep(200000); // asleep at the field
    std::size_t from = c.seen.find(answer_field) + answer_field.size();
    // Traced, the reads are counted in the trace (the process is strace);
    // nothing has arrived on the line before the keys, so none was read.
    long before = traced ? 0 : proc_reads(c.pid);
    std::string keys = answer_keys();
    bool sent = true;
    if (pasted) {
        sent = write(c.master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    } else {
        for (char k : keys) {
            std::size_t seen = c.seen.size();
            sent = sent && write(c.master, &k, 1) == 1;
            if (sent)
                read_until(c, std::string(1, k == '\r' ? '\n' : k), seen, 2000);
        }
    }
    bool again = sent && read_until(c, answer_field, from, 5000);
    usleep(200000); // asleep at the next field
    long after = traced ? 0 : proc_reads(c.pid);
    if (traced) {
        // A hang-up ends the door and then strace, which writes out its
        // trace; a door that does not end within 5 s is killed.
        close(c.master);
        c.master = -1;
        for (int i = 0; i < 500 && c.pid > 0; ++i) {
            if (waitpid(c.pid, nullptr, WNOHANG) == c.pid)
                c.pid = -1;
            else
                usleep(10000);
        }
    }
    finish(c, true);
    if (!again)
        return r;
    if (traced)
        r.line_reads = count_line_reads(read_file(trace_file));
    else if (before >= 0 && after >= 0)
        r.reads = after - before;
    return r;
}

void bench_keys_in_one_read(const board_layout &board, const std::string &root)
{
    std::size_t keys = answer_keys().size() - 1;
    answer_reads pasted_line = reads_for_answer(board, root, true, true);
    answer_reads typed_line = reads_for_answer(board, root, false, true);
    answer_reads pasted = reads_for_answer(board, root, true, false);
    answer_reads typed = reads_for_answer(board, root, false, false);
    std::string measured = find_strace().empty() ? "line reads not counted: strace is not installed"
                                                 : "line reads not counted: the traced door did not ask again";
    if (pasted_line.line_reads > 0 && typed_line.line_reads > 0)
        measured = format("reads of the line (strace): pasted %d vs typed %d (%.2f x)", pasted_line.line_reads,
                          typed_line.line_reads,
                          static_cast<double>(pasted_line.line_reads) / static_cast<double>(typed_line.line_reads));
    if (pasted.reads > 0 && typed.reads > 0)
        measured += format("; all the door's reads to the next field (/proc syscr): %ld vs %ld (%.2f x)", pasted.reads,
                           typed.reads, static_cast<double>(pasted.reads) / static_cast<double>(typed.reads));
    else
        measured += "; the door did not ask again";
    report(format("read calls for an answer of %zu keys and Enter, pasted in one write vs typed", keys),
           "one read for what has arrived", measured);
}

// ---- The echo of a pasted burst ----

// The door writes its line through a descriptor of its own for standard
// output (opened as /proc/self/fd/1, non-blocking): with openat in the
// trace, `fds` learns it. True for a line of the trace that writes to the
// caller's line.
bool writes_the_line(const std::string &line, std::vector<int> &fds)
{
    if (line.find("openat(") != std::string::npos && line.find("\"/proc/self/fd/1\"") != std::string::npos) {
        std::size_t eq = line.rfind("= ");
        if (eq != std::string::npos && std::atoi(line.c_str() + eq + 2) >= 0)
            fds.push_back(std::atoi(line.c_str() + eq + 2));
        return false;
    }
    for (int fd : fds)
        if (line.find("write(" + std::to_string(fd) + ",") != std::string::npos)
            return true;
    return false;
}

// Writes of the caller's line in a trace of write and openat calls.
int count_out_writes(const std::string &trace)
{
    std::vector<int> fds = {STDOUT_FILENO};
    std::istringstream lines(trace);
    int writes = 0;
    for (std::string line; std::getline(lines, line);)
        writes += writes_the_line(line, fds) ? 1 : 0;
    return writes;
}

// The answer's 30 keys (without Enter) pasted in one write at the answer
// field: the writes that carry their echo, counted from the paste until the
// door sleeps again.
void bench_paste_writes(const board_layout &board, const std::string &root)
{
    std::string strace = find_strace();
    if (strace.empty()) {
        report("writes that echo a pasted burst of 30 keys", "at most 2", "not counted: strace is not installed");
        return;
    }
    std::string trace_file = root + "paste-writes";
    child c;
    std::vector<std::string> argv = {strace, "-qq", "-e", "trace=write,openat", "-o", trace_file, door_program,
                                     board.node_dir};
    int writes = -1;
    if (spawn(c, argv, board.door_dir) && read_until(c, answer_field, 0, 10000)) {
        usleep(300000); // asleep at the field; its own writes are in the trace
        int before = count_out_writes(read_file(trace_file));
        std::string keys = answer_keys();
        keys.pop_back(); // no Enter: only the echo
        std::size_t from = c.seen.size();
        if (write(c.master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()) &&
            read_until(c, "1111", from, 5000)) {
            usleep(300000);
            writes = count_out_writes(read_file(trace_file)) - before;
        }
    }
    finish(c, true);
    report("writes that echo a pasted burst of 30 keys", "at most 2",
           writes < 0 ? std::string("not counted: the door did not echo") : format("%d write(s)", writes));
}

// ---- A door left at its answer field ----

void bench_idle(const board_layout &board, int seconds)
{
    child door, baseline;
    if (!start_door_at_field(door, board) || !spawn(baseline, {baseline_program}, "") || !read_until(baseline, ">")) {
        std::printf("idle: a program did not start\n");
        finish(door, true);
        finish(baseline, true);
        return;
    }
    usleep(200000); // both settle into their waits
    long door_switches = proc_status_value(door.pid, "voluntary_ctxt_switches:");
    long base_switches = proc_status_value(baseline.pid, "voluntary_ctxt_switches:");
    double door_cpu = cpu_ns(door.pid), base_cpu = cpu_ns(baseline.pid);
    sleep(static_cast<unsigned>(seconds));
    long door_wakes = proc_status_value(door.pid, "voluntary_ctxt_switches:") - door_switches;
    long base_wakes = proc_status_value(baseline.pid, "voluntary_ctxt_switches:") - base_switches;
    double door_ms = (cpu_ns(door.pid) - door_cpu) / 1e6, base_ms = (cpu_ns(baseline.pid) - base_cpu) / 1e6;
    bool still = read_some(door, 0) && kill(door.pid, 0) == 0;
    finish(door, true);
    finish(baseline, true);
    report(format("door idle %d s at its answer field: wake-ups, CPU", seconds), "at most 2 wake-ups, under 1 ms",
           format("%ld wake-up(s), %.3f ms (baseline: %ld, %.3f ms)%s", door_wakes, door_ms, base_wakes, base_ms,
                  still ? "" : "; the door had ended"));
}

// ---- Start-up ----

void bench_startup(const board_layout &board, int runs)
{
    std::vector<std::string> cat = {"/bin/cat", board.node_dir + "XTRN.DAT", board.ctrl_dir + "NODE.DAB",
                                    board.data_dir + "USER/NAME.DAT", board.door_dir + "QUIZGATE.CFG"};
    std::vector<double> door_us, cat_us, ratios;
    for (int i = 0; i < runs + 2; ++i) {
        child d, c;
        clock_type::time_point t;
        if (!spawn(d, {door_program, board.node_dir}, board.door_dir, &t) || !read_some(d, 5000) || d.seen.empty())
            break;
        double door_time = micros_since(t);
        finish(d, true);
        if (!spawn(c, cat, board.door_dir, &t) || !read_some(c, 5000) || c.seen.empty())
            break;
        double cat_time = micros_since(t);
        finish(c, false);
        if (i < 2)
            continue; // warm-up: the files and programs in the page cache
        door_us.push_back(door_time);
        cat_us.push_back(cat_time);
        ratios.push_back(door_time / cat_time);
    }
    if (ratios.empty()) {
        std::printf("start-up: a program did not start\n");
        return;
    }
    report(format("fork and exec to the first byte on the line, %zu runs each", ratios.size()),
           "at most 1.0 x cat of the same input files",
           format("median %.0f us vs cat %.0f us (%.2f x; pair by pair %.2f x)", median(door_us), median(cat_us),
                  median(door_us) / median(cat_us), median(ratios)));
}

// ---- A door built on the kit beside quizgate ----

struct door_start {
    double first_byte_us = 0; // median, fork to the first byte on the line
    long rss_kb = -1;          // resident at its first key wait
};

// `argv` started `runs` times after two warm-ups; the memory is read once it
// waits for a key.
door_start start_figures(const std::vector<std::string> &argv, const std::string &cwd, const std::string &waits_at,
                         int runs)
{
    door_start s;
    std::vector<double> times;
    for (int i = 0; i < runs + 2; ++i) {
        child d;
        clock_type::time_point t;
        if (!spawn(d, argv, cwd, &t) || !read_some(d, 5000) || d.seen.empty())
            break;
        double took = micros_since(t);
        if (i == 0 && read_until(d, waits_at, 0, 5000)) {
            usleep(100000);
            s.rss_kb = proc_status_value(d.pid, "VmRSS:");
        }
        finish(d, true);
        if (i >= 2)
            times.push_back(took);
    }
    s.first_byte_us = times.empty() ? 0 : median(times);
    return s;
}

bool loads_shared_libstdcxx(const std::string &program)
{
    std::string maps = read_file(program);
    return maps.find("libstdc++.so") != std::string::npos;
}

void bench_kit_door(const board_layout &board, int runs)
{
    door_start door = start_figures({door_program, board.node_dir}, board.door_dir, answer_field, runs);
    door_start example = start_figures({example_program, board.node_dir}, board.door_dir, "door game? ", runs);
    if (door.first_byte_us <= 0 || example.first_byte_us <= 0) {
        std::printf("example door: a program did not start\n");
        return;
    }
    report(format("the example door beside quizgate: first byte, memory at its key wait (%d runs)", runs),
           "start-up and memory as light as the door's",
           format("median %.0f us vs %.0f us (%.2f x); %ld KB vs %ld KB resident (%.2f x)%s", example.first_byte_us,
                  door.first_byte_us, example.first_byte_us / door.first_byte_us, example.rss_kb, door.rss_kb,
                  door.rss_kb > 0 ? static_cast<double>(example.rss_kb) / static_cast<double>(door.rss_kb) : 0.0,
                  loads_shared_libstdcxx(example_program) ? "; it names the shared libstdc++" : ""));
}

// ---- Sizes ----

long stripped_size(const std::string &program, const std::string &root)
{
    std::string copy = root + "stripped";
    std::string command = "strip -o '" + copy + "' '" + program + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return -1;
    struct stat st;
    return stat(copy.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void bench_sizes(const std::string &root)
{
    long door = stripped_size(door_program, root), setup = stripped_size(setup_program, root),
         example = stripped_size(example_program, root);
    report("stripped sizes: quizgate, quizgate-setup, the example door", "smaller than before",
           format("%.1f KB, %.1f KB, %.1f KB", door / 1024.0, setup / 1024.0, example / 1024.0));
}

// ---- Write calls on the caller's line ----

struct line_writes {
    int before_first_key = 0;
    int total = 0;
    long bytes_before_first_key = 0;
    long bytes = 0;
};

// Counts the write calls to the caller's line in a trace of read, write and openat
// calls; the first read of standard input is the first key taken.
line_writes count_line_writes(const std::string &trace)
{
    line_writes w;
    std::vector<int> fds = {STDOUT_FILENO};
    bool key_read = false;
    for (std::size_t at = 0; at < trace.size();) {
        std::size_t end = trace.find('\n', at);
        if (end == std::string::npos)
            end = trace.size();
        std::string line = trace.substr(at, end - at);
        at = end + 1;
        std::size_t call = line.find("read(0,");
        if (call != std::string::npos && line.find("= -1") == std::string::npos)
            key_read = true;
        if (!writes_the_line(line, fds))
            continue;
        std::size_t eq = line.rfind("= ");
        long n = eq == std::string::npos ? 0 : std::atol(line.c_str() + eq + 2);
        ++w.total;
        w.bytes += n;
        if (!key_read) {
            ++w.before_first_key;
            w.bytes_before_first_key += n;
        }
    }
    return w;
}

void bench_writes(const std::string &root)
{
    std::string strace = find_strace();
    if (strace.empty()) {
        report("write calls on the line", "one a screenful", "not measured: strace is not installed");
        return;
    }
    std::string run_root = root + "writes/";
    make_dirs(run_root);
    board_layout board = make_bench_board(run_root, 4);
    std::string trace_file = run_root + "trace";
    child c;
    if (!spawn(c, {strace, "-f", "-qq", "-e", "trace=read,write,openat", "-o", trace_file, door_program, board.node_dir},
               board.door_dir)) {
        std::printf("writes: strace did not start\n");
        return;
    }
    // The Overview's failing run: 1111, then 2222.
    const char *answers[] = {"1111\r", "2222\r"};
    std::size_t from = 0;
    int keys = 0;
    for (const char *answer : answers) {
        if (!read_until(c, answer_field, from, 10000))
            break;
        from = c.seen.find(answer_field, from) + answer_field.size();
        for (const char *k = answer; *k; ++k, ++keys) {
            std::size_t before = c.seen.size();
            if (write(c.master, k, 1) != 1)
                break;
            read_until(c, std::string(1, *k == '\r' ? '\n' : *k), before, 2000); // typed as a caller would
        }
    }
    read_to_the_end(c);
    finish(c, false);
    line_writes w = count_line_writes(read_file(trace_file));
    long lines = static_cast<long>(std::count(c.seen.begin(), c.seen.end(), '\n'));
    report("write calls for the header's screen, up to the answer field", "1 (one a screenful)",
           format("%d (%ld bytes)", w.before_first_key, w.bytes_before_first_key));
    report(format("write calls for the failing run (%d keys typed, %ld lines)", keys, lines),
           "one a screenful, plus one a key echoed", format("%d (%ld bytes)", w.total, w.bytes));
}

// ---- The node list ----

int sink_writes = 0;
bool counting_sink(const char *, std::size_t)
{
    ++sink_writes;
    return true;
}

bool prepare_list(const board_layout &board)
{
    door.node_path.assign(board.node_dir.c_str());
    door_init();
    door.caller_rows = 0; // no screen-full pause in the measurement
    return kit.node_handle >= 0;
}

// In a child under strace: the system calls of one list between two
// getppid() marks, its output going to /dev/null.
void list_under_trace(const std::string &node_dir)
{
    door.node_path.assign(node_dir.c_str());
    door_init();
    door.caller_rows = 0;
    out_flush();
    syscall(SYS_getppid);
    list_nodes(1);
    out_flush();
    syscall(SYS_getppid);
}

int traced_list_calls(const std::string &self, const board_layout &board, const std::string &root, int nodes)
{
    std::string strace = find_strace();
    if (strace.empty())
        return -1;
    std::string trace_file = root + "list-trace-" + std::to_string(nodes);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(strace.c_str(), "strace", "-qq", "-o", trace_file.c_str(), self.c_str(), "--list-child",
              board.node_dir.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    waitpid(pid, nullptr, 0);
    std::string trace = read_file(trace_file);
    std::size_t first = trace.find("getppid()");
    std::size_t last = trace.rfind("getppid()");
    if (first == std::string::npos || first == last)
        return -1;
    std::size_t body = trace.find('\n', first) + 1;
    std::size_t end = trace.rfind('\n', last);
    return end < body ? 0 : static_cast<int>(std::count(trace.begin() + static_cast<long>(body),
                                                        trace.begin() + static_cast<long>(end) + 1, '\n'));
}

struct list_figures {
    double median_us = 0;
    long reads = 0;
    int calls = -1;
};

list_figures bench_one_list(const std::string &self, const std::string &root, int nodes, int repeats)
{
    list_figures f;
    std::string run_root = root + "list" + std::to_string(nodes) + "/";
    make_dirs(run_root);
    board_layout board = make_bench_board(run_root, nodes);
    platform.write_out = counting_sink;
    if (!prepare_list(board))
        return f;
    out_flush();
    std::vector<double> times;
    long reads_before = self_io("syscr");
    for (int i = 0; i < repeats; ++i) {
        auto start = clock_type::now();
        list_nodes(1);
        out_flush();
        times.push_back(micros_since(start));
    }
    f.reads = (self_io("syscr") - reads_before) / repeats;
    f.median_us = median(times);
    close(kit.node_handle);
    platform.write_out = posix_platform.write_out;
    f.calls = traced_list_calls(self, board, run_root, nodes);
    return f;
}

// ---- A page on a TCP socket ----

// The socket's next bytes until `want` is in what came after `from`; false
// when the time ran out or the door closed its end.
bool socket_until(int fd, std::string &seen, const std::string &want, std::size_t from, int ms)
{
    auto end = clock_type::now() + std::chrono::milliseconds(ms);
    while (seen.find(want, from) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count());
        pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return false;
        char buf[16384];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// The door connects back over TCP (--connect), as ENiGMA's socket doors do,
// with Nagle's algorithm on as the system leaves it; the caller's end reads
// with the kernel's delayed acknowledgements. Ctrl-U lists 250 nodes on a
// screen of 127 rows: the time from the key that asks for the second page
// to its whole arrival, a page of about 10 KB.
void bench_tcp_page(const std::string &root)
{
    std::string run_root = root + "tcp/";
    make_dirs(run_root);
    board_layout board = make_bench_board(run_root, 250, 127);
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &len) != 0) {
        std::printf("tcp page: no listener\n");
        return;
    }
    std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    std::vector<double> times;
    std::size_t page_bytes = 0;
    for (int run = 0; run < 10; ++run) {
        child c;
        if (!spawn(c, {door_program, board.node_dir, "--connect", target}, board.door_dir))
            break;
        int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::string seen;
        bool asked = caller >= 0 && socket_until(caller, seen, "Please Enter", 0, 5000);
        std::size_t first_page = seen.size();
        bool paged = asked && write(caller, "\x15", 1) == 1 && socket_until(caller, seen, "[Hit a key]", first_page, 5000);
        std::size_t second_from = seen.size();
        auto asked_at = clock_type::now();
        if (paged && write(caller, " ", 1) == 1 && socket_until(caller, seen, "[Hit a key]", second_from, 5000)) {
            times.push_back(micros_since(asked_at) / 1000.0);
            page_bytes = seen.find("[Hit a key]", second_from) - second_from;
        }
        kill(c.pid, SIGTERM);
        waitpid(c.pid, nullptr, 0);
        close(c.master);
        if (caller >= 0)
            close(caller);
    }
    close(listener);
    if (times.empty()) {
        report("TCP: the second page of a 250-node list", "whole within 15 ms", "not measured: no page came");
        return;
    }
    report("TCP, Nagle on: the second page of a 250-node list at 127 rows (10 runs)", "whole within 15 ms",
           format("median %.2f ms, slowest %.2f ms for %.1f KB", median(times), percentile(times, 1.0),
                  static_cast<double>(page_bytes) / 1024.0));
}

void bench_node_list(const std::string &self, const std::string &root)
{
    list_figures small = bench_one_list(self, root, 4, 2000);
    list_figures large = bench_one_list(self, root, 250, 300);
    report("node list of 250 nodes, all in use (median time)", "under 1 ms",
           format("%.0f us (4 nodes: %.0f us)", large.median_us, small.median_us));
    std::string calls = large.calls < 0 || small.calls < 0
                            ? std::string("system calls not counted: strace is not installed")
                            : format("%d system calls at 250 nodes, %d at 4: %.2f more a node", large.calls, small.calls,
                                     (large.calls - small.calls) / 246.0);
    report("node list: system calls and reads", "at most one read more a node",
           format("%s; reads %ld at 250 nodes, %ld at 4", calls.c_str(), large.reads, small.reads));
}

void print_table()
{
    char date[16];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    std::printf("\nFigures recorded by one run of make bench on %s:\n\n", date);
    std::printf("| measure | target | measured |\n|---|---|---|\n");
    for (const figure &f : figures)
        std::printf("| %s | %s | %s |\n", f.measure.c_str(), f.target.c_str(), f.measured.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list-child") == 0) {
        list_under_trace(argv[2]);
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: kit-bench [--idle SECONDS] [--door PATH]\n"
                        "Measures what a door costs beside baselines in one run (about four minutes,\n"
                        "two of them a door left idle) and prints each figure, then the table.\n"
                        "  --idle SECONDS  how long the door is left idle (default 130)\n"
                        "  --door PATH     another build of quizgate to measure\n");
            return 0;
        }
    int idle_seconds = 130;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--idle") == 0)
            idle_seconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--door") == 0)
            door_program = argv[i + 1];
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN);
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    self[len > 0 ? len : 0] = '\0';

    std::string root = temp_dir("bench");
    board_layout board = make_bench_board(root, 4);
    std::printf("door: %s\n\n", door_program.c_str());
    bench_latency(board, 400);
    bench_startup(board, 40);
    bench_kit_door(board, 20);
    bench_sizes(root);
    bench_writes(root);
    bench_keys_in_one_read(board, root);
    bench_paste_writes(board, root);
    bench_node_list(self, root);
    bench_tcp_page(root);
    bench_idle(board, idle_seconds);
    print_table();
    remove_tree(root);
    return 0;
}

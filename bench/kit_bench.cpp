// Measures what a waiting door costs: the CPU time of a quizgate process
// that waits at a prompt, how soon a typed key is taken, how many write
// system calls one key typed into the line editor costs, and how many read
// system calls a pasted answer costs against the same keys typed one by one.
//
//   kit-bench [idle-seconds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_fixture.h"
#include "door.h"
#include "platform.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Reads what the child wrote until `want` shows up or `ms` pass.
bool read_until(int fd, std::string &seen, const std::string &want, int ms)
{
    auto end = clock_type::now() + std::chrono::milliseconds(ms);
    while (seen.find(want) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now()).count());
        if (left <= 0)
            return false;
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// CPU time (user plus system) of a process, in milliseconds: from the
// scheduler's nanosecond count where the kernel keeps it, else from the
// clock-tick counts.
double cpu_ms(pid_t pid)
{
    std::string sched = read_file("/proc/" + std::to_string(pid) + "/schedstat");
    if (!sched.empty())
        return std::stod(sched) / 1e6;
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::size_t at = close_paren + 2;
    while (at < stat.size()) {
        std::size_t space = stat.find(' ', at);
        fields.push_back(stat.substr(at, space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    double ticks = std::stod(fields[11]) + std::stod(fields[12]); // utime, stime
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// quizgate on a board without QUIZGATE.CFG stops at the "[Hit a key]" pause.
void bench_idle(int seconds)
{
    std::string root = temp_dir("bench");
    board_layout board = make_board(root);
    unlink((board.door_dir + "QUIZGATE.CFG").c_str());
    int master;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(board.door_dir.c_str()) != 0)
            _exit(127);
        execl(QUIZGATE_BIN, "quizgate", board.node_dir.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string seen;
    if (!read_until(master, seen, "[Hit a key]", 5000)) {
        std::printf("idle: quizgate did not reach its prompt\n");
    } else {
        double before = cpu_ms(pid);
        sleep(static_cast<unsigned>(seconds));
        double after = cpu_ms(pid);
        std::printf("idle: quizgate waiting %d s at a prompt used %.1f ms of CPU (%.3f%% of a core)\n", seconds,
                    after - before, (after - before) / (seconds * 10.0));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    remove_tree(root);
}

// A child on the pty that runs the kit's key wait or line editor.
pid_t start_kit_child(int &master, void (*body)())
{
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        platform_start();
        door.caller_term = 3;
        door.caller_rows = 24;
        door.current_attr = 7;
        door.desqview = yield_version;
        door.idle_warn = 3000;
        door.idle_limit = 3000;
        door.caller_level = 99;
        body();
        door_exit(0);
    }
    return pid;
}

void echo_keys()
{
    for (;;) {
        int key = wait_key(0);
        if (key == 'q')
            return;
        put_char(static_cast<unsigned char>(key));
    }
}

void bench_latency(int keys)
{
    int master;
    pid_t pid = start_kit_child(master, echo_keys);
    std::vector<double> micros;
    std::string seen;
    for (int i = 0; i < keys; ++i) {
        char key = static_cast<char>('a' + i % 16);
        seen.clear();
        auto sent = clock_type::now();
        if (write(master, &key, 1) != 1 || !read_until(master, seen, std::string(1, key), 2000))
            break;
        micros.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - sent).count());
        usleep(2000); // let the child go back to sleep in its wait
    }
    if (write(master, "q", 1) != 1) {
    }
    waitpid(pid, nullptr, 0);
    close(master);
    std::sort(micros.begin(), micros.end());
    if (micros.empty()) {
        std::printf("latency: no key came back\n");
        return;
    }
    std::printf("latency: key to echo over the pty, %zu keys: median %.0f us, 90th percentile %.0f us\n",
                micros.size(), micros[micros.size() / 2], micros[micros.size() * 9 / 10]);
}

int counted_writes = 0;
bool counting_write(const char *bytes, std::size_t len)
{
    ++counted_writes;
    return posix_platform.write_out(bytes, len);
}

void edit_and_report()
{
    platform.write_out = counting_write;
    char buf[81] = "";
    edit_line(buf, 40, MODE_FIELD | MODE_KEEP_TEXT);
    console_print("\nwrites=%d\n", counted_writes);
}

void bench_editor_writes(int keys)
{
    int master;
    pid_t pid = start_kit_child(master, edit_and_report);
    std::string seen;
    read_until(master, seen, "\x1b[40D", 2000);
    for (int i = 0; i < keys; ++i) {
        char key = static_cast<char>('a' + i % 26);
        if (write(master, &key, 1) != 1)
            break;
        // Wait for the echo before typing on, as a caller would.
        std::string echo;
        read_until(master, echo, std::string(1, key), 2000);
        seen += echo;
    }
    if (write(master, "\r", 1) != 1) {
    }
    std::string tail;
    read_until(master, tail, "writes=", 2000);
    read_until(master, tail, "\n", 2000);
    seen = tail;
    waitpid(pid, nullptr, 0);
    close(master);
    std::size_t at = seen.find("writes=");
    int writes = at == std::string::npos ? -1 : std::atoi(seen.c_str() + at + 7);
    std::printf("editor: %d keys and Enter typed one at a time cost %d write calls (%.2f a key)\n", keys, writes,
                writes / static_cast<double>(keys + 1));
}

// Read system calls of this process so far (the kernel's syscr count).
long read_syscalls()
{
    std::string io = read_file("/proc/self/io");
    std::size_t at = io.find("syscr: ");
    return at == std::string::npos ? -1 : std::atol(io.c_str() + at + 7);
}

void edit_and_report_reads()
{
    char buf[81] = "";
    long before = read_syscalls();
    long own = read_syscalls() - before; // what one look at the count costs
    before = read_syscalls();
    edit_line(buf, 40, MODE_FIELD | MODE_KEEP_TEXT);
    long after = read_syscalls();
    console_print("\nreads=%ld\n", before < 0 || after < 0 ? -1L : after - before - own);
}

// The read calls that `keys` keys and Enter cost: all in one write (a
// paste), or one at a time, each after the echo of the one before.
int editor_reads(int keys, bool pasted)
{
    int master;
    pid_t pid = start_kit_child(master, edit_and_report_reads);
    std::string seen;
    read_until(master, seen, "\x1b[40D", 2000);
    std::string typed;
    for (int i = 0; i < keys; ++i)
        typed += static_cast<char>('a' + i % 26);
    typed += '\r';
    if (pasted) {
        if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
            typed.clear();
    } else {
        for (char key : typed) {
            if (write(master, &key, 1) != 1)
                break;
            std::string echo;
            if (key != '\r')
                read_until(master, echo, std::string(1, key), 2000);
        }
    }
    std::string tail;
    read_until(master, tail, "reads=", 2000);
    read_until(master, tail, "\n", 2000);
    waitpid(pid, nullptr, 0);
    close(master);
    std::size_t at = tail.find("reads=");
    return at == std::string::npos ? -1 : std::atoi(tail.c_str() + at + 6);
}

void bench_editor_reads(int keys)
{
    int typed = editor_reads(keys, false);
    int pasted = editor_reads(keys, true);
    std::printf("editor: %d keys and Enter cost %d read calls typed one at a time, %d pasted at once (%.2f of typed)\n",
                keys, typed, pasted, typed > 0 ? pasted / static_cast<double>(typed) : -1.0);
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int idle_seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    bench_idle(idle_seconds);
    bench_latency(500);
    bench_editor_writes(30);
    bench_editor_reads(30);
    std::fflush(stdout);
    return 0;
}

// What follows a second wrong answer: the caller is told, the host's
// account-change file MODUSER.DAT is written, a notice goes to the chosen
// user's message file and an entry to QUIZGATE.LOG.
//
// Every write, sync and close is checked: a file is only reported as
// written once all its bytes have reached it. MODUSER.DAT is written to a
// temporary file beside it and renamed over it, so the host finds the old
// file or the whole new one; an append that fails is cut back to the
// file's old length, so no torn entry stays behind.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_file.h"
#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;

namespace {

void report_open_error(const char *path)
{
    tell_operator_failure("can't open", path, errno);
    print_text("\001h\001r\001iError\001n\001r\001h opening %s\r\n", path);
}

void show_write_error(const char *path)
{
    print_text("\001h\001r\001iError\001n\001r\001h writing %s\r\n", path);
}

void report_write_error(const char *path)
{
    tell_operator_failure("can't write", path, errno);
    show_write_error(path);
}

void write_moduser_lines(std::FILE *out)
{
    const quizgate_config &c = verifier_run.config;
    std::fprintf(out, "%.10s\r\n", c.credits.c_str());
    std::fprintf(out, "%.2s\r\n", c.reduce_level.c_str());
    std::fprintf(out, "\r\n");
    std::fprintf(out, "%.27s\r\n", c.flags_add[0].c_str());
    std::fprintf(out, "%.27s\r\n", c.flags_add[1].c_str());
    std::fprintf(out, "%.27s\r\n", c.exempt_add.c_str());
    std::fprintf(out, "%.27s\r\n", c.restrict_add.c_str());
    std::fprintf(out, "\r\n");
    std::fprintf(out, "\r\n");
    std::fprintf(out, "%.27s\r\n", c.flags_add[2].c_str());
    std::fprintf(out, "%.27s\r\n", c.flags_add[3].c_str());
    for (const auto &flags : c.flags_remove)
        std::fprintf(out, "%.27s\r\n", flags.c_str());
    std::fprintf(out, "%.27s\r\n", c.exempt_remove.c_str());
    std::fprintf(out, "%.27s", c.restrict_remove.c_str());
}

void write_notice_lines(std::FILE *out)
{
    const quizgate_config &c = verifier_run.config;
    const verifier_asked &v = verifier_run.asked;
    std::fprintf(out, "%sUser %s%.47s %sFailed Corvane Information Verifier\r\n", c.notice_color_a[0].c_str(),
                 c.notice_color_b[0].c_str(), clean_text(door.caller_name.c_str(), CLEAN_PLAIN).c_str(),
                 c.notice_color_a[0].c_str());
    std::fprintf(out, "%s    Quizgate Asked: %s%s\r\n", c.notice_color_a[1].c_str(), c.notice_color_b[1].c_str(),
                 v.asked_text.c_str());
    std::fprintf(out, "%s    And Expected %s%s %sBut User Answered %s%s\r\n\r\n", c.notice_color_a[2].c_str(),
                 c.notice_color_b[2].c_str(), clean_text(v.expected_text.c_str(), CLEAN_PLAIN).c_str(),
                 c.notice_color_a[2].c_str(), c.notice_color_b[2].c_str(),
                 clean_text(v.answer_text.c_str(), CLEAN_PLAIN).c_str());
}

// The first two lines of a log entry: who did what ("Failed" or "Left"),
// and the question asked.
void write_log_head(std::FILE *out, const char *what)
{
    std::fprintf(out, "User %.47s %s Corvane Information Verifier\r\n",
                 clean_text(door.caller_name.c_str(), CLEAN_PLAIN).c_str(), what);
    std::fprintf(out, "    Quizgate Asked: %s\r\n", verifier_run.asked.asked_text.c_str());
}

void write_log_lines(std::FILE *out)
{
    const verifier_asked &v = verifier_run.asked;
    write_log_head(out, "Failed");
    std::fprintf(out, "    And Expected %s But User Answered %s\r\n", clean_text(v.expected_text.c_str(), CLEAN_PLAIN).c_str(),
                 clean_text(v.answer_text.c_str(), CLEAN_PLAIN).c_str());
    std::fputs(log_call_line().c_str(), out);
}

void moduser_stream_failed(const char *path)
{
    print_text("MODUSER ERROR\r\n");
    print_text("Error opening %s for write\r\n", path);
}

void notice_stream_failed(const char *path)
{
    print_text("%s WRITE ERROR\r\n", path);
    print_text("Error opening %s for write\r\n", path);
}

void log_stream_failed(const char *path)
{
    print_text("%s Log Message ERROR\r\n", path);
    print_text("Error opening %s for write\r\n", path);
}

// The lines as the stream writes them, built in memory so that they reach
// the file through the checked writes of file_io.
struct built_lines {
    char *bytes;
    std::size_t len;
};

// False when the memory stream could not be made or filled; `out.bytes` is
// to be freed either way.
bool build_lines(built_lines &out, void (*write_lines)(std::FILE *))
{
    out = built_lines{nullptr, 0};
    std::FILE *stream = open_memstream(&out.bytes, &out.len);
    if (!stream)
        return false;
    write_lines(stream);
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    return std::fclose(stream) == 0 && ok;
}

// Writes the lines to a temporary file in the same directory and renames it
// over `path`. True only when the new file is complete and in place;
// failures are reported here, and the old file stays as it was.
bool replace_file(const char *path, const built_lines &lines)
{
    replace_step step = replace_whole_file(path, lines.bytes, lines.len);
    if (step == REPLACE_CREATE)
        report_open_error(path);
    else if (step != REPLACE_DONE)
        report_write_error(path);
    return step == REPLACE_DONE;
}

// Appends the lines inside the open of `path` that `fd` holds, under its
// exclusive lock, flushed to disk, and closes it (see append_and_close).
// True only when every byte reached the file; failures are reported here.
bool append_to_file(int fd, const char *path, const built_lines &lines)
{
    bool ok = append_reporting(fd, path, lines.bytes, lines.len, true);
    if (!ok)
        show_write_error(path);
    return ok;
}

// Builds the lines and appends them to `path`, waiting for its lock as
// long as other nodes may hold it (many doors end at once when a host shuts
// down). True only when every byte reached the file.
bool append_lines_to(const char *path, void (*write_lines)(std::FILE *), void (*stream_failed)(const char *))
{
    int fd = nopen_waiting(path, ACCESS_RW_CREATE_APPEND);
    if (fd < 0) {
        report_open_error(path);
        return false;
    }
    built_lines lines;
    bool written = false;
    if (build_lines(lines, write_lines)) {
        written = append_to_file(fd, path, lines);
    } else {
        file_io.close(fd);
        stream_failed(path);
    }
    std::free(lines.bytes);
    return written;
}

bool replace_with_lines(const char *path, void (*write_lines)(std::FILE *), void (*stream_failed)(const char *))
{
    built_lines lines;
    bool written = false;
    if (build_lines(lines, write_lines))
        written = replace_file(path, lines);
    else
        stream_failed(path);
    std::free(lines.bytes);
    return written;
}

// On a board whose host keeps no files of its own the message directory is
// optional: when none is named or the one named is not there, the notice is
// left out and the log is still written.
bool notice_skipped(const path_text &notice) { return !notice_dir_in_use(directory_of(notice.c_str()).c_str()); }

} // namespace

void write_account_change()
{
    const quizgate_config &c = verifier_run.config;
    bool sysop = door.caller_level >= 90;
    if (!sysop)
        print_text("\r\n%s\r\n", c.wrong_msg.c_str());
    print_text("%s\r\n", c.failed_msg.c_str());
    if (verifier_run.options.debug_mode == 1 && sysop)
        put_text("\001r\001h\001iNO it Doesn't \001n ");
    if (sysop) {
        put_text("\r\n\001r\001h\001i\001n\001w\001hBut since your a SysOp we'll Let it Slide\r\n");
        return;
    }
    if (!door.board.reads_account_changes)
        return; // a host that does not read MODUSER.DAT back gets none
    path_text path = host_new_path(door.node_path.c_str(), "MODUSER.DAT");
    replace_with_lines(path.c_str(), write_moduser_lines, moduser_stream_failed);
}

// The confirmations come once each file's lines are safely written. A user
// to notify that is no four-digit number, or a notice that cannot be
// written, gets no notice, but the log still gets its entry.
void send_notice()
{
    const quizgate_config &c = verifier_run.config;
    if (!is_user_number(c.notify_user.c_str())) {
        tell_operator("%s line 17: the user to notify, \"%s\", is not four digits: no notice sent of %s's failure "
                      "on node %d",
                      cfg_file_name, c.notify_user.c_str(), door.caller_name.c_str(), door.this_node);
        put_text("\001h\001r\001iError\001n\001r\001h USER TO NOTIFY in QUIZGATE.CFG is not four digits: no notice "
                 "sent\r\n");
    } else {
        auto &name = verifier_run.asked.notice_name;
        name.assign(c.notify_path.c_str());
        name.append(c.notify_user.c_str());
        name.append(".MSG");
        path_text notice = host_new_path("", name.c_str());
        // A notice that could not be written still leaves the log's entry.
        if (!notice_skipped(notice) && append_lines_to(notice.c_str(), write_notice_lines, notice_stream_failed))
            put_text("\001yMessage Sent to Sysop\r\n");
    }
    path_text log = log_file_on_board(c);
    if (!append_lines_to(log.c_str(), write_log_lines, log_stream_failed))
        return;
    put_text("\001yLog Updated\r\n");
    if (door.caller_level >= 90)
        pause_screen();
}

void carry_out_failure()
{
    if (local_mode_writes_nothing("MODUSER.DAT, the notice and the log entry are")) {
        print_text("\r\n%s\r\n", verifier_run.config.failed_msg.c_str());
        return;
    }
    // Every fault of the failure actions that follows is about this call.
    // (Where the log is the operator's only record, its entry says so.)
    if (error_reaches_operator())
        tell_operator("%s (user %u) on node %d failed the question; writing the failure actions",
                      door.caller_name.c_str(), static_cast<unsigned>(door.caller_number), door.this_node);
    hold_output();
    write_account_change();
    send_notice();
    release_output();
}

namespace {

void write_left_lines(std::FILE *out)
{
    write_log_head(out, "Left");
    std::string expected = clean_text(verifier_run.asked.left_expected, CLEAN_PLAIN);
    if (verifier_run.asked.left_first_answer)
        std::fprintf(out, "    And Expected %s But User Answered %s Then Left Without Answering\r\n",
                     expected.c_str(), clean_text(verifier_run.asked.left_first_answer, CLEAN_PLAIN).c_str());
    else
        std::fprintf(out, "    And Expected %s But User Left Without Answering\r\n", expected.c_str());
    std::fputs(log_call_line().c_str(), out);
}

} // namespace

// No confirmation: the caller is gone or out of time.
std::string log_call_line()
{
    std::time_t now = static_cast<std::time_t>(platform.now_seconds());
    std::tm local = {};
    localtime_r(&now, &local);
    char when[40];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S %z", &local);
    char line[96];
    std::snprintf(line, sizeof line, "    Call: %s, node %d, user %u\r\n", when, door.this_node,
                  static_cast<unsigned>(door.caller_number));
    return line;
}

void log_left_without_answering(const char *expected, const char *first_answer)
{
    if (door.local_mode)
        return; // a try-out leaves no entry
    verifier_run.asked.left_expected = expected;
    verifier_run.asked.left_first_answer = first_answer;
    path_text log = log_file_on_board(verifier_run.config);
    append_lines_to(log.c_str(), write_left_lines, log_stream_failed);
}

void append_log_entry(const std::string &lines)
{
    path_text log = log_file_on_board(verifier_run.config);
    int fd = nopen_waiting(log.c_str(), ACCESS_RW_CREATE_APPEND);
    if (fd < 0) {
        tell_operator_failure("can't open", log.c_str(), errno);
        return;
    }
    append_reporting(fd, log.c_str(), lines.data(), lines.size(), true);
}

namespace {


void keep_operator_note(const char *line) { verifier_run.operator_notes.push_back(line); }

void write_operator_notes()
{
    std::vector<std::string> notes;
    notes.swap(verifier_run.operator_notes);
    if (notes.empty())
        return;
    std::string lines;
    for (const std::string &note : notes)
        lines += "    " + note + "\r\n"; // the kit took its control bytes out
    append_log_entry(lines + log_call_line());
}

} // namespace

void keep_operator_notes_in_the_log()
{
    if (!door.local_mode) // a try-out writes no file
        set_operator_log(keep_operator_note, write_operator_notes);
}

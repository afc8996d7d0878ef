// What follows a second wrong answer: the caller is told, the host's
// account-change file MODUSER.DAT is written, a notice goes to the chosen
// user's message file and an entry to QUIZGATE.LOG.
//
// Every write and close is checked: a file is only reported as written
// once all its bytes have reached it.
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "config_file.h"
#include "verifier.h"

namespace {

void report_open_error(const char *path)
{
    print_text("\001h\001r\001iError\001n\001r\001h opening %s\r\n", path);
}

void report_write_error(const char *path)
{
    print_text("\001h\001r\001iError\001n\001r\001h writing %s\r\n", path);
}

// Ends a stream; false when any of its bytes could not be written.
bool close_stream(std::FILE *stream)
{
    bool ok = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    // A file that cannot be synced at all (a device) counts as written.
    if (ok && fsync(fileno(stream)) != 0 && errno != EINVAL && errno != ENOTSUP)
        ok = false;
    return std::fclose(stream) == 0 && ok;
}

void write_moduser_lines(std::FILE *out)
{
    const verifier_config_record &c = verifier_config;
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
    const verifier_config_record &c = verifier_config;
    const verifier_state_record &v = verifier_state;
    std::fprintf(out, "%sUser %s%.47s %sFailed Corvane Information Verifier\r\n", c.notice_color_a[0].c_str(),
                 c.notice_color_b[0].c_str(), door.caller_name.c_str(), c.notice_color_a[0].c_str());
    std::fprintf(out, "%s    Quizgate Asked: %s%s\r\n", c.notice_color_a[1].c_str(), c.notice_color_b[1].c_str(),
                 v.asked_text.c_str());
    std::fprintf(out, "%s    And Expected %s%s %sBut User Answered %s%s\r\n\r\n", c.notice_color_a[2].c_str(),
                 c.notice_color_b[2].c_str(), v.expected_text.c_str(), c.notice_color_a[2].c_str(),
                 c.notice_color_b[2].c_str(), v.answer_text.c_str());
}

void write_log_lines(std::FILE *out)
{
    const verifier_state_record &v = verifier_state;
    std::fprintf(out, "User %.47s Failed Corvane Information Verifier\r\n", door.caller_name.c_str());
    std::fprintf(out, "    Quizgate Asked: %s\r\n", v.asked_text.c_str());
    std::fprintf(out, "    And Expected %s But User Answered %s\r\n", v.expected_text.c_str(), v.answer_text.c_str());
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

// Opens `path` with nopen, writes the lines through a stream and closes it.
// True only when every byte reached the file; failures are reported here.
bool write_lines_to(const char *path, open_access access, void (*write_lines)(std::FILE *),
                    void (*stream_failed)(const char *))
{
    int fd = nopen(path, access);
    if (fd < 0) {
        report_open_error(path);
        return false;
    }
    std::FILE *out = fdopen(fd, access == ACCESS_RW_CREATE_TRUNCATE ? "wb" : "ab");
    if (!out) {
        close(fd);
        stream_failed(path);
        return false;
    }
    write_lines(out);
    if (!close_stream(out)) {
        report_write_error(path);
        return false;
    }
    return true;
}

} // namespace

void write_account_change()
{
    const verifier_config_record &c = verifier_config;
    bool sysop = door.caller_level >= 90;
    if (!sysop)
        print_text("\r\n%s\r\n", c.wrong_msg.c_str());
    print_text("%s\r\n", c.failed_msg.c_str());
    if (verifier_state.debug_mode == 1 && sysop)
        put_text("\001r\001h\001iNO it Doesn't \001n ");
    if (sysop) {
        put_text("\r\n\001r\001h\001i\001n\001w\001hBut since your a SysOp we'll Let it Slide\r\n");
        return;
    }
    path_text path = join_path(door.node_path.c_str(), "MODUSER.DAT");
    write_lines_to(path.c_str(), ACCESS_RW_CREATE_TRUNCATE, write_moduser_lines, moduser_stream_failed);
}

// The confirmations come once each file's lines are safely written.
void send_notice()
{
    verifier_config_record &c = verifier_config;
    c.notify_path.append(c.notify_user.c_str());
    c.notify_path.append(".MSG");
    if (!write_lines_to(c.notify_path.c_str(), ACCESS_RW_CREATE_APPEND, write_notice_lines, notice_stream_failed))
        return;
    put_text("\001yMessage Sent to Sysop\r\n");
    if (!write_lines_to(c.log_file.c_str(), ACCESS_RW_CREATE_APPEND, write_log_lines, log_stream_failed))
        return;
    put_text("\001yLog Updated\r\n");
    if (door.caller_level >= 90)
        pause_screen();
}

void carry_out_failure()
{
    hold_output();
    write_account_change();
    send_notice();
    release_output();
}

namespace {

const char *left_expected = "";
const char *left_first_answer = nullptr;

void write_left_lines(std::FILE *out)
{
    std::fprintf(out, "User %.47s Left Corvane Information Verifier\r\n", door.caller_name.c_str());
    std::fprintf(out, "    Quizgate Asked: %s\r\n", verifier_state.asked_text.c_str());
    if (left_first_answer)
        std::fprintf(out, "    And Expected %s But User Answered %s Then Left Without Answering\r\n", left_expected,
                     left_first_answer);
    else
        std::fprintf(out, "    And Expected %s But User Left Without Answering\r\n", left_expected);
}

} // namespace

// No confirmation: the caller is gone or out of time.
void log_left_without_answering(const char *expected, const char *first_answer)
{
    left_expected = expected;
    left_first_answer = first_answer;
    write_lines_to(verifier_config.log_file.c_str(), ACCESS_RW_CREATE_APPEND, write_left_lines, log_stream_failed);
}

// quizgate --check: what the door would read, ask and write on this node,
// for the system operator, without a caller and without writing anything.
// Every line that names something that would stop the door starts with
// "STOP:"; the exit code is 1 then, else 0 when a question can be asked and
// 3 when every caller would be let on.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config_file.h"
#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;

namespace {

// Runs a dry check of the door in sections: drop file, caller, line, configuration, questions,
// log, notice and on-fail command. Sections print through emit, and stop also raises the count
// below, from which, with the result of check_questions, check_board works out the exit code. The
// order matters: the caller, line, question and notice sections read what check_drop_file left in
// door, and the question, log and notice sections read the configuration that check_config
// converts. The count and the output choice are shared state, set anew at the start of
// check_board.
int stops = 0;
const char *line_end = "\n";
// Where the lines go: standard output as they are (quizgate --check), or
// the kit's output, which pages them a screen at a time (the installer).
bool paged = false;

void emit(const std::string &text)
{
    if (paged)
        put_raw(text.c_str());
    else
        std::fputs(text.c_str(), stdout);
}

// The numbers in KIT_PRINTF are parameter positions: the format is the second here, and 0 says
// that its arguments come as a va_list. say and stop give 2, where their own arguments begin.
void print_line(const char *prefix, const char *format, std::va_list args) KIT_PRINTF(2, 0);
void print_line(const char *prefix, const char *format, std::va_list args)
{
    formatted_text text;
    vformat_text(text, format, args);
    emit(std::string(prefix) + text.bytes + line_end);
}

void say(const char *format, ...) KIT_PRINTF(1, 2);
void say(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    print_line("  ", format, args);
    va_end(args);
}

// A line that names what would stop the door.
void stop(const char *format, ...) KIT_PRINTF(1, 2);
void stop(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    print_line("  STOP: ", format, args);
    va_end(args);
    // check_board only asks whether this is above zero, so one such line is enough for exit code
    // 1, whatever the other sections find.
    ++stops;
}

void heading(const char *title) { emit(std::string(title) + line_end); }

// A drop-file line as it stands, control bytes shown as '.'.
std::string shown(const std::string &line)
{
    std::string out;
    // The cast keeps bytes from 0x80 up as they are. Where char is signed, 0x82 would be -126,
    // fall below 32 and turn into a dot.
    for (char ch : line)
        out.push_back(static_cast<unsigned char>(ch) < 32 || ch == 127 ? '.' : ch);
    return out;
}

// Reads the drop file again as plain bytes and numbers its lines from 1, so that they can be
// compared with what the other sections report. If it can't be read, nothing is printed and no
// stop is counted.
void show_drop_file_lines()
{
    std::string bytes;
    if (!read_whole_file(door.dropfile_path.c_str(), bytes))
        return;
    int number = 0;
    std::size_t at = 0;
    // At most 80 lines are shown. A newline at the very end adds no empty line: for "A\r\nB\r\n",
    // 6 bytes, at goes 0, 3, 6 and the loop ends after two lines.
    while (at < bytes.size() && number < 80) {
        std::size_t end = bytes.find('\n', at);
        std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        char number_text[32];
        std::snprintf(number_text, sizeof number_text, "    %2d  ", ++number);
        emit(number_text + shown(line) + line_end);
        // A last line without a newline moves at to the end of the file, which ends the loop.
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
}

// False always comes with a stop line. check_board then leaves out the sections that need the
// caller or the board.
bool check_drop_file()
{
    heading("Drop file");
    if (!door_inspect()) {
        // With no name found and no file at the path, the search itself failed, so the names
        // looked for are listed. Otherwise there is a file, and the system's reason is given.
        if (door.dropfile_name.empty() && !file_exists(door.dropfile_path.c_str()))
            stop("no drop file in %s: looked for %s (in any case)", door.node_path.c_str(), dropfile_names());
        else
            stop("can't open %s: %s", door.dropfile_path.c_str(), std::strerror(errno));
        return false;
    }
    say("%s, read as %s; its lines:", door.dropfile_path.c_str(), door.board.format_name);
    show_drop_file_lines();
    if (std::strcmp(door.answers_path.c_str(), door.dropfile_path.c_str()) != 0)
        say("the caller's answers from %s, which names the same caller", door.answers_path.c_str());
    // The telephone number stands for the birth date too: when the board's data lacks it, the
    // companion file is reported as not found.
    if (door.board.answers_beside && !board_holds(door.board, DATUM_PHONE))
        say("no %s of the same caller beside it: no telephone number or birth date", door.board.answers_beside);
    if (file_exists(host_path(door.node_path.c_str(), "INTRCRVN.DAT").c_str()) && door.board.host_files_required)
        say("INTRCRVN.DAT is there (the door reads and deletes it)");
    return true;
}

void check_caller()
{
    heading("Caller");
    say("name %s, user number %u, level %u", door.caller_name.c_str(), static_cast<unsigned>(door.caller_number),
        static_cast<unsigned>(door.caller_level));
    char nodes[80];
    // A node count of 0 means that none was given, so it is not printed as a total.
    if (door.node_count != 0)
        std::snprintf(nodes, sizeof nodes, "node %d of %d", door.this_node, door.node_count);
    else
        std::snprintf(nodes, sizeof nodes, "node %d (node count not given)", door.this_node);
    // Whole minutes, rounded down: 119 seconds left show as 1.
    say("%s, %u minutes left, %s terminal, %d rows as the door pages", nodes,
        static_cast<unsigned>(door.seconds_left / 60), (door.caller_term & TERM_ANSI) ? "ANSI colour" : "plain",
        caller_screen_rows());
    say("telephone \"%s\", birth date \"%s\", ZIP code \"%s\"", door.caller_phone.c_str(), door.caller_birth.c_str(),
        door.caller_zip.c_str());
    say("the board's files: node records %s, user names %s, account changes (MODUSER.DAT) %s",
        door.board.node_records ? "yes" : "no", door.board.user_names ? "yes" : "no",
        door.board.reads_account_changes ? "read back by the host" : "not used");
}

void describe_console()
{
    struct stat st;
    if (isatty(STDIN_FILENO)) {
        // Zeroed first, so a failing ioctl shows 0 rows and 0 columns instead of stray values.
        winsize size = {};
        ioctl(STDIN_FILENO, TIOCGWINSZ, &size);
        say("standard input and output, a terminal of %d rows and %d columns", size.ws_row, size.ws_col);
    } else if (fstat(STDIN_FILENO, &st) == 0 && S_ISSOCK(st.st_mode)) {
        say("standard input and output, a socket (its host cleans telnet; --socket 0 if it does not)");
    } else {
        say("standard input and output, not a terminal");
    }
}

// Reached only when the command line names no line of its own. A serial line or an unusable
// descriptor number is a stop, while a line without a socket falls back to standard input and
// output.
void check_dropfile_line()
{
    const dropfile_line &line = door.board.line;
    const char *file = door.board.format_name;
    switch (line.kind) {
    case DROPFILE_LINE_CONSOLE:
        describe_console();
        break;
    case DROPFILE_LINE_SERIAL:
        stop("%s names a serial line (comm type 1), which the door cannot use", file);
        break;
    case DROPFILE_LINE_BAD_SOCKET:
        stop("%s line %d, \"%s\", is not a socket's descriptor number: the door would not start", file,
             line.socket_line, line.written.c_str());
        break;
    case DROPFILE_LINE_NO_SOCKET:
        say("%s names no socket (-1): the door would use standard input and output", file);
        break;
    case DROPFILE_LINE_SOCKET:
        // Not a stop when it fails: a descriptor number has meaning only in the process that holds
        // it, and the check may be started without the socket the host would pass on.
        if (is_connected_stream_socket(line.socket))
            say("telnet socket %d, named by %s", static_cast<int>(line.socket), file);
        else
            say("%s names socket %d, which is not a connected stream socket here: the door would start only when "
                "the host hands it one",
                file, static_cast<int>(line.socket));
        break;
    }
}

// A line named on the command line goes before the one in the drop file, which is looked at only
// in the last case.
void check_line()
{
    heading("Caller's line");
    switch (door.line_named) {
    case LINE_NAMED_SOCKET:
    case LINE_NAMED_RAW_SOCKET:
        // Unlike a socket named by the drop file, one given on the command line has to be usable
        // in this very process, so a failure here is a stop.
        if (is_connected_stream_socket(door.line_named_socket))
            say("socket %d, %s", door.line_named_socket,
                door.line_named == LINE_NAMED_SOCKET ? "telnet" : "raw (its host cleans telnet)");
        else
            stop("socket %d named on the command line is not a connected stream socket: %s",
                 door.line_named_socket, std::strerror(errno));
        break;
    case LINE_NAMED_CONNECT:
        say("a connection to %s at start (not tried now)", door.line_named_target.c_str());
        break;
    case LINE_AS_DROPFILE_SAYS:
        check_dropfile_line();
        break;
    }
    say("character set: %s", callers_line_utf8() ? "UTF-8 (--utf8)" : "CP437, as the door's texts are");
}

// Takes an optional minus and at least one digit: "-5" and "12" pass, while "", "-", "+5" and "5 "
// do not. The size of the number is not checked.
bool is_signed_number(const char *text)
{
    const char *p = text[0] == '-' ? text + 1 : text;
    if (!*p)
        return false;
    for (; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// False only when the file can't be read or converted, since the later sections then have no
// configuration to read. A wrong value counts as a stop but still gives true, so that one run
// shows as many problems as it can.
bool check_config()
{
    heading("QUIZGATE.CFG");
    cfg_raw_lines raw;
    path_text path = cfg_file_path();
    if (read_cfg_lines(path.c_str(), raw) != CFG_READ_OK) {
        stop("can't read %s in the current directory: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!convert_verifier_config(raw, verifier_run.config)) {
        stop("a directory line is too long (see above)");
        return false;
    }
    const quizgate_config &c = verifier_run.config;
    say("%s read", path.c_str());
    // The last member is the line number in the file, used only in the message. An empty value
    // passes for these three.
    const struct {
        const char *what;
        const char *value;
        int line;
    } numbers[] = {{"run chance", c.run_chance.c_str(), 1},
                   {"level to reduce to", c.reduce_level.c_str(), 2},
                   {"credits to remove", c.credits.c_str(), 15}};
    for (const auto &n : numbers)
        if (*n.value && !is_signed_number(n.value))
            stop("line %d, the %s, is no number: \"%s\"", n.line, n.what, n.value);
    // Trimming edits the text in place, so it is done on a copy and the configuration keeps the
    // line as it was read. An empty level to skip is a stop, unlike the three values above.
    fixed_text<80> skip = c.skip_level;
    trim_line(skip.data());
    if (!is_signed_number(skip.c_str()))
        stop("line 19, the level to skip, is no number: \"%s\"", skip.c_str());
    if (!question_letters_valid(c.questions.c_str()))
        stop("line 20, the questions, is not %d to %d letters Y or N: \"%s\"", question_letters_required,
             question_kinds, c.questions.c_str());
    say("run chance 1 in %d, level to skip %d, questions %s", run_chance_value(c.run_chance.c_str()),
        skip_level_value(c), c.questions.c_str());
    return true;
}

// Whether any configured question can be asked of this caller.
bool check_questions()
{
    heading("Questions");
    bool any = false;
    // The table ends where question_at gives null.
    for (int i = 0; const question_row *row = question_at(i); ++i) {
        const auto &letters = verifier_run.config.questions;
        // A question past the end of the letters counts as N, and small letters count too: with
        // "yN" the first question is configured, the second and all later ones are not. The inner
        // cast is needed because toupper is undefined for negative char values.
        char letter = i < static_cast<int>(letters.len()) ? static_cast<char>(std::toupper(static_cast<unsigned char>(letters.s[i]))) : 'N';
        unasked_reason reason = why_unasked(*row);
        if (letter != 'Y')
            say("%s question: not configured", row->value_name);
        else if (reason == FORMAT_HOLDS_NONE)
            say("%s question: cannot be asked, %s holds no %s", row->value_name, door.board.format_name, row->value_name);
        else if (reason == VALUE_MADE_UP)
            say("%s question: cannot be asked, the value looks made up (%s)", row->value_name, row->made_up());
        else if (reason == NONE_FOR_CALLER)
            say("%s question: cannot be asked, none for this caller", row->value_name);
        else {
            // The expected answer is fetched only here, once no reason is left against asking the
            // question.
            answer_value expected;
            row->expected(expected);
            say("%s question: can be asked, the answer is \"%s\"", row->value_name, expected.c_str());
            any = true;
        }
    }
    // Kept answers matter only when no configured question can be asked. A null result means that
    // this caller has none yet; the door would then have the caller choose them, so both cases
    // count as something to ask.
    if (!any && keep_answers_on()) {
        const char *kept = kept_answers_of_caller();
        say("answers are kept for callers the board holds none for (QUIZGATE.ANS): %s%s",
            kept ? "this caller's are " : "this caller has none yet and would choose them", kept ? kept : "");
        any = true;
    }
    if (!any)
        say("no question can be asked: every caller would be let on");
    // The gate only adds a line about this caller. The value returned stays about whether there is
    // a question to ask.
    switch (decide_gate(false, 1, skip_level_value(verifier_run.config), door.caller_level)) {
    case GATE_TRUSTED:
        say("this caller's level %u is at or above the level to skip: trusted, not asked",
            static_cast<unsigned>(door.caller_level));
        break;
    case GATE_SYSOP:
        say("this caller is a system operator (level 90 and up): not asked");
        break;
    default:
        break;
    }
    return any;
}

// Making a file in a directory takes both write and search permission, hence both flags.
bool writable_directory(const char *dir) { return directory_exists(dir) && access(dir, W_OK | X_OK) == 0; }

void check_log()
{
    heading("Log");
    path_text log = log_file_on_board(verifier_run.config);
    path_text dir = directory_of(log.c_str());
    // An empty directory part means that the log lies in the current directory.
    const char *where = dir.empty() ? "." : dir.c_str();
    // The directory is tested first, as a log that does not exist yet has to be made in it. A
    // missing log in a writable directory is no stop.
    if (!writable_directory(where))
        stop("the log's directory %s %s", where, directory_exists(where) ? "is not writable" : "does not exist");
    else if (file_exists(log.c_str()) && access(log.c_str(), W_OK) != 0)
        stop("%s cannot be written: %s", log.c_str(), std::strerror(errno));
    else
        say("%s (%s)", log.c_str(), file_exists(log.c_str()) ? "there, writable" : "made at the first failure");
}

void check_notice()
{
    heading("Notice of a failure");
    const quizgate_config &c = verifier_run.config;
    // The same test as in send_notice, which also goes on to the log without a notice, so this is
    // reported but not counted as a stop.
    if (!is_user_number(c.notify_user.c_str())) {
        say("the user to notify, \"%s\", is not four digits: no notice is sent, the log is still written",
            c.notify_user.c_str());
        return;
    }
    // Four digits give at most 9999, which fits in 16 bits.
    std::uint16_t user = static_cast<std::uint16_t>(parse_number(c.notify_user.c_str()));
    if (door.board.user_names)
        say("to user #%u %s", static_cast<unsigned>(user), username(user));
    else
        say("to user #%u", static_cast<unsigned>(user));
    // An empty setting is kept empty, so that it is reported as not set and not looked up as a
    // path.
    path_text dir = c.notify_path.empty() ? path_text{} : host_path("", c.notify_path.c_str());
    if (!dir.empty() && writable_directory(dir.c_str()))
        say("in %s", dir.c_str());
    else if (door.board.host_files_required)
        stop("the message directory \"%s\" %s", c.notify_path.c_str(),
             dir.empty() ? "is not set" : directory_exists(dir.c_str()) ? "is not writable" : "does not exist");
    else
        say("no message directory (\"%s\"): the notice is left out on this board", c.notify_path.c_str());
}

// Finds and examines the program without running it.
void check_hook()
{
    heading("On-fail command");
    const char *command = verifier_run.options.on_fail.c_str();
    if (!*command) {
        say("none");
        return;
    }
    std::string program = failure_hook_program(command);
    struct stat st;
    // An empty result means that the search found nothing. The test for a regular file below is
    // needed because a directory can pass the execute test as well.
    if (program.empty())
        stop("%s is not found on PATH", command);
    else if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
        stop("%s is not an executable file", program.c_str());
    else
        say("%s, executable", program.c_str());
}

} // namespace

int check_board(bool on_the_kits_output)
{
    // Both are file-wide, so a second check in the same process must not inherit the first one's
    // output or count.
    paged = on_the_kits_output;
    stops = 0;
    emit(std::string("quizgate ") + verifier_version + " check of node directory " + door.node_path.c_str() + line_end);
    bool read = check_drop_file();
    if (read) {
        check_caller();
        check_line();
    }
    bool any = false;
    if (check_config()) {
        if (read)
            any = check_questions();
        check_log();
        if (read)
            check_notice();
    }
    check_hook();
    // Stops win over everything else. When the questions were left out, any is still false, but
    // the section that failed has counted a stop, so the code is 1 and never a misleading 3.
    int code = stops > 0 ? 1 : any ? 0 : 3;
    emit(std::string(code == 1   ? "Something would stop the door (the STOP: lines)."
                     : code == 0 ? "The door would ask a question."
                                 : "The door would let every caller on.") +
         line_end);
    // Pushes the buffered lines out before returning, as a caller need not exit at once.
    std::fflush(stdout);
    return code;
}

[[noreturn]] void run_check() { std::exit(check_board(false)); }

// Start-up: the caller's data from the drop file (see formats.cpp), the
// optional INTRCRVN.DAT, NODE.DAB opened for the run, the record width of
// the user-name file, and the board description those make.
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "kit_state.h"
#include "doorkit/platform.h"
#include "dropfile_readers.h"

namespace doorkit {

// The door context and the kit's running state, which start-up fills.
door_context door;
kit_state kit;

namespace {

// A drop file that cannot be read ends the run as a start-up failure.
[[noreturn]] void cannot_open(const char *path)
{
    tell_operator_failure("can't open", path, errno);
    console_print("Can't open %s\n", path);
    fail_start();
}

// INTRCRVN.DAT names the host's status word for this run only: its first
// line is read as a number, and the file is deleted.
void read_status_override()
{
    path_text path = host_path(door.node_path.c_str(), "INTRCRVN.DAT");
    if (!file_exists(path.c_str()))
        return;
    std::string bytes;
    if (!read_whole_file(path.c_str(), bytes))
        cannot_open(path.c_str());
    door.status_word_addr = parse_number(bytes.c_str());
    unlink(path.c_str());
}

void read_drop_files()
{
    if (door.local_mode) {
        read_local_caller();
        return;
    }
    if (!read_caller_data())
        cannot_open(door.dropfile_path.c_str());
    if (dropfile_row().has_status_override)
        read_status_override();
}

// NODE.DAB is the board's own on a host that keeps it, and optional beside
// another host's drop file.
void open_node_file()
{
    path_text path = host_path(door.node_status_dir.c_str(), "NODE.DAB");
    door.board.node_records = false;
    kit.node_handle = -1;
    std::fill(std::begin(kit.node_read_known), std::end(kit.node_read_known), false);
    if (door.local_mode || (!door.board.host_files_required && !file_exists(path.c_str())))
        return;
    kit.node_handle = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (kit.node_handle < 0) {
        tell_operator_failure("can't open", path.c_str(), errno);
        print_text("\r\n\aError opening %s\r\n", path.c_str());
        fail_start();
    }
    door.board.node_records = true;
}

// A 25-character record ends with its carriage return at byte 25.
void probe_name_width()
{
    path_text path = name_file_path();
    door.board.user_names = !door.local_mode && (door.board.host_files_required || file_exists(path.c_str()));
    if (!door.board.user_names) {
        kit.name_width = 30;
        return;
    }
    int fd = nopen(path.c_str(), ACCESS_READ);
    if (fd < 0) {
        tell_operator_failure("can't open", path.c_str(), errno);
        console_print("\r\n\aError opening %s\r\n", path.c_str());
        fail_start();
    }
    char head[30] = {};
    read_at(fd, 0, head, 26);
    close(fd);
    kit.name_width = head[25] == '\r' ? 25 : 30;
}

// Before any line is the caller's, the one who started the door reads
// standard error.
[[noreturn]] void line_failure(const char *what, const char *name, int error)
{
    tell_starter("%s %s: %s", what, name, std::strerror(error));
    fail_start();
}

// A line named on the command line is the caller's before anything is
// shown; one that cannot be used ends the run.
void open_named_line()
{
    char name[16];
    std::snprintf(name, sizeof name, "%d", door.line_named_socket);
    switch (door.line_named) {
    case LINE_AS_DROPFILE_SAYS:
        return;
    case LINE_NAMED_SOCKET:
    case LINE_NAMED_RAW_SOCKET:
        if (!use_socket_line(door.line_named_socket,
                             door.line_named == LINE_NAMED_SOCKET ? LINE_TELNET : LINE_RAW_SOCKET))
            line_failure("can't use the caller's socket", name, errno);
        return;
    case LINE_NAMED_CONNECT: {
        // connect_line says why it failed: a name that does not resolve, no
        // answer in time, the system's reason.
        int fd = connect_line(door.line_named_target.c_str());
        if (fd < 0) {
            tell_starter("%s", error_text());
            fail_start();
        }
        if (!use_socket_line(fd, LINE_RAW_SOCKET))
            line_failure("can't connect to", door.line_named_target.c_str(), errno);
        return;
    }
    }
}

// DOOR32.SYS's comm type: 0 standard input and output, 2 the telnet socket
// it names. A host that names no socket (-1) leaves the line on standard
// input and output, and it says so; a line 2 that is no descriptor number,
// or one that is no connected stream socket, ends the run: a caller who
// cannot be asked must not pass.
void open_dropfile_line()
{
    if (door.line_named != LINE_AS_DROPFILE_SAYS)
        return;
    const dropfile_line &line = door.board.line;
    switch (line.kind) {
    case DROPFILE_LINE_CONSOLE:
        return;
    case DROPFILE_LINE_SERIAL:
        tell_starter("%s names a serial line (comm type 1), which the door cannot use; give it the caller's line "
                     "on standard input and output (comm type 0) or a telnet socket (2)",
                     door.dropfile_path.c_str());
        fail_start();
    case DROPFILE_LINE_BAD_SOCKET:
        tell_starter("%s line %d: \"%s\" is not a socket's descriptor number", door.dropfile_path.c_str(),
                     line.socket_line, line.written.c_str());
        fail_start();
    case DROPFILE_LINE_NO_SOCKET:
        tell_operator("%s names no socket (-1): the caller's line is standard input and output",
                      door.dropfile_path.c_str());
        return;
    case DROPFILE_LINE_SOCKET:
        break;
    }
    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(line.socket));
    if (!use_socket_line(line.socket, LINE_TELNET))
        line_failure((std::string(door.dropfile_path.c_str()) + " names socket").c_str(), name, errno);
}

void set_kit_defaults()
{
    door.started_at = static_cast<std::int32_t>(platform.now_seconds());
    kit.carry_text.clear();
    set_attr(7);
    kit.hotkey_attr = 15;
    kit.text_attr = 2;
    set_idle_limit(300); // the bells at 180 s
    kit.line_count = 0;
    kit.default_msg_node = 0;
    kit.output_aborted = 0;
}

} // namespace

void door_init()
{
    install_break_handler();
    kit.idle_yield_version = yield_version; // the idle yield of the key wait is always there
    open_named_line();
    read_drop_files();
    open_dropfile_line();
    set_kit_defaults();
    static bool node_file_open = false;
    if (node_file_open && kit.node_handle >= 0)
        close(kit.node_handle);
    open_node_file();
    node_file_open = kit.node_handle >= 0;
    probe_name_width();
}

bool door_inspect()
{
    if (door.local_mode)
        read_local_caller();
    else if (!read_caller_data())
        return false;
    set_kit_defaults();
    path_text node_file = host_path(door.node_status_dir.c_str(), "NODE.DAB");
    door.board.node_records = !door.local_mode && file_exists(node_file.c_str());
    kit.node_handle = -1;
    probe_name_width();
    return true;
}

void door_reload()
{
    read_drop_files();
    set_kit_defaults();
}

} // namespace doorkit

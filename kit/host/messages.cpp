// Messages between callers: user message files (MSGS/0007.MSG) and node
// message files (MSGS/N003.MSG), the flags in the node records that say
// something is waiting, and the send-message dialog.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

namespace {

// A message file is read in pieces of at most this size, however long it
// has grown.
constexpr std::size_t message_chunk_max = 32767;
constexpr int message_max = 70;

// A message file, whatever the case of the directory's and the file's
// names; a new one takes the case of the files beside it.
path_text msgs_path(const char *name)
{
    fixed_text<32> relative;
    relative.assign("MSGS/");
    relative.append(name);
    return host_new_path(door.board_data_dir.c_str(), relative.c_str());
}

path_text user_msg_path(std::uint16_t user_number)
{
    char name[16];
    std::snprintf(name, sizeof name, "%4.4u.MSG", static_cast<unsigned>(user_number));
    return msgs_path(name);
}

path_text node_msg_path(int node)
{
    char name[16];
    std::snprintf(name, sizeof name, "N%3.3u.MSG", static_cast<unsigned>(node));
    return msgs_path(name);
}

bool in_use(const node_record &r) { return r.state == 3 || r.state == 4; }

bool caller_is_sysop() { return door.caller_level >= 90; }

enum read_failure { READ_OPEN_FAILED, READ_ALLOC_FAILED, READ_SHORT, READ_CLOSE_FAILED };
using read_reporter = void (*)(read_failure failure, unsigned long bytes, const char *path);

// Standard error gets each failure too, for the system operator.
void tell_read_failure(read_failure failure, const char *path)
{
    static const char *const what[] = {"can't open", "can't allocate memory for", "can't read", "can't close"};
    tell_operator_failure(what[failure], path, errno);
}

// The user file's failures go through the kit's output.
void report_user_file(read_failure failure, unsigned long bytes, const char *path)
{
    tell_read_failure(failure, path);
    switch (failure) {
    case READ_OPEN_FAILED: print_text("\aError opening %s for read/write access\r\n", path); break;
    case READ_ALLOC_FAILED: print_text("\aError allocating %lu bytes of memory for %s\r\n", bytes, path); break;
    case READ_SHORT: print_text("\aError reading %lu bytes from %s\r\n", bytes, path); break;
    case READ_CLOSE_FAILED: print_text("\aError closing %s\r\n", path); break;
    }
}

// The node file's failures go to plain console output.
void report_node_file(read_failure failure, unsigned long bytes, const char *path)
{
    tell_read_failure(failure, path);
    switch (failure) {
    case READ_OPEN_FAILED: console_print("Couldn't open %s for read/write\r\n", path); break;
    case READ_ALLOC_FAILED: console_print("Couldn't allocate %lu bytes for %s\r\n", bytes, path); break;
    case READ_SHORT: console_print("Couldn't read %lu bytes from %s\r\n", bytes, path); break;
    case READ_CLOSE_FAILED: console_print("Couldn't close %s\r\n", path); break;
    }
}

// Reads the file's first `size` bytes, a piece at a time; false when it
// holds fewer.
bool read_in_pieces(int fd, char *text, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        std::size_t want = std::min(size - got, message_chunk_max);
        std::size_t n = read_at(fd, static_cast<long>(got), text + got, want);
        if (n == 0)
            return false;
        got += n;
    }
    return true;
}

// Reads the whole file and empties it inside the same open, under its
// exclusive lock, so nothing appended in between is lost. Returns the text
// (to free) or null; a file that cannot be read whole stays as it was.
char *take_messages(const char *path, read_reporter report)
{
    int fd = nopen_waiting(path, ACCESS_READ_WRITE);
    if (fd < 0) {
        report(READ_OPEN_FAILED, 0, path);
        return nullptr;
    }
    off_t length = lseek(fd, 0, SEEK_END);
    std::size_t size = static_cast<std::size_t>(length < 0 ? 0 : length);
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (!text) {
        file_io.close(fd);
        report(READ_ALLOC_FAILED, size + 1, path);
        return nullptr;
    }
    // Shown only once emptied, so no message is shown twice.
    if (!read_in_pieces(fd, text, size) || file_io.truncate(fd, 0) != 0) {
        file_io.close(fd);
        std::free(text);
        report(READ_SHORT, size, path);
        return nullptr;
    }
    text[size] = '\0';
    // The file is empty now: its messages are shown even when the close
    // reports an error, or they would be lost.
    if (file_io.close(fd) != 0)
        report(READ_CLOSE_FAILED, 0, path);
    return text;
}

// Appends inside one open under the exclusive lock. An append that fails
// part-way is cut back to the file's old length under the same lock, so the
// next message is not joined onto a fragment. Returns false after reporting
// the failure.
bool append_message(const char *path, const char *text, bool kit_output)
{
    int fd = nopen_waiting(path, ACCESS_WRITE_CREATE_APPEND);
    if (fd < 0) {
        tell_operator_failure("can't open", path, errno);
        if (kit_output)
            print_text("\aError opening/creating %s for creat/append access\r\n", path);
        else
            console_print("Couldn't open %s for append\r\n", path);
        return false;
    }
    std::size_t len = std::strlen(text);
    if (!append_reporting(fd, path, text, len, false)) {
        if (kit_output)
            print_text("\aError writing %u bytes to %s\r\n", static_cast<unsigned>(len), path);
        else
            console_print("Error writing %u bytes to %s\r\n", static_cast<unsigned>(len), path);
        return false;
    }
    return true;
}

const char *sender_name()
{
    node_record own;
    bool anonymous = read_node(door.this_node, own, false) && (own.flags & flag_anonymous);
    return anonymous ? "UNKNOWN USER" : door.caller_name.c_str();
}

// The message line, typed into an empty field; false when nothing was typed.
bool read_message_line(char *line)
{
    put_text("\001_\001y\001hMessage: ");
    line[0] = '\0';
    return edit_line(line, message_max, MODE_FIELD) != 0;
}

// Asks for the message line and builds the message; false when nothing
// was typed.
bool compose_message(char (&message)[256], const char *sender, bool to_all)
{
    char line[message_max + 1];
    if (!read_message_line(line))
        return false;
    // Both texts came from callers: no control byte reaches the other node.
    std::string from = clean_text(sender, CLEAN_PLAIN);
    std::string text = clean_text(line, CLEAN_PLAIN);
    std::snprintf(message, sizeof message,
                  to_all ? "\a\001_\001w\001hNode %2d: \001g%s\001n\001g sent all nodes a message:\r\n\001w\001h\0014%s\001n\r\n"
                         : "\a\001_\001w\001hNode %2d: \001g%s\001n\001g sent you a message:\r\n\001w\001h\0014%s\001n\r\n",
                  door.this_node, from.c_str(), text.c_str());
    return true;
}

void send_to_all(const char *sender)
{
    char message[256];
    if (!compose_message(message, sender, true))
        return;
    for (int i = 1; i <= door.node_count; ++i) {
        node_record r;
        if (i == door.this_node || !read_node(i, r, false))
            continue;
        bool active = r.state == 3 || (r.state == 4 && caller_is_sysop());
        if (active && (caller_is_sysop() || !(r.flags & flag_no_messages)))
            put_node_msg(i, message);
    }
}

// Why the target cannot get a message, after telling the caller; false when
// it can.
bool target_refused(int target, const node_record &r)
{
    if (r.state != 3 && !caller_is_sysop()) {
        print_text("\r\n\001_\001w\001hNode %d is not in use.\r\n", target);
        return true;
    }
    if (target == door.this_node) {
        put_text("\r\nThere's no need to send a message to yourself.\r\n");
        return true;
    }
    if ((r.flags & flag_no_messages) && !caller_is_sysop()) {
        const char *name = (r.flags & flag_anonymous) ? "UNKNOWN USER" : username(r.user);
        print_text("\r\n\001r\001h\001iDon't bug %s.\001n\r\n", name);
        return true;
    }
    return false;
}

void send_to_one(int target, const char *sender)
{
    node_record r;
    if (!read_node(target, r, false) || target_refused(target, r))
        return;
    char message[256];
    if (compose_message(message, sender, false))
        put_node_msg(target, message);
}

} // namespace

namespace {

// The message files the caller's messages come in: the user's (where the
// board numbers its users) and the node's.
int message_files(path_text (&paths)[2])
{
    int count = 0;
    if (door.caller_number != 0)
        paths[count++] = user_msg_path(door.caller_number);
    paths[count++] = node_msg_path(door.this_node);
    return count;
}

} // namespace

bool show_messages_while_waiting(bool on)
{
    watch_written_files(nullptr, 0);
    if (!on)
        return true;
    if (!door.board.node_records) {
        note_error("this board has no node records (NODE.DAB)");
        return false;
    }
    path_text paths[2];
    int count = message_files(paths);
    const char *watched[2] = {paths[0].c_str(), paths[1].c_str()};
    if (!watch_written_files(watched, count)) {
        note_error("can't watch %s for messages: %s", paths[0].c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool messages_arrived()
{
    if (!take_written_file_change()) // nothing is watched unless show_messages_while_waiting is on
        return false;
    path_text paths[2];
    int count = message_files(paths);
    for (int i = 0; i < count; ++i)
        if (file_size(paths[i].c_str()) > 0)
            return true;
    return false; // our own emptying of a file after reading it
}

void show_arrived_messages()
{
    if (door.caller_number != 0)
        read_user_msgs(door.caller_number);
    read_node_msgs();
}

void check_messages()
{
    if (!door.board.node_records)
        return; // no node records: no flags that say a message waits
    node_record own;
    if (!read_node(door.this_node, own, false))
        return;
    if (own.flags & flag_user_msg)
        read_user_msgs(door.caller_number);
    if (own.flags & flag_node_msg)
        read_node_msgs();
    if (own.flags & flag_interrupt)
        door_exit(0);
}

void read_user_msgs(std::uint16_t user_number)
{
    path_text path = user_msg_path(user_number);
    if (file_size(path.c_str()) < 1)
        return;
    char *text = take_messages(path.c_str(), report_user_file);
    if (!text)
        return;
    node_record own;
    if (read_node(door.this_node, own, false)) {
        if (own.activity == 0 || own.activity == 10)
            put_char('\n');
        if (own.flags & flag_user_msg)
            change_node_flags(door.this_node, 0, flag_user_msg);
    }
    put_text(text);
    std::free(text);
}

bool put_user_msg(std::uint16_t user_number, const char *text)
{
    const std::string clean = clean_text(text, CLEAN_MESSAGE);
    text = clean.c_str();
    path_text path = user_msg_path(user_number);
    path_text dir = directory_of(path.c_str());
    if (!door.board.host_files_required && !directory_exists(dir.c_str())) {
        note_error("this board has no message files (%s): no message sent to user %u", dir.c_str(),
                   static_cast<unsigned>(user_number));
        return false; // optional there: nothing on the caller's line
    }
    if (!append_message(path.c_str(), text, true))
        return false;
    for (int i = 1; i <= door.node_count; ++i) {
        node_record r;
        if (read_node(i, r, false) && r.user == user_number && in_use(r) && !(r.flags & flag_user_msg))
            change_node_flags(i, flag_user_msg, 0);
    }
    return true;
}

void read_node_msgs()
{
    change_node_flags(door.this_node, 0, flag_node_msg);
    path_text path = node_msg_path(door.this_node);
    if (file_size(path.c_str()) < 1)
        return;
    char *text = take_messages(path.c_str(), report_node_file);
    if (!text)
        return;
    put_text(text);
    std::free(text);
}

bool put_node_msg(int node, const char *text)
{
    if (!door.board.node_records) {
        note_error("this board has no node records (NODE.DAB)");
        return false;
    }
    if (!node_on_board(node))
        return false; // nothing written, nothing said to the caller
    const std::string clean = clean_text(text, CLEAN_MESSAGE);
    text = clean.c_str();
    path_text path = node_msg_path(node);
    if (!append_message(path.c_str(), text, false))
        return false;
    node_record r;
    if (read_node(node, r, false) && in_use(r) && !(r.flags & flag_node_msg))
        change_node_flags(node, flag_node_msg, 0);
    return true;
}

void send_message_dialog()
{
    const char *sender = sender_name();
    fixed_text<25> sender_copy;
    sender_copy.assign(sender); // username() below may overwrite its storage
    kit.carry_text.clear();
    if (kit.default_msg_node != 0) {
        node_record r;
        if (!read_node(kit.default_msg_node, r, false) || r.state != 3)
            kit.default_msg_node = 0;
    }
    if (list_nodes(0) == 0)
        return;
    print_text("\r\n\001n\001gNumber of node to send message to, \001w\001hA\001n\001gll, or \001w\001hQ\001n\001guit [%u]: "
               "\001w\001h",
               kit.default_msg_node);
    char choices[] = "QA";
    int choice = get_choice(choices, door.node_count);
    if (choice == 'Q')
        return;
    if (choice == 'A') {
        send_to_all(sender_copy.c_str());
        return;
    }
    int target = kit.default_msg_node;
    if (choice & 0x8000) {
        target = choice & 0x7FFF;
        kit.default_msg_node = static_cast<std::uint8_t>(target);
    }
    if (target == 0 || target > door.node_count)
        return;
    send_to_one(target, sender_copy.c_str());
}

} // namespace doorkit

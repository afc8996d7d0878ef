// Node records in NODE.DAB (15 bytes a node, little-endian), their status
// lines and the list of who is on line.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

namespace {

constexpr int node_read_attempts = 100;
// Another node holds a record only for the moment of its update: after ten
// immediate attempts, wait a millisecond between attempts so that it gets
// the processor to finish. A hundred attempts thus span about 90 ms.
constexpr int node_read_immediate_attempts = 10;
constexpr std::int64_t node_read_pause_ns = 1000000;
constexpr std::int64_t node_look_wait_ns = 90 * node_read_pause_ns;
constexpr std::uint8_t ATTR_LABEL = 15;
constexpr std::uint8_t ATTR_TEXT = 2;
constexpr std::uint8_t ATTR_NAME = 10;
constexpr std::uint8_t ATTR_ERRORS = 0x8C;

long record_offset(int node) { return static_cast<long>(static_cast<std::uint8_t>(node) - 1) * node_record_size; }

std::uint16_t get16(const unsigned char *b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

void put16(unsigned char *b, std::uint16_t v)
{
    b[0] = static_cast<unsigned char>(v & 0xFF);
    b[1] = static_cast<unsigned char>(v >> 8);
}

void decode(const unsigned char *b, node_record &r)
{
    r.state = b[0];
    r.error_count = b[1];
    r.activity = b[2];
    r.user = get16(b + 3);
    r.speed = get16(b + 5);
    r.flags = get16(b + 7);
    r.detail = get16(b + 9);
    r.extra = static_cast<std::uint32_t>(get16(b + 11)) | (static_cast<std::uint32_t>(get16(b + 13)) << 16);
}

void encode(const node_record &r, unsigned char *b)
{
    b[0] = r.state;
    b[1] = r.error_count;
    b[2] = r.activity;
    put16(b + 3, r.user);
    put16(b + 5, r.speed);
    put16(b + 7, r.flags);
    put16(b + 9, r.detail);
    put16(b + 11, static_cast<std::uint16_t>(r.extra & 0xFFFF));
    put16(b + 13, static_cast<std::uint16_t>(r.extra >> 16));
}

// A record that NODE.DAB does not hold (wholly) is not there: no attempt
// can read it, so none is made.
// A board without NODE.DAB: the door's to know (error_text), not the
// caller's.
bool board_keeps_nodes()
{
    if (door.board.node_records)
        return true;
    note_error("this board has no node records (NODE.DAB)");
    return false;
}

bool record_missing(int node)
{
    struct stat st;
    return fstat(kit.node_handle, &st) == 0 && st.st_size < record_offset(node) + node_record_size;
}

// The first missing record of the run is reported; a drop file that counts
// more nodes than NODE.DAB holds would otherwise give a line for each.
void report_missing_record(int node)
{
    if (kit.node_missing_reported)
        return;
    kit.node_missing_reported = true;
    tell_operator("NODE.DAB holds no record for node %d", node);
    print_text("\aNODE.DAB holds no record for node %d\r\n", node);
}

// Writes the whole record, going on after a short count.
bool write_record_bytes(const unsigned char *bytes, long offset)
{
    std::size_t done = 0;
    while (done < node_record_size) {
        long n = file_io.pwrite(kit.node_handle, bytes + done, node_record_size - done,
                                offset + static_cast<long>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t first_record_at(long offset) { return static_cast<std::size_t>(offset) / node_record_size; }

// Every record of the range, as read whole, for later looks.
void remember_records(long offset, const unsigned char *bytes, std::size_t len)
{
    std::size_t first = first_record_at(offset);
    for (std::size_t i = 0; i < len / node_record_size && first + i < 255; ++i) {
        std::memcpy(kit.node_reads + (first + i) * node_record_size, bytes + i * node_record_size,
                    node_record_size);
        kit.node_read_known[first + i] = true;
    }
}

// The remembered records of the range; false when one was never read whole.
bool recall_records(long offset, unsigned char *bytes, std::size_t len)
{
    std::size_t first = first_record_at(offset), count = len / node_record_size;
    for (std::size_t i = first; i < first + count; ++i)
        if (i >= 255 || !kit.node_read_known[i])
            return false;
    std::memcpy(bytes, kit.node_reads + first * node_record_size, len);
    return true;
}

// The locked read: an exclusive lock on the bytes, kept for write_node.
bool read_locked(long offset, unsigned char *bytes, std::size_t len)
{
    long span = static_cast<long>(len);
    if (lock_range(kit.node_handle, offset, span) != SHARE_OK)
        return false;
    bool whole = read_at(kit.node_handle, offset, reinterpret_cast<char *>(bytes), len) == len;
    if (!whole)
        unlock_range(kit.node_handle, offset, span);
    else
        remember_records(offset, bytes, len);
    return whole;
}

// A look without the exclusive lock waits for a shared lock on the bytes,
// up to the locked read's whole time and woken the moment a writer lets
// go: a plain read could catch a writer half-way through a record, with
// half of each. When another node keeps a record locked all that time, the
// look gives the record as this run last read it whole, or, never having
// read it, says the record is busy. (This process never looks at a range
// it holds for write_node: both locks belong to the same open file, and
// the shared one would take the other's place.)
bool look_at(long offset, unsigned char *bytes, std::size_t len)
{
    long span = static_cast<long>(len);
    share_result shared = platform.wait_lock_range(kit.node_handle, offset, span, false, node_look_wait_ns);
    if (shared != SHARE_OK) {
        if (recall_records(offset, bytes, len))
            return true;
        errno = shared == SHARE_DENIED ? EBUSY : errno;
        return false;
    }
    bool whole = read_at(kit.node_handle, offset, reinterpret_cast<char *>(bytes), len) == len;
    unlock_range(kit.node_handle, offset, span);
    if (whole)
        remember_records(offset, bytes, len);
    return whole;
}

// Up to 100 attempts at the locked read; a look waits as look_at does.
bool read_records(long offset, unsigned char *bytes, std::size_t len, bool lock)
{
    if (!lock)
        return look_at(offset, bytes, len);
    for (int attempt = 0; attempt < node_read_attempts; ++attempt) {
        if (attempt >= node_read_immediate_attempts)
            platform.sleep_ns(node_read_pause_ns);
        if (read_locked(offset, bytes, len))
            return true;
    }
    return false;
}

// The records of every node that NODE.DAB holds, in one read under one
// shared lock; the number of records read.
int read_all_records(unsigned char *bytes)
{
    std::size_t len = static_cast<std::size_t>(door.node_count) * node_record_size;
    struct stat st;
    if (fstat(kit.node_handle, &st) == 0 && static_cast<std::size_t>(st.st_size) < len)
        len = static_cast<std::size_t>(st.st_size) / node_record_size * node_record_size;
    if (len == 0 || !read_records(0, bytes, len, false))
        return 0;
    return static_cast<int>(len / node_record_size);
}

bool viewer_is_sysop() { return door.caller_level >= 90; }

const char *external_program_name(std::uint16_t detail)
{
    unsigned index = detail - 1u;
    if (index >= door.xtrn_count || !door.xtrn_names || door.xtrn_names[index][0] == '\0')
        return "external program";
    return door.xtrn_names[index];
}

void put_activity(const node_record &r)
{
    static const char *const plain[] = {
        "at main menu", "reading messages", "reading mail", "sending mail", "reading text files",
        "reading sent mail", "posting message", "posting auto-message", nullptr, "changing defaults",
        "at transfer menu", "downloading", "uploading", "transferring bidirectional", "listing files",
        "logging on", nullptr, nullptr, nullptr, "in chat section", "performing sysop activities",
        "transferring QWK packet",
    };
    switch (r.activity) {
    case 8:
        if (r.detail == 0)
            put_text("at external program menu");
        else
            print_text("running %s", external_program_name(r.detail));
        return;
    case 16: print_text("in local chat with %s", door.sysop_name.c_str()); return;
    case 17:
        if (r.detail == 0) {
            put_text("in multinode global chat channel");
            return;
        }
        print_text("in multinode chat channel %d", r.detail & 0xFF);
        if (r.detail & 0x1F00)
            put_char('*');
        return;
    case 18: print_text("chatting with %s", door.chat_name.c_str()); return;
    case 22: print_text("in private chat with node %u", r.detail); return;
    case 23: print_text("paging node %u for private chat", r.detail); return;
    case 24: print_text("retrieving from device #%d", r.detail); return;
    default: break;
    }
    if (r.activity < sizeof plain / sizeof plain[0] && plain[r.activity])
        put_text(plain[r.activity]);
    else
        print_text("%d", r.activity);
}

// The arrival time on the 12-hour clock: 00:xx is 12:xx am, 12:xx is
// 12:xx pm.
void put_eta(std::uint16_t detail)
{
    int h = detail / 60;
    int hour = h > 12 ? h - 12 : h == 0 ? 12 : h;
    print_text(" ETA %02d:%02d %s", hour, detail % 60, h >= 12 ? "pm" : "am");
}

void put_user_line(const node_record &r)
{
    set_attr(ATTR_NAME);
    bool hidden = (r.flags & flag_anonymous) && !viewer_is_sysop();
    print_text("%s", hidden ? "UNKNOWN USER" : username(r.user));
    set_attr(ATTR_TEXT);
    put_char(' ');
    put_activity(r);
    if (r.speed == 0)
        put_text(" locally");
    else
        print_text(" at %ubps", r.speed);
    if (r.activity == 11)
        put_eta(r.detail);
}

// Writes the letters whose bits are set, in the order given.
struct flag_letter {
    std::uint16_t bits;
    char letter;
};

void put_flag_letters(std::uint16_t flags, const flag_letter *letters, int count)
{
    for (int i = 0; i < count; ++i)
        if (flags & letters[i].bits)
            put_char(static_cast<unsigned char>(letters[i].letter));
}

void put_flag_groups(const node_record &r)
{
    static const flag_letter everyone[] = {{0x0020, 'A'}, {0x0002, 'L'}, {0x0808, 'M'}, {0x0010, 'P'}};
    if (r.flags & 0x083A) {
        put_text(" (");
        put_flag_letters(r.flags, everyone, 4);
        put_text(")");
    }
    if (!viewer_is_sysop() || !((r.flags & 0x03C5) || r.state == 4))
        return;
    static const flag_letter first[] = {{0x0001, 'A'}, {0x0004, 'I'}, {0x0080, 'R'}, {0x0040, 'U'}};
    static const flag_letter last[] = {{0x0100, 'E'}, {0x0200, 'D'}};
    put_text(" [");
    put_flag_letters(r.flags, first, 4);
    if (r.state == 4)
        put_char('Q');
    put_flag_letters(r.flags, last, 2);
    put_text("]");
}

void put_state(const node_record &r)
{
    switch (r.state) {
    case 0: put_text("Waiting for call"); break;
    case 1: put_text("At logon prompt"); break;
    case 2:
        set_attr(ATTR_NAME);
        put_text("New user");
        set_attr(ATTR_TEXT);
        put_text(" applying for access ");
        if (r.speed == 0)
            put_text("Locally");
        else
            print_text("at %ubps", r.speed);
        break;
    case 3: put_user_line(r); break;
    case 4:
        if (viewer_is_sysop())
            put_user_line(r);
        else
            put_text("Waiting for call");
        break;
    case 5: put_text("Offline"); break;
    case 6: put_text("Networking"); break;
    case 7: put_text("Waiting for all nodes to become inactive"); break;
    case 8: put_text("Running external event"); break;
    case 9: print_text("Waiting for node %d to finish external event", r.detail); break;
    default: break;
    }
}

bool listed_as_active(const node_record &r) { return r.state == 3 || (r.state == 4 && viewer_is_sysop()); }

} // namespace

bool node_number_valid(int node)
{
    if (node >= 1 && node <= 255)
        return true;
    note_error("no node %d: nodes are 1 to 255", node);
    return false;
}

bool node_on_board(int node)
{
    if (!node_number_valid(node))
        return false;
    if (door.node_count == 0 || node <= door.node_count)
        return true;
    note_error("no node %d on this board: its nodes are 1 to %d", node, door.node_count);
    return false;
}

// Up to 100 attempts; a failure leaves no lock behind.
bool read_node(int node, node_record &record, bool lock)
{
    if (!board_keeps_nodes() || !node_number_valid(node))
        return false;
    if (record_missing(node)) {
        report_missing_record(node);
        return false;
    }
    unsigned char bytes[node_record_size];
    if (read_records(record_offset(node), bytes, sizeof bytes, lock)) {
        decode(bytes, record);
        return true;
    }
    tell_operator_failure("can't lock and read the record of node", std::to_string(node).c_str(), errno);
    print_text("\aError unlocking and reading NODE.DAB\r\n");
    return false;
}

// A write that fails part-way puts the record's old bytes back, so that
// other nodes never read half of each.
bool write_node(int node, const node_record &record)
{
    if (!board_keeps_nodes() || !node_number_valid(node))
        return false;
    long offset = record_offset(node);
    unsigned char old_bytes[node_record_size];
    bool have_old = read_at(kit.node_handle, offset, reinterpret_cast<char *>(old_bytes), sizeof old_bytes) ==
                    sizeof old_bytes;
    unsigned char bytes[node_record_size];
    encode(record, bytes);
    bool written = write_record_bytes(bytes, offset);
    if (!written && have_old)
        write_record_bytes(old_bytes, offset);
    if (written)
        remember_records(offset, bytes, sizeof bytes);
    unlock_range(kit.node_handle, offset, node_record_size);
    if (!written) {
        tell_operator_failure("can't write the NODE.DAB record of node", std::to_string(node).c_str(), errno);
        print_text("\aError writing NODE.DAB for node %u\r\n", static_cast<unsigned>(node));
    }
    return written;
}

bool change_node_flags(int node, std::uint16_t set, std::uint16_t clear)
{
    node_record record;
    if (!read_node(node, record, true))
        return false;
    record.flags = static_cast<std::uint16_t>((record.flags | set) & ~clear);
    return write_node(node, record);
}

void print_node_status(int node, node_record record)
{
    set_attr(ATTR_LABEL);
    print_text("Node %2d: ", node);
    set_attr(ATTR_TEXT);
    put_state(record);
    put_flag_groups(record);
    if (record.error_count != 0 && viewer_is_sysop()) {
        set_attr(ATTR_ERRORS);
        print_text(" %d error%s", record.error_count, record.error_count > 1 ? "s" : "");
    }
    put_char('\n');
}

// The records come from one read of NODE.DAB and the names of the callers
// on them from one open of the name file, both before the first line is
// written, so nothing is held open while a full screen waits for a key. A
// record past what the read returned is read on its own, with the retries
// and the message of read_node, where its line would be.
void show_no_node_list() { put_text("\001n\001gThis board offers no node list or messages."); }

std::uint16_t list_nodes(int include_self)
{
    if (!board_keeps_nodes()) {
        show_no_node_list(); // the hot keys' line, as a line of its own
        put_text("\r\n");
        return 0;
    }
    unsigned char bytes[255 * node_record_size];
    int records = read_all_records(bytes);
    std::uint16_t users[255];
    for (int i = 0; i < records; ++i) {
        node_record r;
        decode(bytes + i * node_record_size, r);
        users[i] = r.state == 3 || r.state == 4 ? r.user : 0;
    }
    begin_username_batch(users, records);

    put_char('\n');
    std::uint16_t count = 0;
    for (int i = 1; i <= door.node_count; ++i) {
        node_record record;
        if (i <= records)
            decode(bytes + (i - 1) * node_record_size, record);
        else if (!read_node(i, record, false))
            continue;
        if (i == door.this_node) {
            if (include_self)
                print_node_status(i, record);
            continue;
        }
        if (!listed_as_active(record))
            continue;
        print_node_status(i, record);
        ++count;
        if (kit.default_msg_node == 0)
            kit.default_msg_node = static_cast<std::uint8_t>(i);
    }
    if (count == 0)
        put_text("\001nNo other active nodes.\r\n");
    end_username_batch();
    return count;
}

} // namespace doorkit

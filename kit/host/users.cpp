// The user-name file USER/NAME.DAT (fixed records: the name padded with
// 0x03, then CR LF) and two small services: showing a text file and
// writing a number with thousands separators.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

fixed_text<25> looked_up_name;

namespace {

constexpr std::size_t name_bytes = 25;
constexpr char name_fill = 0x03;
// The most that one read takes on this platform: a longer file cannot be
// read whole in the one read that printfile makes, so it is refused.
constexpr std::size_t printfile_max = 0x7FFFF000;

bool same_name(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return *a == *b;
}

std::uint32_t record_offset(std::uint16_t number)
{
    return static_cast<std::uint32_t>(number - 1) * (kit.name_width + 2u);
}

// A name from the `got` bytes (at most name_bytes) that the file holds at
// its record: "UNKNOWN USER" past the end of the file, "DELETED USER" for
// an empty record.
void decode_name(const char *record, std::size_t got, fixed_text<25> &name)
{
    if (got == 0) {
        name.assign("UNKNOWN USER");
        return;
    }
    char bytes[name_bytes + 1];
    std::memcpy(bytes, record, got);
    bytes[got] = '\0';
    char *fill = std::strchr(bytes, name_fill);
    if (fill)
        *fill = '\0';
    name.assign(bytes[0] == '\0' ? "DELETED USER" : bytes);
}

void read_name_record(int fd, std::uint16_t number, fixed_text<25> &name)
{
    char bytes[name_bytes];
    decode_name(bytes, read_at(fd, record_offset(number), bytes, name_bytes), name);
}

// Names read ahead by a batch, in the order of their numbers; a list has
// at most one per node.
struct batched_name {
    std::uint16_t number;
    fixed_text<25> name;
};
batched_name batch[255];
int batch_size = 0;
int batch_depth = 0;
// Records that lie close together come in one read of at most this much.
char batch_window[32768];

const batched_name *batched(std::uint16_t number)
{
    int low = 0, high = batch_size;
    while (low < high) {
        int mid = (low + high) / 2;
        if (batch[mid].number < number)
            low = mid + 1;
        else
            high = mid;
    }
    return low < batch_size && batch[low].number == number ? &batch[low] : nullptr;
}

// Batch entries from..to-1 (sorted) are read with one read from the record
// of the first to the end of the last name.
void read_batch_window(int fd, int from, int to)
{
    std::uint32_t start = record_offset(batch[from].number);
    std::size_t len = record_offset(batch[to - 1].number) - start + name_bytes;
    std::size_t got = read_at(fd, start, batch_window, len);
    for (int i = from; i < to; ++i) {
        std::size_t at = record_offset(batch[i].number) - start;
        std::size_t here = got > at ? got - at : 0;
        decode_name(batch_window + at, here < name_bytes ? here : name_bytes, batch[i].name);
    }
}

void add_to_batch(std::uint16_t number)
{
    if (number == 0 || batch_size == 255 || batched(number))
        return;
    int at = batch_size++;
    for (; at > 0 && batch[at - 1].number > number; --at)
        batch[at].number = batch[at - 1].number;
    batch[at].number = number;
}

} // namespace

void begin_username_batch(const std::uint16_t *numbers, int count)
{
    if (batch_depth++ > 0)
        return; // a list inside a list: the outer batch serves both
    batch_size = 0;
    if (!door.board.user_names)
        return; // username answers without the file
    path_text path = name_file_path();
    int fd;
    if (open_shared(path.c_str(), O_RDONLY, false, &fd) != SHARE_OK)
        return;
    for (int i = 0; i < count; ++i)
        add_to_batch(numbers[i]);
    for (int from = 0; from < batch_size;) {
        int to = from + 1;
        while (to < batch_size &&
               record_offset(batch[to].number) - record_offset(batch[from].number) + name_bytes <= sizeof batch_window)
            ++to;
        read_batch_window(fd, from, to);
        from = to;
    }
    close(fd);
}

void end_username_batch()
{
    if (batch_depth > 0 && --batch_depth == 0)
        batch_size = 0;
}

const char *username(std::uint16_t number)
{
    looked_up_name.assign("UNKNOWN USER");
    if (number == 0) {
        put_text("\ausername: called with zero usernumber\r\n");
        return looked_up_name.c_str();
    }
    if (const batched_name *known = batched(number)) {
        looked_up_name = known->name;
        return looked_up_name.c_str();
    }
    if (!door.board.user_names)
        return looked_up_name.c_str();
    path_text path = name_file_path();
    int fd = nopen(path.c_str(), ACCESS_READ);
    if (fd < 0) {
        tell_operator_failure("can't open", path.c_str(), errno);
        print_text("\ausername: couldn't open %s\r\n", path.c_str());
        return looked_up_name.c_str();
    }
    read_name_record(fd, number, looked_up_name);
    close(fd);
    return looked_up_name.c_str();
}

std::uint16_t usernumber(const char *name)
{
    if (!door.board.user_names)
        return 0;
    path_text path = name_file_path();
    int fd = nopen(path.c_str(), ACCESS_READ);
    std::FILE *stream = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!stream) {
        if (fd >= 0)
            close(fd);
        tell_operator_failure("can't open", path.c_str(), errno);
        print_text("\ausernumber: couldn't open %s\r\n", path.c_str());
        return 0;
    }
    std::size_t record_size = kit.name_width + 2u;
    char record[64];
    for (std::uint16_t number = 1; std::fread(record, 1, record_size, stream) == record_size; ++number) {
        char candidate[name_bytes + 1];
        std::memcpy(candidate, record, name_bytes);
        candidate[name_bytes] = '\0';
        trim_line(candidate);
        if (same_name(candidate, name)) {
            std::fclose(stream);
            return number;
        }
    }
    std::fclose(stream);
    return 0;
}

void printfile(char *path)
{
    for (char *p = path; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);
    put_char('\n');
    // The upper-cased name first, then the name in the case it has here.
    path_text found = host_path("", path);
    int fd = nopen(found.c_str(), ACCESS_READ);
    if (fd < 0) {
        print_text("File not Found: %s\r\n", path);
        return;
    }
    off_t length = lseek(fd, 0, SEEK_END);
    std::size_t size = static_cast<std::size_t>(length < 0 ? 0 : length);
    if (size > printfile_max) {
        close(fd);
        print_text("\a\r\nPRINTFILE: Error reading %zu bytes from %s.\r\n", size, path);
        return;
    }
    char *text = static_cast<char *>(std::malloc(size + 1));
    if (!text) {
        close(fd);
        print_text("\a\r\nPRINTFILE: Error allocating %zu bytes of memory for %s.\r\n", size + 1, path);
        return;
    }
    std::size_t got = read_at(fd, 0, text, size);
    text[got] = '\0';
    close(fd);
    put_text(text);
    kit.output_aborted = 0;
    std::free(text);
}

char *format_thousands(std::uint32_t value, char *out)
{
    char digits[11];
    int count = std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
    int commas = (count - 1) / 3;
    int at = count + commas;
    out[at] = '\0';
    for (int i = count - 1, copied = 0; i >= 0; --i) {
        out[--at] = digits[i];
        if (++copied % 3 == 0 && i > 0)
            out[--at] = ',';
    }
    return out;
}

} // namespace doorkit

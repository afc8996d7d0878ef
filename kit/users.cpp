// The user-name file USER/NAME.DAT (fixed records: the name padded with
// 0x03, then CR LF) and two small services: showing a text file and
// writing a number with thousands separators.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "door.h"

// Holds the result of username(), which returns a pointer into it. The next call overwrites the
// text, so a caller that needs two names must copy the first.
fixed_text<25> looked_up_name;

namespace {

constexpr std::size_t name_bytes = 25;
constexpr char name_fill = 0x03;

// Folds only ASCII a to z, so bytes from 128 up must match exactly. The loop stops at the shorter
// string's end, and the last test then rejects a mere prefix.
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

} // namespace

const char *username(std::uint16_t number)
{
    // Set first, so that each early return below already has its answer in place.
    looked_up_name.assign("UNKNOWN USER");
    if (number == 0) {
        put_text("\ausername: called with zero usernumber\r\n");
        return looked_up_name.c_str();
    }
    if (board_without_name_file())
        return looked_up_name.c_str();
    path_text path = name_file_path();
    int fd = nopen(path.c_str(), ACCESS_READ);
    if (fd < 0) {
        print_text("\ausername: couldn't open %s\r\n", path.c_str());
        return looked_up_name.c_str();
    }
    // Records count from 1 and carry two bytes of CR LF: with a width of 25, user 3 starts at 2 *
    // 27 = 54.
    std::uint32_t offset = static_cast<std::uint32_t>(number - 1) * (door.name_width + 2u);
    off_t length = lseek(fd, 0, SEEK_END);
    // An offset equal to the length gets past this test, but the read then finds nothing and the
    // name stays unknown.
    if (length < 0 || offset > static_cast<std::uint32_t>(length)) {
        close(fd);
        return looked_up_name.c_str();
    }
    char name[name_bytes + 1] = {};
    std::size_t got = read_at(fd, offset, name, name_bytes);
    close(fd);
    if (got == 0)
        return looked_up_name.c_str();
    name[got] = '\0';
    char *fill = std::strchr(name, name_fill);
    if (fill)
        *fill = '\0';
    // A record whose first byte is the fill is cut to an empty string, which marks a deleted user.
    if (name[0] == '\0')
        looked_up_name.assign("DELETED USER");
    else
        looked_up_name.assign(name);
    return looked_up_name.c_str();
}

// Reads the records in order and returns the number of the first match, ignoring ASCII case. A
// return of 0 means no match, no name file or a failed open; a partial record at the end stops the
// search.
std::uint16_t usernumber(const char *name)
{
    if (board_without_name_file())
        return 0;
    path_text path = name_file_path();
    int fd = nopen(path.c_str(), ACCESS_READ);
    std::FILE *stream = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!stream) {
        // When fdopen fails the descriptor is still ours to close; once it succeeds, fclose closes
        // both.
        if (fd >= 0)
            close(fd);
        print_text("\ausernumber: couldn't open %s\r\n", path.c_str());
        return 0;
    }
    std::size_t record_size = door.name_width + 2u;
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

// Upper-cases the caller's own string, so path must be writable and stays changed afterwards.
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
    // One byte more than the file for the closing NUL; if the seek fails the size is 1 and the
    // text is empty.
    std::uint32_t size = static_cast<std::uint32_t>(length < 0 ? 0 : length) + 1;
    char *text = static_cast<char *>(std::malloc(size));
    if (!text) {
        close(fd);
        print_text("\a\r\nPRINTFILE: Error allocating %lu bytes of memory for %s.\r\n",
                   static_cast<unsigned long>(size), path);
        return;
    }
    std::size_t got = read_at(fd, 0, text, size - 1);
    text[got] = '\0';
    close(fd);
    put_text(text);
    door.output_aborted = 0;
    std::free(text);
}

// Fills out from the right so that commas fall every three digits: 1234567 has 7 digits and 2
// commas, so the NUL goes to out[9]. The largest value, 4,294,967,295, needs 14 bytes with the
// NUL.
char *format_thousands(std::uint32_t value, char *out)
{
    char digits[11];
    int count = std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
    int commas = (count - 1) / 3;
    int at = count + commas;
    out[at] = '\0';
    for (int i = count - 1, copied = 0; i >= 0; --i) {
        out[--at] = digits[i];
        // The test on i keeps a comma from leading when the digits divide evenly, as in 123,456.
        if (++copied % 3 == 0 && i > 0)
            out[--at] = ',';
    }
    return out;
}

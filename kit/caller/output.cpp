// Attribute-coded output: every byte to the caller passes put_char, which
// counts the rows each line takes on the caller's screen, keeps the
// current-line record and pauses a full screen.
//
// Escape sequences sent from here:
//   ESC [0m        all attributes off (back to white on black)
//   ESC [5m        blink on
//   ESC [1m        high intensity on
//   ESC [30m..37m  foreground colour (ANSI colour digit)
//   ESC [40m..47m  background colour (ANSI colour digit)
//   ESC [2J        clear the screen
//   ESC [1;1H      cursor to the top left corner (after the clear: today's
//                  terminals leave the cursor where it was on ESC [2J)
//   ESC [nC        cursor right by n columns
//   ESC [r;cH      cursor to row r, column c (move_cursor)
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

line_record current_line;

namespace {


// PC colour number to ANSI colour digit.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const char pause_prompt[] = "\001_\001r\001h[Hit a key] ";

bool has_ansi() { return (door.caller_term & TERM_ANSI) != 0; }
bool has_colour() { return (door.caller_term & TERM_COLOR) != 0; }

// An escape sequence on its way to the caller takes no column; the cursor
// moves it makes are followed.
struct escape_state {
    enum { NONE, ESCAPE, CONTROL } step = NONE;
    int params[2] = {0, 0};
    int count = 0;
};
escape_state escape;

int screen_cols()
{
    int cols = line_cols();
    return cols > 0 ? cols : 80;
}

void end_control_sequence(unsigned char final, int cols)
{
    int first = escape.params[0] > 0 ? escape.params[0] : 1;
    if (final == 'C')
        kit.line_column = static_cast<std::uint16_t>(std::min(kit.line_column + first, cols));
    else if (final == 'H' || final == 'f')
        kit.line_column = static_cast<std::uint16_t>(std::min(std::max(escape.params[1], 1), cols) - 1);
    escape.step = escape_state::NONE;
}

// True for a byte of an escape sequence, which it then follows.
bool follow_escape(unsigned char ch, int cols)
{
    switch (escape.step) {
    case escape_state::NONE:
        if (ch != 0x1b)
            return false;
        escape = {};
        escape.step = escape_state::ESCAPE;
        return true;
    case escape_state::ESCAPE:
        escape.step = ch == '[' ? escape_state::CONTROL : escape_state::NONE;
        return true;
    case escape_state::CONTROL:
        if (std::isdigit(ch) && escape.count < 2)
            escape.params[escape.count] = std::min(escape.params[escape.count] * 10 + (ch - '0'), 9999);
        else if (ch == ';')
            ++escape.count;
        else if (ch >= 0x40 && ch <= 0x7e)
            end_control_sequence(ch, cols);
        return true;
    }
    return false;
}

bool takes_a_column(unsigned char ch) { return ch >= 32 && ch != 127; }

// A character written at the end of a full row goes on in the next: the
// terminal wraps it there.
bool wraps_to_next_row(unsigned char ch, int cols)
{
    return escape.step == escape_state::NONE && takes_a_column(ch) && kit.line_column >= cols;
}

void next_row()
{
    ++kit.line_count;
    kit.line_column = 0;
}

void follow_cursor(unsigned char ch, int cols)
{
    if (follow_escape(ch, cols))
        return;
    switch (ch) {
    case '\n': next_row(); break; // sent as CR LF
    case '\r': kit.line_column = 0; break;
    case '\f': kit.line_count = 0; kit.line_column = 0; break;
    case '\b':
        if (kit.line_column != 0)
            --kit.line_column;
        break;
    case '\t': kit.line_column = static_cast<std::uint16_t>(std::min((kit.line_column / 8 + 1) * 8, cols)); break;
    default:
        if (!takes_a_column(ch))
            break;
        if (kit.line_column >= cols)
            next_row();
        ++kit.line_column;
        break;
    }
}

void record_byte(unsigned char ch, int cols)
{
    follow_cursor(ch, cols);
    switch (ch) {
    case '\n':
    case '\f':
        current_line.line_len = 0;
        break;
    case '\b':
        if (current_line.line_len != 0)
            --current_line.line_len;
        break;
    default:
        if (current_line.line_len == 0)
            current_line.line_start_attr = kit.current_attr;
        if (current_line.line_len >= line_record_size)
            current_line.line_len = 0;
        current_line.line_text[current_line.line_len++] = static_cast<char>(ch);
        break;
    }
}

// Once the door is on its way out nothing may wait for a key.
bool paging_stopped = false;

// Output held back by hold_output; a hold that outgrows this goes out
// unpaged so far, in order, and goes on holding.
char held[8192];
std::size_t held_len = 0;
bool holding = false;

} // namespace

int caller_screen_rows()
{
    int line = line_rows();
    int drop = door.caller_rows;
    if (line > 0 && (drop < 1 || drop > line))
        return line > max_screen_rows ? max_screen_rows : line;
    return drop;
}

namespace {

// With fewer than two rows every byte would complete a screen: no paging.
void page_if_full()
{
    if (paging_stopped)
        return;
    int rows = caller_screen_rows();
    if (rows >= 2 && kit.line_count == rows - 1) {
        kit.line_count = 0;
        pause_screen();
    }
}

std::uint8_t monochrome(std::uint8_t a)
{
    if (a & ATTR_FOREGROUND)
        a |= ATTR_FOREGROUND;
    if (a & ATTR_BACKGROUND)
        a |= ATTR_BACKGROUND;
    if ((a & ATTR_FOREGROUND) == ATTR_FOREGROUND && (a & ATTR_BACKGROUND) == ATTR_BACKGROUND)
        a &= static_cast<std::uint8_t>(~ATTR_FOREGROUND);
    return a;
}

void set_foreground(int pc_colour)
{
    set_attr(static_cast<std::uint8_t>((kit.current_attr & 0xF8) | pc_colour));
}

void set_background(int ansi_bits)
{
    set_attr(static_cast<std::uint8_t>((kit.current_attr & 0x8F) | ansi_bits));
}

void move_right(unsigned count)
{
    if (has_ansi()) {
        print_text("\x1b[%uC", count);
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        put_char(' ');
}

void send_unpaged(const char *bytes, std::size_t len)
{
    int cols = screen_cols();
    for (std::size_t i = 0; i < len; ++i) {
        out_byte(static_cast<unsigned char>(bytes[i]));
        record_byte(static_cast<unsigned char>(bytes[i]), cols);
    }
}

void hold_byte(unsigned char ch)
{
    if (held_len == sizeof held) {
        send_unpaged(held, held_len);
        held_len = 0;
    }
    held[held_len++] = static_cast<char>(ch);
}

} // namespace

void put_char(unsigned char ch)
{
    if (holding) {
        hold_byte(ch);
        return;
    }
    int cols = screen_cols();
    if (wraps_to_next_row(ch, cols)) {
        next_row(); // counted before the character, so a full screen pauses first
        page_if_full();
    }
    std::int16_t rows_before = kit.line_count;
    out_byte(ch);
    record_byte(ch, cols);
    if (kit.line_count != rows_before) // only a new row can fill the screen
        page_if_full();
}

void stop_paging() { paging_stopped = true; }

void restart_page_count() { kit.line_count = 0; }

bool take_output_abort()
{
    bool aborted = kit.output_aborted != 0;
    kit.output_aborted = 0;
    return aborted;
}

void hold_output() { holding = true; }

void release_output()
{
    if (!holding)
        return;
    holding = false;
    std::size_t len = held_len;
    held_len = 0;
    for (std::size_t i = 0; i < len; ++i)
        put_char(static_cast<unsigned char>(held[i]));
}

void end_caller_output()
{
    holding = false;
    send_unpaged(held, held_len);
    held_len = 0;
    // Raw, so that neither the abort flag nor a hold can keep it back.
    if (has_ansi() && kit.current_attr != ATTR_NORMAL) {
        out_bytes("\x1b[0m", 4);
        kit.current_attr = ATTR_NORMAL;
    }
}

void put_text(const char *str)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(str); *p; ++p) {
        if (kit.output_aborted)
            return;
        if (*p == 0x01) {
            if (p[1] == '\0')
                return;
            ++p;
            apply_code(*p);
            continue;
        }
        put_char(*p);
    }
}

void put_raw(const char *str)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(str); *p; ++p)
        put_char(*p);
}

void vformat_text(formatted_text &out, const char *format, std::va_list args)
{
    int n = std::vsnprintf(out.bytes, sizeof out.bytes, format, args);
    if (n < 0) {
        out.bytes[0] = '\0';
        n = 0;
    }
    out.len = static_cast<std::size_t>(n) < sizeof out.bytes ? static_cast<std::size_t>(n) : sizeof out.bytes - 1;
}

// Formatted text longer than the buffer is cut at the buffer's end.
void vprint_text(const char *format, va_list args)
{
    formatted_text text;
    vformat_text(text, format, args);
    put_text(text.bytes);
}

void print_text(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vprint_text(format, args);
    va_end(args);
}

void print_raw(const char *format, ...)
{
    formatted_text text;
    va_list args;
    va_start(args, format);
    vformat_text(text, format, args);
    va_end(args);
    put_raw(text.bytes);
}

void console_print(const char *format, ...)
{
    formatted_text text;
    va_list args;
    va_start(args, format);
    vformat_text(text, format, args);
    va_end(args);
    out_bytes(text.bytes, text.len);
}

std::size_t visible_length(const char *str)
{
    std::size_t count = 0;
    for (const char *p = str; *p; ++p) {
        if (*p == 0x01) {
            if (p[1] == '\0')
                break;
            ++p;
            continue;
        }
        ++count;
    }
    return count;
}

void set_attr(std::uint8_t attr)
{
    if (!has_ansi())
        return;
    std::uint8_t a = has_colour() ? attr : monochrome(attr);
    std::uint8_t cur = kit.current_attr;
    if (a == cur)
        return;
    bool reset = (!(a & ATTR_BRIGHT) && (cur & ATTR_BRIGHT)) ||
                 (!(a & ATTR_BLINK) && (cur & ATTR_BLINK)) || a == ATTR_NORMAL;
    if (reset) {
        print_text("\x1b[0m");
        cur = ATTR_NORMAL;
    }
    if (a != ATTR_NORMAL) {
        if ((a & ATTR_BLINK) && !(cur & ATTR_BLINK))
            print_text("\x1b[5m");
        if ((a & ATTR_BRIGHT) && !(cur & ATTR_BRIGHT))
            print_text("\x1b[1m");
        if ((a & ATTR_FOREGROUND) != (cur & ATTR_FOREGROUND))
            print_text("\x1b[3%dm", ansi_colour[a & ATTR_FOREGROUND]);
        if ((a & ATTR_BACKGROUND) != (cur & ATTR_BACKGROUND))
            print_text("\x1b[4%dm", ansi_colour[(a & ATTR_BACKGROUND) >> 4]);
    }
    kit.current_attr = a;
}

bool is_kit_code_letter(unsigned char code)
{
    return code != 0 && std::strchr("-01234567BCGHIKLMNPRWY_", std::toupper(code)) != nullptr;
}

void apply_code(unsigned char code)
{
    if (code >= 127) {
        move_right(code - 127u);
        return;
    }
    std::uint8_t cur = kit.current_attr;
    switch (std::toupper(code)) {
    case '-': if (cur & 0xF8) set_attr(ATTR_NORMAL); break;
    case '_': if (cur & 0xF0) set_attr(ATTR_NORMAL); break;
    case 'N': set_attr(ATTR_NORMAL); break;
    case 'H': set_attr(cur | ATTR_BRIGHT); break;
    case 'I': set_attr(cur | ATTR_BLINK); break;
    case 'K': set_foreground(0); break;
    case 'B': set_foreground(1); break;
    case 'G': set_foreground(2); break;
    case 'C': set_foreground(3); break;
    case 'R': set_foreground(4); break;
    case 'M': set_foreground(5); break;
    case 'Y': set_foreground(6); break;
    case 'W': set_foreground(7); break;
    case '0': set_background(0x00); break;
    case '1': set_background(0x40); break;
    case '2': set_background(0x20); break;
    case '3': set_background(0x60); break;
    case '4': set_background(0x10); break;
    case '5': set_background(0x50); break;
    case '6': set_background(0x30); break;
    case '7': set_background(0x70); break;
    case 'L': clear_screen(); break;
    case 'P': pause_screen(); break;
    default: break;
    }
}

// Without ANSI there is no local console to clear apart from the caller's
// screen, so the form feed is all.
void clear_screen()
{
    if (has_ansi())
        print_text("\x1b[2J\x1b[1;1H");
    else
        put_char('\f');
    kit.line_count = 0;
}

bool move_cursor(int row, int col)
{
    if (!has_ansi())
        return false;
    print_text("\x1b[%d;%dH", std::clamp(row, 1, 255), std::clamp(col, 1, 999));
    kit.line_count = 0;
    return true;
}

void pause_screen()
{
    std::uint8_t remembered = kit.current_attr;
    kit.line_count = 0;
    put_text(pause_prompt);
    wait_key(0);
    for (std::size_t i = 0; i < visible_length(pause_prompt); ++i)
        put_text("\b \b");
    set_attr(remembered);
}

void put_hotkey_text(const char *str)
{
    set_attr(kit.text_attr);
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(str); *p; ++p) {
        if (*p == '~' && p[1] != '\0') {
            ++p;
            if (!has_ansi())
                put_char('(');
            set_attr(kit.hotkey_attr);
            put_char(*p);
            if (!has_ansi())
                put_char(')');
            set_attr(kit.text_attr);
            continue;
        }
        put_char(*p);
    }
    set_attr(ATTR_NORMAL);
}

} // namespace doorkit

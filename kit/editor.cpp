// The line editor: one line of text with echo, cursor movement and editing
// on ANSI terminals, an optional coloured field, capitalisation, typed
// Ctrl-A codes and word wrap onto the next call.
//
// Escape sequences sent from here:
//   ESC [nD      cursor left by n columns
//   ESC [nC      cursor right by n columns (ESC [C: one column)
//   ESC [D       cursor left by one column
//   ESC [s       save the cursor position
//   ESC [u       restore the saved cursor position
//   ESC [K       clear from the cursor to the end of the screen line
#include <cctype>
#include <cstdio>
#include <cstring>

#include "door.h"

namespace {

// Edits one line in an edit_state while keeping the terminal in step with it. edit_line sets up
// the line through start_line, then passes each key from wait_key to edit_key, whose handlers
// change the bytes and the screen together. The text reaches the caller's buffer only when Enter,
// centring or word wrap ends the line. Between keys, cursor <= length <= max holds. A word that
// wraps waits in door.carry_text, and the next edit_line call starts with it.
constexpr int editor_max = 80;
constexpr std::uint8_t field_attr = 0x1F;
constexpr unsigned char insert_mark = 0xB0;

// The bytes in line are not kept terminated while editing; length alone says where the text ends.
struct edit_state {
    char line[256];
    int cursor;
    int length;
    int max;
    std::uint16_t mode;
    bool insert;
};

// Without ANSI the keys that move the cursor do nothing, so it stays at the end of the line, and
// the handlers' branches for editing in mid-line are not reached.
bool ansi() { return (door.caller_term & TERM_ANSI) != 0; }

// The key handlers pass a count of at least 1, since terminals take a count of 0 as one column.
void cursor_left(int count) { print_text("\x1b[%dD", count); }
void cursor_right(int count) { print_text("\x1b[%dC", count); }

// Insert mode: the rest of the line moves one place right; a full line
// loses its last byte.
void open_gap(edit_state &e)
{
    int old_length = e.length;
    if (e.length < e.max)
        ++e.length;
    // With cursor 2 and length 5 in a line of 80, three bytes move and length becomes 6. In a full
    // line only the bytes up to the last but one move, so the last is overwritten. The byte at the
    // cursor stays until the caller replaces it.
    int moving = (old_length < e.length ? old_length : e.length - 1) - e.cursor;
    if (moving > 0)
        std::memmove(e.line + e.cursor + 1, e.line + e.cursor, static_cast<std::size_t>(moving));
}

// Needs open_gap first, which makes the count at least 1. For "abcd" with cursor 1 the line is now
// "abbcd": "bbcd" is written, the cursor goes back 4, and the new key then covers the first b.
void write_tail(const edit_state &e)
{
    int count = e.length - e.cursor;
    print_raw("%.*s", count, e.line + e.cursor);
    print_raw("\x1b[%dD", count);
}

// Removes `count` bytes at `at`, writes the rest of the line and blanks
// the freed end.
void close_gap(edit_state &e, int at, int count)
{
    // The terminal cursor must already stand at `at`. Afterwards it stands at the old line end,
    // since the tail and the blanks together cover the old length; e.cursor is untouched, and
    // callers move the terminal back themselves.
    std::memmove(e.line + at, e.line + at + count, static_cast<std::size_t>(e.length - at - count));
    e.length -= count;
    for (int i = at; i < e.length; ++i)
        put_char(static_cast<unsigned char>(e.line[i]));
    for (int i = 0; i < count; ++i)
        put_char(' ');
}

// True at the start of a word; type_key makes letters elsewhere lower case, so "mary-ann" becomes
// "Mary-Ann".
bool capital_position(const edit_state &e)
{
    if (e.cursor == 0)
        return true;
    char before = e.line[e.cursor - 1];
    return before == ' ' || before == '-' || before == '.' || before == '_';
}

bool is_known_code(int code)
{
    // strchr also matches the terminating zero, so code 0 is ruled out first.
    return code != 0 && std::strchr("-01234567BCGHIKLMNPRWY_", std::toupper(code)) != nullptr;
}

void copy_line(const edit_state &e, char *buf, int length)
{
    std::memcpy(buf, e.line, static_cast<std::size_t>(length));
    buf[length] = '\0';
}

void key_ctrl_a(edit_state &e)
{
    // In a line of 80 the last place accepted is 77, which leaves 78 for the code letter. That
    // letter arrives as an ordinary key, and keep_known_codes judges the pair when the line ends.
    if (!(e.mode & MODE_CODES) || e.cursor > e.max - 3)
        return;
    if (e.insert) {
        open_gap(e);
        write_tail(e);
    }
    e.line[e.cursor++] = 0x01;
    put_char(0x01);
}

void key_home(edit_state &e)
{
    if (!ansi() || e.cursor == 0)
        return;
    cursor_left(e.cursor);
    e.cursor = 0;
}

void key_delete_word_right(edit_state &e)
{
    if (e.cursor >= e.length)
        return;
    // Blanks the word and the spaces after it, then goes back and closes the gap. In "one two"
    // with cursor 0, i reaches 4, "two" remains, and the terminal moves back 7 from the old end.
    int i = e.cursor;
    for (; i < e.length && e.line[i] != ' '; ++i)
        put_char(' ');
    for (; i < e.length && e.line[i] == ' '; ++i)
        put_char(' ');
    int count = i - e.cursor;
    cursor_left(count);
    int old_length = e.length;
    close_gap(e, e.cursor, count);
    cursor_left(old_length - e.cursor);
}

void key_end(edit_state &e)
{
    if (!ansi() || e.cursor >= e.length)
        return;
    cursor_right(e.length - e.cursor);
    e.cursor = e.length;
}

void key_right(edit_state &e)
{
    if (!ansi() || e.cursor >= e.length)
        return;
    put_text("\x1b[C");
    ++e.cursor;
}

void key_bell(edit_state &e)
{
    if (!(e.mode & MODE_CODES))
        return;
    if (e.insert) {
        open_gap(e);
        if (e.cursor == e.max - 1)
            e.insert = false;
    }
    if (e.cursor < e.max) {
        e.line[e.cursor++] = '\a';
        put_char('\a');
    }
}

void key_backspace(edit_state &e)
{
    if (e.cursor == 0)
        return;
    // At the end of the line a plain rub-out is enough. Elsewhere the tail must move: "abcd" with
    // cursor 3 becomes "abd", the terminal ends at column 4 and goes back 2.
    bool at_end = e.cursor == e.length;
    --e.cursor;
    if (at_end) {
        --e.length;
        put_text("\b \b");
        return;
    }
    put_char('\b');
    close_gap(e, e.cursor, 1);
    cursor_left(e.length - e.cursor + 1);
}

void key_tab(edit_state &e)
{
    if (e.cursor >= e.max)
        return;
    // Moves at least one place, up to the next multiple of 4: from 5 to 8, and from 4 also to 8.
    // Outside insert mode the spaces replace the text they pass over.
    do {
        if (e.insert) {
            open_gap(e);
            if (e.cursor == e.max - 1)
                e.insert = false;
        }
        e.line[e.cursor++] = ' ';
        put_char(' ');
    } while (e.cursor % 4 != 0 && e.cursor < e.max);
    if (e.cursor > e.length)
        e.length = e.cursor;
    // The spaces covered the moved tail on the screen, so the whole line is drawn once here
    // instead of after each space.
    if (e.insert)
        redraw_field(e.line, e.cursor, e.length, 0);
}

void key_word_right(edit_state &e)
{
    if (!ansi() || e.cursor >= e.length)
        return;
    int i = e.cursor;
    while (i < e.length && e.line[i] != ' ')
        ++i;
    while (i < e.length && e.line[i] == ' ')
        ++i;
    cursor_right(i - e.cursor);
    e.cursor = i;
}

int word_start_left(const edit_state &e)
{
    // Skips spaces first, then the word before them: in "one two  " with cursor 9 it goes to 7 and
    // then to 4. At 0 it stays at 0.
    int i = e.cursor;
    while (i > 0 && e.line[i - 1] == ' ')
        --i;
    while (i > 0 && e.line[i - 1] != ' ')
        --i;
    return i;
}

// Centres the line in the field and finishes it; a centred line that would
// not fit the field is cut at its width.
int key_centre(edit_state &e, char *buf)
{
    e.line[e.length] = '\0';
    // Codes take no column, so only visible characters count: with max 40, a two-byte colour code
    // and "Hi" give a pad of 19 and a stored length of 23.
    int pad = (e.max - static_cast<int>(visible_length(e.line))) / 2;
    int n = 0;
    for (; n < pad && n < e.max; ++n)
        buf[n] = ' ';
    for (int i = 0; i < e.length && n < e.max; ++i)
        buf[n++] = e.line[i];
    buf[n] = '\0';
    e.length = n;
    if (e.mode & MODE_CODES) {
        redraw_field(buf, e.cursor, e.length, MODE_CODES);
    } else {
        for (int i = 0; i < e.cursor; ++i)
            put_text("\b");
        put_text(buf);
        if (e.mode & MODE_FIELD)
            set_attr(7);
    }
    put_char('\n');
    return e.length;
}

void key_delete_word_left(edit_state &e)
{
    // With no tail to move, the word is rubbed out byte by byte, which needs no escape sequence.
    if (e.cursor >= e.length) {
        int to = word_start_left(e);
        while (e.cursor > to) {
            put_text("\b \b");
            --e.cursor;
        }
        e.length = e.cursor;
        return;
    }
    int to = word_start_left(e);
    for (int i = e.cursor; i > to; --i)
        put_char('\b');
    int count = e.cursor - to;
    int old_length = e.length;
    // In "one two three" with cursor 8, to is 4 and four bytes go. The terminal is then at 13, the
    // old length, and moves back 9.
    close_gap(e, to, count);
    e.cursor = to;
    cursor_left(old_length - to);
}

void key_erase_line(edit_state &e)
{
    // Steps to the end of the line first, so that the rub-outs below cover all of it.
    for (int i = e.cursor; i < e.length; ++i)
        put_char(' ');
    for (int i = 0; i < e.length; ++i)
        put_text("\b \b");
    e.cursor = e.length = 0;
}

void key_cut_rest(edit_state &e)
{
    if (!ansi())
        return;
    put_text("\x1b[s\x1b[K\x1b[u");
    e.length = e.cursor;
}

void key_escape(edit_state &e)
{
    if (!ansi())
        return;
    // An arrow key may arrive as ESC, [ and a letter, so the next keys are read here. One that is
    // not [ is pushed back for edit_line to handle.
    int key = wait_key(0);
    if (key != '[') {
        push_key(key);
        return;
    }
    key = wait_key(0);
    if (key == 'C') {
        key_right(e);
        return;
    }
    if (key == 'D') {
        if (e.cursor != 0) {
            put_text("\x1b[D");
            --e.cursor;
        }
        return;
    }
    // Skip the rest of a sequence the editor does not know.
    for (;;) {
        if (std::isdigit(key) || key == ';') {
            key = wait_key(0);
            continue;
        }
        // After the final letter one more key is read, because push_key below puts back whatever
        // key holds; the letter itself must not be typed into the line.
        if (std::isalpha(key))
            key = wait_key(0);
        break;
    }
    push_key(key);
}

void key_word_left(edit_state &e)
{
    if (!ansi() || e.cursor == 0)
        return;
    int to = word_start_left(e);
    cursor_left(e.cursor - to);
    e.cursor = to;
}

void key_left(edit_state &e)
{
    if (!ansi() || e.cursor == 0)
        return;
    put_text("\x1b[D");
    --e.cursor;
}

void key_insert(edit_state &e)
{
    if (!ansi())
        return;
    if (e.insert) {
        // The clear to the end of the screen line in redraw_field also removes the insert mark.
        e.insert = false;
        redraw_field(e.line, e.cursor, e.length, 0);
        return;
    }
    // At the end of the line there is nothing to push right, so insert mode is not entered.
    if (e.cursor >= e.length)
        return;
    e.insert = true;
    // The mark stands 80 columns from the start of the line, beyond any text; the saved position
    // brings the cursor back after it is drawn.
    print_text("\x1b[s\x1b[%dC", editor_max - e.cursor);
    std::uint8_t before = door.current_attr;
    set_attr(static_cast<std::uint8_t>(door.current_attr | 0x88));
    put_char(insert_mark);
    set_attr(before);
    put_text("\x1b[u");
}

void key_delete(edit_state &e)
{
    if (e.cursor >= e.length)
        return;
    close_gap(e, e.cursor, 1);
    cursor_left(e.length - e.cursor + 1);
}

// The line goes to buf; redrawn with its colours when it holds codes.
int finish_wrapped(edit_state &e, char *buf)
{
    copy_line(e, buf, e.cursor);
    if (keep_known_codes(buf) > 0)
        redraw_field(buf, e.cursor, e.length, MODE_CODES);
    put_char('\n');
    return e.cursor;
}

int word_wrap(edit_state &e, char *buf, int key)
{
    // A space that does not fit ends the line and is itself dropped.
    if (key == ' ')
        return finish_wrapped(e, buf);
    int space = e.cursor - 1;
    while (space >= 0 && e.line[space] != ' ')
        --space;
    // With no space (-1), or one only in the first half, the line is broken in mid-word and just
    // the new key is carried over.
    if (space < e.max / 2) {
        door.carry_text.clear();
        door.carry_text.append_char(static_cast<char>(key));
        return finish_wrapped(e, buf);
    }
    // With max 20 and the last space at 14, five bytes and the new key are carried, six columns
    // are rubbed out, and 14 is returned; the space goes to neither line.
    int word_length = e.cursor - space - 1;
    door.carry_text.assign(e.line + space + 1, static_cast<std::size_t>(word_length));
    door.carry_text.append_char(static_cast<char>(key));
    for (int i = 0; i < word_length + 1; ++i)
        put_text("\b \b");
    copy_line(e, buf, space);
    if (keep_known_codes(buf) > 0)
        redraw_field(buf, e.cursor, space, e.mode);
    put_char('\n');
    return space;
}

// Returns -1 when the key was only typed, or the line's length when word
// wrap ended the line.
int type_key(edit_state &e, char *buf, int key)
{
    if ((e.mode & MODE_WRAP) && e.cursor == e.max && key >= 32 && !e.insert)
        return word_wrap(e, buf, key);
    // Control bytes without a case in edit_key are dropped here, as is any key at a full line that
    // does not wrap.
    if (key < 32 || e.cursor == e.max)
        return -1;
    if (e.mode & MODE_CAPITALISE)
        key = capital_position(e) ? std::toupper(key) : std::tolower(key);
    if (e.insert) {
        open_gap(e);
        write_tail(e);
        if (e.cursor == e.max - 1) {
            put_text("  \b\b");
            e.insert = false;
        }
    }
    e.line[e.cursor++] = static_cast<char>(key);
    put_char(static_cast<unsigned char>(key));
    return -1;
}

int finish_with_enter(edit_state &e, char *buf)
{
    if (e.length < e.cursor)
        e.length = e.cursor;
    copy_line(e, buf, e.length);
    // Insert mode forces the redraw even without codes, so that its mark does not stay on the
    // screen.
    if (keep_known_codes(buf) > 0 || e.insert)
        redraw_field(buf, e.cursor, e.length, MODE_CODES);
    if (e.mode & MODE_FIELD)
        set_attr(7);
    if (!(e.mode & MODE_NO_NEWLINE)) {
        put_char('\r');
        if (!(e.mode & MODE_CODES))
            put_char('\n');
    }
    return e.length;
}

void start_line(edit_state &e, const char *buf)
{
    // The field is painted before the text, which is then written over it from its first column.
    if ((e.mode & MODE_FIELD) && ansi()) {
        set_attr(field_attr);
        for (int i = 0; i < e.max; ++i)
            put_char(' ');
        cursor_left(e.max);
    }
    // Carried text comes before the kept text and is cleared at once, so it is used only one time.
    // buf is read only with MODE_KEEP_TEXT.
    fixed_text<255> start;
    start.assign(door.carry_text.c_str());
    door.carry_text.clear();
    if (e.mode & MODE_KEEP_TEXT)
        start.append(buf);
    start.cut(static_cast<std::size_t>(e.max));
    put_raw(start.c_str());
    if ((e.mode & MODE_KEEP_TEXT) && !(e.mode & MODE_FIELD) && ansi())
        put_text("\x1b[s\x1b[K\x1b[u");
    e.length = e.cursor = static_cast<int>(start.len());
    std::memcpy(e.line, start.c_str(), start.len() + 1);
}

// Carries out one key; returns the line's length when the key ended the
// line, or -1.
int edit_key(edit_state &e, char *buf, int key)
{
    switch (key) {
    case 0x01: key_ctrl_a(e); break;
    case 0x02: key_home(e); break;
    case 0x04: key_delete_word_right(e); break;
    case 0x05: key_end(e); break;
    case 0x06: key_right(e); break;
    case 0x07: key_bell(e); break;
    case 0x08: key_backspace(e); break;
    case 0x09: key_tab(e); break;
    case 0x0E: key_word_right(e); break;
    // Mode 0 writes the codes as plain bytes, so they stay visible while the line is edited.
    case 0x12: redraw_field(e.line, e.cursor, e.length, 0); break;
    case 0x16: return key_centre(e, buf);
    case 0x17: key_delete_word_left(e); break;
    case 0x18: key_erase_line(e); break;
    case 0x19: key_cut_rest(e); break;
    case 0x1B: key_escape(e); break;
    case 0x1C: key_word_left(e); break;
    case 0x1D: key_left(e); break;
    case 0x1F: key_insert(e); break;
    case 0x7F: key_delete(e); break;
    default: return type_key(e, buf, key);
    }
    return -1;
}

} // namespace

// buf needs room for max + 1 bytes, 81 at most, because max is capped at editor_max. The result is
// the length of the line.
int edit_line(char *buf, int max, std::uint16_t mode)
{
    edit_state e = {};
    e.max = max > editor_max ? editor_max : max;
    e.mode = mode;
    e.insert = false;
    start_line(e, buf);
    for (;;) {
        int key = wait_key(mode);
        if (key == '\r')
            return finish_with_enter(e, buf);
        int ended = edit_key(e, buf, key);
        if (ended >= 0)
            return ended;
        // Typing advances only the cursor, so length catches up here: a key typed at the end of
        // "abc" gives cursor 4, then length 4. Overwriting in mid-line leaves length alone.
        if (e.cursor > e.length)
            e.length = e.cursor;
        // Applies after any key that leaves the line empty, such as a backspace over its only
        // character; buf is not written then.
        if ((mode & MODE_EMPTY_RETURNS) && e.length == 0)
            return 0;
    }
}

void redraw_field(const char *text, int cursor, int width, std::uint16_t mode)
{
    char formatted[256];
    // Pads or cuts the text to exactly width bytes, and reads no further than that, so the
    // unterminated e.line can be passed in.
    std::snprintf(formatted, sizeof formatted, "%-*.*s", width, width, text);
    for (int i = 0; i < cursor; ++i)
        put_char('\b');
    if (mode & MODE_CODES)
        put_text(formatted);
    else
        put_raw(formatted);
    if (ansi()) {
        put_text("\x1b[s");
        put_text("\x1b[K");
        put_text("\x1b[u");
        if (cursor < width)
            print_text("\x1b[%dD", width - cursor);
        return;
    }
    // Without ANSI the rest of the 80 columns is blanked by hand, and the cursor ends at width,
    // where the editor's cursor stands on such terminals.
    for (int column = width; column < 80; ++column)
        put_char(' ');
    for (int column = width; column < 80; ++column)
        put_char('\b');
}

// Drops Ctrl-A pairs with an unknown letter, and a lone Ctrl-A at the end, in place. The result
// counts dropped codes too: text with one known and one unknown pair returns 2.
int keep_known_codes(char *text)
{
    char kept[82];
    int n = 0;
    int codes = 0;
    for (const char *p = text; *p && n < 81; ++p) {
        if (*p != 0x01) {
            kept[n++] = *p;
            continue;
        }
        ++codes;
        if (p[1] == '\0')
            break;
        // A pair is taken only when both bytes fit: from n = 79 it fills 79 and 80, leaving 81 for
        // the terminator.
        if (is_known_code(static_cast<unsigned char>(p[1])) && n < 80) {
            kept[n++] = p[0];
            kept[n++] = p[1];
        }
        ++p;
    }
    kept[n] = '\0';
    std::memcpy(text, kept, static_cast<std::size_t>(n) + 1);
    return codes;
}

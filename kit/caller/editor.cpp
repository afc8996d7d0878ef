// The line editor: one line of text with echo, cursor movement and editing
// on ANSI terminals, an optional coloured field, capitalisation, typed
// Ctrl-A codes and word wrap onto the next call.
//
// Cursor arithmetic counts screen columns, not bytes: a typed Ctrl-A and
// a bell take no column on a terminal, so every move and redraw over them
// counts what the terminal shows.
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

#include "kit_state.h"

namespace doorkit {

// One call of edit_line.
struct edit_state {
    char line[256];
    int cursor;
    int length;
    int max;
    std::uint16_t mode;
    bool insert;
    // What the screen line held before the field, as it was written, and
    // the attributes around it: a hot key's dialog is followed by them.
    char before[line_record_size + 1];
    std::uint8_t before_attr;
    std::uint8_t entry_attr;
};

static void redraw_over(int columns_to_cursor, const char *text, int cursor, int width, std::uint16_t mode);

namespace {

constexpr int editor_max = 80;
constexpr std::uint8_t field_attr = 0x1F;
constexpr unsigned char insert_mark = 0xB0;

// The editor whose key wait is running.
edit_state *line_in_edit = nullptr;

bool ansi() { return (door.caller_term & TERM_ANSI) != 0; }

void cursor_left(int count)
{
    if (count > 0)
        print_text("\x1b[%dD", count);
}

void cursor_right(int count)
{
    if (count > 0)
        print_text("\x1b[%dC", count);
}

// A Ctrl-A and a bell move no cursor on the terminal.
bool zero_width(char ch) { return ch == 0x01 || ch == '\a'; }

// The columns that bytes from..to of `text` take as they are echoed.
int columns(const char *text, int from, int to)
{
    int n = 0;
    for (int i = from; i < to; ++i)
        if (!zero_width(text[i]))
            ++n;
    return n;
}

int cols(const edit_state &e, int from, int to) { return columns(e.line, from, to); }

// The columns a text takes once written with its Ctrl-A codes carried out.
int shown_columns(const char *text, int len)
{
    int n = 0;
    for (int i = 0; i < len; ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == 0x01 && i + 1 < len) {
            unsigned char code = static_cast<unsigned char>(text[++i]);
            if (code >= 127)
                n += code - 127;
            continue;
        }
        if (!zero_width(static_cast<char>(ch)))
            ++n;
    }
    return n;
}

// The editor is the line in edit for the length of its key wait. The
// outer one comes back however the wait is left, also by a test harness
// that unwinds from the exit routine, so the pointer never outlives the
// frame it names.
struct line_in_edit_scope {
    edit_state *outer;
    explicit line_in_edit_scope(edit_state &e) : outer(line_in_edit) { line_in_edit = &e; }
    ~line_in_edit_scope() { line_in_edit = outer; }
    line_in_edit_scope(const line_in_edit_scope &) = delete;
    line_in_edit_scope &operator=(const line_in_edit_scope &) = delete;
};

int editor_wait(edit_state &e, std::uint16_t mode)
{
    line_in_edit_scope scope(e);
    return wait_key(mode);
}

// After a change at byte `from`: the line from there is written again,
// columns that the old text took beyond the new one (`old_columns` from
// that point) are blanked, and the cursor goes back to `from`.
void rewrite_from(const edit_state &e, int from, int old_columns)
{
    int count = e.length > from ? e.length - from : 0;
    for (int i = 0; i < count; ++i)
        put_char(static_cast<unsigned char>(e.line[from + i]));
    int now = count > 0 ? cols(e, from, e.length) : 0;
    for (int i = now; i < old_columns; ++i)
        put_char(' ');
    cursor_left(now > old_columns ? now : old_columns);
}

// Insert mode: the rest of the line moves one place right; a full line
// loses its last byte.
void open_gap(edit_state &e)
{
    int old_length = e.length;
    if (e.length < e.max)
        ++e.length;
    int moving = (old_length < e.length ? old_length : e.length - 1) - e.cursor;
    if (moving > 0)
        std::memmove(e.line + e.cursor + 1, e.line + e.cursor, static_cast<std::size_t>(moving));
    else if (e.cursor == old_length && old_length < e.length)
        e.line[e.cursor] = ' '; // a gap at the end holds nothing yet: a blank, not a stale byte
}

void write_tail(const edit_state &e)
{
    int count = e.length - e.cursor;
    print_raw("%.*s", count, e.line + e.cursor);
    int back = cols(e, e.cursor, e.length);
    if (back > 0)
        print_raw("\x1b[%dD", back);
}

// Removes `count` bytes at `at` (where the cursor stands on the screen),
// writes the rest of the line, blanks the freed end and goes back to `at`.
void close_gap(edit_state &e, int at, int count)
{
    int old_columns = cols(e, at, e.length);
    std::memmove(e.line + at, e.line + at + count, static_cast<std::size_t>(e.length - at - count));
    e.length -= count;
    rewrite_from(e, at, old_columns);
}

// Stores a byte that takes no column (Ctrl-A, bell) at the cursor. Where
// it covers a shown byte, or pushes one out of a full line, the rest of
// the line moves on the screen.
void store_zero_width(edit_state &e, char byte)
{
    int old_columns = cols(e, e.cursor, e.length);
    bool moved = false;
    if (e.insert) {
        moved = e.length == e.max && e.cursor < e.length;
        open_gap(e);
    } else {
        moved = e.cursor < e.length && !zero_width(e.line[e.cursor]);
    }
    e.line[e.cursor] = byte;
    if (moved)
        rewrite_from(e, e.cursor + 1, old_columns);
    ++e.cursor;
    put_char(static_cast<unsigned char>(byte));
}

bool capital_position(const edit_state &e)
{
    if (e.cursor == 0)
        return true;
    char before = e.line[e.cursor - 1];
    return before == ' ' || before == '-' || before == '.' || before == '_';
}

void copy_line(const edit_state &e, char *buf, int length)
{
    std::memcpy(buf, e.line, static_cast<std::size_t>(length));
    buf[length] = '\0';
}

void key_ctrl_a(edit_state &e)
{
    if (!(e.mode & MODE_CODES) || e.cursor > e.max - 3)
        return;
    store_zero_width(e, 0x01);
}

void key_home(edit_state &e)
{
    if (!ansi() || e.cursor == 0)
        return;
    cursor_left(cols(e, 0, e.cursor));
    e.cursor = 0;
}

void key_delete_word_right(edit_state &e)
{
    if (e.cursor >= e.length)
        return;
    int i = e.cursor;
    for (; i < e.length && e.line[i] != ' '; ++i)
        if (!zero_width(e.line[i]))
            put_char(' ');
    for (; i < e.length && e.line[i] == ' '; ++i)
        put_char(' ');
    int count = i - e.cursor;
    cursor_left(cols(e, e.cursor, i));
    close_gap(e, e.cursor, count);
}

void key_end(edit_state &e)
{
    if (!ansi() || e.cursor >= e.length)
        return;
    cursor_right(cols(e, e.cursor, e.length));
    e.cursor = e.length;
}

void key_right(edit_state &e)
{
    if (!ansi() || e.cursor >= e.length)
        return;
    if (!zero_width(e.line[e.cursor]))
        put_text("\x1b[C");
    ++e.cursor;
}

void key_bell(edit_state &e)
{
    if (!(e.mode & MODE_CODES))
        return;
    bool insert_ends = e.insert && e.cursor == e.max - 1;
    if (e.cursor < e.max)
        store_zero_width(e, '\a');
    if (insert_ends)
        e.insert = false;
}

void key_backspace(edit_state &e)
{
    if (e.cursor == 0)
        return;
    bool at_end = e.cursor == e.length;
    --e.cursor;
    bool shown = !zero_width(e.line[e.cursor]);
    if (at_end) {
        --e.length;
        if (shown)
            put_text("\b \b");
        return;
    }
    if (shown)
        put_char('\b');
    close_gap(e, e.cursor, 1);
}

void key_tab(edit_state &e)
{
    if (e.cursor >= e.max)
        return;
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
    cursor_right(cols(e, e.cursor, i));
    e.cursor = i;
}

int word_start_left(const edit_state &e)
{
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
    int pad = (e.max - static_cast<int>(visible_length(e.line))) / 2;
    int n = 0;
    for (; n < pad && n < e.max; ++n)
        buf[n] = ' ';
    for (int i = 0; i < e.length && n < e.max; ++i)
        buf[n++] = e.line[i];
    buf[n] = '\0';
    e.length = n;
    if (e.mode & MODE_CODES) {
        redraw_over(cols(e, 0, e.cursor), buf, e.cursor, e.length, MODE_CODES);
    } else {
        for (int i = cols(e, 0, e.cursor); i > 0; --i)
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
    int to = word_start_left(e);
    if (e.cursor >= e.length) {
        while (e.cursor > to) {
            --e.cursor;
            if (!zero_width(e.line[e.cursor]))
                put_text("\b \b");
        }
        e.length = e.cursor;
        return;
    }
    for (int i = cols(e, to, e.cursor); i > 0; --i)
        put_char('\b');
    int count = e.cursor - to;
    e.cursor = to;
    close_gap(e, to, count);
}

void key_erase_line(edit_state &e)
{
    for (int i = cols(e, e.cursor, e.length); i > 0; --i)
        put_char(' ');
    for (int i = cols(e, 0, e.length); i > 0; --i)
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

void key_left(edit_state &e);

void key_escape(edit_state &e)
{
    if (!ansi())
        return;
    int key = editor_wait(e, 0);
    if (key != '[') {
        push_key(key);
        return;
    }
    key = editor_wait(e, 0);
    if (key == 'C') {
        key_right(e);
        return;
    }
    if (key == 'D') {
        key_left(e);
        return;
    }
    // Skip the rest of a sequence the editor does not know.
    for (;;) {
        if (std::isdigit(key) || key == ';') {
            key = editor_wait(e, 0);
            continue;
        }
        if (std::isalpha(key))
            key = editor_wait(e, 0);
        break;
    }
    push_key(key);
}

void key_word_left(edit_state &e)
{
    if (!ansi() || e.cursor == 0)
        return;
    int to = word_start_left(e);
    cursor_left(cols(e, to, e.cursor));
    e.cursor = to;
}

void key_left(edit_state &e)
{
    if (!ansi() || e.cursor == 0)
        return;
    --e.cursor;
    if (!zero_width(e.line[e.cursor]))
        put_text("\x1b[D");
}

// The insert mark at the end of the screen line; the cursor stays.
void show_insert_mark(const edit_state &e)
{
    print_text("\x1b[s\x1b[%dC", editor_max - cols(e, 0, e.cursor));
    std::uint8_t before = kit.current_attr;
    set_attr(static_cast<std::uint8_t>(kit.current_attr | 0x88));
    put_char(insert_mark);
    set_attr(before);
    put_text("\x1b[u");
}

void key_insert(edit_state &e)
{
    if (!ansi())
        return;
    if (e.insert) {
        e.insert = false;
        redraw_field(e.line, e.cursor, e.length, 0);
        return;
    }
    if (e.cursor >= e.length)
        return;
    e.insert = true;
    show_insert_mark(e);
}

void key_delete(edit_state &e)
{
    if (e.cursor >= e.length)
        return;
    close_gap(e, e.cursor, 1);
}

// The line goes to buf; redrawn with its colours when it holds codes.
int finish_wrapped(edit_state &e, char *buf)
{
    copy_line(e, buf, e.cursor);
    if (keep_known_codes(buf) > 0)
        redraw_over(cols(e, 0, e.cursor), buf, e.cursor, e.length, MODE_CODES);
    put_char('\n');
    return e.cursor;
}

int word_wrap(edit_state &e, char *buf, int key)
{
    if (key == ' ')
        return finish_wrapped(e, buf);
    int space = e.cursor - 1;
    while (space >= 0 && e.line[space] != ' ')
        --space;
    if (space < e.max / 2) {
        kit.carry_text.clear();
        kit.carry_text.append_char(static_cast<char>(key));
        return finish_wrapped(e, buf);
    }
    int word_length = e.cursor - space - 1;
    kit.carry_text.assign(e.line + space + 1, static_cast<std::size_t>(word_length));
    kit.carry_text.append_char(static_cast<char>(key));
    for (int i = cols(e, space, e.cursor); i > 0; --i)
        put_text("\b \b");
    copy_line(e, buf, space);
    if (keep_known_codes(buf) > 0)
        redraw_over(cols(e, 0, space), buf, e.cursor, space, e.mode);
    put_char('\n');
    return space;
}

// Returns -1 when the key was only typed, or the line's length when word
// wrap ended the line.
int type_key(edit_state &e, char *buf, int key)
{
    if ((e.mode & MODE_WRAP) && e.cursor == e.max && key >= 32 && !e.insert)
        return word_wrap(e, buf, key);
    if (key < 32 || e.cursor == e.max)
        return -1;
    if (e.mode & MODE_CAPITALISE)
        key = capital_position(e) ? std::toupper(key) : std::tolower(key);
    if (!e.insert && e.cursor < e.length && zero_width(e.line[e.cursor])) {
        // The covered byte took no column: the rest moves right by one.
        int rest_columns = cols(e, e.cursor, e.length);
        e.line[e.cursor++] = static_cast<char>(key);
        put_char(static_cast<unsigned char>(key));
        rewrite_from(e, e.cursor, rest_columns - 1);
        return -1;
    }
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
    if (keep_known_codes(buf) > 0 || e.insert)
        redraw_over(cols(e, 0, e.cursor), buf, e.cursor, e.length, MODE_CODES);
    if (e.mode & MODE_FIELD)
        set_attr(7);
    if (!(e.mode & MODE_NO_NEWLINE)) {
        put_char('\r');
        if (!(e.mode & MODE_CODES))
            put_char('\n');
    }
    return e.length;
}

void draw_field(const edit_state &e)
{
    if ((e.mode & MODE_FIELD) && ansi()) {
        set_attr(field_attr);
        for (int i = 0; i < e.max; ++i)
            put_char(' ');
        cursor_left(e.max);
    }
}

void start_line(edit_state &e, const char *buf)
{
    std::memcpy(e.before, current_line.line_text, current_line.line_len);
    e.before[current_line.line_len] = '\0';
    e.before_attr = current_line.line_start_attr;
    e.entry_attr = kit.current_attr;
    draw_field(e);
    fixed_text<255> start;
    start.assign(kit.carry_text.c_str());
    kit.carry_text.clear();
    if (e.mode & MODE_KEEP_TEXT)
        start.append(buf);
    start.cut(static_cast<std::size_t>(e.max));
    put_raw(start.c_str());
    if ((e.mode & MODE_KEEP_TEXT) && !(e.mode & MODE_FIELD) && ansi())
        put_text("\x1b[s\x1b[K\x1b[u");
    e.length = e.cursor = static_cast<int>(start.len());
    std::memcpy(e.line, start.c_str(), start.len() + 1);
}

// A named key (a door's keys) as the editor's control code; 0 for one it
// has no use for (up, down, the paging and function keys).
int editor_code(int key)
{
    switch (key) {
    case KEY_HOME: return KEY_EDIT_HOME;
    case KEY_END: return KEY_EDIT_END;
    case KEY_LEFT: return KEY_EDIT_LEFT;
    case KEY_RIGHT: return KEY_EDIT_RIGHT;
    case KEY_INS: return KEY_EDIT_INSERT;
    case KEY_DEL: return KEY_EDIT_DELETE;
    default: return is_named_key(key) ? 0 : key;
    }
}

// Carries out one key; returns the line's length when the key ended the
// line, or -1.
int edit_key(edit_state &e, char *buf, int key)
{
    key = editor_code(key);
    switch (key) {
    case 0: break; // a named key the editor has no use for
    case KEY_CTRL_A: key_ctrl_a(e); break;
    case KEY_EDIT_HOME: key_home(e); break;
    case KEY_DELETE_WORD_RIGHT: key_delete_word_right(e); break;
    case KEY_EDIT_END: key_end(e); break;
    case KEY_EDIT_RIGHT: key_right(e); break;
    case KEY_BELL: key_bell(e); break;
    case KEY_BACKSPACE: key_backspace(e); break;
    case KEY_TAB: key_tab(e); break;
    case KEY_WORD_RIGHT: key_word_right(e); break;
    case KEY_REDRAW: redraw_field(e.line, e.cursor, e.length, 0); break;
    case KEY_CENTRE: return key_centre(e, buf);
    case KEY_DELETE_WORD_LEFT: key_delete_word_left(e); break;
    case KEY_ERASE_LINE: key_erase_line(e); break;
    case KEY_CUT_REST: key_cut_rest(e); break;
    case KEY_ESCAPE: key_escape(e); break;
    case KEY_WORD_LEFT: key_word_left(e); break;
    case KEY_EDIT_LEFT: key_left(e); break;
    case KEY_EDIT_INSERT: key_insert(e); break;
    case KEY_EDIT_DELETE: key_delete(e); break;
    default: return type_key(e, buf, key);
    }
    return -1;
}

} // namespace

int edit_line(char *buf, int max, std::uint16_t mode)
{
    edit_state e = {};
    e.max = max > editor_max ? editor_max : max;
    e.mode = mode;
    e.insert = false;
    start_line(e, buf);
    for (;;) {
        int key = editor_wait(e, mode);
        if (key == '\r')
            return finish_with_enter(e, buf);
        int ended = edit_key(e, buf, key);
        if (ended >= 0)
            return ended;
        if (e.cursor > e.length)
            e.length = e.cursor;
        if ((mode & MODE_EMPTY_RETURNS) && e.length == 0)
            return 0;
    }
}

void redraw_field(const char *text, int cursor, int width, std::uint16_t mode)
{
    int len = static_cast<int>(std::strlen(text));
    redraw_over(columns(text, 0, cursor < len ? cursor : len), text, cursor, width, mode);
}

// redraw_field, with the columns that the field's text takes on the screen
// up to the cursor given by the caller: after codes were taken out of the
// text, they are the columns of the line as it was echoed.
static void redraw_over(int columns_to_cursor, const char *text, int cursor, int width, std::uint16_t mode)
{
    char formatted[256];
    std::snprintf(formatted, sizeof formatted, "%-*.*s", width, width, text);
    for (int i = 0; i < columns_to_cursor; ++i)
        put_char('\b');
    if (mode & MODE_CODES)
        put_text(formatted);
    else
        put_raw(formatted);
    int len = static_cast<int>(std::strlen(formatted));
    int shown = (mode & MODE_CODES) ? shown_columns(formatted, len) : columns(formatted, 0, len);
    if (ansi()) {
        put_text("\x1b[s");
        put_text("\x1b[K");
        put_text("\x1b[u");
        int upto = cursor < len ? cursor : len;
        int at = (mode & MODE_CODES) ? shown_columns(formatted, upto) : columns(formatted, 0, upto);
        if (at < shown)
            print_text("\x1b[%dD", shown - at);
        return;
    }
    for (int column = shown; column < 80; ++column)
        put_char(' ');
    for (int column = shown; column < 80; ++column)
        put_char('\b');
}

edit_state *take_line_in_edit()
{
    edit_state *e = line_in_edit;
    line_in_edit = nullptr;
    return e;
}

// The line before the field comes back byte for byte; the terminal then
// shows the attribute that the editor began in.
void redraw_line_in_edit(edit_state *e)
{
    line_in_edit = e;
    if (e->before[0] == '\0') {
        set_attr(e->entry_attr);
    } else {
        set_attr(e->before_attr);
        put_raw(e->before);
        if (ansi())
            kit.current_attr = e->entry_attr;
    }
    draw_field(*e);
    for (int i = 0; i < e->length; ++i)
        put_char(static_cast<unsigned char>(e->line[i]));
    int back = cols(*e, e->cursor, e->length);
    if (ansi())
        cursor_left(back);
    else
        for (int i = 0; i < back; ++i)
            put_char('\b');
    if (e->insert)
        show_insert_mark(*e);
}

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
        if (is_kit_code_letter(static_cast<unsigned char>(p[1])) && n < 80) {
            kept[n++] = p[0];
            kept[n++] = p[1];
        }
        ++p;
    }
    kept[n] = '\0';
    std::memcpy(text, kept, static_cast<std::size_t>(n) + 1);
    return codes;
}

} // namespace doorkit

// The caller's side of the kit: output with Ctrl-A attribute codes and
// paging, keys, prompts and the line editor, text files on the screen.
// Everything here writes to or reads from the caller's line.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "context.h"

namespace doorkit {

// ---- Attribute-coded output ----
// Text the kit writes may hold Ctrl-A codes: the byte 0x01 and a letter
// (k b g r m c y w foreground, 0 to 7 background, h bright, i blinking, n
// normal, l clear the screen, p pause, ...). On a caller without ANSI the
// codes are dropped. Output is paged: after a screen of rows the caller
// gets a [Hit a key] pause, and Ctrl-C, Ctrl-K or N there stops the rest
// of the output (output_aborted).

// The attribute bits of set_attr: foreground 0-7, bright, background (the
// colour times 16), blinking.
inline constexpr std::uint8_t ATTR_FOREGROUND = 0x07;
inline constexpr std::uint8_t ATTR_BRIGHT = 0x08;
inline constexpr std::uint8_t ATTR_BACKGROUND = 0x70;
inline constexpr std::uint8_t ATTR_BLINK = 0x80;
inline constexpr std::uint8_t ATTR_NORMAL = 0x07; // white on black
// The colours, in the attribute's own order (the C face's DK_BLACK ...):
// attr_of(foreground, background) puts two together; ATTR_BRIGHT added to
// brown gives yellow.
inline constexpr std::uint8_t COLOUR_BLACK = 0, COLOUR_BLUE = 1, COLOUR_GREEN = 2, COLOUR_CYAN = 3, COLOUR_RED = 4,
                              COLOUR_MAGENTA = 5, COLOUR_BROWN = 6, COLOUR_WHITE = 7;
constexpr std::uint8_t attr_of(std::uint8_t foreground, std::uint8_t background)
{
    return static_cast<std::uint8_t>(foreground | background << 4);
}

// Writes one character, acting on a line feed (paging) and a Ctrl-A code
// whose letter follows in the next call.
void put_char(unsigned char ch);
// Writes a text with its Ctrl-A codes carried out.
void put_text(const char *str);
// Writes a text as it is: its Ctrl-A bytes go out unchanged.
void put_raw(const char *str);
// printf into put_text (at most 1023 bytes a call).
void print_text(const char *format, ...) KIT_PRINTF(1, 2);
void vprint_text(const char *format, std::va_list args) KIT_PRINTF(1, 0);
// printf into put_raw (at most 1023 bytes a call).
void print_raw(const char *format, ...) KIT_PRINTF(1, 2);
// The characters of `str` a caller sees: its length without the Ctrl-A
// codes.
std::size_t visible_length(const char *str);
// Sets the attribute (ATTR_ bits); on an ANSI caller the change goes out as
// one escape sequence, only when it changes something.
void set_attr(std::uint8_t attr);
// Carries out the Ctrl-A code whose letter is `code`.
void apply_code(unsigned char code);
// True for the letters (either case) that apply_code acts on after Ctrl-A.
bool is_kit_code_letter(unsigned char code);
// Clears the caller's screen (a form feed without ANSI) and starts a new
// page.
void clear_screen();
// Puts the cursor at `row`, `col` of the caller's screen (from 1: the top
// left corner is 1, 1; each cut to 1-255 and 1-999) and starts a new page,
// as a door that places its text draws its own screen. Only an ANSI
// terminal can: false, with nothing sent, on a plain one.
bool move_cursor(int row, int col);
// "[Hit a key]" and a key wait; the prompt is then erased and the
// attribute put back, and a new page starts.
void pause_screen();
// Starts counting a page afresh: the next pause comes a whole screen of
// rows after this point. Rows are counted as the caller's screen shows
// them: a line wider than the screen takes more than one.
void restart_page_count();
// True once the caller stopped the output at a pause (Ctrl-C, Ctrl-K, N):
// the kit writes nothing more until it is cleared; clears it.
bool take_output_abort();
// The rows a screen page has: the drop file's, unless it gives none or more
// than the line reports (the terminal's size, the telnet window), which are
// then the line's, up to max_screen_rows.
int caller_screen_rows();
// The tallest page: the most rows a drop file can give.
inline constexpr int max_screen_rows = 255;
// Writes a menu text in which "~" marks the next letter as a hot key: the
// letter in the hot-key attribute (in parentheses without ANSI), the rest
// in the text attribute.
void put_hotkey_text(const char *str);

// Paging stops for the rest of the run: what a way out writes cannot wait.
void stop_paging();
// Output is held, not sent and not paged, until the next key wait or
// release_output; then it goes out in order, paged as usual. Lets work
// that must not be held up by a pause run before the caller sees its texts.
void hold_output();
void release_output();
// On the way out: held output goes out unpaged, and an ANSI terminal is
// put back to the normal attribute (one ESC [0m, only when needed).
void end_caller_output();

// Text formatted as printf formats it, cut after 1023 bytes: what every
// routine of the kit that takes a format writes out.
struct formatted_text {
    char bytes[1024];
    std::size_t len;
};
void vformat_text(formatted_text &out, const char *format, std::va_list args) KIT_PRINTF(2, 0);

// Plain console output: formatted straight to standard output, without
// Ctrl-A handling, line counting or the abort test.
void console_print(const char *format, ...) KIT_PRINTF(1, 2);

// ---- Keys ----
// The keys wait_key and edit_line take: a typed character is its byte (the
// character set's, CP437 unless the line speaks UTF-8), a control key its
// code. A door that starts through start() or start_args() gets a
// terminal's cursor, paging, editing and function keys as codes of their
// own (KEY_UP ... KEY_F12 below, each above 255: no character and not
// Enter); the line editor takes them as its own keys. A program that calls
// door_init itself (the kit's own programs) gets them as the editor's
// control codes instead: cursor up as KEY_EDIT_UP, down as Enter.
inline constexpr int KEY_UP = 0x100 | 0x48;
inline constexpr int KEY_DOWN = 0x100 | 0x50;
inline constexpr int KEY_LEFT = 0x100 | 0x4B;
inline constexpr int KEY_RIGHT = 0x100 | 0x4D;
inline constexpr int KEY_HOME = 0x100 | 0x47;
inline constexpr int KEY_END = 0x100 | 0x4F;
inline constexpr int KEY_PGUP = 0x100 | 0x49;
inline constexpr int KEY_PGDN = 0x100 | 0x51;
inline constexpr int KEY_INS = 0x100 | 0x52;
inline constexpr int KEY_DEL = 0x100 | 0x53;
// F1 to F10, then F11 and F12.
inline constexpr int KEY_F1 = 0x100 | 0x3B;
inline constexpr int KEY_F2 = KEY_F1 + 1, KEY_F3 = KEY_F1 + 2, KEY_F4 = KEY_F1 + 3, KEY_F5 = KEY_F1 + 4,
                     KEY_F6 = KEY_F1 + 5, KEY_F7 = KEY_F1 + 6, KEY_F8 = KEY_F1 + 7, KEY_F9 = KEY_F1 + 8,
                     KEY_F10 = KEY_F1 + 9;
inline constexpr int KEY_F11 = 0x100 | 0x85;
inline constexpr int KEY_F12 = 0x100 | 0x86;
// Whether `key` is one of those codes (above 255).
inline constexpr bool is_named_key(int key) { return key > 0xFF; }

// The control codes the line editor acts on.
inline constexpr int KEY_CTRL_A = 0x01;            // a colour code follows
inline constexpr int KEY_EDIT_HOME = 0x02;         // Home, Ctrl-B
inline constexpr int KEY_CTRL_C = 0x03;            // break
inline constexpr int KEY_DELETE_WORD_RIGHT = 0x04; // Ctrl-D
inline constexpr int KEY_EDIT_END = 0x05;          // End, Ctrl-E
inline constexpr int KEY_EDIT_RIGHT = 0x06;        // cursor right, Ctrl-F
inline constexpr int KEY_BELL = 0x07;              // Ctrl-G
inline constexpr int KEY_BACKSPACE = 0x08;         // Backspace, Ctrl-H
inline constexpr int KEY_TAB = 0x09;               // Tab
inline constexpr int KEY_ENTER = 0x0D;             // Enter
inline constexpr int KEY_WORD_RIGHT = 0x0E;        // Ctrl-N
inline constexpr int KEY_CTRL_P = 0x10;            // the message dialog's hot key
inline constexpr int KEY_REDRAW = 0x12;            // Ctrl-R
inline constexpr int KEY_CTRL_U = 0x15;            // the node list's hot key
inline constexpr int KEY_CENTRE = 0x16;            // Ctrl-V
inline constexpr int KEY_DELETE_WORD_LEFT = 0x17;  // Ctrl-W
inline constexpr int KEY_ERASE_LINE = 0x18;        // Ctrl-X
inline constexpr int KEY_CUT_REST = 0x19;          // Ctrl-Y
inline constexpr int KEY_ESCAPE = 0x1B;            // Esc
inline constexpr int KEY_WORD_LEFT = 0x1C;         // Ctrl-backslash
inline constexpr int KEY_EDIT_LEFT = 0x1D;         // cursor left
inline constexpr int KEY_EDIT_UP = 0x1E;           // cursor up (Ctrl-^)
inline constexpr int KEY_EDIT_INSERT = 0x1F;       // Insert
inline constexpr int KEY_EDIT_DELETE = 0x7F;       // Delete

// The mode word of wait_key and edit_line.
inline constexpr std::uint16_t MODE_UPPER = 0x0001;         // letters upper-cased
inline constexpr std::uint16_t MODE_CAPITALISE = 0x0002;    // each word's first letter upper-cased
inline constexpr std::uint16_t MODE_DIGITS = 0x0004;        // digits only
inline constexpr std::uint16_t MODE_WRAP = 0x0008;          // a full line goes on in the next
inline constexpr std::uint16_t MODE_CODES = 0x0010;         // Ctrl-A codes may be typed
inline constexpr std::uint16_t MODE_FIELD = 0x0040;         // the field is shown in its colour
inline constexpr std::uint16_t MODE_KEEP_TEXT = 0x0080;     // editing starts from the buffer's text
inline constexpr std::uint16_t MODE_EMPTY_RETURNS = 0x0100; // Enter on an empty line returns at once
inline constexpr std::uint16_t MODE_NO_NEWLINE = 0x0200;    // Enter ends without a new line
inline constexpr std::uint16_t MODE_LETTERS = 0x0400;       // letters only

// A waiting key, or 0 when none is waiting; never waits. The hot keys
// (Ctrl-U, Ctrl-P) are carried out here and give 0.
int poll_key();
// Puts `key` back: the next poll_key or wait_key returns it first.
void push_key(int key);
// Waits for a key and returns it (MODE_UPPER: upper-cased). Meanwhile it
// watches the caller's time, the idle limit (bells at idle_warn, the end at
// idle_limit), a hang-up and the host's status word; each of these ends
// the door through door_exit.
int wait_key(std::uint16_t mode);
// Ends the door (door_exit, the caller told "Inactive too long.") after
// `seconds` without a key in wait_key, in place of start-up's 300 (1 to
// 65535; 0 or less is 1); the bells ring at three fifths of it.
void set_idle_limit(int seconds);
// Ends the door (door_exit) when the caller's time is up.
void check_time_left();
// Ends the door when the host's status word says the node must end.
void check_host_status();
// Gives the processor away until the next key, limit or signal may be due.
void give_up_slice();
// Writes `question` with " (Y/n) ? " and waits for Y, N or Enter; returns
// 1 for yes (Y or Enter), 0 for no (N, or output stopped at a pause); the
// answer is written as "Yes" or "No".
int ask_default_yes(const char *question);
// The same with " (y/N) ? ": returns 1 for no (N, Enter, or output
// stopped), 0 for yes.
int ask_default_no(const char *question);
// A key of `keys` (either case, returned upper-cased), a number 1..max with
// bit 0x8000, or 0 for Enter alone.
int get_choice(const char *keys, int max);
// A number 0..max typed digit by digit (Backspace takes one back); Enter
// returns it (0 for none), and so does the digit after which no other
// would fit under max; Q or Ctrl-C returns -1. The line ends with a new
// line.
int get_number(int max);

// ---- Line editor ----
// Lets the caller edit `buf` (room for max + 1 bytes) as one line: the
// cursor keys, insert and overwrite, word keys, Ctrl-A codes with
// MODE_CODES. Returns the line's length; Enter ends it (with a new line
// unless MODE_NO_NEWLINE).
int edit_line(char *buf, int max, std::uint16_t mode);
// Draws `text` in a field of `width` in the field's colour, the cursor at
// `cursor`.
void redraw_field(const char *text, int cursor, int width, std::uint16_t mode);
// Drops every Ctrl-A code of `text` (at most 80 bytes) that apply_code
// does not know; returns how many codes `text` held.
int keep_known_codes(char *text);

// ---- Text files and numbers on the screen ----
// Shows a text file with its Ctrl-A codes; upper-cases `path` in place and
// opens that name, or else the file of that name in another case.
void printfile(char *path);
// `value` with a comma between each three digits, in `out` (14 bytes);
// returns `out`.
char *format_thousands(std::uint32_t value, char *out);

// The caller's seconds left now: door.seconds_left counted down from
// door.started_at, never below 0.
long seconds_left_now();

// ---- Random numbers: 0..32767, restartable by seed ----
// Starts the sequence afresh from `seed`.
void seed_random(unsigned seed);
// The next number of the sequence, 0 to 32767.
int next_random();
// A number from 0 to n - 1, every one as likely, drawn afresh each run (not
// from the sequence above); 0 when n < 1.
int random_below(int n);

// ---- Text from callers for files and other nodes ----
// What clean_text keeps beside the printable bytes.
enum clean_rule {
    CLEAN_PLAIN,   // printable bytes and bytes 128-255
    CLEAN_MESSAGE, // also the kit's Ctrl-A codes, CR, LF and BEL: a message file's own form
};
// A copy of `text` without the bytes that a terminal could take as
// commands: every byte below 32 and 127 is dropped, apart from what the
// rule keeps. A caller's name, answers and messages pass this on their way
// into a file or to another node.
std::string clean_text(const char *text, clean_rule rule);

} // namespace doorkit

// The kit's C face: each dk_ routine calls the kit routine of its name.
// Routines of the board's node records and messages report a board without
// them by -1 and error_text(), and leave the caller's line alone.
#include "doorkit/doorkit.h"

#include <cstdarg>
#include <cstring>

#include "kit_state.h"
#include "doorkit/platform.h"

using namespace doorkit;

namespace {

// Fields are copied by name, so the two structures need not share a layout. The cast is written
// out because a braced initialiser rejects an implicit narrowing conversion.
node_record from_c(const dk_node_record &c)
{
    return {.state = c.state,
            .error_count = c.error_count,
            .activity = c.activity,
            .user = c.user,
            .speed = c.speed,
            .flags = c.flags,
            .detail = c.detail,
            .extra = static_cast<std::uint32_t>(c.extra)};
}

// These values go by position, so they must keep the order in which dk_node_record declares its
// fields; two of the same type could be swapped without a compile error.
dk_node_record to_c(const node_record &r)
{
    return {r.state, r.error_count, r.activity, r.user, r.speed, r.flags, r.detail, r.extra};
}

} // namespace

extern "C" {

int dk_start(int argc, char **argv) { return start(argc, argv); }

// dk_start hands on the code from start untranslated, so the C constant has to equal the kit's. A
// mismatch stops the build here.
static_assert(DK_USAGE == start_usage, "one code for a wrong command line");
// Key codes also pass through dk_poll_key and dk_wait_key as they are, so a C door compares the
// kit's own numbers with the DK_KEY_ names.
static_assert(DK_KEY_UP == KEY_UP && DK_KEY_DOWN == KEY_DOWN && DK_KEY_LEFT == KEY_LEFT && DK_KEY_RIGHT == KEY_RIGHT &&
                  DK_KEY_HOME == KEY_HOME && DK_KEY_END == KEY_END && DK_KEY_PGUP == KEY_PGUP &&
                  DK_KEY_PGDN == KEY_PGDN && DK_KEY_INS == KEY_INS && DK_KEY_DEL == KEY_DEL,
              "the C face's keys are the kit's");
static_assert(DK_KEY_F1 == KEY_F1 && DK_KEY_F10 == KEY_F10 && DK_KEY_F11 == KEY_F11 && DK_KEY_F12 == KEY_F12,
              "the C face's function keys are the kit's");

// dk_set_attr passes its byte on unchanged, so DK_ATTR must pack two colours just as attr_of does.
// The test pair uses two different colours, which would show up a swapped order.
static_assert(DK_ATTR(DK_BROWN, DK_BLUE) == attr_of(COLOUR_BROWN, COLOUR_BLUE) && DK_RED == COLOUR_RED &&
                  DK_CYAN == COLOUR_CYAN && DK_MAGENTA == COLOUR_MAGENTA && DK_WHITE == COLOUR_WHITE,
              "the C face's colours are the kit's");

int dk_start_args(int *argc, char **argv) { return start_args(*argc, argv); }
const char *dk_error_text(void) { return error_text(); }
void dk_door_exit(int code) { door_exit(code); }
void dk_set_exit_action(void (*action)(void)) { set_exit_action(action); }

// The text getters return pointers into the door context, not copies: the C caller must not free
// them, and must copy a text it wants to keep past a change there.
const char *dk_caller_name(void) { return door.caller_name.c_str(); }
unsigned dk_caller_level(void) { return door.caller_level; }
unsigned dk_user_number(void) { return door.caller_number; }
int dk_this_node(void) { return door.this_node; }
int dk_node_count(void) { return door.node_count; }
long dk_seconds_left(void) { return seconds_left_now(); }
int dk_caller_rows(void) { return caller_screen_rows(); }
// The comparison turns the masked bit into a plain 0 or 1, whatever the bit's value.
int dk_caller_ansi(void) { return (door.caller_term & TERM_ANSI) != 0; }
unsigned dk_caller_term(void) { return door.caller_term; }
const char *dk_board_name(void) { return door.board_name.c_str(); }
const char *dk_sysop_name(void) { return door.sysop_name.c_str(); }
const char *dk_dropfile_path(void) { return door.dropfile_path.c_str(); }
int dk_board_has_nodes(void) { return door.board.node_records; }
int dk_board_has_names(void) { return door.board.user_names; }

// Where char is signed, a character above 127 arrives as a negative int; the cast brings it back
// to its byte, so -1 becomes 255.
void dk_put_char(int ch) { put_char(static_cast<unsigned char>(ch)); }
void dk_put_text(const char *text) { put_text(text); }
void dk_print_text(const char *format, ...)
{
    // C cannot pass a "..." on to another variadic function, so the arguments travel as a va_list,
    // which va_end must close before the return.
    va_list args;
    va_start(args, format);
    vprint_text(format, args);
    va_end(args);
}
void dk_set_attr(unsigned attr) { set_attr(static_cast<std::uint8_t>(attr)); }
void dk_clear_screen(void) { clear_screen(); }
void dk_pause_screen(void) { pause_screen(); }
// The kit's true for success is turned round into the C convention of 0 for success and -1 for
// failure, as in the routines below that report one.
int dk_goto(int row, int col) { return move_cursor(row, col) ? 0 : -1; }

int dk_poll_key(void) { return poll_key(); }
int dk_wait_key(unsigned mode) { return wait_key(static_cast<std::uint16_t>(mode)); }
int dk_edit_line(char *buffer, int max, unsigned mode)
{
    return edit_line(buffer, max, static_cast<std::uint16_t>(mode));
}
int dk_ask_default_yes(const char *question) { return ask_default_yes(question); }
int dk_ask_default_no(const char *question) { return ask_default_no(question); }
int dk_get_number(int max) { return get_number(max); }
int dk_get_choice(const char *keys, int max) { return get_choice(keys, max); }
void dk_set_idle_limit(int seconds) { set_idle_limit(seconds); }

const char *dk_username(unsigned number) { return username(static_cast<std::uint16_t>(number)); }
unsigned dk_usernumber(const char *name) { return usernumber(name); }
int dk_printfile(const char *path)
{
    path_text copy;
    copy.assign(path);
    // path_text has a fixed capacity, so a length that differs after the copy means the path was
    // cut. Going on would name some other file. A return of 0 says only that the path fitted.
    if (copy.len() != std::strlen(path)) {
        note_error("the path is longer than %zu characters: %s", copy.capacity(), path);
        return -1;
    }
    printfile(copy.data());
    return 0;
}
int dk_list_nodes(int include_self)
{
    // The call comes before the test so that a board without node records still gets its line on
    // the screen. The -1 then sets that case apart from a count of 0 others.
    int others = list_nodes(include_self); // on a board without them: the hot keys' line, error_text
    return door.board.node_records ? others : -1;
}
int dk_read_node(int node, dk_node_record *record, int lock)
{
    node_record r{};
    // The record is read into a local first, so on failure the caller's structure keeps what it
    // held.
    if (!read_node(node, r, lock != 0))
        return -1;
    *record = to_c(r);
    return 0;
}
int dk_write_node(int node, const dk_node_record *record) { return write_node(node, from_c(*record)) ? 0 : -1; }
int dk_put_user_msg(unsigned user, const char *text)
{
    // The number must fit 16 bits, since the cast drops the rest: 65543 would reach user 7.
    return put_user_msg(static_cast<std::uint16_t>(user), text) ? 0 : -1;
}
int dk_put_node_msg(int node, const char *text) { return put_node_msg(node, text) ? 0 : -1; }
void dk_check_messages(void)
{
    // With no return value to carry an error, a board without node records makes this call do
    // nothing.
    if (door.board.node_records)
        check_messages();
}

int dk_show_messages_while_waiting(int on) { return show_messages_while_waiting(on != 0) ? 0 : -1; }
int dk_append_locked(const char *path, const char *text) { return append_locked(path, text) ? 0 : -1; }
int dk_random(int n) { return random_below(n); }
int dk_clean_text(char *text, int keep_codes)
{
    // The cleaned text is built in a separate string and then copied back over the original with
    // its closing NUL, so text must be writable memory, not a string literal. The new length is
    // returned.
    std::string kept = clean_text(text, keep_codes ? CLEAN_MESSAGE : CLEAN_PLAIN);
    std::memcpy(text, kept.c_str(), kept.size() + 1); // never longer than the text it came from
    return static_cast<int>(kept.size());
}

} // extern "C"

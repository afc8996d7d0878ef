// Key input: one look for a key (poll_key) with the pushed-back key ring,
// the PC scan-code translation and the two hot keys; the key wait with its
// idle, time and host-status limits; and the small prompts.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

namespace {

// Pushed-back keys; empty when both indexes are equal.
std::uint16_t key_ring[256];
std::uint16_t ring_read = 0;
std::uint16_t ring_write = 0;

// Lines interrupted by a hot key.
constexpr int save_depth_max = 4;
std::uint8_t saved_depth = 0;
std::uint8_t saved_attrs[save_depth_max];
// The attribute the terminal showed when the line was interrupted: writing
// the line again, escape sequences included, brings the terminal back to it.
std::uint8_t interrupted_attrs[save_depth_max];
char saved_lines[save_depth_max][line_record_size + 1];
// The line editor that was waiting when the line was interrupted, if any:
// it writes its own line again.
edit_state *saved_editors[save_depth_max];
std::uint16_t message_hotkey_busy = 0;
// Hot-key dialogs that have returned: a wait that sees this change starts
// its idle clock again, since the caller was busy in the dialog.
std::uint32_t dialogs_returned = 0;

void (*exit_action)() = nullptr;

// While nothing is typed the key wait sleeps until its next clock check
// falls due (the idle warning, the idle limit, the end of the caller's
// time), to the millisecond after that second begins, however far that is;
// a key, a hang-up, a signal or a change of the wall clock (the platform
// wakes the wait for it, and the check is computed afresh) ends the sleep
// sooner.
// The wall-clock second up to which give_up_slice may sleep: the key wait
// sets it before each look for a key; 0 (a look from anywhere else) does
// not block.
std::int64_t slice_until_second = 0;

// Ctrl-^ is the message dialog's hot key too; a terminal's cursor up
// comes as the same code.
constexpr int KEY_CTRL_CARET = 0x1E;

// PC special keys (scan codes) to the editor's control bytes.
int translate_scan_code(std::uint8_t scan)
{
    switch (scan) {
    case SCAN_HOME: return KEY_EDIT_HOME;
    case SCAN_UP: return KEY_EDIT_UP;
    case SCAN_LEFT: return KEY_EDIT_LEFT;
    case SCAN_RIGHT: return KEY_EDIT_RIGHT;
    case SCAN_END: return KEY_EDIT_END;
    case SCAN_DOWN: return KEY_ENTER; // down is Enter to the kit's own programs
    case SCAN_INSERT: return KEY_EDIT_INSERT;
    case SCAN_DELETE: return KEY_EDIT_DELETE;
    default: return 0;
    }
}

// A special key's own code for a door (KEY_UP ...), 0 for one without a
// name.
int named_key_of(std::uint8_t scan)
{
    bool function_key = (scan >= SCAN_F1 && scan <= SCAN_F1 + 9) || scan == SCAN_F11 || scan == SCAN_F12;
    bool named = function_key || scan == SCAN_HOME || scan == SCAN_UP || scan == SCAN_PAGE_UP ||
                 scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_END || scan == SCAN_DOWN ||
                 scan == SCAN_PAGE_DOWN || scan == SCAN_INSERT || scan == SCAN_DELETE;
    return named ? 0x100 | scan : 0;
}

bool ring_empty() { return ring_read == ring_write; }

int take_from_ring()
{
    int key = key_ring[ring_read];
    ring_read = static_cast<std::uint16_t>((ring_read + 1) & 0xFF);
    return key;
}

void end_if_caller_gone()
{
    if (!platform.connected())
        door_exit(limit_exit_code());
}

bool save_current_line()
{
    if (saved_depth == save_depth_max)
        return false;
    saved_editors[saved_depth] = take_line_in_edit();
    saved_attrs[saved_depth] = current_line.line_start_attr;
    interrupted_attrs[saved_depth] = kit.current_attr;
    std::memcpy(saved_lines[saved_depth], current_line.line_text, current_line.line_len);
    saved_lines[saved_depth][current_line.line_len] = '\0';
    ++saved_depth;
    return true;
}

// An empty line has no start attribute of its own (the record keeps the
// last line's): the attribute of the moment it was interrupted comes back.
void restore_current_line()
{
    --saved_depth;
    const char *line = saved_lines[saved_depth];
    if (saved_editors[saved_depth]) {
        redraw_line_in_edit(saved_editors[saved_depth]);
    } else if (line[0] == '\0') {
        set_attr(interrupted_attrs[saved_depth]);
    } else {
        set_attr(saved_attrs[saved_depth]);
        put_text(line);
        if (door.caller_term & TERM_ANSI)
            kit.current_attr = interrupted_attrs[saved_depth];
    }
    kit.line_count = 0;
}

// A hot key's dialog runs between two line feeds; then the interrupted line
// is written again in its colours. A fifth nested hot key is swallowed.
void run_hotkey_dialog(void (*dialog)())
{
    if (!save_current_line())
        return;
    put_char('\n');
    dialog();
    put_char('\n');
    restore_current_line();
    ++dialogs_returned;
}

// A limit's message cannot page: a pause would wait into the same limit.
// The host's log learns whose call a limit ended, as the caller's screen
// says it.
[[noreturn]] void end_at_limit(const char *message, const char *reason)
{
    tell_operator("%s on node %d: %s; the door ended", door.caller_name.c_str(), door.this_node, reason);
    stop_paging();
    set_attr(7); // not in the colours of the field the caller left
    put_text(message);
    door_exit(limit_exit_code());
}

// A board without NODE.DAB has neither: one line says so, and the
// interrupted line is written again after it.
void message_dialog()
{
    if (!door.board.node_records)
        show_no_node_list();
    else
        send_message_dialog();
}

void node_list_dialog()
{
    if (!door.board.node_records)
        show_no_node_list();
    else
        list_nodes(1);
}

} // namespace

long seconds_left_now()
{
    long left = static_cast<long>(door.seconds_left) - static_cast<long>(platform.now_seconds() - door.started_at);
    return left > 0 ? left : 0;
}

namespace {

int seconds_since(std::int64_t start) { return static_cast<int>(platform.now_seconds() - start); }

bool time_limit_applies() { return door.caller_level < 90; }

// The first wall-clock second at which one of the wait's checks fires.
std::int64_t next_check_second(std::int64_t start, bool bells_rung)
{
    std::int64_t due = start + door.idle_limit;
    if (!bells_rung && start + door.idle_warn < due)
        due = start + door.idle_warn;
    std::int64_t time_up = static_cast<std::int64_t>(door.started_at) + door.seconds_left + 1;
    if (time_limit_applies() && time_up < due)
        due = time_up;
    return due;
}

} // namespace

std::int64_t output_wait_deadline(std::int64_t since)
{
    if (door.idle_limit == 0)
        return 0; // start-up has not set the limits yet
    return next_check_second(since, true);
}

void note_output_wait_ended(std::int64_t since)
{
    bool time_up = time_limit_applies() && output_wait_deadline(since) < since + door.idle_limit;
    tell_operator("%s on node %d: the caller took no output %s; the door ended", door.caller_name.c_str(),
                  door.this_node, time_up ? "until the caller's time was up" : "for the idle limit");
}

namespace {

unsigned ms_until_second(std::int64_t second)
{
    std::int64_t ms = second * 1000 - platform.wall_ms();
    // A check already due fires after this look; a millisecond's sleep
    // keeps a clock that disagrees with itself from turning into a spin.
    if (ms < 1)
        return 1;
    std::int64_t longest = wait_forever - 1; // a deadline, however far, is no wait without one
    return static_cast<unsigned>(ms < longest ? ms : longest);
}

bool passes_filters(int key, std::uint16_t mode)
{
    bool printable = key >= 32 && key <= 126;
    if ((mode & MODE_DIGITS) && printable && !std::isdigit(key))
        return false;
    if ((mode & MODE_LETTERS) && printable && !std::isalpha(key))
        return false;
    return key != '\n';
}

} // namespace

int poll_key()
{
    end_if_caller_gone();
    int key = 0;
    if (!ring_empty()) {
        key = take_from_ring();
    } else if (platform.key_waiting()) {
        platform_key typed = platform.read_key();
        end_if_caller_gone();
        if (typed.code == 0)
            return kit.named_keys ? named_key_of(typed.scan) : translate_scan_code(typed.scan);
        key = typed.code;
    }
    if (key == KEY_CTRL_P || key == KEY_CTRL_CARET) {
        if (message_hotkey_busy)
            return 0;
        message_hotkey_busy = 1;
        run_hotkey_dialog(message_dialog);
        message_hotkey_busy = 0;
        return 0;
    }
    if (key == KEY_CTRL_U) {
        run_hotkey_dialog(node_list_dialog);
        return 0;
    }
    if (key == KEY_CTRL_C)
        kit.output_aborted = 1;
    else if (kit.output_aborted)
        key = KEY_CTRL_C;
    if (key == 0 && kit.idle_yield_version != 0)
        give_up_slice();
    return key;
}

// A full ring (255 unread keys) drops the new key.
void push_key(int key)
{
    std::uint16_t next = static_cast<std::uint16_t>((ring_write + 1) & 0xFF);
    if (next == ring_read)
        return;
    key_ring[ring_write] = static_cast<std::uint16_t>(key);
    ring_write = next;
}

int wait_key(std::uint16_t mode)
{
    release_output();
    kit.line_count = 0;
    kit.output_aborted = 0;
    // No flush here: when keys are already waiting (a paste, typing ahead)
    // their echoes gather, and the look that finds none flushes before it
    // sleeps, so a burst leaves in one write and a single key as soon.
    std::int64_t start = platform.now_seconds();
    bool bells_rung = false;
    std::uint32_t dialogs_seen = dialogs_returned;
    for (;;) {
        slice_until_second = next_check_second(start, bells_rung);
        int key = poll_key();
        slice_until_second = 0;
        if (dialogs_returned != dialogs_seen) {
            dialogs_seen = dialogs_returned;
            start = platform.now_seconds();
            bells_rung = false;
        }
        int idle = seconds_since(start);
        if (key != 0) {
            if (passes_filters(key, mode))
                return (mode & MODE_UPPER) && !is_named_key(key) ? std::toupper(key) : key;
        } else {
            if (messages_arrived())
                run_hotkey_dialog(show_arrived_messages);
            check_time_left();
            if (idle >= door.idle_warn && !bells_rung) {
                for (int i = 0; i < 5; ++i)
                    put_char('\a');
                bells_rung = true;
            }
            check_host_status();
        }
        if (idle >= door.idle_limit)
            end_at_limit("\r\nInactive too long.\r\n", "inactive too long");
    }
}

void set_idle_limit(int seconds)
{
    door.idle_limit = static_cast<std::uint16_t>(std::clamp(seconds, 1, 65535));
    door.idle_warn = static_cast<std::uint16_t>(std::max(door.idle_limit * 3 / 5, 1));
}

void check_time_left()
{
    if (!time_limit_applies())
        return;
    if (platform.now_seconds() - door.started_at > door.seconds_left)
        end_at_limit("\001_\n\001r\001hTime's up.\n", "the caller's time is up");
}

void check_host_status()
{
    if (door.status_check != 0 && !(host_status_word(door.status_word_addr) & 0x8000))
        door_exit(limit_exit_code());
}

// The processor goes back to the system until a key may have arrived or
// the key wait's next check is due. The clock is read only here, when no
// key was waiting, not on every look.
void give_up_slice()
{
    out_flush();
    platform.wait_input(slice_until_second != 0 ? ms_until_second(slice_until_second) : 0);
}

void reset_key_state()
{
    ring_read = ring_write = 0;
    saved_depth = 0;
    message_hotkey_busy = 0;
    exit_action = nullptr;
}

int hotkey_save_depth() { return saved_depth; }

void set_exit_action(void (*action)()) { exit_action = action; }

void run_exit_action()
{
    // Taken first, so that it runs once even when it ends the door itself.
    void (*action)() = exit_action;
    exit_action = nullptr;
    if (action)
        action();
}

} // namespace doorkit

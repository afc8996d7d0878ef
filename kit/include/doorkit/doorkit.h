/* The door kit's C face: every routine a door needs, for doors written in
 * C11 (and usable from C++), on the same library as the C++ routines of
 * <doorkit/door.h>. Every name is dk_ or DK_; the caller's and the board's
 * data are read through functions. */
#ifndef DOORKIT_DOORKIT_H
#define DOORKIT_DOORKIT_H

#ifdef __cplusplus
extern "C" {
#endif

#define DK_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

/* dk_start's result when the door is to end at once with 0 (--help,
 * --version). */
#define DK_END 1
/* dk_start_args's result for a wrong command line, told apart from a start
 * that failed (-1). */
#define DK_USAGE 2

/* Mode bits of dk_wait_key and dk_edit_line. */
#define DK_MODE_UPPER 0x0001u        /* letters upper-cased */
#define DK_MODE_CAPITALISE 0x0002u   /* the first letter of each word upper-cased */
#define DK_MODE_DIGITS 0x0004u       /* digits only */
#define DK_MODE_WRAP 0x0008u         /* a full line goes on in the next */
#define DK_MODE_CODES 0x0010u        /* Ctrl-A codes may be typed */
#define DK_MODE_FIELD 0x0040u        /* the field is shown in its colour */
#define DK_MODE_KEEP_TEXT 0x0080u    /* editing starts from the buffer's text */
#define DK_MODE_EMPTY_RETURNS 0x0100u
#define DK_MODE_NO_NEWLINE 0x0200u   /* Enter ends without a new line */
#define DK_MODE_LETTERS 0x0400u      /* letters only */

/* The special keys dk_wait_key returns, each above 255: no character and
 * not Enter, whatever the caller's terminal sends for them. dk_edit_line
 * takes the cursor, Home, End, Insert and Delete keys as its own and
 * passes over the rest. */
#define DK_KEY_UP 0x148
#define DK_KEY_DOWN 0x150
#define DK_KEY_LEFT 0x14B
#define DK_KEY_RIGHT 0x14D
#define DK_KEY_HOME 0x147
#define DK_KEY_END 0x14F
#define DK_KEY_PGUP 0x149
#define DK_KEY_PGDN 0x151
#define DK_KEY_INS 0x152
#define DK_KEY_DEL 0x153
#define DK_KEY_F1 0x13B
#define DK_KEY_F2 0x13C
#define DK_KEY_F3 0x13D
#define DK_KEY_F4 0x13E
#define DK_KEY_F5 0x13F
#define DK_KEY_F6 0x140
#define DK_KEY_F7 0x141
#define DK_KEY_F8 0x142
#define DK_KEY_F9 0x143
#define DK_KEY_F10 0x144
#define DK_KEY_F11 0x185
#define DK_KEY_F12 0x186

/* Terminal bits of dk_caller_term. */
#define DK_TERM_ANSI 0x01u
#define DK_TERM_COLOR 0x02u

/* Attribute bits of dk_set_attr: foreground 0-7, bright, background 0-7
 * (times 16), blinking. */
#define DK_ATTR_FOREGROUND 0x07u
#define DK_ATTR_BRIGHT 0x08u
#define DK_ATTR_BACKGROUND 0x70u
#define DK_ATTR_BLINK 0x80u
#define DK_ATTR_NORMAL 0x07u
/* The colours, in the attribute's own order; DK_ATTR(foreground, background)
 * puts two together (DK_ATTR_BRIGHT added to brown gives yellow). The
 * Ctrl-A codes name them by letter and digit: see doorkit(3). */
#define DK_BLACK 0u
#define DK_BLUE 1u
#define DK_GREEN 2u
#define DK_CYAN 3u
#define DK_RED 4u
#define DK_MAGENTA 5u
#define DK_BROWN 6u
#define DK_WHITE 7u
#define DK_ATTR(foreground, background) ((foreground) | ((background) << 4))

/* Node states of a node record. */
#define DK_NODE_WAITING 0        /* waiting for a call */
#define DK_NODE_LOGON 1          /* at the logon prompt */
#define DK_NODE_NEW_USER 2
#define DK_NODE_IN_USE 3         /* a caller is on */
#define DK_NODE_QUIET 4          /* a caller is on, shown to system operators only */
#define DK_NODE_OFFLINE 5
#define DK_NODE_NETWORKING 6
#define DK_NODE_EVENT_WAIT 7
#define DK_NODE_EVENT 8
#define DK_NODE_EVENT_WAIT_NODE 9

/* One record of NODE.DAB. */
typedef struct dk_node_record {
    unsigned char state;
    unsigned char error_count;
    unsigned char activity;
    unsigned short user;
    unsigned short speed;
    unsigned short flags;
    unsigned short detail;
    unsigned long extra;
} dk_node_record;

/* ---- Start-up and the end ---- */
int dk_start(int argc, char **argv);
/* dk_start for a door with options and arguments of its own: the kit takes
 * its options wherever they stand and the first plain argument as the node
 * directory, and leaves the rest in argv, in order, *argc of them with
 * argv[0]; 0, DK_END, DK_USAGE for a wrong command line, or -1. */
int dk_start_args(int *argc, char **argv);
const char *dk_error_text(void);
void dk_door_exit(int code) __attribute__((noreturn));
/* `action` runs once when the door ends, however it ends: main returning,
 * dk_door_exit, a hang-up, the time or idle limit, SIGTERM or SIGHUP; the
 * caller's line still open where it is. NULL for none. */
void dk_set_exit_action(void (*action)(void));

/* ---- The caller and the board ---- */
const char *dk_caller_name(void);
unsigned dk_caller_level(void);
unsigned dk_user_number(void);
int dk_this_node(void);
int dk_node_count(void);
long dk_seconds_left(void);
int dk_caller_rows(void);
int dk_caller_ansi(void);
unsigned dk_caller_term(void);
const char *dk_board_name(void);
const char *dk_sysop_name(void);
const char *dk_dropfile_path(void);
int dk_board_has_nodes(void);
int dk_board_has_names(void);

/* ---- Output ---- */
void dk_put_char(int ch);
void dk_put_text(const char *text);
void dk_print_text(const char *format, ...) DK_PRINTF(1, 2);
void dk_set_attr(unsigned attr);
void dk_clear_screen(void);
void dk_pause_screen(void);
/* The cursor to row, col (from 1, 1 at the top left) on an ANSI terminal,
 * a new page begun; 0, or -1 with nothing sent on a plain terminal. */
int dk_goto(int row, int col);

/* ---- Keys and prompts ---- */
int dk_poll_key(void);
int dk_wait_key(unsigned mode);
int dk_edit_line(char *buffer, int max, unsigned mode);
int dk_ask_default_yes(const char *question);
int dk_ask_default_no(const char *question);
int dk_get_number(int max);
int dk_get_choice(const char *keys, int max);
/* The idle limit of dk_wait_key: the door ends after `seconds` without a
 * key (1 to 65535; start-up sets 300). */
void dk_set_idle_limit(int seconds);

/* ---- Users, files, nodes and messages ---- */
const char *dk_username(unsigned number);
unsigned dk_usernumber(const char *name);
int dk_printfile(const char *path);
int dk_list_nodes(int include_self);
int dk_read_node(int node, dk_node_record *record, int lock);
int dk_write_node(int node, const dk_node_record *record);
int dk_put_user_msg(unsigned user, const char *text);
int dk_put_node_msg(int node, const char *text);
void dk_check_messages(void);
/* With on not 0 a message for the caller is shown while the door waits for
 * a key; 0, or -1 (dk_error_text says why). */
int dk_show_messages_while_waiting(int on);

/* ---- Shared files, numbers and a caller's text ---- */
/* `text` appended to the file at `path` (made when missing) in one write
 * under its lock, whole even when many doors append at once; 0, or -1
 * (dk_error_text says why). */
int dk_append_locked(const char *path, const char *text);
/* A number from 0 to n - 1, each as likely; 0 when n < 1. */
int dk_random(int n);
/* Drops from `text`, in place, every byte a terminal could take as a
 * command (below 32, and 127); with `keep_codes` the kit's Ctrl-A codes,
 * CR, LF and BEL stay, as in a message. Returns the length left. */
int dk_clean_text(char *text, int keep_codes);

#ifdef __cplusplus
}
#endif

#endif

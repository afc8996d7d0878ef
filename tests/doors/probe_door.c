/* probe-c: a door in C that the end-to-end tests drive through the kit's C
 * face. After the kit's own arguments, its first argument names what it
 * does:
 *   keys                 prints "key N (I)" for the Ith key, its code N,
 *                        until q
 *   exit FILE [IDLE]     appends "exit action" to FILE as the door ends;
 *                        waits for keys (IDLE seconds at most): r returns
 *                        from main, x ends through dk_door_exit(5)
 *   lines COUNT WIDTH    writes COUNT lines of WIDTH characters, each
 *                        beginning with its number, then waits for a key
 *   append FILE TAG      appends one long line beginning with TAG to FILE
 *   time                 prints the seconds left, and again 1.1 s later
 *   messages             prints "watching R", R dk_show_messages_while_waiting's
 *                        result, then does as keys does
 *   args ARG...          prints "args:" and each argument the kit left it
 */
#define _POSIX_C_SOURCE 200809L
#include <doorkit/doorkit.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char *exit_file = "";

static void note_exit(void)
{
    FILE *f = fopen(exit_file, "a");
    if (f) {
        fputs("exit action\n", f);
        fclose(f);
    }
}

static int print_keys(void)
{
    int count = 0;
    dk_put_text("keys:\r\n");
    for (;;) {
        int key = dk_wait_key(0);
        dk_print_text("key %d (%d)\r\n", key, ++count);
        if (key == 'q')
            return 0;
    }
}

static int wait_for_the_end(const char *file, const char *idle)
{
    exit_file = file;
    if (idle)
        dk_set_idle_limit(atoi(idle));
    dk_set_exit_action(note_exit);
    dk_put_text("waiting\r\n");
    for (;;) {
        int key = dk_wait_key(0);
        if (key == 'r')
            return 0;
        if (key == 'x')
            dk_door_exit(5);
    }
}

static int write_lines(int count, int width)
{
    char line[1000];
    int i;
    if (width < 4 || width >= (int)sizeof line)
        return 3;
    memset(line, 'x', (size_t)width);
    line[width] = '\0';
    for (i = 1; i <= count; ++i) {
        char number[12];
        snprintf(number, sizeof number, "%03d", i % 1000);
        memcpy(line, number, 3);
        dk_print_text("%s\r\n", line);
    }
    dk_put_text("all written");
    dk_wait_key(0);
    return 0;
}

static int append_a_line(const char *file, const char *tag)
{
    char line[4002];
    size_t len = strlen(tag);
    if (len > 100)
        return 3;
    memset(line, '=', 4000);
    memcpy(line, tag, len);
    line[4000] = '\n';
    line[4001] = '\0';
    if (dk_append_locked(file, line) != 0) {
        fprintf(stderr, "%s\n", dk_error_text());
        return 1;
    }
    return 0;
}

static int print_time_left(void)
{
    struct timespec pause = {1, 100000000};
    dk_print_text("left %ld\r\n", dk_seconds_left());
    nanosleep(&pause, NULL);
    dk_print_text("left %ld\r\n", dk_seconds_left());
    return 0;
}

int main(int argc, char **argv)
{
    int started = dk_start_args(&argc, argv);
    if (started == DK_END)
        return 0;
    if (started != 0)
        return started == DK_USAGE ? 2 : 1;
    if (argc >= 2 && strcmp(argv[1], "keys") == 0)
        return print_keys();
    if (argc >= 3 && strcmp(argv[1], "exit") == 0)
        return wait_for_the_end(argv[2], argc >= 4 ? argv[3] : NULL);
    if (argc >= 4 && strcmp(argv[1], "lines") == 0)
        return write_lines(atoi(argv[2]), atoi(argv[3]));
    if (argc >= 4 && strcmp(argv[1], "append") == 0)
        return append_a_line(argv[2], argv[3]);
    if (argc >= 2 && strcmp(argv[1], "time") == 0)
        return print_time_left();
    if (argc >= 2 && strcmp(argv[1], "args") == 0) {
        int i;
        dk_put_text("args:");
        for (i = 2; i < argc; ++i)
            dk_print_text(" [%s]", argv[i]);
        dk_put_text("\r\n");
        return 0;
    }
    if (argc >= 2 && strcmp(argv[1], "messages") == 0) {
        dk_print_text("watching %d\r\n", dk_show_messages_while_waiting(1));
        return print_keys();
    }
    dk_put_text("probe-c: nothing to do\r\n");
    return 3;
}

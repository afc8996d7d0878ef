// quizgate --local: a try-out on the console without a board. The kit's
// local mode gives the caller (the login user) and no host files; the
// door makes up an answer for each question, shows them, asks as in
// debug mode, and writes no file of any board.
#include "doorkit/door.h"
#include "verifier.h"

using namespace doorkit;

void make_up_local_answers()
{
    for (int i = 0; const question_row *row = question_at(i); ++i) {
        set_caller_datum(row->datum, row->local_value);
        door.board.holds = static_cast<std::uint8_t>(door.board.holds | datum_bit(row->datum));
    }
}

void show_local_answers()
{
    put_text("\001h\001mLocal mode\001w: no board, nothing is written. The made-up answers:\r\n");
    for (int i = 0; const question_row *row = question_at(i); ++i)
        print_text("\001h\001m  %s: \001w%s\r\n", row->value_name, row->local_value);
    put_text("\001n");
}

bool local_mode_writes_nothing(const char *what)
{
    if (!door.local_mode)
        return false;
    print_text("\001yLocal mode: %s not written\r\n", what);
    return true;
}

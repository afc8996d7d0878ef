// quizgate --local: a try-out on the console without a board. The kit's
// local mode gives the caller (the login user) and no host files; the
// door makes up an answer for each question, shows them, asks as in
// debug mode, and writes no file of any board.
#include "doorkit/door.h"
#include "verifier.h"

using namespace doorkit;

void make_up_local_answers()
{
    door.caller_phone.assign("555-123-4567");
    door.caller_birth.assign("04/15/71");
    door.caller_zip.assign("10001");
    door.board.holds_phone = true;
    door.board.holds_birth = true;
    door.board.holds_zip = true;
}

void show_local_answers()
{
    put_text("\001h\001mLocal mode\001w: no board, nothing is written. The made-up answers:\r\n");
    print_text("\001h\001mtelephone \001w%s\001m, ZIP code \001w%s\001m, birth date \001w%s\r\n\001n",
               door.caller_phone.c_str(), door.caller_zip.c_str(), door.caller_birth.c_str());
}

bool local_mode_writes_nothing(const char *what)
{
    if (!door.local_mode)
        return false;
    print_text("\001yLocal mode: %s not written\r\n", what);
    return true;
}

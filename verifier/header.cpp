// The three header lines every asked-or-not caller sees after the screen is
// cleared.
//
// Escape sequence sent from here (besides those of the attribute codes):
//   ESC [1;1H   cursor to the top left corner (the clear sends it on an ANSI
//               terminal)
#include "config_file.h"
#include "maker_notice.h"
#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;

void show_header()
{
    const quizgate_config &c = verifier_run.config;
    clear_screen();
    if (!(door.caller_term & TERM_ANSI))
        console_print("\x1b[%d;%dH", 1, 1); // the header's own, on every terminal
    restart_page_count();
    print_text("\r\n%s Corvane Information Verifier%s %s.%s%s%s%s", c.header_color_a[0].c_str(),
               c.header_color_b[0].c_str(), "2", "0", "1", "", "");
    print_text("\r\n%s         SDK Version %sv%s\001n", c.header_color_a[1].c_str(),
               c.header_color_b[1].c_str(), kit_version);
    // The first colour twice, around a white slash, then a white dash and
    // the second colour: the same line as the installer's preview.
    const char *a = c.header_color_a[2].c_str();
    print_text("\r\n%s%s\001w/%s%s\001w-%s%s\001n\r\n", a, maker_notice[0], a, maker_notice[1],
               c.header_color_b[2].c_str(), maker_notice[2]);
}

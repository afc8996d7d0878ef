/*
 * Prints the settings block by turning each setting into one call of show_line, which handles the
 * alignment, the colour codes and the line end. Values from the configuration go through cut
 * first, so a long one cannot widen its line; of the strings in config_screen_values, only the
 * user's name is shortened here. Nothing is kept between calls, and the order of the calls is the
 * order on the screen.
 */
#include "config_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "doorkit/door.h"

using namespace doorkit;

namespace {

// One line: its label's codes and the label, then the value's codes and
// the value.
void show_line(int label_end, const char *label_codes, const char *label, const char *value_codes,
               const char *value)
{
    // The 1 is the colon's place: with label_end 23, "Run Chance" (10 characters) gets 12 spaces
    // and its colon lands in column 23. A negative result, as with label_end 0, must become 0,
    // because a printf width below zero still pads, to its absolute value.
    int pad = label_end - static_cast<int>(std::strlen(label)) - 1;
    print_text("%*s%s%s: %s%s\r\n\001n", pad > 0 ? pad : 0, "", label_codes, label, value_codes, value);
}

// A text shorter than the width comes back whole. The result is a temporary, so its c_str() may be
// passed straight to show_line but not kept.
std::string cut(const char *text, std::size_t width) { return std::string(text).substr(0, width); }

} // namespace

void show_config_lines(const quizgate_config &c, const config_screen_values &v, int label_end)
{
    const char *hb = "\001h\001b", *bh = "\001b\001h", *y = "\001y";
    show_line(label_end, hb, "Run Chance", "\001h\001y", cut(c.run_chance.c_str(), 2).c_str());
    show_line(label_end, hb, "Level to Reduce User", "\001h\001y", cut(c.reduce_level.c_str(), 2).c_str());
    show_line(label_end, hb, "Remove Flag set 1", y, cut(c.flags_remove[0].c_str(), 27).c_str());
    show_line(label_end, bh, "Remove Flag set 2", y, cut(c.flags_remove[1].c_str(), 27).c_str());
    show_line(label_end, bh, "Remove Flag Set 3", y, cut(c.flags_remove[2].c_str(), 27).c_str());
    show_line(label_end, bh, "Remove Flag Set 4", y, cut(c.flags_remove[3].c_str(), 27).c_str());
    for (int i = 0; i < 4; ++i) {
        char label[20];
        std::snprintf(label, sizeof label, "Flag Add Set %d", i + 1);
        show_line(label_end, bh, label, y, cut(c.flags_add[i].c_str(), 27).c_str());
    }
    show_line(label_end, bh, "Exemption Add Set", y, cut(c.exempt_add.c_str(), 27).c_str());
    show_line(label_end, bh, "Exemption Remove Set", y, cut(c.exempt_remove.c_str(), 27).c_str());
    show_line(label_end, bh, "Restriction Add Set", y, cut(c.restrict_add.c_str(), 27).c_str());
    show_line(label_end, bh, "Restriction Remove Set", y, cut(c.restrict_remove.c_str(), 27).c_str());
    show_line(label_end, bh, "Remove Credits", y, cut(c.credits.c_str(), 10).c_str());
    show_line(label_end, bh, "Notify Message Path", y, v.notice);
    // The longest text is 32 characters: the #, five digits for 65535, a space and 25 of the name.
    char user[40];
    std::snprintf(user, sizeof user, "#%u %.25s", static_cast<unsigned>(v.notify_user), v.notify_name);
    show_line(label_end, bh, "User to Notify", y, user);
    show_line(label_end, bh, "Log File Path", y, v.log);
    show_line(label_end, bh, "Security level to Skip", y, v.skip_level);
}

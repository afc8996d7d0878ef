// The screen of QUIZGATE.CFG's settings that both programs show: the door
// in debug mode, the installer as its summary. One routine draws the lines
// both share, so that the two never disagree on a label or a field's width.
#pragma once

#include <cstdint>

#include "config_file.h"

// What each program shows for the settings it gives in its own form.
struct config_screen_values {
    const char *notice;       // the notice's directory, or its file once named
    std::uint16_t notify_user;
    const char *notify_name;  // that user's name, or "" where the board has none
    const char *log;          // the log's directory or file
    const char *skip_level;   // the skip level as the program reads it
};

// The settings from Run Chance to Security level to Skip, a line each
// with its Ctrl-A codes. `label_end`: the column the labels end at, padded
// in front with spaces (the installer's 23), or 0 for labels at the left
// edge (the door's).
void show_config_lines(const quizgate_config &c, const config_screen_values &v, int label_end);

/*
 * Defines three constant strings, which the header's extern declaration makes linkable from other
 * files.
 */
#include "maker_notice.h"

const char *const maker_notice[3] = {" Written for sysops ", " who want to know who is calling ",
                                     " the quizgate door"};

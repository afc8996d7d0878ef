// The keys a screen test types, written as text: what a real terminal sends
// for each escape and named key.
#pragma once

#include <string>

// Turns `text` into the bytes a terminal sends. Escapes: \r \n \t \b \e,
// a doubled backslash, \{ and \xHH; named keys in braces: {enter} {tab} {esc} {bs} (the
// Backspace key: 0x7F) {del} {ins} {up} {down} {right} {left} {home} {end}
// {pgup} {pgdn} {f1} to {f12}, and {ctrl-X} for a control key. Any other
// character is sent as it is, in UTF-8 when `utf8`, else as its CP437
// byte. False, with `error` saying why, for an unknown escape or key name.
bool keys_to_bytes(const std::string &text, bool utf8, std::string &bytes, std::string &error);

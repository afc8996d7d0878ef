// Text that came from a caller or from the host's user data, made safe to
// put into a file or before another person: no byte of it may reach a
// terminal as a command (an escape sequence, a bell, a carriage return that
// overwrites a line).
//
// Bytes 128 to 255 stay. On a board they are the CP437 characters, not the
// C1 controls of ISO 8859: 128 to 159 are letters such as Ç ü é â ä à å ç
// ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü and the signs ¢ £ ¥ ₧ ƒ, which
// callers have in their names; 160 to 255 hold more letters and the line
// and block characters. A CP437 terminal shows every one of them.

#include "kit_state.h"

namespace doorkit {

namespace {

// Ctrl-A followed by 128 to 255 moves the cursor to the right.
bool is_kit_code(unsigned char code) { return code >= 128 || is_kit_code_letter(code); }

bool is_message_structure(unsigned char ch) { return ch == '\r' || ch == '\n' || ch == '\a'; }

} // namespace

std::string clean_text(const char *text, clean_rule rule)
{
    std::string kept;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (; *p; ++p) {
        unsigned char ch = *p;
        if (ch >= 32 && ch != 127) {
            kept.push_back(static_cast<char>(ch));
        } else if (rule == CLEAN_MESSAGE && ch == 0x01 && is_kit_code(p[1])) {
            kept.push_back(static_cast<char>(ch));
            kept.push_back(static_cast<char>(*++p));
        } else if (rule == CLEAN_MESSAGE && is_message_structure(ch)) {
            kept.push_back(static_cast<char>(ch));
        }
    }
    return kept;
}

} // namespace doorkit

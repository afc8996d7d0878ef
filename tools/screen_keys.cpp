// Sequences sent for named keys (as an ANSI/xterm terminal sends them):
//   ESC [ A / B / C / D   cursor up, down, right, left
//   ESC [ H / ESC [ F     Home, End
//   ESC [ 2~ 3~ 5~ 6~     Insert, Delete, Page Up, Page Down
//   ESC O P .. ESC O S    F1 to F4;  ESC [ 15~ .. ESC [ 24~  F5 to F12
#include "screen_keys.h"

#include <cctype>
#include <cstdlib>

#include "utf8_line.h"

namespace {

// Turns a readable key script into terminal bytes in one pass from left to right. keys_to_bytes
// looks at the current character and picks a helper: escape_bytes for a backslash, named_key_bytes
// for a name in braces, character_bytes for the rest. The helpers append to the same output
// string, and the two that are given the index leave it on the last byte they used, since the loop
// itself steps past it. The first error ends the pass.
struct named_key {
    const char *name;
    const char *bytes;
};

// The names stand in lower case because keys_to_bytes lowers a name before the lookup and the
// comparison is exact.
const named_key named_keys[] = {
    {"enter", "\r"},       {"tab", "\t"},         {"esc", "\x1b"},       {"bs", "\x7f"},
    {"del", "\x1b[3~"},    {"ins", "\x1b[2~"},    {"up", "\x1b[A"},      {"down", "\x1b[B"},
    {"right", "\x1b[C"},   {"left", "\x1b[D"},    {"home", "\x1b[H"},    {"end", "\x1b[F"},
    {"pgup", "\x1b[5~"},   {"pgdn", "\x1b[6~"},   {"f1", "\x1bOP"},      {"f2", "\x1bOQ"},
    {"f3", "\x1bOR"},      {"f4", "\x1bOS"},      {"f5", "\x1b[15~"},    {"f6", "\x1b[17~"},
    {"f7", "\x1b[18~"},    {"f8", "\x1b[19~"},    {"f9", "\x1b[20~"},    {"f10", "\x1b[21~"},
    {"f11", "\x1b[23~"},   {"f12", "\x1b[24~"},
};

bool named_key_bytes(const std::string &name, std::string &bytes)
{
    for (const named_key &key : named_keys)
        if (name == key.name) {
            bytes += key.bytes;
            return true;
        }
    // {ctrl-a} .. {ctrl-z}, and {ctrl-[} and friends: the letter's low five bits.
    if (name.size() == 6 && name.compare(0, 5, "ctrl-") == 0) {
        // The name arrives in lower case, so the letter is raised again: c becomes C, 0x43, and
        // its low five bits give 0x03.
        unsigned char letter = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[5])));
        if (letter >= '@' && letter <= '_') {
            bytes += static_cast<char>(letter & 0x1F);
            return true;
        }
    }
    return false;
}

bool escape_bytes(const std::string &text, std::size_t &i, std::string &bytes, std::string &error)
{
    if (i + 1 >= text.size()) {
        error = "a backslash at the end";
        return false;
    }
    char c = text[++i];
    switch (c) {
    case 'r': bytes += '\r'; return true;
    case 'n': bytes += '\n'; return true;
    case 't': bytes += '\t'; return true;
    case 'b': bytes += '\b'; return true;
    case 'e': bytes += '\x1b'; return true;
    case '\\': bytes += '\\'; return true;
    case '{': bytes += '{'; return true;
    case 'x':
        // Exactly two digits are read, so \x414 gives the byte 0x41 and then the character 4.
        if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
            return true;
        }
        error = "\\x takes two hexadecimal digits";
        return false;
    default:
        error = std::string("unknown escape \\") + c;
        return false;
    }
}

// A character of the text (UTF-8 on the command line) in the line's
// character set.
void character_bytes(const std::string &text, std::size_t &i, bool utf8, std::string &bytes)
{
    unsigned char c = static_cast<unsigned char>(text[i]);
    // In UTF-8 a call copies a single byte, so a character of several bytes passes unchanged over
    // several calls.
    if (utf8 || c < 0x80) {
        bytes += static_cast<char>(c);
        return;
    }
    doorkit::utf8_reader reader;
    // Feeds bytes to the reader until it has a whole character. A result below zero other than
    // utf8_more ends the character and adds nothing.
    for (; i < text.size(); ++i) {
        int got = doorkit::utf8_take(reader, static_cast<unsigned char>(text[i]));
        if (got == doorkit::utf8_more)
            continue;
        if (got >= 0)
            bytes += static_cast<char>(got);
        return;
    }
}

} // namespace

bool keys_to_bytes(const std::string &text, bool utf8, std::string &bytes, std::string &error)
{
    // After a failure bytes still holds what was converted before the error.
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (!escape_bytes(text, i, bytes, error))
                return false;
        } else if (text[i] == '{') {
            std::size_t close = text.find('}', i);
            // Without a closing brace the name is the rest of the text, which then only serves the
            // error message.
            std::string name = text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            for (char &ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (close == std::string::npos || !named_key_bytes(name, bytes)) {
                error = "unknown key {" + name + (close == std::string::npos ? "" : "}") +
                        " (write \\{ for a brace)";
                return false;
            }
            i = close;
        } else {
            character_bytes(text, i, utf8, bytes);
        }
    }
    return true;
}

/*
 * Puts a CR before each line feed, whatever stands before it.
 */
#include "wire_text.h"

std::string wire(const std::string &text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

/*
 * Small string helpers that bring expected and received text into one form before tests compare
 * them.
 */
#include "test_text.h"

#include <regex>

// "a\r\n" becomes "a\r\r\n": a CR already there is kept and another is added.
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

std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// part must not be empty, or the search would never move on.
std::size_t count_of(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::string masked_log(const std::string &log)
{
    // The two groups keep the text around the time.
    static const std::regex stamp("(    Call: )\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}(, node)");
    return std::regex_replace(log, stamp, "$1<time>$2");
}

std::string call_line(int node, unsigned user)
{
    return "    Call: <time>, node " + std::to_string(node) + ", user " + std::to_string(user) + "\r\n";
}

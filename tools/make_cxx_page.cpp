// make-cxx-page: writes doorkit-cxx(3), the manual page of the kit's C++
// face, from its public headers, so that the page says what their comments
// say and lists every declaration they have.
//   make-cxx-page <page to write> <header>...
// Each header becomes a section: its opening comment, then for each
// "// ---- Title ----" a subsection, and for each comment block the code
// that follows it (up to a blank line or the next comment at the start of a
// line) in bold, with the comment as its text. A comment block with no code
// after it is a paragraph of its own. Code without a comment before it is
// an error, named on standard error: every public routine says what it
// does.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t code_width = 76;

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

bool is_comment(const std::string &line) { return starts_with(line, "//"); }

std::string comment_text(const std::string &line)
{
    std::string text = line.substr(2);
    return starts_with(text, " ") ? text.substr(1) : text;
}

// Text safe in a page: backslashes escaped, no request at a line's start.
std::string escaped(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\e") : std::string(1, c);
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

// A code line cut at spaces into lines of at most code_width, each further
// one indented.
std::vector<std::string> wrapped(const std::string &line)
{
    std::vector<std::string> out;
    std::string rest = line;
    std::string indent(rest.find_first_not_of(' ') == std::string::npos ? 0 : rest.find_first_not_of(' '), ' ');
    while (rest.size() > code_width) {
        std::size_t cut = rest.rfind(' ', code_width);
        if (cut == std::string::npos || cut <= indent.size())
            break;
        out.push_back(rest.substr(0, cut));
        rest = indent + "    " + rest.substr(cut + 1);
    }
    out.push_back(rest);
    return out;
}

bool is_skipped(const std::string &line)
{
    return starts_with(line, "#pragma") || starts_with(line, "#include") || starts_with(line, "namespace doorkit") ||
           starts_with(line, "} // namespace");
}

struct page_writer {
    std::ostringstream out;
    std::vector<std::string> comment;
    std::vector<std::string> code;
    bool after_heading = false; // a paragraph begins there anyway
    std::string header;
    int line_number = 0;
    int code_line = 0;
    int uncommented = 0;
    int depth = 0; // braces open in the code: a body's blank lines and comments are its own

    void paragraph()
    {
        if (!after_heading)
            out << ".PP\n";
        after_heading = false;
    }

    void heading(const char *macro, const std::string &title)
    {
        out << macro << " " << escaped(title) << "\n";
        after_heading = true;
    }

    void flush()
    {
        if (!code.empty() && comment.empty()) {
            std::fprintf(stderr, "make-cxx-page: %s:%d: no comment says what this is: %s\n", header.c_str(), code_line,
                         code.front().c_str());
            ++uncommented;
        }
        if (!code.empty()) {
            paragraph();
            out << ".nf\n";
            for (const std::string &line : code)
                for (const std::string &part : wrapped(line))
                    out << "\\fB" << escaped(part) << "\\fP\n";
            out << ".fi\n";
            if (!comment.empty())
                out << ".RS\n";
        } else if (!comment.empty()) {
            paragraph();
        }
        for (const std::string &line : comment)
            out << escaped(line) << "\n";
        if (!code.empty() && !comment.empty())
            out << ".RE\n";
        comment.clear();
        code.clear();
    }

    // Counts the braces of a code line, outside its trailing comment.
    void follow_braces(const std::string &line)
    {
        std::string code_part = line.substr(0, line.find("//"));
        for (char c : code_part)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
    }

    void take(const std::string &line)
    {
        if (is_skipped(line))
            return;
        if (depth > 0) {
            code.push_back(line);
            follow_braces(line);
            return;
        }
        if (line.find_first_not_of(' ') == std::string::npos) {
            flush();
            return;
        }
        if (is_comment(line)) {
            if (!code.empty())
                flush();
            std::string text = comment_text(line);
            if (starts_with(text, "---- ")) {
                flush();
                std::string title = text.substr(5, text.rfind(" ----") - 5);
                heading(".SS", title);
                return;
            }
            comment.push_back(text);
            return;
        }
        if (code.empty())
            code_line = line_number;
        code.push_back(line);
        follow_braces(line);
    }
};

bool write_header(page_writer &page, const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string name = path.substr(path.rfind('/') + 1);
    page.heading(".SH", "<doorkit/" + name + ">");
    page.header = path;
    page.line_number = 0;
    for (std::string line; std::getline(in, line);) {
        ++page.line_number;
        page.take(line);
    }
    page.flush();
    return true;
}

const char page_head[] = R"(.TH DOORKIT\-CXX 3 2027-01-04 "door kit 2.24" "Door Kit"
.nh
.SH NAME
doorkit\-cxx \- the door kit's C++ face, every routine of its headers
.SH SYNOPSIS
.nf
.B #include <doorkit/door.h>
.fi
.PP
c++ \-std=c++20 door.cpp $(pkg\-config \-\-cflags \-\-libs doorkit)
.SH DESCRIPTION
<doorkit/door.h> includes the headers below, one for each side of the kit:
start-up and the end, the door context, the caller's side, the host's side
and the platform. Every name is in namespace doorkit. The routines of the C
face, <doorkit/doorkit.h>, call these; each dk_ page names its C++ form.
This page is made from the headers' own comments.
)";

const char page_tail[] = R"(.SH SEE ALSO
.BR doorkit (3)
)";

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-cxx-page <page> <header>...\n");
        return 2;
    }
    page_writer page;
    page.out << page_head;
    for (int i = 2; i < argc; ++i)
        if (!write_header(page, argv[i])) {
            std::fprintf(stderr, "make-cxx-page: can't read %s\n", argv[i]);
            return 1;
        }
    page.out << page_tail;
    if (page.uncommented > 0)
        return 1;
    std::ofstream out(argv[1]);
    out << page.out.str();
    return out.good() ? 0 : 1;
}

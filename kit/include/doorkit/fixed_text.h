// A fixed-capacity text: a character array that always holds a terminated
// string of at most N characters. Every copy into it is cut to N, so a field
// of a host file can never be written past its width.
#pragma once

#include <cstddef>
#include <cstring>

namespace doorkit {

// fixed_text<N>: every field of the host's files and of the door context.
// c_str() and data() give the string; assign, append and the rest below
// keep it within N characters.
template <std::size_t N>
struct fixed_text {
    char s[N + 1] = {};

    static constexpr std::size_t capacity() { return N; }
    const char *c_str() const { return s; }
    char *data() { return s; }
    std::size_t len() const { return std::strlen(s); }
    bool empty() const { return s[0] == '\0'; }
    void clear() { s[0] = '\0'; }

    // Copies at most `max` bytes of `src` (and never more than N).
    void assign(const char *src, std::size_t max = N)
    {
        std::size_t n = 0;
        std::size_t limit = max < N ? max : N;
        while (n < limit && src[n] != '\0') {
            s[n] = src[n];
            ++n;
        }
        s[n] = '\0';
    }

    // Appends as much of `src` as still fits.
    void append(const char *src)
    {
        std::size_t at = len();
        std::size_t n = 0;
        while (at + n < N && src[n] != '\0') {
            s[at + n] = src[n];
            ++n;
        }
        s[at + n] = '\0';
    }

    void append_char(char ch)
    {
        std::size_t at = len();
        if (at < N) {
            s[at] = ch;
            s[at + 1] = '\0';
        }
    }

    // Keeps at most `width` characters.
    void cut(std::size_t width)
    {
        if (width < N && len() > width)
            s[width] = '\0';
    }

    char last() const
    {
        std::size_t n = len();
        return n ? s[n - 1] : '\0';
    }

    template <std::size_t M>
    fixed_text &operator=(const fixed_text<M> &other)
    {
        assign(other.s);
        return *this;
    }
    fixed_text &operator=(const char *src)
    {
        assign(src);
        return *this;
    }
    bool operator==(const char *other) const { return std::strcmp(s, other) == 0; }
};

} // namespace doorkit

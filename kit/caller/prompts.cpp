// The small prompts: two yes/no questions with different defaults, a key
// from a set or a number, and a bare number.
#include <cctype>
#include <cstring>

#include "kit_state.h"

namespace doorkit {

namespace {

// Marks a get_choice result as a typed number: 65 entered as digits comes back as 0x8041, while
// the key 'A' comes back as plain 65. A max above 0x7FFF would run into this bit.
constexpr int choice_number_bit = 0x8000;

void upper_case_in_place(char *text)
{
    for (char *p = text; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

// The digit part shared by get_choice and get_number. Returns true when the
// digit was taken; *full tells that no further digit could fit.
bool take_digit(int key, int max, int &value, int &digits, bool &full)
{
    int digit = key - '0';
    // A leading zero, or a digit that would pass max, is dropped without an echo: with max 25, a 6
    // after 2 would make 26, so the value stays 2.
    if (value * 10 + digit > max || (digit == 0 && digits == 0))
        return false;
    value = value * 10 + digit;
    ++digits;
    put_char(static_cast<unsigned char>(key));
    // With max 25, a 3 is full at once because 30 is too large, but a 2 still leaves room for 20
    // to 25.
    full = value * 10 > max;
    return true;
}

// Call only with digits above 0, or the count goes negative and text before the number is rubbed
// out.
void take_backspace(int &value, int &digits)
{
    put_text("\b \b");
    value /= 10;
    --digits;
}

} // namespace

int ask_default_yes(const char *question)
{
    print_text("\001_\001b\001h%s (Y/n) ? \001w", question);
    for (;;) {
        int key = wait_key(MODE_UPPER);
        if (key == 'Y' || key == '\r') {
            put_text("Yes\r\n");
            return 1;
        }
        if (key == 'N' || kit.output_aborted) {
            put_text("No\r\n");
            // put_text sends nothing while this flag is set, so leaving it up would silence later
            // text.
            kit.output_aborted = 0;
            return 0;
        }
    }
}

// Returns 1 for no and 0 for yes, so in both questions 1 means the default answer.
int ask_default_no(const char *question)
{
    print_text("\001_\001b\001h%s (y/N) ? \001w", question);
    for (;;) {
        int key = wait_key(MODE_UPPER);
        if (key == 'N' || key == '\r' || kit.output_aborted) {
            put_text("No\r\n");
            kit.output_aborted = 0;
            return 1;
        }
        if (key == 'Y') {
            put_text("Yes\r\n");
            return 0;
        }
    }
}

int get_choice(const char *given_keys, int max)
{
    fixed_text<255> upper;
    upper.assign(given_keys);
    char *keys = upper.data();
    upper_case_in_place(keys);
    int value = 0;
    int digits = 0;
    for (;;) {
        int key = wait_key(MODE_UPPER);
        if (is_named_key(key) || (max != 0 && key >= 128))
            continue;
        // Listed keys count only before the first digit, and a listed digit wins over number
        // entry. Key 0 is kept out because strchr would match it to the terminator.
        if (digits == 0 && key != 0 && std::strchr(keys, key)) {
            put_char(static_cast<unsigned char>(key));
            set_attr(7);
            put_char('\n');
            return key;
        }
        if (key == '\r' && max != 0) {
            set_attr(7);
            put_char('\n');
            return digits ? (value | choice_number_bit) : 0;
        }
        if (key == '\b' && digits > 0) {
            take_backspace(value, digits);
            continue;
        }
        bool full = false;
        if (max != 0 && std::isdigit(key) && take_digit(key, max, value, digits, full) && full) {
            set_attr(7);
            put_char('\n');
            return value | choice_number_bit;
        }
    }
}

// Enter returns the value so far, 0 when nothing was typed; Q or Ctrl-C gives -1 even after
// digits.
int get_number(int max)
{
    int value = 0;
    int digits = 0;
    for (;;) {
        int key = wait_key(MODE_UPPER);
        if (key >= 128)
            continue;
        if (key == 'Q') {
            put_char('Q');
            put_char('\n');
            return -1;
        }
        if (key == 3) {
            put_char('\n');
            return -1;
        }
        if (key == '\r') {
            put_char('\n');
            return value;
        }
        if (key == '\b' && digits > 0) {
            take_backspace(value, digits);
            continue;
        }
        bool full = false;
        if (std::isdigit(key) && take_digit(key, max, value, digits, full) && full) {
            put_char('\n');
            return value;
        }
    }
}

} // namespace doorkit

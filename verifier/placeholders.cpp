// Values a host writes when it holds none: a telephone number made of one
// digit, a straight run of digits or fewer than four, and a birth date that
// is no date, today's date or a date to come. Such a value is no answer to
// ask for: anyone could give it.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "verifier.h"

namespace {

bool straight_run(const std::string &digits, int step)
{
    for (std::size_t i = 1; i < digits.size(); ++i)
        if ((digits[i - 1] - '0' + step + 10) % 10 != digits[i] - '0')
            return false;
    return true;
}

int two_digits(const char *text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

} // namespace

const char *phone_placeholder(const char *phone)
{
    std::string digits;
    for (const char *p = phone; *p; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p)))
            digits.push_back(*p);
    if (digits.size() < 4)
        return "fewer than four digits";
    if (digits.find_first_not_of(digits[0]) == std::string::npos)
        return "one digit throughout";
    if (straight_run(digits, 1) || straight_run(digits, -1))
        return "a straight run of digits";
    return nullptr;
}

const char *birth_placeholder(const char *stored, std::int64_t now)
{
    std::string kept(stored);
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r'))
        kept.pop_back(); // a line end that the field kept
    const char *birth = kept.c_str();
    bool shaped = kept.size() == 8 && birth[2] == '/' && birth[5] == '/';
    for (int i : {0, 1, 3, 4, 6, 7})
        shaped = shaped && std::isdigit(static_cast<unsigned char>(birth[i]));
    if (!shaped)
        return "not a date in the form MM/DD/YY";
    std::time_t t = static_cast<std::time_t>(now);
    std::tm today = {};
    localtime_r(&t, &today);
    int this_year = today.tm_year + 1900;
    int month = two_digits(birth), day = two_digits(birth + 3), yy = two_digits(birth + 6);
    // A two-digit year is of this century up to this year, else the last.
    int year = (this_year / 100) * 100 + yy;
    if (year > this_year)
        year -= 100;
    if (month < 1 || month > 12 || day < 1 || day > days_in(month, year))
        return "no valid date";
    if (year == this_year && month == today.tm_mon + 1 && day == today.tm_mday)
        return "today's date";
    if (year == this_year && (month > today.tm_mon + 1 || (month == today.tm_mon + 1 && day > today.tm_mday)))
        return "a date to come";
    return nullptr;
}

unasked_reason why_unasked(const question_row &row)
{
    const board_description &b = door.board;
    bool holds = row.kind == QUESTION_PHONE ? b.holds_phone : row.kind == QUESTION_ZIP ? b.holds_zip : b.holds_birth;
    if (!holds)
        return FORMAT_HOLDS_NONE;
    if (row.made_up())
        return VALUE_MADE_UP;
    return row.held() ? QUESTION_ASKABLE : NONE_FOR_CALLER;
}

void report_unasked(const char *letters)
{
    for (int i = 0; i < 3 && letters[i]; ++i) {
        const question_row *row = question_at(i);
        if (!row || std::toupper(static_cast<unsigned char>(letters[i])) != 'Y')
            continue;
        switch (why_unasked(*row)) {
        case FORMAT_HOLDS_NONE:
            tell_operator("not asked: %s holds no %s", door.board.format_name, row->value_name);
            break;
        case VALUE_MADE_UP:
            tell_operator("not asked: the %s in %s looks made up (%s)", row->value_name, door.answers_path.c_str(),
                          row->made_up());
            break;
        case NONE_FOR_CALLER:
            tell_operator("not asked: no %s for %s in %s", row->value_name, door.caller_name.c_str(),
                          door.answers_path.c_str());
            break;
        case QUESTION_ASKABLE:
            break;
        }
    }
}

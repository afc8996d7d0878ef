// Values a host writes when it holds none: a telephone number made of one
// digit, a straight run of digits or fewer than four, and a birth date that
// is no date, a date of the host's own (today's or yesterday's somewhere,
// the drop file's date of the last call), a date to come, or a value a
// known host writes for every caller. Such a value is no answer to ask for:
// anyone could give it.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#include "verifier.h"

using namespace doorkit;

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

struct civil_date {
    int year, month, day;
    bool operator==(const civil_date &) const = default;
};

bool later(const civil_date &a, const civil_date &b)
{
    return a.year != b.year ? a.year > b.year : a.month != b.month ? a.month > b.month : a.day > b.day;
}

civil_date of_tm(const std::tm &t) { return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}; }

civil_date local_date(std::int64_t t)
{
    std::time_t at = static_cast<std::time_t>(t);
    std::tm local = {};
    localtime_r(&at, &local);
    return of_tm(local);
}

civil_date utc_date(std::int64_t t)
{
    std::time_t at = static_cast<std::time_t>(t);
    std::tm utc = {};
    gmtime_r(&at, &utc);
    return of_tm(utc);
}

// Clocks on Earth run from 12 hours behind UTC to 14 ahead: a host whose
// zone is not the door's (or whose drop file was written before midnight)
// writes a date that is today or yesterday somewhere.
constexpr std::int64_t earliest_zone_seconds = -12 * 3600;
constexpr std::int64_t latest_zone_seconds = 14 * 3600;

// Today or yesterday somewhere: from yesterday in the farthest zone west to
// today in the farthest zone east.
bool is_recent(const civil_date &date, std::int64_t now)
{
    return !later(utc_date(now + earliest_zone_seconds - 24 * 3600), date) &&
           !later(date, utc_date(now + latest_zone_seconds));
}

// Values that hosts known to write one birth date for every caller write,
// recognised by the software that DOOR32.SYS line 4 names.
struct host_value {
    const char *software; // the start of DOOR32.SYS line 4, any case
    const char *birth;    // as the caller answers it
    const char *why;
};
const host_value host_values[] = {
    {"Envy", "01/01/71", "Envy's value for every caller"},
};

const char *host_constant(const std::string &birth)
{
    for (const host_value &v : host_values)
        if (strncasecmp(door.host_software.c_str(), v.software, std::strlen(v.software)) == 0 && birth == v.birth)
            return v.why;
    return nullptr;
}

// What hosts write as the town of a caller who gave none: no one lives
// there, whichever host wrote it.
struct town_value {
    const char *town; // as the host writes it, any case
    const char *why;
};
const town_value made_up_towns[] = {
    {"Somewhere, The World", "Envy's value for a caller without one"},
};

} // namespace

const char *city_placeholder(const char *city)
{
    std::string trimmed = city;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ')
        trimmed.pop_back();
    for (const town_value &v : made_up_towns)
        if (strcasecmp(trimmed.c_str(), v.town) == 0)
            return v.why;
    return nullptr;
}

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
    civil_date today = local_date(now);
    // A two-digit year is of this century up to this year, else the last.
    civil_date date = {(today.year / 100) * 100 + two_digits(birth + 6), two_digits(birth), two_digits(birth + 3)};
    if (date.year > today.year)
        date.year -= 100;
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > days_in(date.month, date.year))
        return "no valid date";
    if (date == today)
        return "today's date";
    if (!door.host_date.empty() && kept == door.host_date.c_str())
        return "the drop file's own date, of the last call (line 17)";
    if (is_recent(date, now))
        return "today's or yesterday's date in some time zone";
    if (later(date, utc_date(now + latest_zone_seconds)))
        return "a date to come";
    if (const char *host = host_constant(kept))
        return host;
    return nullptr;
}

unasked_reason why_unasked(const question_row &row)
{
    if (!board_holds(door.board, row.datum))
        return FORMAT_HOLDS_NONE;
    if (row.made_up())
        return VALUE_MADE_UP;
    return row.held() ? QUESTION_ASKABLE : NONE_FOR_CALLER;
}

void report_unasked(const char *letters)
{
    for (int i = 0; i < question_kinds && letters[i]; ++i) {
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

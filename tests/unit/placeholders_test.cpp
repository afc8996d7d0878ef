// A host's placeholders: telephone numbers and birth dates that are no answer.
#include <gmock/gmock.h>
#include <ctime>
#include <gtest/gtest.h>

#include <vector>

#include "kit_state.h"
#include "config_file.h"
#include "fake_platform.h"
#include "utf8_line.h"
#include "verifier.h"

using namespace doorkit;

struct placeholder_case {
    const char *value;
    const char *why; // null: may be real
};

TEST(Placeholders, TelephoneNumbers)
{
    const placeholder_case cases[] = {
        {"123-456-7890", "a straight run of digits"}, {"0123456789", "a straight run of digits"},
        {"987-654-3210", "a straight run of digits"}, {"555-555-5555", "one digit throughout"},
        {"000-0000", "one digit throughout"},         {"12-3", "fewer than four digits"},
        {"555-123-4567", nullptr},                    {"    123-4568", nullptr},
        {"(555) 867-5309", nullptr},                  {"+1 212 555 0100", nullptr},
    };
    for (const placeholder_case &c : cases) {
        const char *why = phone_placeholder(c.value);
        EXPECT_STREQ(why ? why : "real", c.why ? c.why : "real") << c.value;
    }
}

TEST(Placeholders, BirthDates)
{
    // 25 December 2026, noon in the test's time zone.
    std::tm noon = {};
    noon.tm_year = 126;
    noon.tm_mon = 11;
    noon.tm_mday = 25;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    std::int64_t now = static_cast<std::int64_t>(std::mktime(&noon));
    const placeholder_case cases[] = {
        {"12/25/26", "today's date"},
        {"12/26/26", "today's or yesterday's date in some time zone"}, // already tomorrow east of here
        {"12/28/26", "a date to come"},
        {"13/01/80", "no valid date"}, {"02/30/80", "no valid date"},
        {"00/10/80", "no valid date"}, {"02/29/23", "no valid date"},
        {"1/2/85", "not a date in the form MM/DD/YY"}, {"04-15-71", "not a date in the form MM/DD/YY"},
        {"04/15/71", nullptr},         {"02/29/24", nullptr},
        // yesterday here is today somewhere else; the day before is a date
        {"12/24/26", "today's or yesterday's date in some time zone"},
        {"12/23/26", nullptr},         {"12/31/27", nullptr} /* 1927 */,
        {"04/15/71\n", nullptr},
    };
    install_fake_platform();
    for (const placeholder_case &c : cases) {
        const char *why = birth_placeholder(c.value, now);
        EXPECT_STREQ(why ? why : "real", c.why ? c.why : "real") << c.value;
    }
}

// The host's own dates and the values of hosts that write one for every
// caller: the drop file's date of the last call, and Envy's 01/01/71 where
// DOOR32.SYS names Envy (from another host it is a birth date).
TEST(Placeholders, HostsOwnBirthDates)
{
    install_fake_platform();
    const std::int64_t now = 1782388800; // 25 June 2026, noon UTC
    door.host_date.assign("03/03/80");
    EXPECT_STREQ(birth_placeholder("03/03/80", now), "the drop file's own date, of the last call (line 17)");
    EXPECT_EQ(birth_placeholder("03/04/80", now), nullptr);
    door.host_software.assign("Envy v0.1-3c1f2e");
    EXPECT_STREQ(birth_placeholder("01/01/71", now), "Envy's value for every caller");
    door.host_software.assign("Some Host 1.0");
    EXPECT_EQ(birth_placeholder("01/01/71", now), nullptr);
}

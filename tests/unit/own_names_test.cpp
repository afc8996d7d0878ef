// A C++ door's own globals beside the kit: the names a door might well have
// (door, platform, wait_ms, clear_screen, nopen, username) live in the
// global namespace here, the kit's in doorkit::, and both are used.
#include <gtest/gtest.h>

#include <string>

#include "kit_state.h"

int door = 7;
const char *platform = "the door's own";
int wait_ms_calls = 0;
void wait_ms() { ++wait_ms_calls; }
int clear_screen() { return 1; }
int nopen() { return 2; }
std::string username() { return "the door's own user"; }

TEST(OwnNames, ADoorsGlobalsAndTheKitsLiveSideBySide)
{
    doorkit::door.caller_name.assign("JOHN CALLER");
    wait_ms();
    EXPECT_EQ(door, 7);
    EXPECT_STREQ(platform, "the door's own");
    EXPECT_EQ(wait_ms_calls, 1);
    EXPECT_EQ(clear_screen() + nopen(), 3);
    EXPECT_EQ(username(), "the door's own user");
    EXPECT_STREQ(doorkit::door.caller_name.c_str(), "JOHN CALLER");
    EXPECT_EQ(doorkit::clean_text("a\x1b" "b", doorkit::CLEAN_PLAIN), "ab");
}

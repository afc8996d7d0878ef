/*
 * Checks that put_text output reaches the fake platform with LF turned into CR LF.
 */
#include <gtest/gtest.h>

#include "kit_state.h"
#include "fake_platform.h"

using namespace doorkit;

TEST(Smoke, PutTextReachesFake)
{
    install_fake_platform();
    put_text("a\nb");
    EXPECT_EQ(take_output(), "a\r\nb");
}

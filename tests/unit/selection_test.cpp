// Question selection: which configured question is drawn, among those the
// board holds an answer for.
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

// One row of the table. expected is indexed by the first generator value modulo 2, so a row with a
// single possible question repeats it. takes_value says whether the draw moves the generator on.
struct selection_case {
    const char *name;
    const char *letters;
    held_answers held;
    int expected[2]; // question for an even and an odd first value; 0 none
    bool takes_value;
};

class Selection : public ::testing::TestWithParam<selection_case> {};

constexpr held_answers all_held = {{true, true, true}};

// The generator is seeded twice with the same seed, once to learn its first two values and once
// for the draw. For YYN a first value of 7 gives 7 % 2 = 1, so question 2. The value that follows
// tells what the draw used: second when it took one, v when it took none.
TEST_P(Selection, PicksByTheLetters)
{
    const selection_case &tc = GetParam();
    for (unsigned seed = 0; seed < 32; ++seed) {
        seed_random(seed);
        int v = next_random();
        int second = next_random();
        seed_random(seed);
        question_kind q = choose_question(tc.letters, tc.held);
        EXPECT_EQ(static_cast<int>(q), tc.expected[v % 2]) << "seed " << seed;
        EXPECT_EQ(next_random(), tc.takes_value ? second : v) << "generator values taken, seed " << seed;
    }
}

// A value is taken when at least two questions are left after letters and held answers are
// combined: YYY without a zip leaves 1 and 3. A wrong letter or a short text gives 0, even with
// two Y in it as in YYX.
INSTANTIATE_TEST_SUITE_P(
    Letters, Selection,
    ::testing::Values(
        selection_case{"YYN", "YYN", all_held, {1, 2}, true},
        selection_case{"YNY", "YNY", all_held, {1, 3}, true},
        selection_case{"NYY", "NYY", all_held, {2, 3}, true},
        selection_case{"LowerCase", "yyn", all_held, {1, 2}, true},
        selection_case{"YNN", "YNN", all_held, {1, 1}, false},
        selection_case{"NYN", "NYN", all_held, {2, 2}, false},
        selection_case{"NNY", "NNY", all_held, {3, 3}, false},
        selection_case{"NNN", "NNN", all_held, {0, 0}, false},
        selection_case{"OtherLetter", "YYX", all_held, {0, 0}, false},
        selection_case{"TooShort", "YY", all_held, {0, 0}, false},
        selection_case{"NoZipHeld", "YYY", {{true, false, true}}, {1, 3}, true},
        selection_case{"OnlyPhoneHeldOfTwo", "YYN", {{true, false, true}}, {1, 1}, false},
        selection_case{"NothingHeld", "YYY", {{false, false, false}}, {0, 0}, false}),
    [](const ::testing::TestParamInfo<selection_case> &info) { return std::string(info.param.name); });

// With three questions open, a first value of 7 gives 7 % 3 + 1, question 2.
TEST(Selection, ThreeQuestionsByValueModThree)
{
    for (unsigned seed = 0; seed < 64; ++seed) {
        seed_random(seed);
        int v = next_random();
        seed_random(seed);
        EXPECT_EQ(static_cast<int>(choose_question("YYY", all_held)), v % 3 + 1);
    }
}

struct held_case {
    const char *phone;
    const char *zip;
    const char *birth;
    held_answers expected;
};

// 555-1234 with its line feed is nine characters, as is 555-123-4 without one, yet only the latter
// counts as a phone answer.
TEST(Selection, AnswersHeldIgnoreKeptLineFeeds)
{
    const held_case cases[] = {
        {"555-123-4567", "10001", "04/15/71", {{true, true, true}}},
        {"555-1234", "", "\n", {{false, false, false}}},
        // no answer of the birth question's form can match 1/2/85
        {"555-1234\n", "K1H 8K9", "1/2/85\n", {{false, true, false}}},
        {"555-1234\n", "K1H 8K9", "01/02/85", {{false, true, true}}},
        {"555-123-4\n", "", "", {{true, false, false}}},
    };
    for (const held_case &tc : cases) {
        install_fake_platform();
        door.caller_phone.assign(tc.phone);
        door.caller_zip.assign(tc.zip);
        door.caller_birth.assign(tc.birth);
        held_answers held = answers_held();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(held.present[i], tc.expected.present[i]) << tc.phone << " question " << i + 1;
    }
}

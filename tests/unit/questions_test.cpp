// The three questions: accepted forms, the comparisons, one attempt with
// its prompt, field and complaint as the caller receives them, and whole
// runs of the questions to the end of the program.
//
// The fake writer turns every LF into CR LF, so "\r\n" written by the kit
// reaches the caller as "\r\r\n" and "\n\r" as "\r\n\r".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "kit_state.h"
#include "board_writer.h"
#include "config_file.h"
#include "fake_platform.h"
#include "test_text.h"
#include "verifier.h"

using namespace doorkit;

namespace {

// ---- Form and comparison ----

struct form_case {
    question_kind q;
    std::string answer;
    bool accepted;
};

// The telephone answer needs exactly four visible characters and the zip code at least four, so
// the ^Ah in "\001h4567" adds nothing and "\001h123" still counts as three. A birth date needs
// exactly eight characters and a slash. No date is checked: "////////" passes, while "1/2/70"
// fails on its length and "12345678" for want of a slash.
TEST(AnswerForm, EachQuestionHasItsForm)
{
    const form_case cases[] = {
        {QUESTION_PHONE, "4567", true},
        {QUESTION_PHONE, "abcd", true}, // not limited to digits
        {QUESTION_PHONE, "456", false},
        {QUESTION_PHONE, "45678", false},
        {QUESTION_PHONE, "", false},
        {QUESTION_PHONE, "\001h4567", true}, // counted as visible characters
        {QUESTION_ZIP, "123", false},
        {QUESTION_ZIP, "1234", true},
        {QUESTION_ZIP, "12345", true},
        {QUESTION_ZIP, "12345-6789", true},
        {QUESTION_ZIP, "", false},
        {QUESTION_ZIP, "\001h123", false},
        {QUESTION_BIRTH, "01/02/70", true},
        {QUESTION_BIRTH, "1/2/1970", true},
        {QUESTION_BIRTH, "01-02-70", false}, // no slash
        {QUESTION_BIRTH, "1/2/70", false},   // six characters
        {QUESTION_BIRTH, "01/02/700", false},
        {QUESTION_BIRTH, "12345678", false},
        {QUESTION_BIRTH, "////////", true},
        {QUESTION_BIRTH, "", false},
    };
    for (const form_case &tc : cases)
        EXPECT_EQ(answer_has_form(tc.q, tc.answer.c_str()), tc.accepted)
            << "question " << tc.q << " answer \"" << tc.answer << '"';
}

// Leading dashes are kept, because a cut needs some other character before it. "--12-34" passes
// two dashes and then 12, so it is cut at the third dash and leaves "--12". "---" offers no such
// place and stays whole.
TEST(CutZipCode, AtTheFirstDashAfterANonDash)
{
    const std::pair<const char *, const char *> cases[] = {
        {"12345-6789", "12345"},
        {"12345", "12345"},
        {"12345-", "12345"},
        {"12345--6789", "12345"},
        {"1-2-3", "1"},
        {"-12345", "-12345"},
        {"--12-34", "--12"},
        {"---", "---"},
        {"-", "-"},
        {"", ""},
        {"K1H 8K9", "K1H 8K9"},
    };
    for (const auto &[input, expected] : cases) {
        // cut_zip_code shortens the text in place, so each literal is copied to a writable buffer
        // first. The longest input, "12345--6789", takes 12 bytes with its terminator; a case of
        // more than 15 characters would be cut by snprintf before the function saw it.
        char zip[16] = {};
        std::snprintf(zip, sizeof zip, "%s", input);
        cut_zip_code(zip);
        EXPECT_STREQ(zip, expected) << '"' << input << '"';
    }
}

struct match_case {
    question_kind q;
    const char *answer;
    const char *expected;
    bool equal;
};

// The comparison is of text, not of meaning: "1/2/1970" and "01/02/70" are the same day but do not
// match, and "1234" is no match for "12345" although it begins it. Form is not looked at here;
// answer_has_form decides that separately.
TEST(AnswerMatches, CaseCountsExceptForTheZipCode)
{
    const match_case cases[] = {
        {QUESTION_PHONE, "4567", "4567", true},
        {QUESTION_PHONE, "4568", "4567", false},
        {QUESTION_PHONE, "ABCD", "abcd", false},
        {QUESTION_PHONE, "4567", "", false},
        {QUESTION_ZIP, "12345", "12345", true},
        {QUESTION_ZIP, "K1H 8K9", "k1h 8k9", true},
        {QUESTION_ZIP, "K1H 8K9", "k1h 8k8", false},
        {QUESTION_ZIP, "1234", "12345", false},
        {QUESTION_BIRTH, "01/02/70", "01/02/70", true},
        {QUESTION_BIRTH, "1/2/1970", "01/02/70", false},
        {QUESTION_BIRTH, "JA/NU/AR", "ja/nu/ar", false},
    };
    for (const match_case &tc : cases)
        EXPECT_EQ(answer_matches(tc.q, tc.answer, tc.expected), tc.equal)
            << "question " << tc.q << " \"" << tc.answer << "\" against \"" << tc.expected << '"';
}

// ---- One attempt ----


// Colours of a colour ANSI terminal, from attribute 7.
const std::string reset = "\033[0m";
const std::string bright = "\033[1m";
const std::string green = "\033[32m";
// Built from the two strings above it, so it must stay below them: globals of one source file are
// initialised in the order they are defined. The order of the two codes matters as well, since the
// output is compared byte for byte.
const std::string prompt_green = bright + green; // ^Ah^Ag from 7
const std::string enter = "\r\r\n";

// Runs ask_once in the test's own process against the fake platform, so a test can read
// verifier_run.asked afterwards. The door, the kit and verifier_run are globals shared by the
// tests, which is why SetUp gives them known values each time.
class AskOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fake_platform();
        fake.answer_unscripted = "\r"; // a key wait nobody typed for is a fault
        door.caller_term = 3;
        // The expected prompts begin from attribute 7, where bright and green both have to be
        // sent. Were bright green left over from an earlier test, the kit would send no colour
        // code and the byte comparison would fail.
        kit.current_attr = 7;
        door.caller_level = 50;
        caller_inside_time_limits();
        door.caller_rows = 0;
        // The first eight characters, "555-123-", appear in the prompt and the rest, "4567", is
        // the expected answer. phone_prompt below has these eight written into it, so the two must
        // change together.
        door.caller_phone.assign("555-123-4567");
        door.caller_zip.assign("12345-6789");
        door.caller_birth.assign("01/02/70");
        verifier_run.config = quizgate_config{};
        verifier_run.config.prompt_color.assign("\001h\001g");
        // ask_once leaves an earlier pass standing on a mismatch, so a pass carried over from
        // another test would make the wrong-answer cases see 1 instead of 0.
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
    }
    void TearDown() override
    {
        // Drops output that a test did not read, as the Attempt cases do not, so that it cannot
        // turn up in a later test's comparison.
        take_output();
        restore_platform();
    }

    // Types `keys` and makes one attempt; false when the attempt wanted
    // more keys than were typed.
    bool ask(question_kind q, const std::string &keys)
    {
        // The keys are queued before the call because ask_once reads them while it runs. It
        // repeats the prompt itself after an answer of the wrong form, so "123\r4567\r" is still
        // one attempt.
        type_keys(keys);
        ask_once(q);
        // Both checks are needed. A wait without a typed key means the attempt wanted more; keys
        // left over mean it ended too early, for instance by taking an answer it should have
        // refused.
        return fake.unscripted_waits == 0 && fake.keys.empty();
    }

    // The field of `width` blanks in bright white on blue, from bright
    // white, with the cursor back at its start.
    static std::string field_from_bright_white(int width)
    {
        return "\033[44m" + repeated(" ", width) + "\033[" + std::to_string(width) + "D";
    }
    // For a prompt that ends in a colour, as the zip code's and the birth date's do: white has to
    // be sent before the blue background. The telephone prompt has already turned white for the
    // stored digits and so uses the other helper.
    static std::string field_from_colour(int width)
    {
        return "\033[37m" + field_from_bright_white(width);
    }
    // `colour` is what the terminal receives for the prompt colour, not the configured code: both
    // sequences from attribute 7, or an empty string when the terminal already shows bright green.
    static std::string phone_prompt(const std::string &colour)
    {
        return "\r\n\r" + colour + "Please Enter Last 4 Digits \033[37m555-123- " + field_from_bright_white(4);
    }
    static std::string zip_prompt(const std::string &colour)
    {
        return "\r\r\n" + colour + "Please Enter Your ZIP CODE\033[37m: \033[33m" + field_from_colour(10);
    }
    static std::string birth_prompt(const std::string &colour)
    {
        return "\r\r\n" + colour + "Please Enter Your Birthdate (MM/DD/YY) : " + field_from_colour(8);
    }
    // The typed answer, then Enter: attribute 7, CR and LF.
    static std::string typed(const std::string &answer) { return answer + reset + enter; }
};

TEST_F(AskOnce, PhonePromptShowsTheFirstEightCharacters)
{
    ASSERT_TRUE(ask(QUESTION_PHONE, "4567\r"));
    EXPECT_EQ(take_output(), phone_prompt(prompt_green) + typed("4567"));
    EXPECT_EQ(verifier_run.asked.passed, 1);
    // These three texts are what a notice or log entry quotes later, so they hold no colour codes
    // and no trailing blank.
    EXPECT_STREQ(verifier_run.asked.asked_text.c_str(), "Please Enter Last 4 Digits");
    EXPECT_STREQ(verifier_run.asked.answer_text.c_str(), "4567");
    EXPECT_STREQ(verifier_run.asked.expected_text.c_str(), "4567");
}

TEST_F(AskOnce, PhoneComplaintThenTheSamePromptWithAnEmptyField)
{
    ASSERT_TRUE(ask(QUESTION_PHONE, "123\r4567\r"));
    // After the complaint the terminal is still bright green, so the prompt
    // colour sends nothing the second time.
    EXPECT_EQ(take_output(), phone_prompt(prompt_green) + typed("123") + "\r\n\r" + prompt_green +
                                 "Make Sure at Least 4 Digits are Entered" + phone_prompt("") + typed("4567"));
    EXPECT_EQ(verifier_run.asked.passed, 1);
    EXPECT_STREQ(verifier_run.asked.answer_text.c_str(), "4567");
}

TEST_F(AskOnce, ZipPromptComplaintAndUpperCasedAnswer)
{
    door.caller_zip.assign("k1h 8k9");
    ASSERT_TRUE(ask(QUESTION_ZIP, "123\rk1h 8k9\r"));
    // The letters come back in upper case as they are typed, so the echo already reads K1H 8K9.
    // The stored value is left in lower case, and the attempt passes because zip codes are
    // compared without regard to case.
    EXPECT_EQ(take_output(), zip_prompt(prompt_green) + typed("123") + "\r\n\r" + prompt_green +
                                 "Make Sure Proper Format Was Entered" + zip_prompt("") + typed("K1H 8K9"));
    EXPECT_EQ(verifier_run.asked.passed, 1);
    // The recorded wording differs from the screen, which shows "ZIP CODE" in capitals. A change
    // to one does not carry over to the other.
    EXPECT_STREQ(verifier_run.asked.asked_text.c_str(), "Please Enter Your Zip Code");
    EXPECT_STREQ(verifier_run.asked.answer_text.c_str(), "K1H 8K9");
    EXPECT_STREQ(verifier_run.asked.expected_text.c_str(), "k1h 8k9");
}

TEST_F(AskOnce, BirthComplaintHasNoColour)
{
    ASSERT_TRUE(ask(QUESTION_BIRTH, "01-02-70\r1/2/70\r01/02/70\r"));
    const std::string complaint = "\r\n\rMake Sure Correct Format was Entered MM/DD/YY";
    // The complaint sends no colour, so the terminal is still at attribute 7 from the Enter before
    // it, and each new prompt sends bright and green again. After the other two questions'
    // complaints the repeated prompt needs no codes.
    EXPECT_EQ(take_output(), birth_prompt(prompt_green) + typed("01-02-70") + complaint +
                                 birth_prompt(prompt_green) + typed("1/2/70") + complaint +
                                 birth_prompt(prompt_green) + typed("01/02/70"));
    EXPECT_EQ(verifier_run.asked.passed, 1);
    EXPECT_STREQ(verifier_run.asked.asked_text.c_str(), "Please Enter Your Birthdate");
    EXPECT_STREQ(verifier_run.asked.answer_text.c_str(), "01/02/70");
}

struct attempt_case {
    const char *name;
    question_kind q;
    const char *stored; // the drop file's value for the question
    const char *keys;
    int passed;
    const char *answer;   // answer_text
    const char *expected; // expected_text
};

// AskOnce already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base and make the class
// ambiguous.
class Attempt : public AskOnce, public ::testing::WithParamInterface<attempt_case> {};

TEST_P(Attempt, ComparesWhatTheBoardHolds)
{
    const attempt_case &tc = GetParam();
    // Differs from the stored real names, so a right answer to the real name question cannot pass
    // by being compared with caller_name.
    door.caller_name.assign("JOHNNY");
    // Puts the case's value in the field that belongs to the question, over the one SetUp stored.
    // It has to come before ask, which takes the prompt and the expected text from there.
    set_caller_datum(question_of(tc.q)->datum, tc.stored);
    ASSERT_TRUE(ask(tc.q, tc.keys)) << "the attempt did not end where the keys did";
    EXPECT_EQ(verifier_run.asked.passed, tc.passed);
    EXPECT_STREQ(verifier_run.asked.answer_text.c_str(), tc.answer);
    EXPECT_STREQ(verifier_run.asked.expected_text.c_str(), tc.expected);
}

// Each key string must be used up by one attempt, so a case with a refused answer types a second,
// acceptable one. Characters beyond the field's width are dropped: "45679" becomes "4567".
// "555-1234" is only eight characters long, so nothing is left to expect and 1234 fails. Zip codes
// are cut on both sides, so "12345-0000" matches "12345-6789". For a town only the part before the
// comma counts, yet answer_text and expected_text keep the full texts, blanks included.
INSTANTIATE_TEST_SUITE_P(
    Questions, Attempt,
    ::testing::Values(
        attempt_case{"PhoneRight", QUESTION_PHONE, "555-123-4567", "4567\r", 1, "4567", "4567"},
        // A real name whatever its case and spacing; a town up to the
        // board's first comma, whatever its case and the spaces around it.
        attempt_case{"RealNameAnyCaseAndSpacing", QUESTION_REAL_NAME, "JOHN DOE", "  john   doe \r", 1,
                     "  john   doe ", "JOHN DOE"},
        attempt_case{"RealNameWrong", QUESTION_REAL_NAME, "JOHN DOE", "jane doe\r", 0, "jane doe", "JOHN DOE"},
        attempt_case{"RealNameNotARunTogether", QUESTION_REAL_NAME, "JOHN DOE", "johndoe\r", 0, "johndoe",
                     "JOHN DOE"},
        attempt_case{"RealNameEmptyRefused", QUESTION_REAL_NAME, "JOHN DOE", "  \rJohn Doe\r", 1, "John Doe",
                     "JOHN DOE"},
        attempt_case{"CityBeforeTheComma", QUESTION_CITY, "Springfield, IL", "springfield\r", 1, "springfield",
                     "Springfield, IL"},
        attempt_case{"CityWithItsState", QUESTION_CITY, "Springfield, IL", " SPRINGFIELD , mo\r", 1,
                     " SPRINGFIELD , mo", "Springfield, IL"},
        attempt_case{"CityWrong", QUESTION_CITY, "Springfield, IL", "Shelbyville\r", 0, "Shelbyville",
                     "Springfield, IL"},
        attempt_case{"CityNotItsState", QUESTION_CITY, "Springfield, IL", "IL\r", 0, "IL", "Springfield, IL"},
        attempt_case{"PhoneWrong", QUESTION_PHONE, "555-123-4567", "4568\r", 0, "4568", "4567"},
        attempt_case{"PhoneFieldTakesFour", QUESTION_PHONE, "555-123-4567", "45679\r", 1, "4567", "4567"},
        attempt_case{"PhoneThreeRefused", QUESTION_PHONE, "555-123-4567", "456\r4567\r", 1, "4567", "4567"},
        attempt_case{"PhoneKeepsCase", QUESTION_PHONE, "555-123-abcd", "abcd\r", 1, "abcd", "abcd"},
        attempt_case{"PhoneCaseCounts", QUESTION_PHONE, "555-123-abcd", "ABCD\r", 0, "ABCD", "abcd"},
        attempt_case{"PhoneStoredShort", QUESTION_PHONE, "555-1234", "1234\r", 0, "1234", ""},
        attempt_case{"ZipFiveOfNine", QUESTION_ZIP, "12345-6789", "12345\r", 1, "12345", "12345"},
        attempt_case{"ZipOtherPlusFour", QUESTION_ZIP, "12345-6789", "12345-0000\r", 1, "12345", "12345"},
        attempt_case{"ZipWhole", QUESTION_ZIP, "12345-6789", "12345-6789\r", 1, "12345", "12345"},
        attempt_case{"ZipStoredFiveAnsweredNine", QUESTION_ZIP, "12345", "12345-6789\r", 1, "12345", "12345"},
        attempt_case{"ZipWrong", QUESTION_ZIP, "12345", "54321\r", 0, "54321", "12345"},
        attempt_case{"ZipFourAcceptedThenWrong", QUESTION_ZIP, "12345", "1234\r", 0, "1234", "12345"},
        attempt_case{"ZipThreeRefused", QUESTION_ZIP, "12345", "123\r12345\r", 1, "12345", "12345"},
        attempt_case{"ZipLowerCaseStored", QUESTION_ZIP, "k1h 8k9", "K1H 8K9\r", 1, "K1H 8K9", "k1h 8k9"},
        attempt_case{"ZipTypedLowerCase", QUESTION_ZIP, "K1H 8K9", "k1h 8k9\r", 1, "K1H 8K9", "K1H 8K9"},
        attempt_case{"ZipPostalCodeWrong", QUESTION_ZIP, "k1h 8k9", "k1h 8k8\r", 0, "K1H 8K8", "k1h 8k9"},
        attempt_case{"ZipLeadingDashesStay", QUESTION_ZIP, "--12-34", "--12\r", 1, "--12", "--12"},
        attempt_case{"ZipLeadingDashCounts", QUESTION_ZIP, "-12345", "12345\r", 0, "12345", "-12345"},
        attempt_case{"ZipFieldTakesTen", QUESTION_ZIP, "1234567890", "12345678901\r", 1, "1234567890",
                     "1234567890"},
        attempt_case{"BirthRight", QUESTION_BIRTH, "01/02/70", "01/02/70\r", 1, "01/02/70", "01/02/70"},
        attempt_case{"BirthDashesRefused", QUESTION_BIRTH, "01/02/70", "01-02-70\r01/02/70\r", 1, "01/02/70",
                     "01/02/70"},
        attempt_case{"BirthSixRefused", QUESTION_BIRTH, "01/02/70", "1/2/70\r01/02/70\r", 1, "01/02/70",
                     "01/02/70"},
        attempt_case{"BirthOtherFormFails", QUESTION_BIRTH, "01/02/70", "1/2/1970\r", 0, "1/2/1970", "01/02/70"},
        attempt_case{"BirthFieldTakesEight", QUESTION_BIRTH, "01/02/70", "01/02/709\r", 1, "01/02/70",
                     "01/02/70"}),
    [](const ::testing::TestParamInfo<attempt_case> &info) { return std::string(info.param.name); });

TEST_F(AskOnce, MismatchKeepsAnEarlierPass)
{
    // A match sets the mark and a mismatch does not clear it. Code that begins a new question
    // therefore has to reset verifier_run.asked first, as start does below.
    verifier_run.asked.passed = 1;
    ASSERT_TRUE(ask(QUESTION_PHONE, "0000\r"));
    EXPECT_EQ(verifier_run.asked.passed, 1);
    EXPECT_STREQ(verifier_run.asked.answer_text.c_str(), "0000");
}

// ---- Whole runs ----

// Every run goes through the program's end, so it runs in a child; the
// child's output reaches the matcher through the fake exit, and the files
// it wrote stay on disk for the parent to read.
class QuestionRun : public ::testing::Test {
protected:
    // The notice and the log of a caller who answered the telephone
    // question 1111, then 2222.
    void expect_phone_failure_recorded()
    {
        // Only the second answer, 2222, is quoted; the first leaves no trace. The notice carries
        // ^A colour codes and ends with an empty line, while the log has the same three lines in
        // plain text, followed by call_line's.
        EXPECT_EQ(read_file(notice()),
                  "\001h\001rUser \001h\001yJOHN CALLER \001h\001rFailed Corvane Information Verifier\r\n"
                  "\001h\001c    Quizgate Asked: \001h\001wPlease Enter Last 4 Digits\r\n"
                  "\001h\001g    And Expected \001h\001w4567 \001h\001gBut User Answered \001h\001w2222\r\n\r\n");
        EXPECT_EQ(masked_log(read_file(log())), "User JOHN CALLER Failed Corvane Information Verifier\r\n"
                                    "    Quizgate Asked: Please Enter Last 4 Digits\r\n"
                                    "    And Expected 4567 But User Answered 2222\r\n" + call_line(1, 7));
    }

    // The board itself is not made here, because tests choose the caller's level through make.
    void SetUp() override
    {
        install_fake_platform();
        root = temp_dir("run");
        ASSERT_FALSE(root.empty());
    }
    // The change of directory in start happens in the child, so the parent is not inside the tree
    // it removes here.
    void TearDown() override
    {
        restore_platform();
        remove_tree(root);
    }

    // Must run before start and before the path helpers, which read `board`. The settings given
    // here come back in the expected MODUSER.DAT and in the debug display, so a change to one of
    // them has to be made there too.
    void make(int level = 50)
    {
        board_options options;
        options.drop.level = level;
        options.config[1] = "10";    // reduce level
        options.config[2] = "A";     // flags to add, set 1
        options.config[12] = "B";    // exemptions to remove
        options.config[14] = "-1000"; // credits
        options.config[19] = "YNN";
        board = make_board(root, options);
    }

    // In the child: the start of the program, then the chosen question.
    void start(question_kind q, const std::string &keys, int debug = 0)
    {
        // No test expects exit code 3, so a failed change of directory shows up as a wrong exit
        // code and cannot be taken for a finished run.
        if (chdir(board.door_dir.c_str()) != 0)
            std::_Exit(3);
        // Has to be set before door_init, which opens XTRN.DAT in this directory.
        door.node_path.assign(board.node_dir.c_str());
        door_init();
        load_config(verifier_run.config);
        // Clears the answers and the pass mark, and the question with them, so the question must
        // be set after this line.
        verifier_run.asked = verifier_asked{};
        verifier_run.options.debug_mode = 0;
        verifier_run.asked.question = q;
        verifier_run.options.debug_mode = static_cast<std::uint8_t>(debug);
        // Discards what the start wrote, so that the expected bytes begin with the first prompt.
        // The keys are queued after that, ready for run_questions.
        take_output();
        type_keys(keys);
    }

    std::string moduser() const { return board.node_dir + "MODUSER.DAT"; }
    std::string notice() const { return board.data_dir + "MSGS/0001.MSG"; }
    std::string log() const { return board.root + "logs/QUIZGATE.LOG"; }

    // Called in the parent once the child has ended; this works because the files outlive the
    // child. A passed run writes no log entry either, unlike one the caller leaves.
    void expect_nothing_written() const
    {
        EXPECT_FALSE(path_exists(moduser()));
        EXPECT_FALSE(path_exists(notice()));
        EXPECT_FALSE(path_exists(log()));
    }

    // EXPECT_EXIT takes a plain string as a regular expression to search for. The output is full
    // of characters such as "[" and "?", and it must match from first byte to last, so the string
    // is wrapped in a matcher for equality.
    static ::testing::Matcher<const std::string &> output_is(const std::string &bytes)
    {
        return ::testing::Matcher<const std::string &>(bytes);
    }

    // The telephone prompt of the sample configuration (^Ah^Aw) from
    // attribute 7, and its field.
    static std::string phone_prompt(const std::string &first_eight = "555-123-")
    {
        // White is already the foreground of attribute 7, so ^Ah^Aw sends only the bright code,
        // and nothing more is needed before the stored digits or the field.
        return "\r\n\r" + bright + "Please Enter Last 4 Digits " + first_eight + " \033[44m    \033[4D";
    }
    static std::string typed(const std::string &answer) { return answer + reset + enter; }

    std::string root;
    board_layout board;
};

// make does not set this message or the next, so both have to agree with the configuration that
// make_board writes.
const std::string wrong_text = "That is not what the board has on file.";
const std::string failed_text = "You have FAILED the caller verification.";
// The wrong-answer message (^Ah^Ar) from attribute 7.
const std::string try_again = bright + "\033[31m" + wrong_text + " ,Try Again" + enter;
// The blinking is ended by a full reset, which also drops bright; that is why bright is sent again
// before the blue.
const std::string congratulations = "\033[31m\033[1m\033[5mCongratulations!!!   \033[0m\033[1m\033[34m"
                                    "You passed with Flying Colors" + enter;
// The end of the run: ^An^Ah, then the normal attribute as the door ends.
const std::string the_end = reset + bright + reset;

TEST_F(QuestionRun, PassOnTheFirstTry)
{
    make();
    // The outer parentheses keep the two calls one macro argument. They run in a child process, so
    // whatever they change in memory is lost to the parent, which sees only the exit code, the
    // output and the files.
    EXPECT_EXIT((start(QUESTION_PHONE, "4567\r"), run_questions()), ::testing::ExitedWithCode(0),
                output_is(phone_prompt() + typed("4567") + congratulations + the_end));
    expect_nothing_written();
}

TEST_F(QuestionRun, PassOnTheSecondTry)
{
    make();
    // The second door_init sets attribute 7 again after the red message.
    EXPECT_EXIT((start(QUESTION_PHONE, "1111\r4567\r"), run_questions()), ::testing::ExitedWithCode(0),
                output_is(phone_prompt() + typed("1111") + try_again + reset + phone_prompt() + typed("4567") +
                          congratulations + the_end));
    expect_nothing_written();
}

TEST_F(QuestionRun, SecondAttemptUsesTheDropFileAgain)
{
    make();
    auto run = [this]() {
        start(QUESTION_PHONE, "4567\r4567\r");
        // Changes the number in memory only. The first attempt therefore expects 0000 and refuses
        // 4567; the door_init before the second attempt reads the stored number again, so the
        // prompt returns to 555-123- and the same answer passes.
        door.caller_phone.assign("999-888-0000");
        run_questions();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                output_is(phone_prompt("999-888-") + typed("4567") + try_again + reset + phone_prompt() +
                          typed("4567") + congratulations + the_end));
    expect_nothing_written();
}

TEST_F(QuestionRun, TwoWrongAnswers)
{
    make();
    // The second wrong answer shows the message without ",Try Again". Attributes then add up: the
    // failure text adds blinking to bright red, and the yellow lines change only the colour, so no
    // reset appears until the end.
    std::string expected = phone_prompt() + typed("1111") + try_again + reset + phone_prompt() + typed("2222") +
                           "\r\r\n" + bright + "\033[31m" + wrong_text + enter + "\033[5m" + failed_text + enter +
                           "\033[33mMessage Sent to Sysop" + enter + "Log Updated" + enter + the_end;
    EXPECT_EXIT((start(QUESTION_PHONE, "1111\r2222\r"), run_questions()), ::testing::ExitedWithCode(0),
                output_is(expected));
    EXPECT_EQ(read_file(moduser()), "-1000\r\n10\r\n\r\nA\r\n" + repeated("\r\n", 11) + "B\r\n");
    expect_phone_failure_recorded();
}

TEST_F(QuestionRun, NoQuestionAsksAndWritesNothing)
{
    make();
    // With no prompt before it the attribute is still 7, so the ^An of the ending sends nothing
    // and only bright and the final reset remain of the_end.
    EXPECT_EXIT((start(QUESTION_NONE, ""), run_questions()), ::testing::ExitedWithCode(0), output_is(bright + reset));
    expect_nothing_written();
}

TEST_F(QuestionRun, SecondDoorInitRunsWithoutAQuestion)
{
    make();
    auto run = [this]() {
        start(QUESTION_NONE, "");
        // Removed after start has read it, so the failure can only come from the door_init inside
        // run_questions. Exit code 1 and the message show that it runs even when there is no
        // question.
        std::remove((board.node_dir + "XTRN.DAT").c_str());
        run_questions();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "Can't open .*node1/XTRN\\.DAT");
    expect_nothing_written();
}

// A caller who leaves while a question waits leaves a log entry and
// nothing else; at the second try it holds the first try's answer.
TEST_F(QuestionRun, HangUpDuringTheSecondAttempt)
{
    make();
    auto run = [this]() {
        // Only the first answer is typed, so the door is left waiting in the second field, where
        // the connection closes.
        start(QUESTION_PHONE, "1111\r");
        // The connection closes as soon as the door waits for a key nobody typed.
        platform.wait_input = [](unsigned) { fake.connected = false; };
        run_questions();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                output_is(phone_prompt() + typed("1111") + try_again + reset + phone_prompt() + reset));
    // Leaving costs the caller nothing on the board: no MODUSER.DAT and no notice, only the log
    // entry, even after one wrong answer.
    EXPECT_FALSE(path_exists(moduser()));
    EXPECT_FALSE(path_exists(notice()));
    EXPECT_EQ(masked_log(read_file(log())), "User JOHN CALLER Left Corvane Information Verifier\r\n"
                                "    Quizgate Asked: Please Enter Last 4 Digits\r\n"
                                "    And Expected 4567 But User Answered 1111 Then Left Without Answering\r\n" + call_line(1, 7));
}

TEST_F(QuestionRun, HangUpDuringTheFirstAttempt)
{
    make();
    auto run = [this]() {
        // One digit without Enter is no answer, so the log says the caller left without answering
        // and does not mention the 1.
        start(QUESTION_ZIP, "1");
        platform.wait_input = [](unsigned) { fake.connected = false; };
        run_questions();
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(path_exists(moduser()));
    EXPECT_FALSE(path_exists(notice()));
    EXPECT_EQ(masked_log(read_file(log())), "User JOHN CALLER Left Corvane Information Verifier\r\n"
                                "    Quizgate Asked: Please Enter Your Zip Code\r\n"
                                "    And Expected 10001 But User Left Without Answering\r\n" + call_line(1, 7));
}

// A label and value of the configuration display: ^Ah^Ab or ^Ab^Ah, the
// value in yellow, each line ending in ^An.
std::string shown_hb(const std::string &label, const std::string &value)
{
    return bright + "\033[34m" + label + "\033[33m" + value + enter + reset;
}
// Looks the same on screen as shown_hb, but the blue and bright codes arrive in the other order,
// which matters where the output is compared exactly.
std::string shown_bh(const std::string &label, const std::string &value)
{
    return "\033[34m" + bright + label + "\033[33m" + value + enter + reset;
}

TEST_F(QuestionRun, SysopInDebugModeFailsTwice)
{
    // Level 99 makes this caller a sysop, who is let off: the notice and the log are still written
    // but MODUSER.DAT is not.
    make(99);
    // "[Hit a key] " is twelve characters long, and each is wiped by a backspace, a blank and
    // another backspace.
    const std::string erase = repeated("\b \b", 12);
    std::string failure = bright + "\033[5m" + failed_text + enter + "\033[31mNO it Doesn't " + reset + " " + "\r\r\n" +
                          "\033[31m\033[1m\033[5m\033[0m\033[1mBut since your a SysOp we'll Let it Slide" + enter +
                          "\033[33mMessage Sent to Sysop" + enter + "Log Updated" + enter +
                          // pause from yellow: bright red prompt, then yellow again
                          "\033[31m[Hit a key] " + erase + "\033[33m";
    // Begins by clearing the screen, which is why the failure text before it ends in a pause. The
    // values 10, A, B and -1000 are the ones make set.
    std::string display = "\033[2J\033[1;1H\033[31mDEBUG MODE \033[34mSysOp Configuration Info" + enter + reset +
                          shown_hb("Run Chance: ", "2") + shown_hb("Level to Reduce User: ", "10") +
                          shown_hb("Remove Flag set 1: ", "") + shown_bh("Remove Flag set 2: ", "") +
                          shown_bh("Remove Flag Set 3: ", "") + shown_bh("Remove Flag Set 4: ", "") +
                          shown_bh("Flag Add Set 1: ", "A") + shown_bh("Flag Add Set 2: ", "") +
                          shown_bh("Flag Add Set 3: ", "") + shown_bh("Flag Add Set 4: ", "") +
                          shown_bh("Exemption Add Set: ", "") + shown_bh("Exemption Remove Set: ", "B") +
                          shown_bh("Restriction Add Set: ", "") + shown_bh("Restriction Remove Set: ", "") +
                          shown_bh("Remove Credits: ", "-1000") +
                          shown_bh("Notify Message Path: ", "../data/MSGS/0001.MSG") +
                          shown_bh("User to Notify: ", "#1 SAM SYSOP") +
                          shown_bh("Log File Path: ", "../logs/QUIZGATE.LOG") +
                          shown_bh("Security level to Skip: ", "60") + "\033[34m" + bright +
                          "Wrong Answer Message: \033[31m" + wrong_text + enter + "\033[34mFAILED Message: \033[5m" +
                          failed_text + enter;
    // The last pause: from blinking bright blue, ^A_ sets 7 first.
    std::string pause = reset + "\033[31m" + bright + "[Hit a key] " + erase + "\033[5m\033[34m";
    // The two blanks after the answers are the keys for the two pauses, one before the display and
    // one after it. With one fewer, the last pause would wait for a key nobody typed.
    EXPECT_EXIT((start(QUESTION_PHONE, "1111\r2222\r  ", 1), run_questions()), ::testing::ExitedWithCode(0),
                output_is(phone_prompt() + typed("1111") + try_again + reset + phone_prompt() + typed("2222") +
                          failure + display + pause + the_end));
    EXPECT_FALSE(path_exists(moduser()));
    expect_phone_failure_recorded();
}

TEST_F(QuestionRun, SysopPassingInDebugModeSeesTheDisplayThenCongratulations)
{
    make(99);
    auto run = [this]() {
        // A pass has a single pause, after the congratulations, so one blank is enough here.
        start(QUESTION_PHONE, "4567\r ", 1);
        run_questions();
    };
    // Checks the order of the parts and not their bytes, which the test above compares in full for
    // the display.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                ::testing::ContainsRegex("DEBUG MODE .*FAILED Message: .*Congratulations!!!.*\\[Hit a key\\] "));
    expect_nothing_written();
}

} // namespace

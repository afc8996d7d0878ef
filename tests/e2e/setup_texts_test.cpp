// The installer's fixed texts as the system operator receives them: every
// explanation and label of a pass in its order, the summary and its
// preview page as rendered, and a starting value cut to its prompt.
#include "setup_dialog.h"

namespace {

// The texts of one pass, in the order they go out, by plain console
// output (so each line feed arrives as CR LF).
std::vector<std::string> pass_texts()
{
    // Values offered at the prompts are mostly left out: the test looks for each text somewhere
    // after the one before it, so other output may lie between them. The list must therefore keep
    // the order of sending, and a text sent on several screens needs an entry for each time.
    std::vector<std::string> t = {
        "                 SysOp Configuration\r\n",
        "                 ~~~~~~~~~~~~~~~~~~~\r\n",
        "This Line contains the percentage chance out of 10 that you want this\r\n",
        "program to run, 1 = always, 2 = 50% of the time, etc.\r\n",
        "Press ENTER to retain old value.\r\n",
        "RUN CHANCE:",
        "\r\nThis Line contains the level you want any user that fails\r\n",
        "this test to be lowered to.\r\n",
        "REDUCE LEVEL:",
    };
    // All four sets to remove come before the first set to add, so the two loops cannot be merged
    // into one that alternates between them.
    for (const char *n : {"1", "2", "3", "4"}) {
        t.push_back(std::string("\r\nInput The Flags you want removed from Flag Set ") + n + ".\r\n");
        t.push_back(std::string("REMOVE FLAG SET ") + n + ":");
    }
    for (const char *n : {"1", "2", "3", "4"}) {
        t.push_back(std::string("\r\nInput The Flags you want added to Flag Set ") + n + ".\r\n");
        t.push_back(std::string("ADD FLAG SET ") + n + ":");
    }
    // The two path labels end in a line break because their entry goes on the next row, while the
    // other prompts end at the colon and take the entry beside it. The lines with SAM SYSOP and
    // YYY depend on the sample board: they are built from its user 1 and its question letters.
    t.insert(t.end(), {
        "\r\nInput The Exemptions you want added to the users account.\r\n", "EXEMPTIONS TO ADD:",
        "\r\nInput The Exemptions to Remove from the users account.\r\n", "EXEMPTIONS TO REMOVE:",
        "\r\nInput The Restrictions you want added to the users account.\r\n", "RESTRICTIONS TO ADD:",
        "\r\nInput The Restrictions to Remove from the users account.\r\n", "RESTRICTIONS TO REMOVE:",
        "\r\nEnter the amount of credits you want removed/added to the\r\n",
        "users account (-1000 removes / 1000 adds).\r\n", "CREDITS TO ADD/-REMOVE:",
        "\r\nEnter the COMPLETE Path to your MSGS Directory.\r\n", "INCLUDE the TRAILING BACKSLASH.\r\n",
        "EXAMPLE: 'c:\\crvn\\data\\msgs\\'\r\nTHIS DIRECTORY MUST EXIST!\r\n", "NOTIFY MESSAGE PATH:\r\n",
        "\r\nEnter the Number of the user you want to notify when\r\n", "when someone fails QUIZGATE.\r\n",
        "Include all Preceding 0's.  ie: user #1 = 0001 user # 20 = 0020.\r\n", "USER TO NOTIFY:",
        "User to Notify: #1 SAM SYSOP\r\n",
        "\r\nEnter the Complete Log Path you would like QUIZGATE.LOG\r\n",
        "to be written to.  INCLUDE the Trailing BACKSLASH\r\n",
        "EXAMPLE: 'c:\\crvn\\data\\logs\\'\r\nTHIS DIRECTORY MUST EXIST!\r\n", "LOG FILE PATH:\r\n",
        "\r\nEnter the Level of Users you want to exempt from\r\n",
        "having to pass this test.  All users with this security level\r\n",
        "and Above will have the message 'You are Trusted' Displayed.\r\n", "to them\r\n",
        "SECURITY LEVEL TO SKIP:",
        "Enter 'y' or 'n' for each of the questions you want to ask.\r\n",
        "\r\nASK USER FOR LAST FOUR DIGITS OF PHONE NUMBER?:",
        "                ASK USER FOR 5 DIGIT ZIP CODE?:",
        "                      ASK USER FOR BIRTH DATE?:",
        "\r\nQuestions = YYY ",
    });
    // The three header screens differ only in the line number. Their colour prompts are identical,
    // so each round adds its own copies and the prompts must be sent three times to match.
    for (const char *n : {"1", "2", "3"}) {
        t.insert(t.end(), {"This line allows you to configure the colors for\r\n",
                           std::string("Header Line ") + n + ".  CTRL-A CODES ARE USED.\r\n",
                           "After you are done the line will be displayed and you are\r\n",
                           "given the choice to proceed to the next line or redo your input.\r\n",
                           "\r\nInput Color Number 1 Now. ", "\r\nInput Color Number 2 Now. "});
    }
    // These screens say "the lines will be displayed" where the header screens say "the line", so
    // they are spelled out instead of sharing the loop above.
    t.insert(t.end(), {"This line allows you to configure the color for\r\n",
                       "The Question Prompt. CTRL-A CODES ARE USED.\r\n",
                       "After you are done the lines will be displayed and you are\r\n",
                       "given the choice to proceed to the next line or redo your input.\r\n",
                       "\r\nInput Color for Question Now ",
                       "This line allows you to configure the colors for\r\n",
                       "The Notification Lines (Message to SYSOP). CTRL-A CODES ARE USED.\r\n",
                       "After you are done the lines will be displayed and you are\r\n",
                       "given the choice to proceed to the next line or redo your input.\r\n"});
    // Each of the three notification lines has two colours, which gives six prompts, asked line by
    // line.
    for (const char *n : {"1", "2", "3"}) {
        t.push_back(std::string("\r\nInput Color for Notification Line ") + n + " Color 1 Now: ");
        t.push_back(std::string("\r\nInput Color for Notification Line ") + n + " Color 2 Now: ");
    }
    // Both message screens open with the same two lines, listed twice on purpose: the second pair
    // is only found if the program sends it again. The list ends with the summary's title, since
    // the rest of that page is compared as a screen in the next test.
    t.insert(t.end(), {"This line allows you to write the\r\n",
                       "Message that will be displayed to users who fail the test.\r\n",
                       "CTRL-A CODES can BE USED but the MESSAGE is LIMITED to 80\r\n", "Characters or LESS.\r\n",
                       "\r\nENTER WRONG ANSWER MESSAGE NOW.\r\n",
                       "This line allows you to write the\r\n",
                       "Message that will be displayed to users who fail the test.\r\n",
                       "Advising them of what WILL happen to there account.\r\n",
                       "This message can state that there access WILL be lowered\r\n",
                       "OR that the SysOp has been notified and there account is in\r\n",
                       "Jeopardy.  CTRL-A CODES can BE USED but the MESSAGE is LIMITED to 80\r\n",
                       "Characters or LESS.\r\n", "\r\nENTER FAILED MESSAGE NOW.\r\n",
                       "                Configuration Information\r\n",
                       "                ~~~~~~~~~~~~~~~~~~~~~~~~~\r\n"});
    return t;
}

} // namespace

// Runs a whole pass with Enter at each prompt and only afterwards walks through the recorded
// output, so the search does not depend on timing.
TEST_F(SetupTest, EveryTextOfAPassGoesOutInItsOrder)
{
    build_board();
    start_on_board();
    // Remembers where the pass begins, so that a text sent while the program was starting cannot
    // be taken for one of the pass.
    std::size_t pass_start = seen;
    run_script(enter_through_pass());
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    std::size_t at = pass_start;
    for (const std::string &text : pass_texts()) {
        std::size_t found = s.raw.find(wire(text), at);
        // The test has to stop at the first missing text: going on would compute the next start
        // from npos. PrintToString makes the line breaks in the text visible in the message.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << ::testing::PrintToString(text);
        // The next search starts behind this match. Starting at the match itself would let one
        // copy of a repeated text satisfy two entries.
        at = found + wire(text).size();
    }
}

TEST_F(SetupTest, SummaryAndPreviewPageShowEverySettingAsRendered)
{
    // Header line 3 in blinking blue, then bright magenta: with no normal
    // code of its own, it shows whether line 2 ended in the normal attribute.
    options.config[cfg_header_3] = ctrl_a("bi") + ctrl_a("hm");
    build_board();
    start_on_board();
    dialog_script pass = enter_through_pass();
    std::size_t summary_pause = step_at(pass, "[Hit a key] ");
    // The script stops before the key is sent, because that key would replace the summary with the
    // preview before its rows are read.
    run_script(pass, 0, summary_pause);
    expect_then("[Hit a key] ", "");
    // Element 0 is screen row 0, so the page must start at the top of the screen. Trailing blanks
    // are not part of a row's text: the pause is sent as "[Hit a key] " and stands here without
    // its last space.
    const std::vector<std::string> summary = {
        "                Configuration Information",
        "                ~~~~~~~~~~~~~~~~~~~~~~~~~",
        "            Run Chance: 2",
        "  Level to Reduce User: 10",
        "     Remove Flag set 1:",
        "     Remove Flag set 2:",
        "     Remove Flag Set 3:",
        "     Remove Flag Set 4:",
        "        Flag Add Set 1:",
        "        Flag Add Set 2:",
        "        Flag Add Set 3:",
        "        Flag Add Set 4:",
        "     Exemption Add Set:",
        "  Exemption Remove Set:",
        "   Restriction Add Set:",
        "Restriction Remove Set:",
        "        Remove Credits: 0",
        "   Notify Message Path: ../data/MSGS/",
        "        User to Notify: #1 SAM SYSOP",
        "         Log File Path: ../logs/",
        "Security level to Skip: 60",
        "      Questions to Ask: YYY",
        "[Hit a key]",
    };
    for (std::size_t row = 0; row < summary.size(); ++row)
        EXPECT_EQ(row_text(s, static_cast<int>(row)), summary[row]) << "row " << row;
    // Row 2 is the Run Chance line. Twelve spaces put the R of its label at column 12, and the
    // eleven characters up to the colon and one space put the value at column 24.
    screen_cell label = cell_at(s, 2, 12);
    EXPECT_EQ(label.fg, 4) << "bright blue label";
    EXPECT_TRUE(label.bold);
    screen_cell value = cell_at(s, 2, 24);
    EXPECT_EQ(value.text, "2");
    EXPECT_EQ(value.fg, 3) << "bright yellow value";

    send_keys(s, "x");
    expect_then("Answering YES Will WRITE the CONFIGURATION FILE", "");
    // The question goes on after the awaited text with " (Y/n) ?", which is eight characters.
    // Without waiting for them the last row could be read half drawn.
    ASSERT_TRUE(wait_for_output_after(s, "Answering YES Will WRITE the CONFIGURATION FILE", 8));
    // As in the summary, the index is the screen row: the three header lines are on rows 1 to 3
    // below an empty row 0, and the coloured cells checked further down rely on that.
    const std::vector<std::string> preview = {
        "",
        " Corvane Information Verifier v2.00",
        "         SDK Version v2.24",
        " Written for sysops / who want to know who is calling - the quizgate door",
        "",
        "",
        "Please Enter Last 4 Digits 555-123-",
        "Please Enter Your ZIP CODE:",
        "Please Enter Your Birthdate (MM/DD/YY) :",
        "Please Enter Your Real Name:",
        "Please Enter Your City:",
        "",
        "User SAM SYSOP Failed Corvane Information Verifier",
        "    Quizgate Asked: This Question",
        "    And Expected This Answer But User Answered Wrong Answer",
        "",
        "Wrong Answer Message: That is not what the board has on file.",
        "FAILED Message: You have FAILED the caller verification.",
        "",
        "",
        "Is Everything the way you want it?",
        "Answering YES Will WRITE the CONFIGURATION FILE (Y/n) ?",
    };
    for (std::size_t row = 0; row < preview.size(); ++row)
        EXPECT_EQ(row_text(s, static_cast<int>(row)), preview[row]) << "row " << row;
    // The sample's header line 1 is bright cyan, then bright yellow.
    EXPECT_EQ(cell_at(s, 1, 1).fg, 6);
    // Column 30 is the v of "v2.00", where the second colour of the header line has taken over.
    EXPECT_EQ(cell_at(s, 1, 30).fg, 3);
    // Header line 3 starts in its own colour alone.
    screen_cell line_3 = cell_at(s, 3, static_cast<int>(preview[3].find("Written")));
    EXPECT_EQ(line_3.fg, 4) << "blue";
    EXPECT_TRUE(line_3.blink);
    EXPECT_FALSE(line_3.bold) << "line 2's bright white goes on";
    send_keys(s, enter_key);
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
}

// The prompt holds one character, so the stored "10" is offered as "1". Enter accepts what is
// offered, and a pass made of nothing but Enter still changes this line of the file.
TEST_F(SetupTest, TwoDigitRunChanceIsOfferedCutToItsOneCharacterPrompt)
{
    // Set before build_board(), as in the other tests that change options, so that the board's
    // configuration starts out with the two-digit value.
    options.config[cfg_run_chance] = "10";
    build_board();
    start_on_board();
    run_script(enter_through_pass());
    last_chance(enter_key);
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(cfg_lines_of(read_file(cfg_path()))[cfg_run_chance], "1");
}

// Screens 8 to 14 of a pass: the colours of the verifier's header lines,
// question prompts and notice lines, each shown as the verifier will show
// it, and the two messages to a caller; and the preview page of the
// summary. Explanations go out by plain console output, previews through
// the kit's output so that their Ctrl-A codes take effect.
#include "setup.h"
#include "verifier.h"

using namespace doorkit;

namespace {

// Both questions have the same words and differ only in the order of the two codes before them. An
// octal escape takes three digits at most, so the letter after \001 is a byte of its own.
const char *const question_yellow_first = "\r\n\r\n\001y\001hIs This What You Want?\001g";
const char *const question_bright_first = "\r\n\r\n\001h\001yIs This What You Want?\001g";

// The previews show the colours and messages as the door will read them
// from the file: a first colour that is not two codes moves the split of
// its line, the prompt colour loses a fifth byte, and trailing control
// bytes and spaces go.
quizgate_config as_the_door_reads()
{
    // The adjustment is made on a copy, so setup_config keeps exactly what was typed.
    quizgate_config c = setup_config;
    previewed_as_read(c);
    return c;
}

// The reset goes through put_text because a Ctrl-A code takes effect only in the kit's output. It
// keeps the colours of the last preview from running into the next explanation.
void start_screen()
{
    clear_and_home();
    put_text("\001n");
}

void explain_header_line(int line)
{
    console_print("This line allows you to configure the colors for\r\n");
    console_print("Header Line %d.  CTRL-A CODES ARE USED.\r\n", line);
    console_print("After you are done the line will be displayed and you are\r\n");
    console_print("given the choice to proceed to the next line or redo your input.\r\n");
}

// The first colour covers the title and the second the version number. The lead is whatever must
// come before the line, which lets a caller choose the spacing.
void preview_header_line_1(const char *lead)
{
    const quizgate_config c = as_the_door_reads();
    print_text("%s%s Corvane Information Verifier%s v%s.%s%s%s", lead, c.header_color_a[0].c_str(),
               c.header_color_b[0].c_str(), setup_version_major, setup_version_minor, setup_version_patch, "");
}

void preview_header_line_2(const char *lead)
{
    const quizgate_config c = as_the_door_reads();
    // The closing reset stops the second colour from carrying into whatever is printed next.
    print_text("%s%s         SDK Version %sv%s\001n", lead, c.header_color_a[1].c_str(), c.header_color_b[1].c_str(),
               kit_version);
}

void preview_header_line_3(const char *lead, const char *tail)
{
    const quizgate_config c = as_the_door_reads();
    // Both pointers lead into the local copy c, so it has to live until the print is done.
    const char *a = c.header_color_a[2].c_str();
    const char *b = c.header_color_b[2].c_str();
    // The slash and the dash switch to white, so a colour code has to be sent again after each of
    // them: the first colour before the second part of the notice, the second colour before the
    // last part.
    print_text("%s%s%s\001w/%s%s\001w-%s%s%s", lead, a, maker_notice[0], a, maker_notice[1], b, maker_notice[2],
               tail);
}

void preview_prompts()
{
    const quizgate_config c = as_the_door_reads();
    for (int letter = 0; const question_row *row = question_at(letter); ++letter)
        row->show_prompt("\r\n", c.prompt_color.c_str());
}

// Shows a sample failure report in the three pairs of notice colours. The sysop's name, cut to 47
// characters, stands where the user's would be, and the first colour is sent again wherever a line
// returns from the second.
void preview_notice()
{
    const quizgate_config c = as_the_door_reads();
    print_text("\r\n\r\n%sUser %s%.47s %sFailed Corvane Information Verifier\r\n", c.notice_color_a[0].c_str(),
               c.notice_color_b[0].c_str(), door.sysop_name.c_str(), c.notice_color_a[0].c_str());
    print_text("%s    Quizgate Asked: %sThis Question\r\n", c.notice_color_a[1].c_str(), c.notice_color_b[1].c_str());
    print_text("%s    And Expected %sThis Answer %sBut User Answered %sWrong Answer\r\n\r\n",
               c.notice_color_a[2].c_str(), c.notice_color_b[2].c_str(), c.notice_color_a[2].c_str(),
               c.notice_color_b[2].c_str());
}

// Screens 8 to 10: the two colours of one header line.
void screen_header_line(int line)
{
    static const char *const questions[3] = {question_yellow_first, question_yellow_first, question_bright_first};
    // Lines are numbered from 1 on the screen but from 0 in the arrays, so line has to be 1 to 3.
    int i = line - 1;
    // The edits go straight into setup_config, so a "no" does not restore the old colours: the
    // next round starts from what was just typed.
    do {
        start_screen();
        explain_header_line(line);
        edit_color("\r\nInput Color Number 1 Now. ", setup_config.header_color_a[i]);
        edit_color("\r\nInput Color Number 2 Now. ", setup_config.header_color_b[i]);
        // The preview has to follow both edits, because it takes a fresh copy of setup_config.
        if (line == 1)
            preview_header_line_1("\r\n\r\n");
        else if (line == 2)
            preview_header_line_2("\r\n\r\n");
        else
            preview_header_line_3("\r\n\r\n", "\r\n");
    } while (!ask_default_yes(questions[i]));
}

// One colour serves all the question prompts, so a single field is edited and the preview shows it
// on three sample prompts. The screen repeats until the answer is yes.
void screen_prompt_colour()
{
    do {
        start_screen();
        console_print("This line allows you to configure the color for\r\n");
        console_print("The Question Prompt. CTRL-A CODES ARE USED.\r\n");
        console_print("After you are done the lines will be displayed and you are\r\n");
        console_print("given the choice to proceed to the next line or redo your input.\r\n");
        edit_color("\r\nInput Color for Question Now ", setup_config.prompt_color);
        preview_prompts();
    } while (!ask_default_yes(question_bright_first));
}

// Asks for all six colours, two for each of three lines, before showing the preview. A "no"
// therefore goes through all six again.
void screen_notice_colours()
{
    do {
        start_screen();
        console_print("This line allows you to configure the colors for\r\n");
        console_print("The Notification Lines (Message to SYSOP). CTRL-A CODES ARE USED.\r\n");
        console_print("After you are done the lines will be displayed and you are\r\n");
        console_print("given the choice to proceed to the next line or redo your input.\r\n");
        for (int line = 1; line <= 3; ++line) {
            fixed_text<60> prompt;
            prompt.assign("\r\nInput Color for Notification Line ");
            prompt.append_char(static_cast<char>('0' + line));
            prompt.append(" Color 1 Now: ");
            edit_color(prompt.c_str(), setup_config.notice_color_a[line - 1]);
            prompt.assign("\r\nInput Color for Notification Line ");
            prompt.append_char(static_cast<char>('0' + line));
            prompt.append(" Color 2 Now: ");
            edit_color(prompt.c_str(), setup_config.notice_color_b[line - 1]);
        }
        preview_notice();
    } while (!ask_default_yes(question_bright_first));
}

// Where no notice is written (no message directory on a board whose host
// keeps none), its colours are kept as they are, unasked.
void tell_notice_colours_kept()
{
    start_screen();
    console_print("The Notification Lines (Message to SYSOP): NOT WRITTEN ON THIS BOARD\r\n");
    console_print("No message directory is set, so no notice is written; its colours are\r\n");
    console_print("kept as they are.\r\n");
    pause_screen();
}

void explain_wrong_message()
{
    console_print("This line allows you to write the\r\n");
    console_print("Message that will be displayed to users who fail the test.\r\n");
    console_print("CTRL-A CODES can BE USED but the MESSAGE is LIMITED to 80\r\n");
    console_print("Characters or LESS.\r\n");
}

void explain_failed_message()
{
    console_print("This line allows you to write the\r\n");
    console_print("Message that will be displayed to users who fail the test.\r\n");
    console_print("Advising them of what WILL happen to there account.\r\n");
    console_print("This message can state that there access WILL be lowered\r\n");
    console_print("OR that the SysOp has been notified and there account is in\r\n");
    console_print("Jeopardy.  CTRL-A CODES can BE USED but the MESSAGE is LIMITED to 80\r\n");
    console_print("Characters or LESS.\r\n");
}

// Screens 13 and 14: the message is shown first with its code bytes as
// they are, then with the codes carried out.
void screen_message(void (*explain)(), const char *request, fixed_text<80> quizgate_config::*field)
{
    do {
        start_screen();
        explain();
        // Editing is done in the shared edit_buffer and copied back to the field afterwards, so
        // the buffer must not be needed for anything else meanwhile. The member pointer lets one
        // function serve both messages.
        edit_buffer = setup_config.*field;
        console_print("%s", request);
        edit_line(edit_buffer.data(), 80, MODE_COLOUR);
        setup_config.*field = edit_buffer;
        // Copies the field out of the temporary configuration, which is gone after this line. Both
        // displays below use this text, so they show the message as it will be read, not as typed.
        const fixed_text<80> shown = as_the_door_reads().*field;
        start_screen();
        console_print("\r\n%s", shown.c_str());
        put_text("\001n");
        print_text("\r\n\r\n%s\r\n", shown.c_str());
        // Ends any colour the message left on, before the question is asked.
        put_text("\001n");
    } while (!ask_default_yes(question_bright_first));
}

} // namespace

// Edits one colour field in place: the old value is loaded into the shared edit_buffer, changed
// there and stored back. The limit of 5 leaves room for two codes of two bytes each, such as
// Ctrl-A h and Ctrl-A y, and one byte more.
void edit_color(const char *prompt, colour_text &field)
{
    edit_buffer = field;
    console_print("%s", prompt);
    edit_line(edit_buffer.data(), 5, MODE_COLOUR);
    field = edit_buffer;
    // The codes go out as bytes: the terminal shows the colour in the field.
    console_print("%s", field.c_str());
    // The field went out by the plain console, but the reset is a Ctrl-A code and needs the kit's
    // output to work.
    put_text("\001n");
}

void run_color_screens()
{
    for (int line = 1; line <= 3; ++line)
        screen_header_line(line);
    screen_prompt_colour();
    if (notice_dir_in_use(setup_config.notify_path.c_str()))
        screen_notice_colours();
    else
        tell_notice_colours_kept();
    screen_message(explain_wrong_message, "\r\nENTER WRONG ANSWER MESSAGE NOW.\r\n", &quizgate_config::wrong_msg);
    screen_message(explain_failed_message, "\r\nENTER FAILED MESSAGE NOW.\r\n", &quizgate_config::failed_msg);
}

// Prints all the previews on one page without asking or changing anything. The helpers each take
// their own copy of setup_config, which agrees with c because nothing is edited in between.
void show_previews()
{
    const quizgate_config c = as_the_door_reads();
    print_text("\r\n%s Corvane Information Verifier%s v%s.%s%s%s%s", c.header_color_a[0].c_str(),
               c.header_color_b[0].c_str(), setup_version_major, setup_version_minor, setup_version_patch, "", "");
    preview_header_line_2("\r\n");
    preview_header_line_3("\n", "\r\n\r\n");
    preview_prompts();
    preview_notice();
    // The label's colour codes stay in force for the message too, until the message brings codes
    // of its own. The next line sends them again for the same reason.
    print_text("\001b\001hWrong Answer Message: %s\r\n", c.wrong_msg.c_str());
    print_text("\001b\001hFAILED Message: %s\r\n", c.failed_msg.c_str());
}

// The summary of a pass, its preview page, the two confirmations and the
// writing of QUIZGATE.CFG.
#include "setup.h"

namespace {

void show_settings()
{
    const setup_config_record &c = setup_config;
    clear_and_home();
    console_print("                Configuration Information\r\n");
    console_print("                ~~~~~~~~~~~~~~~~~~~~~~~~~\r\n");
    print_text("            \001h\001bRun Chance: \001h\001y%.2s\r\n\001n", c.run_chance.c_str());
    print_text("  \001h\001bLevel to Reduce User: \001h\001y%.2s\r\n\001n", c.reduce_level.c_str());
    print_text("     \001h\001bRemove Flag set 1: \001y%.27s\r\n\001n", c.flags_remove[0].c_str());
    print_text("     \001b\001hRemove Flag set 2: \001y%.27s\r\n\001n", c.flags_remove[1].c_str());
    print_text("     \001b\001hRemove Flag Set 3: \001y%.27s\r\n\001n", c.flags_remove[2].c_str());
    print_text("     \001b\001hRemove Flag Set 4: \001y%.27s\r\n\001n", c.flags_remove[3].c_str());
    print_text("        \001b\001hFlag Add Set 1: \001y%.27s\r\n\001n", c.flags_add[0].c_str());
    print_text("        \001b\001hFlag Add Set 2: \001y%.27s\r\n\001n", c.flags_add[1].c_str());
    print_text("        \001b\001hFlag Add Set 3: \001y%.27s\r\n\001n", c.flags_add[2].c_str());
    print_text("        \001b\001hFlag Add Set 4: \001y%.27s\r\n\001n", c.flags_add[3].c_str());
    print_text("     \001b\001hExemption Add Set: \001y%.27s\r\n\001n", c.exempt_add.c_str());
    print_text("  \001b\001hExemption Remove Set: \001y%.27s\r\n\001n", c.exempt_remove.c_str());
    print_text("   \001b\001hRestriction Add Set: \001y%.27s\r\n\001n", c.restrict_add.c_str());
    print_text("\001b\001hRestriction Remove Set: \001y%.27s\r\n\001n", c.restrict_remove.c_str());
    print_text("        \001b\001hRemove Credits: \001y%.10s\r\n\001n", c.credits.c_str());
    print_text("   \001b\001hNotify Message Path: \001y%s\r\n\001n", c.notify_path.c_str());
    std::uint16_t number = user_number_value(c.notify_user.c_str());
    fixed_text<25> name;
    name.assign(username(number));
    print_text("        \001b\001hUser to Notify: \001y#%d %s\r\n\001n", number, name.c_str());
    print_text("         \001b\001hLog File Path: \001y%s\r\n\001n", c.log_dir.c_str());
    print_text("\001b\001hSecurity level to Skip: \001y%.2s\r\n\001n", c.skip_level.c_str());
    print_text("      \001b\001hQuestions to Ask: \001y%.3s\r\n\001n", c.questions.c_str());
}

// One pass: every screen, the summary and its preview page. True when the
// operator accepts what it shows.
bool run_pass()
{
    run_plain_screens();
    run_color_screens();
    show_settings();
    pause_screen();
    clear_and_home();
    show_previews();
    return ask_default_yes("\r\n\r\n\001h\001yIs Everything the way you want it?\r\n"
                           "Answering YES Will WRITE the CONFIGURATION FILE\001g");
}

} // namespace

bool run_passes()
{
    while (!run_pass()) {
    }
    // The default, no, means: do not abort.
    return ask_default_no("\r\n\001r\001hLAST CHANCE\r\n\001wABORT WRITING CONFIG FILE?\001g") != 0;
}

[[noreturn]] void write_and_exit()
{
    path_text path = cfg_file_path(); // the name it was read from, in its case
    if (!write_setup_config(setup_config, path.c_str())) {
        console_print("QUIZGATE.CFG WRITE ERROR\r\n");
        console_print("Error opening %s for write\r\n", path.c_str());
        door_exit(0);
    }
    door_exit(1);
}

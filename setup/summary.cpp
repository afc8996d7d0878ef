// The summary of a pass, its preview page, the two confirmations and the
// writing of QUIZGATE.CFG.
#include <cstring>

#include "doorkit/platform.h"
#include "config_screen.h"
#include "setup.h"
#include "verifier.h"

using namespace doorkit;

namespace {

void show_settings()
{
    const quizgate_config &c = setup_config;
    clear_and_home();
    console_print("                Configuration Information\r\n");
    console_print("                ~~~~~~~~~~~~~~~~~~~~~~~~~\r\n");
    std::uint16_t number = user_number_value(c.notify_user.c_str());
    fixed_text<25> name;
    if (door.board.user_names)
        name.assign(username(number));
    std::string skip = std::string(c.skip_level.c_str()).substr(0, 2);
    show_config_lines(c, {.notice = c.notify_path.c_str(), .notify_user = number, .notify_name = name.c_str(),
                          .log = c.log_dir.c_str(), .skip_level = skip.c_str()},
                      23);
    print_text("      \001b\001hQuestions to Ask: \001y%s\r\n\001n", c.questions.c_str());
    if (!door.board.reads_account_changes)
        print_text("\001b\001h(The level to reduce to, the flags, exemptions, restrictions and credits\r\n"
                   "are not used on this board.)\r\n\001n");
}

// The new file is owned by whoever runs the installer, less what this
// process may give it: say so before the operator decides to write.
void warn_of_owner_change()
{
    cfg_owner_outlook o = cfg_owner_outlook_of(cfg_file_path().c_str());
    if (!o.exists || (o.owner_kept && o.group_kept))
        return;
    unsigned uid = o.owner_kept ? o.uid : o.new_uid;
    unsigned gid = o.group_kept ? o.gid : o.new_gid;
    print_text("\001r\001hNOTE: QUIZGATE.CFG is owned by user %u, group %u; the new file will be owned by\r\n"
               "user %u, group %u (only root can keep them).\r\nMake sure the door can read it.\r\n\001n",
               o.uid, o.gid, uid, gid);
}

// One pass: every screen, the summary and its preview page. True when the
// operator accepts what it shows.
bool run_pass()
{
    // The screens edit setup_config in place, so a pass that is turned down is not undone: the
    // next one offers the values just entered, not those in the file.
    run_plain_screens();
    run_color_screens();
    show_settings();
    // Has to come before the pause, or clear_and_home would wipe the note before the operator
    // could read it.
    warn_of_owner_change();
    pause_screen();
    clear_and_home();
    show_previews();
    return ask_default_yes("\r\n\r\n\001h\001yIs Everything the way you want it?\r\n"
                           "Answering YES Will WRITE the CONFIGURATION FILE\001g");
}

// "ABORT WRITING CONFIG FILE?" with No as its default, as the kit's
// question asks it, but a Ctrl-C or a console break answers yes: a break
// means stop, not go on and write.
bool abort_at_last_chance()
{
    print_text("\001_\001b\001h%s (y/N) ? \001w", "\r\n\001r\001hLAST CHANCE\r\n\001wABORT WRITING CONFIG FILE?\001g");
    for (;;) {
        int key = wait_key(MODE_UPPER);
        if (take_output_abort() || key == 'Y' || key == 3) {
            put_text("Yes\r\n");
            return true;
        }
        if (key == 'N' || key == '\r') {
            put_text("No\r\n");
            return false;
        }
    }
}

// Says which step of the write failed and why.
void show_write_failure(const cfg_write_failure &f)
{
    const char *name = cfg_file_name;
    // The text comes from the error saved in the failure record, not from errno, which later calls
    // may have changed.
    const char *why = std::strerror(f.error);
    // Indexed by f.step, so the order must match the numbering of the CFG_WRITE_ values. A new
    // step needs an entry here as well as a case in the switch below; without the entry the index
    // would run past the table.
    static const char *const steps[] = {"write",         "follow the link",  "create a temporary file beside",
                                        "set the owner and group of the new", "set the mode of the new",
                                        "write the new", "sync the new",     "close the new",
                                        "rename the new file to"};
    tell_operator("can't %s %s: %s", steps[f.step], name, why);
    console_print("QUIZGATE.CFG WRITE ERROR\r\n");
    switch (f.step) {
    case CFG_WRITE_LINK: console_print("Error following the link %s: %s\r\n", name, why); break;
    case CFG_WRITE_CREATE: console_print("Error creating a temporary file beside %s: %s\r\n", name, why); break;
    case CFG_WRITE_OWNER: console_print("Error setting the owner and group of the new %s: %s\r\n", name, why); break;
    case CFG_WRITE_MODE: console_print("Error setting the mode of the new %s: %s\r\n", name, why); break;
    case CFG_WRITE_DONE:
    case CFG_WRITE_LINES: console_print("Error writing the new %s: %s\r\n", name, why); break;
    case CFG_WRITE_SYNC: console_print("Error syncing the new %s to disk: %s\r\n", name, why); break;
    case CFG_WRITE_CLOSE: console_print("Error closing the new %s: %s\r\n", name, why); break;
    case CFG_WRITE_RENAME: console_print("Error renaming the new file to %s: %s\r\n", name, why); break;
    }
    // Printed whichever step failed, so it relies on no failing step having altered the old file.
    console_print("%s was left as it was.\r\n", name);
}

// The door's own check of the node, on the file just written; not where
// the installer has no board (local mode).
void offer_check()
{
    if (door.local_mode)
        return;
    console_print("\r\nQUIZGATE.CFG written.\r\n");
    if (ask_default_no("\001w\001hCHECK THE BOARD NOW?\001y") != 0)
        return;
    put_text("\001n\n");
    restart_page_count();
    check_board(true); // a screen at a time
    pause_screen();
}

} // namespace

bool run_passes()
{
    // Nothing reaches the disk in this loop; the file is replaced later, in write_and_exit.
    while (!run_pass()) {
    }
    // Negated because the question asks about aborting: No, or plain Enter, returns true and lets
    // main go on to write.
    return !abort_at_last_chance();
}

[[noreturn]] void write_and_exit()
{
    cfg_write_failure failure;
    // The failure record is read just when the write reports false, and that path ends with status
    // 1.
    if (!write_setup_config(setup_config, cfg_file_path().c_str(), &failure)) {
        show_write_failure(failure);
        door_exit(setup_exit_failed);
    }
    // The file is already in place here, so neither the answer nor what the check finds alters the
    // status 0 that follows.
    offer_check();
    door_exit(setup_exit_done);
}

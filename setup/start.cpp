// The installer's start: its command line, loading QUIZGATE.CFG (or the
// question whether to create it) and the title.
//
// Escape sequence sent from here (besides those of the attribute codes):
//   ESC [1;1H   cursor to the top left corner

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "setup.h"

using namespace doorkit;

quizgate_config setup_config;
fixed_text<80> edit_buffer;

// The verifier's debug switch is accepted so that both programs take the
// same command line; it changes nothing here.
setup_command read_setup_command_line(int argc, const char *const *argv, const char *environment_node)
{
    bool debug_ignored = false;
    command_extras = {.debug_switch = true, .utf8_variable = "QUIZGATE_UTF8"};
    switch (read_door_command_line(argc, argv, environment_node, debug_ignored)) {
    case DOOR_COMMAND_HELP: return SETUP_HELP;
    case DOOR_COMMAND_VERSION: return SETUP_VERSION;
    case DOOR_COMMAND_USAGE:
        // No node directory known: the installer runs on the console.
        door.local_mode = true;
        door.node_path.assign("./");
        return SETUP_RUN;
    case DOOR_COMMAND_BAD_OPTION: return SETUP_BAD_OPTION;
    case DOOR_COMMAND_RUN: break;
    }
    return SETUP_RUN;
}

void show_setup_usage()
{
    console_print("usage: quizgate <node directory> [/options]\r\n");
    console_print("\r\noptions: Must Specify NODE DIRECTORY in command line.\r\nor RUN FROM CRVN SHELL\r\n");
}

void show_setup_help()
{
    help_print("usage: quizgate-setup [options] <node directory>\n"
               "       CRVNNODE=<node directory> quizgate-setup [options]\n"
               "\n"
               "Creates or changes QUIZGATE.CFG in the current directory, screen by screen.\n"
               "\n"
               "options:\n"
               "  /D, -d, --debug     accepted as the door takes it; changes nothing here\n"
               "  --dropfile PATH     the drop file, as the door takes it; its directory is\n"
               "                      the node directory when none is given\n"
               "  --local             no board: the console is the operator's, and the\n"
               "                      installer asks which kind of board the file is for (also\n"
               "                      without a node directory)\n"
               "  --utf8              the terminal speaks UTF-8 (or QUIZGATE_UTF8=1)\n"
               "  -h, --help          show this text\n"
               "  -V, --version       show the installer's and the kit's versions\n"
               "  --                  the arguments after it are the node directory\n"
               "\n"
               "exit status: 0 the file was written, or left as it was by the operator;\n"
               "1 it could not start, or the write failed; 2 a wrong command line\n");
}

void show_setup_version()
{
    help_print("quizgate-setup %s.%s%s (door kit %s)\n", setup_version_major, setup_version_minor,
               setup_version_patch, kit_version);
}

namespace {

// The file is missing: offer to create it. Returns only on yes.
void ask_to_create()
{
    print_text("\001r\001h\001iError opening QUIZGATE.CFG\r\n\001n");
    print_text("\001r\001hIf the file QUIZGATE.CFG does not exist in the QUIZGATE.EXE Directory.\r\n");
    print_text("It will be CREATED By answering YES to the Following Question\r\n\r\n");
    int create = ask_default_yes("\001w\001hCREATE QUIZGATE.CFG NOW?\001y");
    put_text("\001n");
    if (!create) {
        print_text("\001r\001h\001iQUIZGATE.CFG CREATION CANCELLED\001n");
        door_exit(setup_exit_done);
    }
    sample_setup_config(setup_config);
}

// The file is there but could not be opened or read: creating it would
// replace the operator's configuration with empty values, so nothing is
// written.
[[noreturn]] void refuse_unreadable_file(const char *what, int error)
{
    tell_operator_failure(std::strcmp(what, "read") == 0 ? "can't read" : "can't open", cfg_file_path().c_str(),
                          error);
    print_text("\001r\001h\001iError opening QUIZGATE.CFG\r\n\001n");
    // A refused lock: another node or program has the file open for writing.
    const char *reason = error == EAGAIN ? "another process holds it locked" : std::strerror(error);
    print_text("\001r\001hQUIZGATE.CFG is there but cannot be %s: %s\r\n\001n", what, reason);
    print_text("Nothing was changed. Run the installer again once the file can be read.\r\n");
    door_exit(setup_exit_failed);
}

} // namespace

bool load_setup_config()
{
    cfg_read_result result = read_setup_config(cfg_file_path().c_str(), setup_config);
    int error = errno;
    if (result == CFG_OPEN_FAILED && error == ENOENT) {
        ask_to_create();
        return true;
    }
    if (result == CFG_OPEN_FAILED)
        refuse_unreadable_file("opened", error);
    else if (result == CFG_READ_FAILED)
        refuse_unreadable_file("read", error);
    return false;
}

void take_directories_from_board()
{
    directory_text messages;
    messages.assign(host_path(door.board_data_dir.c_str(), "MSGS").c_str());
    bool there = !door.board_data_dir.empty() && directory_exists(messages.c_str());
    if ((there || door.board.host_files_required) && end_with_separator(messages) &&
        messages.len() <= notice_dir_longest)
        setup_config.notify_path = messages;
    else if (!door.board.host_files_required)
        setup_config.notify_path.clear(); // no message files on this board: no notice
    // The log beside QUIZGATE.CFG, in the door's own directory, named whole.
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here) || std::strlen(here) > log_dir_longest)
        return;
    directory_text log_dir;
    log_dir.assign(here);
    if (end_with_separator(log_dir) && log_dir.len() <= log_dir_longest)
        setup_config.log_dir = log_dir;
}

void ask_board_kind()
{
    if (!door.local_mode)
        return;
    clear_and_home();
    console_print("No drop file was given, so the installer asks what it cannot read there.\r\n\r\n");
    const dropfile_format_row *own_host = nullptr;
    std::string others;
    for (const dropfile_format_row &row : dropfile_formats()) {
        if (row.host_files_required)
            own_host = &row;
        else
            others += (others.empty() ? "" : ", ") + std::string(row.format_name);
    }
    static std::string not_own = "not " + std::string(own_host->format_name);
    console_print("Does the board's host write %s, keep NODE.DAB, USER/NAME.DAT and MSGS/,\r\n",
                  own_host->format_name);
    console_print("and read MODUSER.DAT back after the door (the board's own host)? Other hosts\r\n");
    console_print("(%s) do not.\r\n", others.c_str());
    bool own = ask_default_no("\001w\001hTHE BOARD'S OWN HOST?\001y") == 0;
    door.board.format_name = own ? own_host->format_name : not_own.c_str();
    door.board.reads_account_changes = own;
    door.board.host_files_required = own;
    door.board.user_names = false; // no USER/NAME.DAT to read names from here
}

void clear_and_home() { clear_screen(); } // which homes the cursor on an ANSI terminal

void show_title()
{
    clear_screen();
    if (!(door.caller_term & TERM_ANSI))
        console_print("\x1b[%d;%dH", 1, 1); // the title's own, on every terminal
    restart_page_count();
    console_print("\r\n Corvane Information Verifier v%s.%s%s", setup_version_major, setup_version_minor,
                  setup_version_patch);
    console_print("\r\n       Installation Program");
    console_print("\r\n         SDK Version v%s", kit_version);
    console_print("\n%s/%s-%s\r\n", maker_notice[0], maker_notice[1], maker_notice[2]);
    pause_screen();
}

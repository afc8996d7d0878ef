// The verifier's command line: the node directory, the switch /D and the
// kit's --dropfile PATH, in any order, CRVNNODE when no directory is given;
// and the failure options --fail-exit N and --on-fail COMMAND.
#include <cstdio>
#include <cstring>
#include <vector>

#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;


namespace {

// Reads the arguments in two passes and turns them into the action to carry out.
// take_failure_options first picks out the options that belong to this program, stores them in
// verifier_run.options and collects the other arguments in a list. read_command_line hands that
// list to the kit's parser, unless an option that needs no node has already settled the action,
// and maps the kit's result to a command_action. The usage, help and version texts are printed by
// separate functions.
bool parse_exit_code(const char *text, std::uint8_t &code)
{
    // At most three characters, so value can't pass 999 and the sum below can't overflow. Leading
    // zeros are fine: "007" gives 7, while "0007" is refused for its length.
    if (!*text || std::strlen(text) > 3)
        return false;
    unsigned value = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (value > 255)
        return false;
    // Written only on success, so a refused text leaves the code as it was.
    code = static_cast<std::uint8_t>(value);
    return true;
}

// Takes the failure options out of the arguments; false after a line on
// standard error when one lacks its value or has a wrong one.
bool take_failure_options(int argc, const char *const *argv, std::vector<const char *> &rest)
{
    // All options are reset first, so nothing from an earlier call stays. A pause setting of -1
    // means that neither pause option was given.
    verifier_run.options.fail_exit = 0;
    verifier_run.options.on_fail.clear();
    verifier_run.options.pause_at_end = -1;
    verifier_run.options.check = false;
    verifier_run.options.keep_answers = false;
    verifier_run.options.list_kept = false;
    verifier_run.options.forget_user.clear();
    // The program name stays at the front, as the kit's parser expects an argument list of the
    // usual shape. With argc 0 the list starts empty.
    rest.assign(argv, argv + (argc > 0 ? 1 : 0));
    for (int i = 1; i < argc; ++i) {
        // The marker itself is copied along with what follows it, so a directory named "--check"
        // can still be given after it.
        if (std::strcmp(argv[i], "--") == 0) {
            rest.insert(rest.end(), argv + i, argv + argc); // the kit's parser ends the options there too
            break;
        }
        if (std::strcmp(argv[i], "--check") == 0) {
            verifier_run.options.check = true;
            continue;
        }
        // The two names first differ at index 4, "--keep" against "--kept", so that character
        // picks the flag to set.
        if (std::strcmp(argv[i], "--keep-answers") == 0 || std::strcmp(argv[i], "--kept-answers") == 0) {
            (argv[i][4] == 'e' ? verifier_run.options.keep_answers : verifier_run.options.list_kept) = true;
            continue;
        }
        if (std::strcmp(argv[i], "--forget") == 0) {
            // The order of the tests matters: the next argument is looked at only once it is known
            // to exist. The length is checked before the assignment, so a name that does not fit
            // is refused and not shortened.
            if (i + 1 == argc || !argv[i + 1][0] || std::strlen(argv[i + 1]) > verifier_run.options.forget_user.capacity()) {
                tell_starter("--forget takes a user number or a caller's name");
                return false;
            }
            verifier_run.options.forget_user.assign(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--pause-at-end") == 0 || std::strcmp(argv[i], "--no-pause-at-end") == 0) {
            // Index 2 is 'p' in "--pause-at-end" and 'n' in "--no-pause-at-end". When both are
            // given, the later one holds.
            verifier_run.options.pause_at_end = argv[i][2] == 'p' ? 1 : 0;
            continue;
        }
        bool exit_option = std::strcmp(argv[i], "--fail-exit") == 0;
        bool command_option = std::strcmp(argv[i], "--on-fail") == 0;
        if (!exit_option && !command_option) {
            // Anything not known here, mistyped options included, is left for the kit's parser to
            // judge.
            rest.push_back(argv[i]);
            continue;
        }
        if (i + 1 == argc) {
            tell_starter("%s needs a value", argv[i]);
            return false;
        }
        // The next argument is the value whatever it looks like: in "--on-fail --check" the
        // command is "--check", and no check is asked for.
        const char *value = argv[++i];
        if (exit_option && !parse_exit_code(value, verifier_run.options.fail_exit)) {
            tell_starter("--fail-exit takes a number from 0 to 255, not \"%s\"", value);
            return false;
        }
        if (command_option) {
            // A command that is too long is refused, since running a shortened one would start
            // something else.
            if (std::strlen(value) > verifier_run.options.on_fail.capacity() || !*value) {
                tell_starter("--on-fail takes a command of 1 to %zu characters", verifier_run.options.on_fail.capacity());
                return false;
            }
            verifier_run.options.on_fail.assign(value);
        }
    }
    // Ends the list with a null pointer as argv does. The caller takes it off the count again.
    rest.push_back(nullptr);
    return true;
}

} // namespace

command_action read_command_line(int argc, const char *const *argv, const char *environment_node)
{
    // Set before either of the kit's parsing functions is called below.
    command_extras = {.debug_switch = true, .utf8_variable = "QUIZGATE_UTF8"};
    std::vector<const char *> rest;
    bool debug = false;
    if (!take_failure_options(argc, argv, rest)) {
        // --help and --version still win over everything else; nothing more
        // is said of the rest.
        door_command early = help_or_version(argc, argv);
        // The fault has already been told on standard error, so without --help or --version only
        // the bad-option result is left to give.
        return early == DOOR_COMMAND_HELP ? COMMAND_HELP : early == DOOR_COMMAND_VERSION ? COMMAND_VERSION
                                                                                         : COMMAND_BAD_OPTION;
    }
    // Listing and forgetting kept answers concern no call, so both return before a node directory
    // is asked for. Listing wins when both are given.
    if (verifier_run.options.list_kept)
        return COMMAND_KEPT_ANSWERS;
    if (!verifier_run.options.forget_user.empty())
        return COMMAND_FORGET;
    // The size less one leaves out the closing null: for "quizgate /D 3" the list holds four
    // pointers and the count passed is 3.
    door_command command =
        read_door_command_line(static_cast<int>(rest.size()) - 1, rest.data(), environment_node, debug);
    if (command == DOOR_COMMAND_HELP)
        return COMMAND_HELP;
    if (command == DOOR_COMMAND_VERSION)
        return COMMAND_VERSION;
    if (command == DOOR_COMMAND_BAD_OPTION)
        return COMMAND_BAD_OPTION;
    // Local mode is a try-out on the console: debug mode, every value shown.
    verifier_run.options.debug_mode = debug || door.local_mode ? 1 : 0;
    // By now help, version and bad options are dealt with, so any other result that is not a run
    // ends in the usage text.
    if (command != DOOR_COMMAND_RUN)
        return COMMAND_USAGE;
    // The check needs the same complete command line as a real run, because it is only chosen
    // where the door would otherwise start.
    return verifier_run.options.check ? COMMAND_CHECK : COMMAND_RUN;
}

void show_usage()
{
    put_text("usage: quizgate <node directory> [/options]\r\n");
    put_text("\r\noptions: Must Specify NODE DIRECTORY in command line.\r\n");
}

// The text is split over several calls because of the limit noted below, so a longer option text
// may need a call of its own.
void show_help()
{
    help_print("usage: quizgate [options] <node directory>\n"
               "       CRVNNODE=<node directory> quizgate [options]\n"
               "\n"
               "Asks the caller on this node one question whose answer the board holds.\n"
               "QUIZGATE.CFG is read from the current directory.\n"
               "\n"
               "options:\n");
    // help_print takes at most 1023 bytes a call.
    help_print("  /D, -d, --debug    every caller is asked, and the values behind each\n"
               "                     decision are shown\n");
    // Passed as an argument and not as the format, so a percent sign in the kit's text would be
    // printed as it is. The descriptions around it also start after 21 columns.
    help_print("%s", dropfile_options_help(21).c_str());
    // The time limit is kept in milliseconds and shown in whole seconds, rounded down, so 1500
    // would read as 1.
    help_print("  --fail-exit N      exit code (0 to 255) when the caller failed; default 0\n"
               "  --on-fail COMMAND  program run after a failure, without a shell, with the\n"
               "                     caller's data in QUIZGATE_NAME, QUIZGATE_USER,\n"
               "                     QUIZGATE_NODE, QUIZGATE_LEVEL, QUIZGATE_QUESTION and\n"
               "                     QUIZGATE_DROPFILE; killed after %d seconds\n",
               failure_hook_timeout_ms / 1000);
    help_print("  --keep-answers     keep answers for callers the board holds none for, as\n"
               "                     QUIZGATE.CFG line 30's Y does, for this run\n"
               "  --kept-answers     no run: lists the callers with kept answers (QUIZGATE.ANS)\n"
               "  --forget USER      no run: drops the kept answers of a user number or name\n");
    help_print("  --check            no run: shows what the door reads, asks and writes on\n"
               "                     this node, and what would stop it; exit code 0 when it\n"
               "                     would ask a question, 3 when it would let every caller\n"
               "                     on, 1 when something would stop it\n");
    help_print("  --socket FD        the caller's line is the telnet socket FD (DOOR32.SYS\n"
               "                     names it itself); --raw-socket FD: one whose host cleans\n"
               "                     telnet; --connect HOST:PORT or --connect PATH: connect to\n"
               "                     a host that waits for the door (TCP or a Unix socket)\n");
    help_print("  --local [NAME]     a try-out on this terminal, without a board: asks one\n"
               "                     configured question against made-up answers it shows\n"
               "                     first, and writes nothing\n");
    help_print("  --pause-at-end     a [Hit a key] pause after the verdict (the default where\n"
               "                     the host does not pause after a door)\n"
               "  --no-pause-at-end  no such pause\n"
               "  --utf8             the caller's terminal speaks UTF-8 (or QUIZGATE_UTF8=1)\n"
               "  -h, --help         show this text\n"
               "  -V, --version      show the door's and the kit's versions\n"
               "  --                 the arguments after it are the node directory\n");
}

void show_version() { help_print("quizgate %s (door kit %s)\n", verifier_version, kit_version); }

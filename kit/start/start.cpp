// start(): a door's start-up in one call, which returns its failures
// instead of ending the process. Inside it the kit's start-up failures
// (fail_start) unwind back to it; nothing of that crosses the kit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit_state.h"
#include "doorkit/platform.h"

namespace doorkit {

namespace {

struct start_failed {};
bool starting = false;

void show_kit_help(const char *program)
{
    help_print("usage: %s [options] <node directory>\n"
               "\n"
               "options:\n",
               program);
    help_print("%s", dropfile_options_help(23).c_str());
    help_print("  --socket FD          the caller's line is the telnet socket FD\n"
               "  --raw-socket FD      ... a socket whose host cleans telnet\n"
               "  --connect TARGET     ... a connection to HOST:PORT or a Unix socket's path\n"
               "  --local [NAME]       a try-out on this terminal without a board or host: the\n"
               "                       caller is NAME, or else the login user\n"
               "  --utf8               the caller's terminal speaks UTF-8\n"
               "  -h, --help           show this text\n"
               "  -V, --version        show the door kit's version\n");
}

void finish_door_when_main_returns()
{
    note_exit_handlers_running();
    finish_door();
}

// A door that returns from main ends as door_exit ends it. Registered once
// the door runs, after the platform's own handlers, so it runs before them.
void finish_door_at_exit()
{
    static bool registered = false;
    if (!registered)
        std::atexit(finish_door_when_main_returns);
    registered = true;
}

} // namespace

[[noreturn]] void fail_start()
{
    if (starting)
        throw start_failed{};
    door_exit(1);
}

namespace {

// The kit's options that take a value.
bool kit_option_with_value(const char *arg)
{
    for (const char *name : {"--dropfile", "--socket", "--raw-socket", "--connect", "--node"})
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

bool kit_flag(const char *arg)
{
    for (const char *name : {"--utf8", "-h", "--help", "-V", "--version"})
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

} // namespace

// The start-up of both calls: `usage_result` is what a wrong command line
// returns.
static int start_with(int argc, char **argv, int usage_result);

int start_args(int &argc, char **argv)
{
    std::vector<char *> kit_args = {argc > 0 ? argv[0] : nullptr};
    std::vector<char *> door_args = {argc > 0 ? argv[0] : nullptr};
    bool have_directory = false;
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            door_args.insert(door_args.end(), argv + i + 1, argv + argc);
            break;
        }
        if (kit_option_with_value(arg)) {
            kit_args.push_back(arg);
            if (i + 1 < argc)
                kit_args.push_back(argv[++i]);
        } else if (std::strcmp(arg, "--local") == 0) {
            kit_args.push_back(arg);
            if (i + 1 < argc && !looks_like_option(argv[i + 1]))
                kit_args.push_back(argv[++i]);
        } else if (kit_flag(arg)) {
            kit_args.push_back(arg);
        } else if (!have_directory && !looks_like_option(arg)) {
            kit_args.push_back(arg);
            have_directory = true;
        } else {
            door_args.push_back(arg);
        }
    }
    for (std::size_t i = 0; i < door_args.size(); ++i)
        argv[i] = door_args[i];
    argv[door_args.size()] = nullptr;
    argc = static_cast<int>(door_args.size());
    kit_args.push_back(nullptr);
    return start_with(static_cast<int>(kit_args.size()) - 1, kit_args.data(), start_usage);
}

int start(int argc, char **argv) { return start_with(argc, argv, -1); }

static int start_with(int argc, char **argv, int usage_result)
{
    platform_start();
    bool debug = false;
    const char *program = argc > 0 ? argv[0] : "door";
    starting = true;
    int result = 0;
    try {
        switch (read_door_command_line(argc, argv, std::getenv("CRVNNODE"), debug)) {
        case DOOR_COMMAND_HELP:
            show_kit_help(program);
            result = start_end;
            break;
        case DOOR_COMMAND_VERSION:
            help_print("%s (door kit %s)\n", program, kit_version);
            result = start_end;
            break;
        case DOOR_COMMAND_BAD_OPTION:
            tell_operator("a wrong command line (see %s --help)", program);
            result = usage_result;
            break;
        case DOOR_COMMAND_USAGE:
            tell_operator("no node directory: give it as the last argument of %s, or --dropfile PATH", program);
            result = usage_result;
            break;
        case DOOR_COMMAND_RUN:
            door_init();
            finish_door_at_exit();
            kit.named_keys = true; // a door gets its special keys by name
            drain_keys(); // on the caller's line, once it is chosen
            break;
        }
    } catch (const start_failed &) {
        result = -1;
    }
    starting = false;
    // What start-up said before the door goes on waits for the door's own
    // first screen, so that the caller gets both in one write.
    if (result != 0)
        out_flush();
    return result;
}

} // namespace doorkit

// QUIZGATE.CFG as the verifier reads and converts it, and the log's and the
// notice's paths built on the directories it read, which must always fit.
#include <cstring>

#include "config_file.h"
#include "fuzz_support.h"

using namespace doorkit;

// QUIZGATE.CFG as the door reads it.
static quizgate_config door_config;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = fuzz_board() + cfg_file_name;
    fuzz_begin(nullptr, 0);
    fuzz_write_file(path, data, size);
    door_config = quizgate_config{};
    fuzz_run([&] {
        cfg_raw_lines raw;
        if (read_cfg_lines(path.c_str(), raw) != CFG_READ_OK || !convert_verifier_config(raw, door_config))
            return;
        quizgate_config &c = door_config;
        // Whatever the reader took, the log's path fits whole on the board,
        // and so does the notice's name.
        if (log_file_on_board(c).len() != c.log_dir.len() + std::strlen(log_file_name))
            __builtin_trap();
        if (!is_user_number(c.notify_user.c_str()))
            return; // no notice is sent, so no name is built
        path_text notice = c.notify_path;
        notice.append(c.notify_user.c_str());
        notice.append(".MSG");
        if (notice.len() != c.notify_path.len() + c.notify_user.len() + 4)
            __builtin_trap();
    });
    return 0;
}

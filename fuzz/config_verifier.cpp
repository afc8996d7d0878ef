// QUIZGATE.CFG as the verifier reads and converts it, and the notice's
// file name built on the directory it read, which must always fit.
#include "config_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = fuzz_board() + cfg_file_name;
    fuzz_begin(nullptr, 0);
    fuzz_write_file(path, data, size);
    verifier_config = quizgate_config{};
    fuzz_run([&] {
        cfg_raw_lines raw;
        if (read_cfg_lines(path.c_str(), raw) != CFG_READ_OK || !convert_verifier_config(raw))
            return;
        quizgate_config &c = verifier_config;
        if (!is_user_number(c.notify_user.c_str()))
            return; // no notice is sent, so no name is built
        std::size_t dir = c.notify_path.len();
        c.notify_path.append(c.notify_user.c_str());
        c.notify_path.append(".MSG");
        if (c.notify_path.len() != dir + c.notify_user.len() + 4)
            __builtin_trap();
    });
    return 0;
}

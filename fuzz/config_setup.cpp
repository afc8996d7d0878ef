// QUIZGATE.CFG as the installer reads it.
#include "config_file.h"
#include "fuzz_support.h"

using namespace doorkit;

// The file is rewritten and the configuration built afresh for each input, so no setting carries
// over from one run to the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = fuzz_board() + cfg_file_name;
    fuzz_begin(nullptr, 0);
    fuzz_write_file(path, data, size);
    fuzz_run([&] {
        quizgate_config config;
        read_setup_config(path.c_str(), config);
    });
    return 0;
}

// One of the drop files of today's hosts (DROPFILE_NAME: DOOR.SYS,
// DOOR32.SYS, DORINFO1.DEF or CHAIN.TXT), named on the command line as a
// host names it and read into the door context on a scratch board; the
// caller's line is not opened.
#include <sys/stat.h>
#include <unistd.h>

#include "kit_state.h"
#include "fuzz_support.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string dir = fuzz_board() + "other/";
    static bool made = mkdir(dir.c_str(), 0700) == 0;
    (void)made;
    const std::string path = dir + DROPFILE_NAME;
    fuzz_begin(nullptr, 0);
    fuzz_write_file(path, data, size);
    door.node_path.assign(dir.c_str());
    door.dropfile_name.assign(path.c_str());
    fuzz_run([] { door_inspect(); }); // the sanitizers watch every byte it reads and writes
    return 0;
}

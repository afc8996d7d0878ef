// USER/NAME.DAT: look-ups by number and by name. The first byte picks the
// record width, the next 25 are the name looked for, the rest is the file.
#include <cstring>

#include "kit_state.h"
#include "fuzz_support.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 26)
        return 0;
    const std::string &board = fuzz_board();
    fuzz_begin(nullptr, 0);
    door.board_data_dir.assign((board + "data/").c_str());
    kit.name_width = (data[0] & 1) ? 25 : 30;
    char wanted[26] = {};
    std::memcpy(wanted, data + 1, 25);
    fuzz_write_file(board + "data/USER/NAME.DAT", data + 26, size - 26);
    fuzz_run([&] {
        std::size_t records = (size - 26) / (kit.name_width + 2u);
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, records, records + 1, std::size_t{65535}})
            username(static_cast<std::uint16_t>(n));
        usernumber(wanted);
    });
    return 0;
}

// The drop file XTRN.DAT, read by door_init on a scratch board.
#include "kit_state.h"
#include "fuzz_support.h"

using namespace doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string &board = fuzz_board();
    fuzz_begin(nullptr, 0);
    fuzz_write_file(board + "node1/XTRN.DAT", data, size);
    door.node_path.assign((board + "node1/").c_str());
    fuzz_run([] { door_init(); });
    return 0;
}

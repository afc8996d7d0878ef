// Many senders and one reader on one message file, as real processes: how
// many messages are lost, shown twice or out of order, how many reads fail,
// and how long the whole load takes.
//
//   message-load [senders] [messages-each]
#include <cstdio>
#include <cstdlib>

#include "board_writer.h"
#include "message_load.h"

namespace {

bool report(const char *file, const message_load &load)
{
    std::string root = temp_dir("message-load");
    message_load_result r = run_message_load(load, root);
    remove_tree(root);
    long total = static_cast<long>(load.senders) * load.messages;
    std::printf("%-18s %d x %d: %ld sent, %ld send failures, %ld lost, %ld doubled, %ld out of order, %ld stray; "
                "%ld reads, %ld failed reads, longest read %.1f ms, longest send %.1f ms; %ld collision lines; "
                "%.2f s wall%s%s\n",
                file, load.senders, load.messages, r.sent, r.send_failures, r.lost, r.doubled, r.out_of_order,
                r.stray, r.reads, r.failed_reads, r.longest_read_ms, r.longest_send_ms, r.collision_lines, r.wall_seconds,
                r.error.empty() ? "" : "; run fault: ", r.error.c_str());
    return r.error.empty() && r.sent == total && r.lost == 0 && r.doubled == 0;
}

} // namespace

int main(int argc, char **argv)
{
    message_load load;
    load.senders = argc > 1 ? std::atoi(argv[1]) : 64;
    load.messages = argc > 2 ? std::atoi(argv[2]) : 1000;
    bool ok = report("user message file", load);
    load.node_file = true;
    ok = report("node message file", load) && ok;
    return ok ? 0 : 1;
}

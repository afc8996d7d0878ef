// A board in the current directory for the failure actions and the node
// messages: two nodes in use (user 7 on node 1, where the caller is, user 3
// on node 2), a log directory, and a caller who has just failed the ZIP-code
// question, with the configuration's notice and log in place.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <vector>

#include "board_writer.h"
#include "config_file.h"
#include "kit_state.h"
#include "verifier.h"


// Makes the board and points the door context, the configuration and the
// verifier's state at it; NODE.DAB stays open in kit.node_handle. The
// caller's own node record gets `own_flags`.
inline void make_failure_board(std::uint16_t own_flags = 0)
{
    board_options options;
    options.nodes = std::vector<node_values>(2);
    options.nodes[0].state = 3;
    options.nodes[0].user = 7;
    options.nodes[0].flags = own_flags;
    options.nodes[1].state = 3;
    options.nodes[1].user = 3;
    make_board(".", options);
    make_dirs("logs");
    doorkit::kit.node_handle = open("ctrl/NODE.DAB", O_RDWR | O_CLOEXEC);
    doorkit::door.node_path.assign("node1/");
    doorkit::door.board_data_dir.assign("data/");
    doorkit::door.node_status_dir.assign("ctrl/");
    doorkit::kit.name_width = 25;
    doorkit::door.node_count = 2;
    doorkit::door.this_node = 1;
    doorkit::door.caller_level = 20;
    doorkit::door.caller_name.assign("JOHN DOE");
    verifier_run.config = quizgate_config{};
    verifier_run.config.failed_msg.assign("FAILED.");
    verifier_run.config.credits.assign("-1000");
    verifier_run.config.notify_path.assign("data/MSGS/");
    verifier_run.config.notify_user.assign("0001");
    verifier_run.config.log_dir.assign("logs/");
    verifier_run.asked = verifier_asked{};
    verifier_run.options.debug_mode = 0;
    verifier_run.asked.asked_text.assign("Please Enter Your Zip Code");
    verifier_run.asked.expected_text.assign("12345");
    verifier_run.asked.answer_text.assign("54321");
}

// Many senders and one reader on one message file, each a real process on
// the real platform: the senders append numbered messages with put_user_msg
// (or put_node_msg) as fast as they can while the reader shows and empties
// the file with read_user_msgs (or read_node_msgs). Used by the test suite
// (bounded) and by the message-load benchmark.
#pragma once

#include <string>

struct message_load {
    int senders = 64;
    int messages = 200;        // each sender's
    bool node_file = false;    // N001.MSG instead of the user's 0007.MSG
    unsigned alarm_seconds = 300; // a stuck child is ended by this alarm
};

struct message_load_result {
    long sent = 0;            // appends that reported success
    long send_failures = 0;   // appends that reported a failure
    long collision_lines = 0; // NOPEN COLLISION lines the senders were shown
    long shown = 0;           // messages the reader showed
    long lost = 0;            // reported as sent, never shown
    long doubled = 0;         // shown more than once
    long out_of_order = 0;    // shown before a later message of the same sender
    long stray = 0;           // shown text that is no whole message
    long shown_unsent = 0;    // shown although its append reported a failure
    long reads = 0;           // read calls of the reader
    long failed_reads = 0;    // reads that reported an error (open, allocation, read)
    long left_in_file = 0;    // bytes in the file at the end
    double wall_seconds = 0;  // from the start signal until the reader is done
    double longest_read_ms = 0; // the longest read call, its waits for the lock included
    double longest_send_ms = 0; // the longest send call
    std::string error;        // a fault of the run itself (fork, pipes, a child)
};

// Runs the load on a fresh board under `root` (a directory that exists).
message_load_result run_message_load(const message_load &load, const std::string &root);

// Helpers of the end-to-end tests: a board in a temporary directory, and
// the built quizgate started on it under a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_writer.h"
#include "pty_session.h"
#include "test_text.h"

// Lines of QUIZGATE.CFG (0-based) that the tests change.
inline constexpr int cfg_run_chance = 0;
inline constexpr int cfg_skip_level = 18;
inline constexpr int cfg_questions = 19;
inline constexpr int cfg_header_1 = 20;
inline constexpr int cfg_header_3 = 22;

// Ctrl-A codes: ctrl_a("hc") is 0x01 'h' 0x01 'c'.
std::string ctrl_a(const std::string &codes);

// Environment entries that stop quizgate's wall clock at `seconds`.
std::vector<std::string> frozen_clock(long long seconds);

// A program run under strace, which records its writes and its waits for
// input into `trace`; false when strace is not there.
bool traced_session(pty_session &s, session_options o, const std::string &trace);
// The writes of the first screen in such a record: those to the caller's
// line (not to standard error) before the program first waits for input.
int writes_before_first_wait(const std::string &trace);

// Everything a shell command writes on standard output; its exit code in
// `exit_code` when given (-1 when it did not exit).
std::string command_output(const std::string &command, int *exit_code = nullptr);
// The drop file's path in the command line doorkit-board prints
// ("cd DIR && DOOR --dropfile PATH"), or "" when there is none.
std::string printed_dropfile(const std::string &printed);

class DoorTest : public ::testing::Test {
protected:
    std::string root;
    board_options options;
    board_layout board;
    // Where the programs' standard error goes; empty: the terminal.
    std::string stderr_path;

    void SetUp() override;
    void TearDown() override;
    // Writes the board's files from `options`.
    void build_board();
    // A system operator whom every draw lets through to the gate.
    void sysop_always_drawn();
    // Starts quizgate; the working directory defaults to the door directory.
    void start(pty_session &s, const std::vector<std::string> &args, const std::vector<std::string> &env = {},
               const std::string &cwd = "");
    // Starts quizgate where it waits for a key: with a board but no
    // QUIZGATE.CFG, at the pause after its error; without a node directory,
    // at the usage text.
    void start_at_a_key_wait(pty_session &s, bool with_board);
};

template <class Param>
class DoorParamTest : public DoorTest, public ::testing::WithParamInterface<Param> {};

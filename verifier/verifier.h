// The verifier's process-wide state and its steps: command line, header,
// gate and question selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config_file.h"
#include "doorkit/door.h"


inline constexpr const char *verifier_version = "2.01";

// The question kinds, in the order of their letters on QUIZGATE.CFG line
// 20 (the question table's order).
enum question_kind {
    QUESTION_NONE = 0,
    QUESTION_PHONE = 1,
    QUESTION_ZIP = 2,
    QUESTION_BIRTH = 3,
    QUESTION_REAL_NAME = 4,
    QUESTION_CITY = 5,
};
// How many kinds there are: a letter each on line 20.
inline constexpr int question_kinds = cfg_question_letters;
// The letters a line 20 must hold at least: those of the first three kinds,
// as files written before the others came hold them.
inline constexpr int question_letters_required = 3;
// An answer and a value of the board's, as the door compares and logs them.
using answer_value = doorkit::fixed_text<40>;

// ---- The run's state ----
// What the door's command line asks for, beside the kit's options.
struct verifier_options {
    std::uint8_t debug_mode;   // /D: every caller asked, every value shown
    bool check;                // --check: a look at the board in place of a run
    // What a host's door entry sets for a failed caller: the exit code
    // (--fail-exit N, 0 by default) and a command to run (--on-fail COMMAND).
    std::uint8_t fail_exit;
    doorkit::fixed_text<255> on_fail;
    // --pause-at-end (1) or --no-pause-at-end (0); -1: as the board's host
    // needs, a pause where the host does not pause after a door.
    int pause_at_end;
    bool keep_answers;         // --keep-answers: as line 30's Y, for this run
    bool list_kept;            // --kept-answers
    doorkit::fixed_text<40> forget_user; // --forget USER: the caller whose kept answers go
};

// What the door asked and what came of it.
struct verifier_asked {
    question_kind question;    // the question drawn, QUESTION_NONE for none
    question_kind asking;      // the question whose answer is awaited now
    bool second_try;           // ... at its second try
    std::uint8_t passed;
    doorkit::fixed_text<39> asked_text;
    answer_value expected_text;
    answer_value answer_text;
    // The notice's file name once a failure has built it (the debug screen
    // shows it in place of the directory); empty before.
    doorkit::fixed_text<doorkit::path_text::capacity() + 8> notice_name;
    // For the entry of a caller who leaves at the question: the answer
    // expected, and the first try's answer at the second try (else null).
    const char *left_expected = "";
    const char *left_first_answer = nullptr;
    // The question was drawn from the caller's kept answers: the kept hash
    // it is checked against; empty for a question from the board.
    std::string kept_hash;
};

// The one record of the door's own state for its run: read_command_line
// fills its options, load_config its configuration, the questions and the
// failure what was asked; the operator's notes wait in it for the log.
struct verifier_run_record {
    verifier_options options;
    quizgate_config config;
    verifier_asked asked;
    std::vector<std::string> operator_notes;
};
extern verifier_run_record verifier_run;

// ---- Command line ----
enum command_action {
    COMMAND_RUN,
    COMMAND_CHECK,
    COMMAND_USAGE,
    COMMAND_HELP,
    COMMAND_VERSION,
    COMMAND_BAD_OPTION,
    COMMAND_KEPT_ANSWERS, // --kept-answers: the callers with kept answers
    COMMAND_FORGET,       // --forget USER
};

// Fills node_path (with its separator) and verifier_run.options from
// the arguments and CRVNNODE; `environment_node` is that variable's value
// or null. COMMAND_BAD_OPTION after a line on standard error.
command_action read_command_line(int argc, const char *const *argv, const char *environment_node);
void show_usage();
// The --help text: the command line and every option.
void show_help();
void show_version();

// ---- Local mode ----
// The made-up answers of a try-out without a board (--local): every
// question has one, shown before the question.
void make_up_local_answers();
void show_local_answers();
// In local mode the failure's files are not written: says so, true.
bool local_mode_writes_nothing(const char *what);

// ---- Check ----
// Prints what the door would read, ask and write on the node given, for
// the system operator, writing nothing; ends with 0 when a question can be
// asked, 3 when every caller would be let on, 1 when something would stop
// the door.
[[noreturn]] void run_check();
// The same check; returns the exit code. `on_the_kits_output`: through
// the kit's output, a screen at a time with its pause (the installer),
// else on standard output as it is.
int check_board(bool on_the_kits_output);

// ---- Header ----
void show_header();

// Ends the run after its verdict: with the kit's pause first when the host
// would clear the screen at once (see verifier_run.options.pause_at_end), so the
// caller can read it. A caller who hangs up at that pause ends with the same
// exit code.
[[noreturn]] void end_after_verdict(int code);

// ---- Gate ----
enum gate_outcome { GATE_ASK, GATE_NOT_DRAWN, GATE_TRUSTED, GATE_SYSOP };

// The run chance N as a signed 16-bit number.
int run_chance_value(const char *text);
// r from the next generator value: 1 lets the run go on.
int draw_run_chance(int n);
gate_outcome decide_gate(bool debug, int r, int skip_level, int caller_level);
// Runs the gate with its messages; returns only when the caller is asked.
void run_gate(int r);

// ---- Question selection ----
// Whether the board holds an answer to each question, in the table's
// order.
struct held_answers {
    bool present[question_kinds];
};
// Whether `letters` (line 20) can select questions: the first
// question_letters_required letters there, each letter Y or N (either
// case); a kind whose letter is missing is off.
bool question_letters_valid(const char *letters);
held_answers answers_held();
// Picks among the questions that the letters enable and the board can check,
// taking one generator value only when there is a choice.
question_kind choose_question(const char *letters, const held_answers &held);

// ---- Placeholders ----
// Why a telephone number (any layout), a birth date (MM/DD/YY, judged on
// the local date of `now`) or a town is what a host writes when it holds
// none: a short reason, or null for a value that may be real.
const char *phone_placeholder(const char *phone);
const char *birth_placeholder(const char *birth, std::int64_t now);
const char *city_placeholder(const char *city);
// Why a configured question cannot be asked of this caller, if it cannot.
struct question_row;
enum unasked_reason { QUESTION_ASKABLE, FORMAT_HOLDS_NONE, VALUE_MADE_UP, NONE_FOR_CALLER };
unasked_reason why_unasked(const question_row &row);
// When no question is left to ask: one line to standard error for each
// configured question, saying why it is not asked: the drop file's format
// holds no such value, the value looked made up (and where it came from),
// or the caller has none.
void report_unasked(const char *letters);

// ---- Questions ----
// Every fact of one question kind: what the asking, the checking, the log
// and the --on-fail command say and do for it.
struct question_row {
    question_kind kind;
    doorkit::caller_datum datum;   // the caller's value it checks, as the drop files carry it
    const char *asked;             // the log's "Quizgate Asked:" text
    const char *setup_label;       // the installer's question for its letter
    // The prompt before the field, after `lead`, in `colour`; the installer
    // previews it with the colour being chosen.
    void (*show_prompt)(const char *lead, const char *colour);
    const char *prompt_lead;       // what the door writes before the prompt
    void (*show_complaint)();      // after an answer without the question's form
    int width;                     // the field's width
    std::uint16_t mode;            // the field's edit_line mode
    bool (*has_form)(const char *answer);
    void (*expected)(answer_value &expected); // the board's answer
    bool (*held)();                // whether the board holds an answer for this caller
    // Why the caller's value is a host's placeholder, or null: then it is
    // not held either.
    const char *(*made_up)();
    const char *value_name;        // for the system operator: "telephone number", ...
    void (*cut_answer)(char *answer); // how a typed answer is cut before it is compared and logged, or null
    bool (*same)(const char *answer, const char *expected); // the answer is the board's value
    const char *hook_word;         // QUIZGATE_QUESTION for the --on-fail command
    const char *local_value;       // --local's made-up value
    // The form of an answer the door keeps for a caller (what is hashed and
    // checked); null for a kind a caller cannot choose an answer for.
    std::string (*kept_form)(const char *answer);
};
// The row of a kind, or null for QUESTION_NONE.
const question_row *question_of(question_kind q);
// The row of the `letter`th letter of QUIZGATE.CFG line 20 (from 0), or
// null past the last kind.
const question_row *question_at(int letter);

bool answer_has_form(question_kind q, const char *answer);
// Cuts a ZIP code at its first dash that follows a character other than a dash.
void cut_zip_code(char *zip);
bool answer_matches(question_kind q, const char *answer, const char *expected);
// Prompts for the row's answer until it has its form, cut as the row cuts.
void ask_for_answer(const question_row &row, answer_value &answer);
// One attempt: prompt until the answer has its form, then compare.
void ask_once(question_kind q);

// ---- Kept answers (QUIZGATE.ANS) ----
// Whether answers are kept for callers the board holds none for: line 30
// is Y, or --keep-answers.
bool keep_answers_on();
// Where no question can be asked from the board: draws one from the
// caller's kept answers (verifier_run.asked.question and kept_hash), or has
// a caller without any choose them, which ends the run with a pass. Does
// nothing when answers are not kept or line 20 enables no kind a caller can
// choose. A QUIZGATE.ANS the door cannot read or did not write ends the run
// with exit code 1 and a line for the operator.
void use_kept_answers();
// Whether `answer` is the caller's kept answer to `q`.
bool kept_answer_matches(question_kind q, const char *answer);
// --kept-answers: a line per caller on standard output; the exit code.
int list_kept_answers();
// --forget USER (a user number or a name, any case); the exit code.
int forget_kept_answers(const char *user);
// For --check: "kept since DATE" for the caller, a line on a file it cannot
// read, or null when the caller has none.
const char *kept_answers_of_caller();
// The rest of the run: attempts, second door_init, end sequence; never returns.
[[noreturn]] void run_questions();

// ---- Failure actions ----
void write_account_change();
void send_notice();

// The program the --on-fail command starts: the command itself when it
// names a path, else the first executable of that name on PATH; empty when
// there is none.
std::string failure_hook_program(const char *command);
// How long the --on-fail command may run before it is killed.
inline constexpr int failure_hook_timeout_ms = 30000;
// Runs the --on-fail command, when there is one, with the caller's data in
// its environment; waits at most `timeout_ms`. How it ended is logged in
// QUIZGATE.LOG and written to standard error.
void run_failure_hook(int timeout_ms);
// Both, with the caller's texts held back until the files are written, so
// that no pause and no limit can come between the verdict and its record.
void carry_out_failure();
// The log entry of a caller who left while a question waited for the
// answer; `first_answer` is the first try's answer at the second try,
// else null.
void log_left_without_answering(const char *expected, const char *first_answer);
// The line that ends each group of lines the door appends to QUIZGATE.LOG
// (an entry, the --on-fail command's output and result), tying it to its
// call: "    Call: 2026-12-25 20:44:23 +0000, node 1, user 7", local time.
std::string log_call_line();
// Whole CR LF lines appended to QUIZGATE.LOG as one group, waiting for the
// file as the other entries do; cut back when the append fails part-way, a
// failure told to the operator.
void append_log_entry(const std::string &lines);
// From here on, the operator's lines that standard error would take to
// nobody (it is a terminal: the caller's, or one a host never reads) go to
// QUIZGATE.LOG as the door ends, a line each and then the call line.
void keep_operator_notes_in_the_log();

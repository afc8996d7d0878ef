// Answers the door keeps for callers the board holds none for, in
// QUIZGATE.ANS beside QUIZGATE.CFG: a caller chooses them once (typed twice
// alike), and later calls are asked one of them. Each answer is kept only
// as a salted slow hash (libsodium's crypto_pwhash_str, Argon2id), never in
// the clear. The file is the door's alone (mode 0600). It is replaced whole
// by a rename, so a reader sees one whole file without a lock; a change
// (read, change, replace) holds a lock on the door's directory, so that
// callers choosing on many nodes at once lose none of their records.
//
// The file: a first line "quizgate kept answers 1", then a line a caller:
//   <user number> TAB <name> TAB <date kept, YYYY-MM-DD> TAB <word>=<hash> ...
// where <word> is the question's --on-fail word (phone, zip, birthdate,
// city) and <hash> crypto_pwhash_str's text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sodium.h>
#include <string>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "doorkit/platform.h"
#include "verifier.h"

using namespace doorkit;

namespace {

constexpr const char *answers_file = "QUIZGATE.ANS";
constexpr const char *answers_header = "quizgate kept answers 1";

// Argon2id at 3 passes over 64 MiB: some 70 ms an answer, once a call, so
// that a copy of the file costs the better part of an hour a core to
// search one record's birth date among the 36 500 of a century (minutes
// for a four-digit number), while twelve nodes checking at once need less
// than a gigabyte for the moment it takes.
constexpr unsigned long long hash_passes = 3;
constexpr std::size_t hash_memory = 64u << 20;

struct kept_answer {
    question_kind kind;
    std::string hash;
};

struct kept_record {
    unsigned number = 0;
    std::string name;
    std::string date;
    std::vector<kept_answer> answers;
};

const question_row *row_of_word(const std::string &word)
{
    for (int i = 0; const question_row *row = question_at(i); ++i)
        if (word == row->hook_word && row->kept_form)
            return row;
    return nullptr;
}

std::vector<std::string> split(const std::string &line, char sep)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = line.find(sep, at);
        parts.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return parts;
        at = end + 1;
    }
}

// One caller's line; false when it is not one the door wrote.
bool parse_record(const std::string &line, kept_record &record)
{
    std::vector<std::string> fields = split(line, '\t');
    std::uint32_t number = 0;
    if (fields.size() < 4 || !parse_whole_number(fields[0].c_str(), 65535, number) || fields[1].empty())
        return false;
    record.number = number;
    record.name = fields[1];
    record.date = fields[2];
    for (std::size_t i = 3; i < fields.size(); ++i) {
        std::size_t eq = fields[i].find('=');
        const question_row *row = eq == std::string::npos ? nullptr : row_of_word(fields[i].substr(0, eq));
        std::string hash = eq == std::string::npos ? "" : fields[i].substr(eq + 1);
        if (!row || hash.rfind("$argon2", 0) != 0)
            return false;
        record.answers.push_back({row->kind, hash});
    }
    return true;
}

// The whole file; an absent file is none kept. False, with `why`, for a
// file that cannot be read or is not the door's (damaged, another's).
bool read_records(std::vector<kept_record> &records, std::string &why)
{
    records.clear();
    std::FILE *in = std::fopen(answers_file, "rb");
    if (!in) {
        if (errno == ENOENT)
            return true;
        why = std::string("can't open: ") + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        text.append(chunk, n);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        why = "can't read it";
        return false;
    }
    std::vector<std::string> lines = split(text, '\n');
    if (lines.empty() || lines[0] != answers_header) {
        why = "its first line is not \"" + std::string(answers_header) + "\": not a file of the door's";
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty() && i + 1 == lines.size())
            break; // the last line's end
        kept_record record;
        if (!parse_record(lines[i], record)) {
            why = "line " + std::to_string(i + 1) + " is damaged";
            return false;
        }
        records.push_back(record);
    }
    return true;
}

std::string file_text(const std::vector<kept_record> &records)
{
    std::string text = std::string(answers_header) + "\n";
    for (const kept_record &r : records) {
        text += std::to_string(r.number) + "\t" + r.name + "\t" + r.date;
        for (const kept_answer &a : r.answers)
            text += std::string("\t") + question_of(a.kind)->hook_word + "=" + a.hash;
        text += "\n";
    }
    return text;
}

// The file replaced whole: a temporary file of mode 0600 beside it, flushed
// and renamed over it. False, with errno, when a step fails; the old file
// is then as it was.
bool write_records(const std::vector<kept_record> &records)
{
    std::string text = file_text(records);
    std::string temporary = std::string(answers_file) + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0 && write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
    int error = errno;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), answers_file) == 0)
        return true;
    error = ok ? errno : error;
    unlink(temporary.c_str());
    errno = error;
    return false;
}

// The door's directory locked for the file's read and replacement; the
// lock goes with the descriptor.
struct directory_lock {
    int fd = -1;
    directory_lock()
    {
        fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~directory_lock()
    {
        if (fd >= 0)
            close(fd);
    }
    directory_lock(const directory_lock &) = delete;
    directory_lock &operator=(const directory_lock &) = delete;
};

bool same_caller(const kept_record &r, unsigned number, const char *name)
{
    return r.number == number && strcasecmp(r.name.c_str(), name) == 0;
}

// The caller's name as the file keeps it: no tab, no control byte.
std::string kept_name(const char *name) { return clean_text(name, CLEAN_PLAIN); }

// This call's caller's record, or null.
const kept_record *record_of_caller(const std::vector<kept_record> &records)
{
    std::string name = kept_name(door.caller_name.c_str());
    for (const kept_record &r : records)
        if (same_caller(r, door.caller_number, name.c_str()))
            return &r;
    return nullptr;
}

std::string today()
{
    std::time_t now = static_cast<std::time_t>(platform.now_seconds());
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

[[noreturn]] void refuse_file(const std::string &why)
{
    tell_operator("%s: %s; answers are neither kept nor asked until it is mended or removed", answers_file,
                  why.c_str());
    put_text("\r\n\001r\001hThe door cannot check you now. Please call again later.\r\n\001n");
    door_exit(1);
}

// The kinds line 20 enables that a caller can choose an answer for.
std::vector<const question_row *> choosable_kinds(const char *letters)
{
    std::vector<const question_row *> rows;
    if (!question_letters_valid(letters))
        return rows;
    for (int i = 0; letters[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(letters[i])) == 'Y' && question_at(i)->kept_form)
            rows.push_back(question_at(i));
    return rows;
}

// One answer typed twice alike, in its question's form.
answer_value choose_one(const question_row &row)
{
    for (;;) {
        answer_value first, second;
        ask_for_answer(row, first);
        put_text("\r\n\001h\001cAgain, to be sure:");
        ask_for_answer(row, second);
        if (std::strcmp(first.c_str(), second.c_str()) == 0)
            return first;
        put_text("\r\n\001r\001hThe two were not alike. Once more:\001n");
    }
}

std::string hash_of(const question_row &row, const char *answer)
{
    std::string form = row.kept_form(answer);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, form.c_str(), form.size(), hash_passes, hash_memory) != 0)
        return "";
    return hash;
}

// The caller chooses answers, which are kept; this call passes.
[[noreturn]] void choose_answers(const std::vector<const question_row *> &kinds)
{
    put_text("\r\n\001h\001wThis board holds nothing to check you by. Choose your answers to the questions\r\n"
             "below, each typed twice; on a later call you will be asked one of them.\r\n\001n");
    kept_record record;
    record.number = door.caller_number;
    record.name = kept_name(door.caller_name.c_str());
    record.date = today();
    for (const question_row *row : kinds) {
        answer_value answer = choose_one(*row);
        std::string hash = hash_of(*row, answer.c_str());
        if (hash.empty())
            refuse_file("no memory to keep an answer");
        record.answers.push_back({row->kind, hash});
    }
    std::string why;
    {
        directory_lock lock;
        std::vector<kept_record> records;
        if (!read_records(records, why))
            refuse_file(why);
        std::erase_if(records, [&](const kept_record &r) { return same_caller(r, record.number, record.name.c_str()); });
        records.push_back(record);
        if (!write_records(records))
            refuse_file(std::string("can't write: ") + std::strerror(errno));
    }
    std::string kinds_kept;
    for (const question_row *row : kinds)
        kinds_kept += (kinds_kept.empty() ? "" : ", ") + std::string(row->value_name);
    append_log_entry("User " + clean_text(door.caller_name.c_str(), CLEAN_PLAIN) +
                     " Kept Answers For Later Calls\r\n    Kept: " + kinds_kept + "\r\n" + log_call_line());
    put_text("\r\n\001h\001gYour answers are kept. \001bYou passed with Flying Colors\r\n\001n");
    end_after_verdict(0);
}

} // namespace

bool keep_answers_on()
{
    return verifier_run.options.keep_answers ||
           std::toupper(static_cast<unsigned char>(verifier_run.config.keep_answers.s[0])) == 'Y';
}

void use_kept_answers()
{
    if (!keep_answers_on() || door.local_mode)
        return;
    std::vector<const question_row *> kinds = choosable_kinds(verifier_run.config.questions.c_str());
    if (kinds.empty())
        return;
    if (sodium_init() < 0)
        refuse_file("the hashing library could not start");
    std::vector<kept_record> records;
    std::string why;
    if (!read_records(records, why))
        refuse_file(why);
    const kept_record *mine = record_of_caller(records);
    if (!mine)
        choose_answers(kinds);
    // Drawn among the kept kinds line 20 enables, as from the board's.
    std::vector<const kept_answer *> enabled;
    for (const kept_answer &a : mine->answers)
        for (const question_row *row : kinds)
            if (row->kind == a.kind)
                enabled.push_back(&a);
    if (enabled.empty())
        return;
    const kept_answer *drawn = enabled.size() == 1 ? enabled[0] : enabled[next_random() % enabled.size()];
    verifier_run.asked.question = drawn->kind;
    verifier_run.asked.kept_hash = drawn->hash;
}

bool kept_answer_matches(question_kind q, const char *answer)
{
    const question_row *row = question_of(q);
    if (!row || !row->kept_form || verifier_run.asked.kept_hash.empty())
        return false;
    std::string form = row->kept_form(answer);
    return crypto_pwhash_str_verify(verifier_run.asked.kept_hash.c_str(), form.c_str(), form.size()) == 0;
}

int list_kept_answers()
{
    std::vector<kept_record> records;
    std::string why;
    if (!read_records(records, why)) {
        tell_starter("%s: %s", answers_file, why.c_str());
        return 1;
    }
    for (const kept_record &r : records) {
        std::string kinds;
        for (const kept_answer &a : r.answers)
            kinds += (kinds.empty() ? "" : ", ") + std::string(question_of(a.kind)->value_name);
        std::printf("%5u  %-25s  %s  %s\n", r.number, r.name.c_str(), r.date.c_str(), kinds.c_str());
    }
    std::printf("%zu caller%s with kept answers\n", records.size(), records.size() == 1 ? "" : "s");
    return 0;
}

int forget_kept_answers(const char *user)
{
    std::uint32_t number = 0;
    bool by_number = parse_whole_number(user, 65535, number);
    directory_lock lock;
    std::vector<kept_record> records;
    std::string why;
    if (!read_records(records, why)) {
        tell_starter("%s: %s", answers_file, why.c_str());
        return 1;
    }
    std::size_t before = records.size();
    std::erase_if(records, [&](const kept_record &r) {
        return by_number ? r.number == number : strcasecmp(r.name.c_str(), user) == 0;
    });
    std::size_t forgotten = before - records.size();
    if (forgotten == 0) {
        tell_starter("no kept answers for %s", user);
        return 1;
    }
    if (!write_records(records)) {
        tell_starter("can't write %s: %s", answers_file, std::strerror(errno));
        return 1;
    }
    std::printf("forgot the kept answers of %zu caller%s\n", forgotten, forgotten == 1 ? "" : "s");
    return 0;
}

const char *kept_answers_of_caller()
{
    static std::string said;
    std::vector<kept_record> records;
    std::string why;
    if (!read_records(records, why)) {
        said = std::string(answers_file) + " " + why;
        return said.c_str();
    }
    const kept_record *mine = record_of_caller(records);
    if (!mine)
        return nullptr;
    said = "kept since " + mine->date;
    return said.c_str();
}

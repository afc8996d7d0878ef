#include "config_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "doorkit/platform.h"

using namespace doorkit;

cfg_read_result read_cfg_lines(const char *path, cfg_raw_lines &raw)
{
    for (auto &line : raw.line)
        line.clear();
    int fd = nopen(path, ACCESS_READ);
    if (fd < 0)
        return CFG_OPEN_FAILED;
    std::FILE *stream = fdopen(fd, "rb");
    if (!stream) {
        int saved = errno;
        close(fd);
        errno = saved;
        return CFG_READ_FAILED;
    }
    raw.notify_dir.clear();
    raw.log_dir.clear();
    raw.notify_dir_cut = raw.log_dir_cut = false;
    for (int i = 0; i < cfg_lines_read; ++i) {
        // The whole line is consumed; only its first 80 characters are kept,
        // and the directory lines whole.
        cfg_whole_line *whole = nullptr;
        bool *cut = nullptr;
        if (i == cfg_notify_dir_line) {
            whole = &raw.notify_dir;
            cut = &raw.notify_dir_cut;
        } else if (i == cfg_log_dir_line) {
            whole = &raw.log_dir;
            cut = &raw.log_dir_cut;
        }
        char buf[cfg_whole_line::capacity() + 1];
        std::size_t n = 0;
        std::size_t keep = whole ? cfg_whole_line::capacity() : cfg_line::capacity();
        int ch;
        while ((ch = std::getc(stream)) != EOF) {
            if (n < keep)
                buf[n++] = static_cast<char>(ch);
            else if (cut)
                *cut = true;
            if (ch == '\n')
                break;
        }
        buf[n] = '\0';
        raw.line[i].assign(buf);
        if (whole)
            whole->assign(buf);
        if (ch == EOF)
            break;
    }
    bool failed = std::ferror(stream) != 0;
    int saved = errno;
    std::fclose(stream);
    errno = saved;
    return failed ? CFG_READ_FAILED : CFG_READ_OK;
}

void read_pair_line(const cfg_line &line, colour_text &a, colour_text &b)
{
    cfg_line first;
    first.assign(line.c_str(), 4);
    cfg_line second;
    second.assign(line.c_str() + first.len());
    trim_then_cut(a, first, 5);
    trim_then_cut(b, second, 5);
}

bool is_user_number(const char *text)
{
    for (int i = 0; i < 4; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return text[4] == '\0';
}

namespace {

// The lines that both readers convert alike: all but 18 and 19.
void convert_shared_lines(const cfg_raw_lines &raw, quizgate_config &c)
{
    const cfg_line *l = raw.line;
    cut_then_trim(c.run_chance, l[0], 2);
    cut_then_trim(c.reduce_level, l[1], 2);
    for (int i = 0; i < 4; ++i) {
        cut_then_trim(c.flags_add[i], l[2 + i], 27);
        cut_then_trim(c.flags_remove[i], l[6 + i], 27);
    }
    cut_then_trim(c.exempt_add, l[10], 27);
    cut_then_trim(c.restrict_add, l[11], 27);
    cut_then_trim(c.exempt_remove, l[12], 27);
    cut_then_trim(c.restrict_remove, l[13], 27);
    cut_then_trim(c.credits, l[14], 10);
    cut_then_trim(c.questions, l[19], cfg_question_letters);
    for (int i = 0; i < 3; ++i) {
        read_pair_line(l[20 + i], c.header_color_a[i], c.header_color_b[i]);
        read_pair_line(l[24 + i], c.notice_color_a[i], c.notice_color_b[i]);
    }
    trim_then_cut(c.prompt_color, l[23], 5);
    trim_then_cut(c.wrong_msg, l[27], 80);
    trim_then_cut(c.failed_msg, l[28], 80);
    cut_then_trim(c.keep_answers, l[cfg_keep_answers_line], 1);
}

// A directory line: trimmed whole, then in native separators. One longer
// than `longest` (room is left for the file named behind it) is reported
// and gives an empty field: found out here, not when a caller has failed.
template <std::size_t N>
bool read_dir_line(fixed_text<N> &field, const cfg_whole_line &line, bool cut, int index, std::size_t longest)
{
    static_assert(N >= cfg_dir_text::capacity());
    cfg_whole_line dir = line;
    trim_line(dir.data());
    field.clear();
    if (cut || dir.len() > longest) {
        tell_operator("%s line %d: the directory is longer than %zu characters", cfg_file_name, index + 1, longest);
        console_print("\r\n%s line %d: the directory is longer than %zu characters\r\n", cfg_file_name, index + 1,
                      longest);
        return false;
    }
    field.assign(dir.c_str());
    native_path(field.data());
    return true;
}

} // namespace

bool convert_verifier_config(const cfg_raw_lines &raw, quizgate_config &c)
{
    convert_shared_lines(raw, c);
    cut_then_trim(c.notify_user, raw.line[16], c.notify_user.capacity());
    bool notify_ok = read_dir_line(c.notify_path, raw.notify_dir, raw.notify_dir_cut, cfg_notify_dir_line, notice_dir_longest);
    bool log_ok = read_dir_line(c.log_dir, raw.log_dir, raw.log_dir_cut, cfg_log_dir_line, log_dir_longest);
    c.skip_level = raw.line[18];
    return notify_ok && log_ok;
}

std::int8_t skip_level_value(const quizgate_config &c)
{
    return static_cast<std::int8_t>(parse_number(c.skip_level.c_str()));
}

log_file_text log_file_path(const quizgate_config &c)
{
    log_file_text path;
    path.assign(c.log_dir.c_str());
    path.append(log_file_name);
    return path;
}

path_text log_file_on_board(const quizgate_config &c) { return host_new_path("", log_file_path(c).c_str()); }

void load_config(quizgate_config &config)
{
    cfg_raw_lines raw;
    cfg_read_result result = read_cfg_lines(cfg_file_path().c_str(), raw);
    int error = errno;
    if (result != CFG_READ_OK) {
        char here[4096];
        if (!getcwd(here, sizeof here))
            std::snprintf(here, sizeof here, ".");
        char path[4400];
        std::snprintf(path, sizeof path, "%s%s%s", here, here[1] ? "/" : "", cfg_file_path().c_str());
        tell_operator_failure(result == CFG_OPEN_FAILED ? "can't open" : "can't read", path, error);
        if (result == CFG_OPEN_FAILED) {
            put_text("\001h\001r\001iError\001n\001r\001h opening QUIZGATE.CFG\r\n");
            print_text("\001w\001hMake sure the file QUIZGATE.CFG exists in the current directory, %s.",
                       here);
            pause_screen();
        }
        put_text("\001h\001r\001iError\001n\001r\001h converting quizgate.cfg to stream\r\n");
        pause_screen();
        // Without a configuration nothing can be asked or written.
        door_exit(1);
    }
    if (!convert_verifier_config(raw, config)) {
        pause_screen();
        door_exit(1);
    }
}

bool convert_setup_config(const cfg_raw_lines &raw, quizgate_config &config)
{
    convert_shared_lines(raw, config);
    cut_then_trim(config.notify_user, raw.line[16], 4);
    bool notify_ok = read_dir_line(config.notify_path, raw.notify_dir, raw.notify_dir_cut, cfg_notify_dir_line, notice_dir_longest);
    bool log_ok = read_dir_line(config.log_dir, raw.log_dir, raw.log_dir_cut, cfg_log_dir_line, log_dir_longest);
    cut_then_trim(config.skip_level, raw.line[18], 2);
    return notify_ok && log_ok;
}

void sample_setup_config(quizgate_config &config)
{
    static const char *const sample_lines[cfg_line_count] = {
#include "sample_config_lines.inc"
    };
    cfg_raw_lines raw;
    for (int i = 0; i < cfg_line_count; ++i)
        raw.line[i].assign(sample_lines[i]);
    raw.notify_dir.assign(sample_lines[cfg_notify_dir_line]);
    raw.log_dir.assign(sample_lines[cfg_log_dir_line]);
    config = quizgate_config{};
    convert_setup_config(raw, config);
}

bool notice_dir_in_use(const char *dir)
{
    return door.board.host_files_required || (*dir != '\0' && directory_exists(dir));
}

cfg_read_result read_setup_config(const char *path, quizgate_config &config)
{
    cfg_raw_lines raw;
    cfg_read_result result = read_cfg_lines(path, raw);
    // A file that broke off while being read gives no values at all, not a
    // mixture of its first lines and empty ones.
    config = quizgate_config{};
    if (result == CFG_READ_OK && !convert_setup_config(raw, config))
        pause_screen();
    return result;
}

namespace {

// The writer's cuts of the lines that are not one field at its own width:
// a pair line, the prompt colour and the two messages.
constexpr std::size_t pair_line_width = 8;
constexpr std::size_t prompt_colour_width = 4;
constexpr std::size_t message_width = 80;

// A pair line holds colour A followed by colour B.
fixed_text<10> pair_text(const colour_text &a, const colour_text &b)
{
    fixed_text<10> pair;
    pair.assign(a.c_str());
    pair.append(b.c_str());
    return pair;
}

// The whole file as it goes to disk; no line is wider than its field, so
// the record's own size bounds it.
struct cfg_image {
    char bytes[sizeof(quizgate_config) + 2 * cfg_lines_read];
    std::size_t len = 0;
};

void add_line(cfg_image &image, const char *text, std::size_t width)
{
    std::size_t n = strnlen(text, width);
    std::memcpy(image.bytes + image.len, text, n);
    image.len += n;
    image.bytes[image.len++] = '\r';
    image.bytes[image.len++] = '\n';
}

template <std::size_t N>
void add_field(cfg_image &image, const fixed_text<N> &field)
{
    add_line(image, field.c_str(), N);
}

// The 29 lines in the file's order, each cut to its width. A directory line
// takes its field's whole width.
void make_image(cfg_image &image, const quizgate_config &c)
{
    add_field(image, c.run_chance);
    add_field(image, c.reduce_level);
    for (const auto &flags : c.flags_add)
        add_field(image, flags);
    for (const auto &flags : c.flags_remove)
        add_field(image, flags);
    add_field(image, c.exempt_add);
    add_field(image, c.restrict_add);
    add_field(image, c.exempt_remove);
    add_field(image, c.restrict_remove);
    add_field(image, c.credits);
    add_field(image, c.notify_path);
    add_field(image, c.notify_user);
    add_field(image, c.log_dir);
    add_field(image, c.skip_level);
    add_field(image, c.questions);
    for (int i = 0; i < 3; ++i)
        add_line(image, pair_text(c.header_color_a[i], c.header_color_b[i]).c_str(), pair_line_width);
    add_line(image, c.prompt_color.c_str(), prompt_colour_width);
    for (int i = 0; i < 3; ++i)
        add_line(image, pair_text(c.notice_color_a[i], c.notice_color_b[i]).c_str(), pair_line_width);
    add_line(image, c.wrong_msg.c_str(), message_width);
    add_line(image, c.failed_msg.c_str(), message_width);
    if (!c.keep_answers.empty())
        add_line(image, c.keep_answers.c_str(), 1);
}

// A pair line as written and then read back.
void pair_as_read(colour_text &a, colour_text &b)
{
    cfg_line line;
    line.assign(pair_text(a, b).c_str(), pair_line_width);
    read_pair_line(line, a, b);
}

template <std::size_t N>
void trimmed_as_read(fixed_text<N> &field, std::size_t written_width)
{
    cfg_line line;
    line.assign(field.c_str(), written_width);
    trim_then_cut(field, line, N);
}

// The file a path names once its symbolic links are followed: a missing
// file or one that is no link is the path itself. False, with errno set,
// when a link cannot be read, the chain loops or the result is too long.
bool follow_links(const char *path, path_text &target)
{
    target.assign(path);
    if (target.len() != std::strlen(path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char link[path_text::capacity() + 1];
        ssize_t n = readlink(target.c_str(), link, sizeof link);
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        link[n] = '\0';
        path_text next;
        if (link[0] != path_sep)
            next = directory_of(target.c_str());
        std::size_t want = next.len() + static_cast<std::size_t>(n);
        next.append(link);
        if (next.len() != want) {
            errno = ENAMETOOLONG;
            return false;
        }
        target = next;
    }
    errno = ELOOP;
    return false;
}

bool in_supplementary_groups(gid_t gid)
{
    gid_t groups[256];
    int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == gid)
            return true;
    return false;
}

// Whose the file at `target` is, and whether a new file of this process
// can be given that owner and group: root may give any, others only
// themselves and a group they belong to.
cfg_owner_outlook outlook_of(const char *target)
{
    cfg_owner_outlook o;
    struct stat st;
    if (stat(target, &st) != 0)
        return o;
    o.exists = true;
    o.uid = st.st_uid;
    o.gid = st.st_gid;
    o.new_uid = geteuid();
    o.new_gid = getegid();
    bool privileged = o.new_uid == 0;
    o.owner_kept = privileged || st.st_uid == o.new_uid;
    o.group_kept = privileged || st.st_gid == o.new_gid || in_supplementary_groups(st.st_gid);
    return o;
}

bool fail(cfg_write_failure *failure, cfg_write_step step)
{
    if (failure) {
        failure->step = step;
        failure->error = errno;
    }
    return false;
}

// Gives the new file the old one's owner and group as far as this process
// may; false, with errno set, when that fails.
bool give_owner(int fd, const char *target)
{
    cfg_owner_outlook o = outlook_of(target);
    if (!o.exists || !(o.owner_kept || o.group_kept))
        return true;
    uid_t uid = o.owner_kept ? static_cast<uid_t>(o.uid) : static_cast<uid_t>(-1);
    gid_t gid = o.group_kept ? static_cast<gid_t>(o.gid) : static_cast<gid_t>(-1);
    return fchown(fd, uid, gid) == 0;
}

// The write's step for each step of the replacement.
cfg_write_step write_step_of(replace_step step)
{
    switch (step) {
    case REPLACE_DONE: return CFG_WRITE_DONE;
    case REPLACE_CREATE: return CFG_WRITE_CREATE;
    case REPLACE_OWNER: return CFG_WRITE_OWNER;
    case REPLACE_MODE: return CFG_WRITE_MODE;
    case REPLACE_WRITE: return CFG_WRITE_LINES;
    case REPLACE_SYNC: return CFG_WRITE_SYNC;
    case REPLACE_CLOSE: return CFG_WRITE_CLOSE;
    case REPLACE_RENAME: return CFG_WRITE_RENAME;
    }
    return CFG_WRITE_LINES;
}

} // namespace

cfg_owner_outlook cfg_owner_outlook_of(const char *path)
{
    path_text target;
    if (!follow_links(path, target))
        return cfg_owner_outlook{};
    return outlook_of(target.c_str());
}

void previewed_as_read(quizgate_config &c)
{
    for (int i = 0; i < 3; ++i) {
        pair_as_read(c.header_color_a[i], c.header_color_b[i]);
        pair_as_read(c.notice_color_a[i], c.notice_color_b[i]);
    }
    trimmed_as_read(c.prompt_color, prompt_colour_width);
    trimmed_as_read(c.wrong_msg, message_width);
    trimmed_as_read(c.failed_msg, message_width);
}

bool write_setup_config(const quizgate_config &config, const char *path, cfg_write_failure *failure)
{
    path_text target;
    if (!follow_links(path, target))
        return fail(failure, CFG_WRITE_LINK);
    cfg_image image;
    make_image(image, config);
    replace_step step = replace_whole_file(target.c_str(), image.bytes, image.len, give_owner);
    if (step != REPLACE_DONE)
        return fail(failure, write_step_of(step));
    return true;
}

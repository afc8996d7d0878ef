#include "config_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

verifier_config_record verifier_config;

cfg_read_result read_cfg_lines(const char *path, cfg_raw_lines &raw)
{
    for (auto &line : raw.line)
        line.clear();
    int fd = nopen(path, ACCESS_READ);
    if (fd < 0)
        return CFG_OPEN_FAILED;
    std::FILE *stream = fdopen(fd, "rb");
    if (!stream) {
        close(fd);
        return CFG_READ_FAILED;
    }
    raw.notify_dir.clear();
    raw.log_dir.clear();
    raw.notify_dir_cut = raw.log_dir_cut = false;
    for (int i = 0; i < cfg_line_count; ++i) {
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
    std::fclose(stream);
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

namespace {

// The lines that both readers convert alike: all but 18 and 19.
template <class Record>
void convert_shared_lines(const cfg_raw_lines &raw, Record &c)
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
    cut_then_trim(c.notify_user, l[16], 4);
    cut_then_trim(c.questions, l[19], 3);
    for (int i = 0; i < 3; ++i) {
        read_pair_line(l[20 + i], c.header_color_a[i], c.header_color_b[i]);
        read_pair_line(l[24 + i], c.notice_color_a[i], c.notice_color_b[i]);
    }
    trim_then_cut(c.prompt_color, l[23], 5);
    trim_then_cut(c.wrong_msg, l[27], 80);
    trim_then_cut(c.failed_msg, l[28], 80);
}

// A directory line: trimmed whole, then in native separators. One longer
// than a directory field holds is reported and gives an empty field.
template <std::size_t N>
bool read_dir_line(fixed_text<N> &field, const cfg_whole_line &line, bool cut, int index)
{
    static_assert(N >= cfg_dir_text::capacity());
    cfg_whole_line dir = line;
    trim_line(dir.data());
    field.clear();
    if (cut || dir.len() > cfg_dir_text::capacity()) {
        console_print("\r\n%s line %d: the directory is longer than %zu characters\r\n", cfg_file_name, index + 1,
                      cfg_dir_text::capacity());
        return false;
    }
    field.assign(dir.c_str());
    native_path(field.data());
    return true;
}

} // namespace

bool convert_verifier_config(const cfg_raw_lines &raw)
{
    verifier_config_record &c = verifier_config;
    convert_shared_lines(raw, c);
    bool notify_ok = read_dir_line(c.notify_path, raw.notify_dir, raw.notify_dir_cut, cfg_notify_dir_line);
    bool log_ok = read_dir_line(c.log_file, raw.log_dir, raw.log_dir_cut, cfg_log_dir_line);
    if (log_ok)
        c.log_file.append(log_file_name);
    c.skip_level = static_cast<std::int8_t>(parse_number(raw.line[18].c_str()));
    return notify_ok && log_ok;
}

void load_config()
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
    if (!convert_verifier_config(raw)) {
        pause_screen();
        door_exit(1);
    }
}

bool convert_setup_config(const cfg_raw_lines &raw, setup_config_record &config)
{
    convert_shared_lines(raw, config);
    bool notify_ok = read_dir_line(config.notify_path, raw.notify_dir, raw.notify_dir_cut, cfg_notify_dir_line);
    bool log_ok = read_dir_line(config.log_dir, raw.log_dir, raw.log_dir_cut, cfg_log_dir_line);
    cut_then_trim(config.skip_level, raw.line[18], 2);
    return notify_ok && log_ok;
}

cfg_read_result read_setup_config(const char *path, setup_config_record &config)
{
    cfg_raw_lines raw;
    cfg_read_result result = read_cfg_lines(path, raw);
    // A file that broke off while being read gives no values at all, not a
    // mixture of its first lines and empty ones.
    config = setup_config_record{};
    if (result == CFG_READ_OK && !convert_setup_config(raw, config))
        pause_screen();
    return result;
}

namespace {

// A pair line holds colour A followed by colour B.
fixed_text<10> pair_text(const colour_text &a, const colour_text &b)
{
    fixed_text<10> pair;
    pair.assign(a.c_str());
    pair.append(b.c_str());
    return pair;
}

// The 29 lines, each cut by its precision format. False when a write fails.
bool put_cfg_lines(std::FILE *out, const setup_config_record &c)
{
    bool ok = std::fprintf(out, "%.2s\r\n%.2s\r\n", c.run_chance.c_str(), c.reduce_level.c_str()) >= 0;
    for (const auto &flags : c.flags_add)
        ok = ok && std::fprintf(out, "%.27s\r\n", flags.c_str()) >= 0;
    for (const auto &flags : c.flags_remove)
        ok = ok && std::fprintf(out, "%.27s\r\n", flags.c_str()) >= 0;
    ok = ok && std::fprintf(out, "%.27s\r\n%.27s\r\n%.27s\r\n%.27s\r\n", c.exempt_add.c_str(),
                            c.restrict_add.c_str(), c.exempt_remove.c_str(), c.restrict_remove.c_str()) >= 0;
    ok = ok && std::fprintf(out, "%.10s\r\n%.255s\r\n%.4s\r\n%.255s\r\n%.2s\r\n%.3s\r\n", c.credits.c_str(),
                            c.notify_path.c_str(), c.notify_user.c_str(), c.log_dir.c_str(),
                            c.skip_level.c_str(), c.questions.c_str()) >= 0;
    for (int i = 0; i < 3; ++i)
        ok = ok && std::fprintf(out, "%.8s\r\n", pair_text(c.header_color_a[i], c.header_color_b[i]).c_str()) >= 0;
    ok = ok && std::fprintf(out, "%.4s\r\n", c.prompt_color.c_str()) >= 0;
    for (int i = 0; i < 3; ++i)
        ok = ok && std::fprintf(out, "%.8s\r\n", pair_text(c.notice_color_a[i], c.notice_color_b[i]).c_str()) >= 0;
    ok = ok && std::fprintf(out, "%.80s\r\n%.80s\r\n", c.wrong_msg.c_str(), c.failed_msg.c_str()) >= 0;
    return ok;
}

// The mode of the new file: that of the file it replaces, or the kit's mode
// for files it creates.
mode_t new_file_mode(const char *path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return kit_file_mode & ~mask;
}

// Flushes the rename itself to disk; the new file is complete either way.
void sync_directory_of(const char *path)
{
    fixed_text<255> dir;
    dir.assign(path);
    char *slash = std::strrchr(dir.data(), path_sep);
    if (slash)
        slash[1] = '\0';
    else
        dir.assign(".");
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

bool write_setup_config(const setup_config_record &config, const char *path)
{
    fixed_text<255> temp_path;
    temp_path.assign(path);
    temp_path.append(".XXXXXX");
    if (temp_path.len() != std::strlen(path) + 7)
        return false;
    int fd = mkstemp(temp_path.data());
    if (fd < 0)
        return false;
    // The lines are built in memory and reach the file through file_io.
    char *bytes = nullptr;
    std::size_t len = 0;
    std::FILE *out = fchmod(fd, new_file_mode(path)) == 0 ? open_memstream(&bytes, &len) : nullptr;
    if (!out) {
        close(fd);
        unlink(temp_path.c_str());
        return false;
    }
    bool ok = put_cfg_lines(out, config);
    ok = (std::fclose(out) == 0) && ok;
    ok = ok && write_all(fd, bytes, len);
    std::free(bytes);
    ok = ok && file_io.sync(fd) == 0;
    ok = (file_io.close(fd) == 0) && ok;
    ok = ok && file_io.rename(temp_path.c_str(), path) == 0;
    if (!ok) {
        unlink(temp_path.c_str());
        return false;
    }
    sync_directory_of(path);
    return true;
}

/*
 * Turns the configuration text into the fields of the global verifier_config, which the gate,
 * header and failure code read, so load_config has to run before them. It works in two passes:
 * read_cfg_lines collects raw lines, then convert_verifier_config gives each field its text purely
 * by line position. An extra line near the top therefore shifts the fields after it.
 */
#include "config_file.h"

#include <cstdio>
#include <unistd.h>

#include "platform.h"

verifier_config_record verifier_config;

cfg_read_result read_cfg_lines(const char *path, cfg_raw_lines &raw)
{
    // Cleared first, so lines missing from a short file end up empty instead of keeping old text.
    for (auto &line : raw.line)
        line.clear();
    int fd = nopen(path, ACCESS_READ);
    if (fd < 0)
        return CFG_OPEN_FAILED;
    std::FILE *stream = fdopen(fd, "rb");
    if (!stream) {
        // The descriptor is still ours when fdopen fails; after it succeeds, fclose closes it with
        // the stream.
        close(fd);
        return CFG_READ_FAILED;
    }
    for (auto &line : raw.line) {
        char buf[82];
        std::size_t n = 0;
        int ch;
        // The whole line is consumed; only its first 80 characters are kept.
        while ((ch = std::getc(stream)) != EOF) {
            // A newline within the limit is kept too; n stops at 80, so the terminator fits in
            // buf.
            if (n < 80)
                buf[n++] = static_cast<char>(ch);
            if (ch == '\n')
                break;
        }
        buf[n] = '\0';
        line.assign(buf);
        if (ch == EOF)
            break;
    }
    // getc returns EOF for an error as well as at the end, and ferror must be asked before fclose.
    bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    return failed ? CFG_READ_FAILED : CFG_READ_OK;
}

void read_pair_line(const cfg_line &line, colour_text &a, colour_text &b)
{
    cfg_line first;
    first.assign(line.c_str(), 4);
    cfg_line second;
    // Skips what first really holds, so a line shorter than four characters leaves second empty.
    second.assign(line.c_str() + first.len());
    trim_then_cut(a, first, 5);
    trim_then_cut(b, second, 5);
}

void convert_verifier_config(const cfg_raw_lines &raw)
{
    verifier_config_record &c = verifier_config;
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
    cut_then_trim(c.notify_path, l[15], 27);
    native_path(c.notify_path.data());
    cut_then_trim(c.notify_user, l[16], 4);
    cut_then_trim(c.log_file, l[17], 27);
    native_path(c.log_file.data());
    c.log_file.append(log_file_name);
    c.skip_level = static_cast<std::int8_t>(parse_number(l[18].c_str()));
    cut_then_trim(c.questions, l[19], 3);
    for (int i = 0; i < 3; ++i) {
        // The pairs take l[20] to l[22] and l[24] to l[26]; l[23] between them is the prompt
        // colour.
        read_pair_line(l[20 + i], c.header_color_a[i], c.header_color_b[i]);
        read_pair_line(l[24 + i], c.notice_color_a[i], c.notice_color_b[i]);
    }
    trim_then_cut(c.prompt_color, l[23], 5);
    trim_then_cut(c.wrong_msg, l[27], 80);
    trim_then_cut(c.failed_msg, l[28], 80);
}

void load_config()
{
    cfg_raw_lines raw;
    cfg_read_result result = read_cfg_lines(cfg_file_name, raw);
    // An open failure also passes the next test, so it shows both messages before the exit.
    if (result == CFG_OPEN_FAILED) {
        put_text("\001h\001r\001iError\001n\001r\001h opening QUIZGATE.CFG\r\n");
        put_text("\001w1hMake sure the file QUIZGATE.CFG exist in the QUIZGATE.EXE Directory.");
        pause_screen();
    }
    if (result != CFG_READ_OK) {
        put_text("\001h\001r\001iError\001n\001r\001h converting quizgate.cfg to stream\r\n");
        pause_screen();
        // Without a configuration nothing can be asked or written.
        door_exit(1);
    }
    convert_verifier_config(raw);
}

// The door started the way the README's entries and wrappers for two Linux
// hosts start it: the entry's command line, directory and environment, the
// drop files as each host writes them, standard error left on the caller's
// terminal as those hosts leave it.
#include <sys/stat.h>

#include "question_run.h"

namespace {

constexpr long long noon_25_june_2026 = 1782388800; // UTC

std::string script(const std::string &path, const std::string &text)
{
    write_file(path, "#!/bin/sh\n" + text);
    chmod(path.c_str(), 0700);
    return path;
}

class HostLaunch : public QuestionRun {
protected:
    void SetUp() override
    {
        QuestionRun::SetUp();
        options.config[cfg_run_chance] = "1";
        options.xtrn_dat = false;
        options.host_files = false;
        stderr_path.clear(); // the caller's terminal, which no operator reads
    }

    // Runs `program` with `args` in `cwd`, with `env` the whole environment
    // besides the stopped clock.
    void launch(pty_session &s, const std::string &program, const std::vector<std::string> &args,
                const std::string &cwd, std::vector<std::string> env = {})
    {
        for (const std::string &entry : frozen_clock(noon_25_june_2026))
            env.push_back(entry);
        session_options o;
        o.program = program;
        o.args = args;
        o.cwd = cwd;
        o.env = env;
        ASSERT_TRUE(start_session(s, o));
    }

    std::string door_log() const { return masked_log(read_file(log_path())); }
};

// ENiGMA½: DOOR.SYS with its telephone constant for everyone, its level
// for users, the date of the host's own on line 17 and, for a caller who
// gave none, as the birth date; deleted once the door ends.
class EnigmaLaunch : public HostLaunch {
protected:
    void SetUp() override
    {
        HostLaunch::SetUp();
        options.door_sys = true;
        options.config[cfg_questions] = "YNY";
        door_sys_values &d = options.door_sys_drop;
        d.home_phone = d.work_phone = "123-456-7890";
        d.level = "30";
        d.last_call = "06/25/26";
    }

    // The entry's args: the drop file, the --on-fail command.
    std::vector<std::string> entry_args() const
    {
        return {"--dropfile", board.node_dir + "DOOR.SYS", "--on-fail", hook};
    }
    // The entry's `env`, which is the door's whole environment.
    std::vector<std::string> entry_env() const { return {"TZ=UTC", "PATH=/usr/bin:/bin"}; }

    void make_hook() { hook = script(root + "on-fail.sh", "echo \"on-fail: $QUIZGATE_NAME failed\"\n"); }
};

TEST_F(EnigmaLaunch, CallerWithABirthDateIsAskedItAndAFailureReachesTheLog)
{
    options.door_sys_drop.birth = "07/04/76";
    build_board();
    make_hook();
    pty_session s;
    launch(s, QUIZGATE_BIN, entry_args(), board.door_dir, entry_env());
    ASSERT_TRUE(wait_for_output(s, "Please Enter Your Birthdate (MM/DD/YY) : ")) << s.raw;
    send_keys(s, "01/01/01\r");
    ASSERT_TRUE(wait_for_nth(s, "Please Enter Your Birthdate (MM/DD/YY) : ", 2)) << s.raw;
    send_keys(s, "02/02/02\r");
    ASSERT_TRUE(wait_for_output(s, "[Hit a key]")) << s.raw;
    send_keys(s, "x");
    EXPECT_EQ(wait_exit(s), 0) << s.raw;
    std::string log = door_log();
    EXPECT_NE(log.find("And Expected 07/04/76 But User Answered 02/02/02"), std::string::npos) << log;
    EXPECT_NE(log.find("    On-fail command " + hook + " said: on-fail: JOHN CALLER failed\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(s.raw.find("on-fail:"), std::string::npos) << "the command's output is the operator's";
}

TEST_F(EnigmaLaunch, CallerWithoutABirthDateGoesOnAndTheLogSaysWhy)
{
    options.door_sys_drop.birth = "06/25/26"; // the host's own date
    build_board();
    make_hook();
    pty_session s;
    launch(s, QUIZGATE_BIN, entry_args(), board.door_dir, entry_env());
    EXPECT_EQ(wait_exit(s), 0) << "no pause without a verdict: " << s.raw;
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    std::string log = door_log();
    EXPECT_NE(log.find("not asked: the telephone number in " + board.node_dir + "DOOR.SYS looks made up"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("not asked: the birth date in " + board.node_dir + "DOOR.SYS looks made up"),
              std::string::npos)
        << log;
}

// The wrapper that keeps a copy of the drop file, which the host deletes,
// for quizgate --check; the check of the copy says what the door did.
TEST_F(EnigmaLaunch, WrapperKeepsTheDropFileForTheCheck)
{
    options.door_sys_drop.birth = "07/04/76";
    build_board();
    make_hook();
    std::string wrapper =
        script(board.door_dir + "enigma.sh", "umask 077\ncp \"$1\" " + board.door_dir + "last-door.sys\nexec " +
                                                 QUIZGATE_BIN + " --dropfile \"$1\" --on-fail " + hook + "\n");
    pty_session s;
    launch(s, wrapper, {board.node_dir + "DOOR.SYS"}, board.door_dir, entry_env());
    ASSERT_TRUE(wait_for_output(s, "Please Enter Your Birthdate (MM/DD/YY) : ")) << s.raw;
    send_keys(s, "07/04/76\r");
    ASSERT_TRUE(wait_for_output(s, "[Hit a key]")) << s.raw;
    send_keys(s, "x");
    EXPECT_EQ(wait_exit(s), 0) << s.raw;
    EXPECT_NE(s.raw.find("Congratulations"), std::string::npos) << s.raw;
    ASSERT_EQ(unlink((board.node_dir + "DOOR.SYS").c_str()), 0); // as the host does
    struct stat copy {};
    ASSERT_EQ(stat((board.door_dir + "last-door.sys").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 077, 0u) << "the copy holds the caller's birth date";

    pty_session check;
    launch(check, QUIZGATE_BIN, {"--check", "--dropfile", board.door_dir + "last-door.sys"}, board.door_dir,
           entry_env());
    EXPECT_EQ(wait_exit(check), 0) << check.raw;
    EXPECT_NE(check.raw.find("birth date question: can be asked, the answer is \"07/04/76\""), std::string::npos)
        << check.raw;
}

// Envy: a script run with the node number in Envy's own directory; four
// lower-case drop files left in tmp/<node>/, its constants for every
// caller's telephone and birth date, its name on door32.sys line 4.
class EnvyLaunch : public HostLaunch {
protected:
    void SetUp() override
    {
        HostLaunch::SetUp();
        options.config[cfg_questions] = "YNY";
        build_board();
        envy_dir = root + "envy/";
        node_tmp = envy_dir + "tmp/2/";
        make_dirs(node_tmp);
        door_sys_values d;
        d.node = 2;
        d.home_phone = d.work_phone = "00-0000-0000";
        d.birth = "01-01-1971";
        d.level = "10";
        d.rows = "25";
        std::vector<std::string> door32 = door32_sys_lines(d);
        door32[1] = "6"; // its telnet socket, inherited, with comm type 0
        door32[3] = "Envy v0.1-3c1f2e";
        std::vector<std::string> chain = chain_txt_lines(d);
        chain.pop_back(); // 30 lines
        write_file(node_tmp + "door32.sys", join_lines(door32));
        write_file(node_tmp + "door.sys", join_lines(door_sys_lines(d)));
        write_file(node_tmp + "dorinfo1.def", join_lines(dorinfo_lines(d)));
        write_file(node_tmp + "chain.txt", join_lines(chain));
        hook = script(root + "on-fail.sh", "echo failed\n");
        wrapper = script(envy_dir + "quizgate.sh", "cd " + board.door_dir + " || exit 1\nexec " + QUIZGATE_BIN +
                                                       " --on-fail " + hook + " \"" + envy_dir + "tmp/$1/\"\n");
    }
    std::string envy_dir, node_tmp, wrapper;
};

TEST_F(EnvyLaunch, CallerIsAskedNothingAndTheLogSaysWhy)
{
    pty_session s;
    launch(s, wrapper, {"2"}, envy_dir, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(wait_exit(s), 0) << "no pause without a verdict: " << s.raw;
    EXPECT_EQ(s.raw.find("Please Enter"), std::string::npos) << s.raw;
    EXPECT_EQ(door_log(), "    not asked: the telephone number in " + node_tmp +
                              "door.sys looks made up (one digit throughout)\r\n"
                              "    not asked: the birth date in " + node_tmp +
                              "door.sys looks made up (Envy's value for every caller)\r\n" + call_line(2, 7));
}

// The node directory gives door32.sys first, whose line 4 names the host;
// named alone, door.sys cannot tell its host, and Envy's birth-date
// constant would be asked as a real date.
TEST_F(EnvyLaunch, CheckOfTheNodeDirectoryTakesDoor32SysFirst)
{
    pty_session s;
    launch(s, QUIZGATE_BIN, {"--check", node_tmp}, board.door_dir);
    EXPECT_EQ(wait_exit(s), 3) << "every caller let on: " << s.raw;
    EXPECT_NE(s.raw.find("Envy's value for every caller"), std::string::npos) << s.raw;
    EXPECT_NE(s.raw.find("node 2"), std::string::npos) << s.raw;

    pty_session alone;
    launch(alone, QUIZGATE_BIN, {"--check", "--dropfile", node_tmp + "door.sys"}, board.door_dir);
    EXPECT_EQ(wait_exit(alone), 0) << "the constant taken for a birth date: " << alone.raw;
}

} // namespace

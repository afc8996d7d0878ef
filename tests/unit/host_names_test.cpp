// The host's file names whatever their case: the exact name first, then
// one case-insensitive look per part; and the case of a file the door
// creates.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "board_writer.h"
#include "kit_state.h"

using namespace doorkit;

namespace {

class HostNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = temp_dir("names");
        // An empty dir would turn the names into paths relative to the working directory; a fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { remove_tree(dir); }

    // A name that ends in a slash becomes a directory, any other a file of one byte. The cases
    // list a directory ahead of the files inside it.
    void files(const std::vector<std::string> &names)
    {
        for (const std::string &name : names) {
            std::string path = dir + name;
            if (path.back() == '/')
                make_dirs(path);
            else
                write_file(path, "x");
        }
    }

    // The returned object is a temporary, so its text is copied into a std::string before it goes
    // away.
    std::string found(const char *name) const { return host_path(dir.c_str(), name).c_str(); }
    std::string created(const char *name) const { return host_new_path(dir.c_str(), name).c_str(); }

    std::string dir;
};

struct lookup_case {
    const char *name;
    std::vector<std::string> present;
    const char *wanted;
    const char *expected; // relative to the directory
};
void PrintTo(const lookup_case &c, std::ostream *os) { *os << c.name; }

// HostNames already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Lookup : public HostNames, public ::testing::WithParamInterface<lookup_case> {};

TEST_P(Lookup, FindsTheName)
{
    files(GetParam().present);
    EXPECT_EQ(found(GetParam().wanted), dir + GetParam().expected);
}

// Parts are resolved from left to right, and a part that is found takes its real case even if a
// later one is missing: user/NAME.DAT. Smallest means byte order, where X (0x58) precedes x
// (0x78). The rows with two spellings of one name need a case-sensitive file system.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup,
    ::testing::Values(lookup_case{"Exact", {"XTRN.DAT"}, "XTRN.DAT", "XTRN.DAT"},
                      lookup_case{"LowerCase", {"xtrn.dat"}, "XTRN.DAT", "xtrn.dat"},
                      lookup_case{"MixedCase", {"Door.Sys"}, "DOOR.SYS", "Door.Sys"},
                      // the exact name wins over another case of it
                      lookup_case{"ExactBeforeOtherCase", {"xtrn.dat", "XTRN.DAT"}, "XTRN.DAT", "XTRN.DAT"},
                      // among other cases, the same one every time
                      lookup_case{"SmallestOfSeveral", {"xtrn.dat", "Xtrn.Dat"}, "XTRN.DAT", "Xtrn.Dat"},
                      lookup_case{"BothParts", {"user/", "user/name.dat"}, "USER/NAME.DAT", "user/name.dat"},
                      lookup_case{"DirectoryOnly", {"msgs/"}, "MSGS/", "msgs/"},
                      // a missing part and the rest are kept as given
                      lookup_case{"Missing", {}, "XTRN.DAT", "XTRN.DAT"},
                      lookup_case{"MissingDirectory", {"user.dat"}, "USER/NAME.DAT", "USER/NAME.DAT"},
                      lookup_case{"MissingFile", {"user/"}, "USER/NAME.DAT", "user/NAME.DAT"},
                      lookup_case{"DotsStay", {"ctrl/", "ctrl/node.dab"}, "ctrl/../CTRL/NODE.DAB",
                                  "ctrl/../ctrl/node.dab"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HostNames, EmptyDirectoryIsTheCurrentOne)
{
    files({"quizgate.cfg"});
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The working directory belongs to the whole process, so it is changed just around the one
    // call and put back before TearDown removes the directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string name = host_path("", "QUIZGATE.CFG").c_str();
    ASSERT_EQ(chdir(cwd), 0);
    // The result carries no "./" or other prefix for an empty directory.
    EXPECT_EQ(name, "quizgate.cfg");
}

TEST_F(HostNames, AbsoluteNameFromTheRoot)
{
    files({"msgs/", "msgs/0001.msg"});
    // The leading slash makes the look-up start at the root. The parts of dir exist exactly as
    // written and stay; the two after it change case.
    std::string absolute = dir + "MSGS/0001.MSG";
    EXPECT_EQ(std::string(host_path("", absolute.c_str()).c_str()), dir + "msgs/0001.msg");
}

struct create_case {
    const char *name;
    std::vector<std::string> present;
    const char *wanted;
    const char *expected;
};
void PrintTo(const create_case &c, std::ostream *os) { *os << c.name; }

class Create : public HostNames, public ::testing::WithParamInterface<create_case> {};

TEST_P(Create, TakesTheCaseOfTheDirectory)
{
    files(GetParam().present);
    EXPECT_EQ(created(GetParam().wanted), dir + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Create,
    ::testing::Values(create_case{"EmptyDirectoryUpper", {}, "MODUSER.DAT", "MODUSER.DAT"},
                      create_case{"LowerDropFile", {"door.sys"}, "MODUSER.DAT", "moduser.dat"},
                      create_case{"UpperDropFile", {"XTRN.DAT"}, "MODUSER.DAT", "MODUSER.DAT"},
                      // names without letters, or with both cases, show nothing
                      create_case{"DigitsAndMixedShowNothing", {"0001", "ReadMe.txt"}, "MODUSER.DAT", "MODUSER.DAT"},
                      create_case{"MoreLowerThanUpper", {"a.dat", "b.dat", "C.DAT"}, "MODUSER.DAT", "moduser.dat"},
                      create_case{"TieIsUpper", {"a.dat", "C.DAT"}, "MODUSER.DAT", "MODUSER.DAT"},
                      // an existing file in another case is the one appended to
                      create_case{"ExistingOtherCase", {"MSGS/", "MSGS/0001.msg"}, "MSGS/0001.MSG", "MSGS/0001.msg"},
                      create_case{"BesideLowerMessageFiles", {"msgs/", "msgs/0002.msg"}, "MSGS/0001.MSG",
                                  "msgs/0001.msg"},
                      // the directory's own name is not what it holds
                      create_case{"EmptyLowerDirectory", {"msgs/"}, "MSGS/0001.MSG", "msgs/0001.MSG"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

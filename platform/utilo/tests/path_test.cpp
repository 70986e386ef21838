/*
 * Checks Join and Split with tables of inputs and expected results, where each row runs as a test
 * of its own, and then checks that the two undo each other. To cover a new edge case, add a row to
 * the matching table.
 */
#include "utilo/path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct JoinCase {
    std::string folder;
    std::string name;
    std::string expected;
    // GoogleTest finds this function by argument-dependent lookup and uses it to show the inputs
    // of a case; without it the struct would be printed as raw bytes. The expected value is left
    // out, as a failing EXPECT_EQ prints it.
    friend void PrintTo(const JoinCase& c, std::ostream* os) { *os << '"' << c.folder << "\" + \"" << c.name << '"'; }
};

class PathJoinTest : public testing::TestWithParam<JoinCase> {};

TEST_P(PathJoinTest, JoinsWithExactlyOneSeparator) {
    const JoinCase& c = GetParam();
    EXPECT_EQ(utilo::path::Join(c.folder, c.name), c.expected);
}

// In the third row the folder is cut after index 9 and the name starts at index 1, so three
// separators become one. The separator inside "b/c" is not at the joint and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathJoinTest,
    testing::Values(JoinCase{"shows/demo", "show.key", "shows/demo/show.key"},
                    JoinCase{"shows/demo/", "show.key", "shows/demo/show.key"},
                    JoinCase{"shows/demo//", "/show.key", "shows/demo/show.key"},
                    JoinCase{"/", "etc", "/etc"},
                    JoinCase{"//", "etc", "/etc"},
                    JoinCase{"", "show.key", "show.key"},
                    JoinCase{"shows", "", "shows"},
                    JoinCase{"", "", ""},
                    JoinCase{"a", "b/c", "a/b/c"}));

struct SplitCase {
    std::string path;
    std::string folder;
    std::string name;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }
};

class PathSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitTest, SplitsAtTheLastSeparatorRun) {
    const SplitCase& c = GetParam();
    const auto [folder, name] = utilo::path::Split(c.path);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
}

// In "shows/demo/" the last separator is the final character, so the name is empty and the folder
// ends at index 9. The root keeps its "/", which tells "/song.mid" apart from "song.mid" with its
// empty folder.
INSTANTIATE_TEST_SUITE_P(Cases, PathSplitTest,
                         testing::Values(SplitCase{"shows/demo/song.mid", "shows/demo", "song.mid"},
                                         SplitCase{"song.mid", "", "song.mid"},
                                         SplitCase{"/song.mid", "/", "song.mid"},
                                         SplitCase{"//song.mid", "/", "song.mid"},
                                         SplitCase{"shows//song.mid", "shows", "song.mid"},
                                         SplitCase{"shows/demo/", "shows/demo", ""},
                                         SplitCase{"/", "/", ""},
                                         SplitCase{"", "", ""},
                                         SplitCase{"/home/u/.local/share/x.json", "/home/u/.local/share", "x.json"}));

TEST(PathTest, SplitThenJoinGivesTheCleanPathBack) {
    // Only paths with single separators and no trailing one qualify: "a//b" splits into "a" and
    // "b" and would come back as "a/b".
    for (const std::string p : {"a/b/c", "/a", "a", "/usr/share/file.txt", "rel/dir/file"}) {
        const auto [folder, name] = utilo::path::Split(p);
        EXPECT_EQ(utilo::path::Join(folder, name), p);
    }
}

}  // namespace

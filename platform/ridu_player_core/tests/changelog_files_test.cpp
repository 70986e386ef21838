/*
 * Checks how changelog file names are turned into versions and how the files of a folder are
 * ranked by them. The first test hands bare names to the parser and compares the optional version
 * it returns. The fixture tests create tiny files in a fresh temporary folder and ask for the
 * newest name or the whole ranked list; what the files contain plays no part in the expected
 * results.
 */
#include "ridu_player_core/changelog_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace ridu_engine {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    std::string name;
    std::optional<ChangelogFileVersion> version;
};

TEST(ChangelogFilesTest, ParsesOnlyNamesTheEngineWrites) {
    const std::string longText(300, 'x');
    const std::vector<NameCase> cases = {
        {"changes-1.1.logdata", ChangelogFileVersion{1, 1}},
        {"a-1.10.logdata", ChangelogFileVersion{1, 10}},
        {"my-show-name-3.12.logdata", ChangelogFileVersion{3, 12}},  // the last '-' counts
        {"a-0.0.logdata", ChangelogFileVersion{0, 0}},
        {"a-255.255.logdata", ChangelogFileVersion{255, 255}},
        {"a-007.01.logdata", ChangelogFileVersion{7, 1}},
        {longText + "-2.3.logdata", ChangelogFileVersion{2, 3}},  // positions past 255 do not wrap
        {"log.logdata", std::nullopt},                             // no '-'
        {"a-7.logdata", std::nullopt},                             // no '.' in the version
        {"a-1.x.logdata", std::nullopt},
        {"a-x.1.logdata", std::nullopt},
        {"a-.1.logdata", std::nullopt},
        {"a-1..logdata", std::nullopt},
        {"a-1.2.3.logdata", std::nullopt},
        {"a-+1.2.logdata", std::nullopt},
        {"a- 1.2.logdata", std::nullopt},
        {"a-300.1.logdata", std::nullopt},  // not a byte: the engine never writes it
        {"a-1.256.logdata", std::nullopt},
        {"a-1000.1.logdata", std::nullopt},
        {"a-1.1.LOGDATA", std::nullopt},  // case-sensitive, as the engine writes it
        {"a-1.1.logdata.part", std::nullopt},
        {".logdata", std::nullopt},
        {"", std::nullopt},
        {"/home/u/.local/share/show-1/a-1.2.logdata", std::nullopt},  // a path is not a file name
    };
    for (const NameCase& c : cases) {
        // One name has a 300-character prefix, so the trace is cut to 60 characters to keep a
        // failure message readable.
        SCOPED_TRACE(c.name.substr(0, 60));
        EXPECT_EQ(ParseChangelogVersion(c.name), c.version);
    }
}

class ChangelogFolderTest : public ::testing::Test {
 protected:
    // Clears leftovers of an earlier run before creating the folder, so a test starts from an
    // empty one; the test's name in the path keeps the tests apart.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("changelog-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder path holding '-' and '.' must not change what is read.
        folder_ /= "my-show.v2";
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // The parent goes too, since SetUp put the folder one level below the directory made for the
    // test.
    void TearDown() override { fs::remove_all(folder_.parent_path()); }
    void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }

    fs::path folder_;
};

TEST_F(ChangelogFolderTest, NewestIsTheGreatestVersionThenTheGreatestName) {
    // An empty folder is no error and yields an empty name, unlike a missing folder, which throws.
    EXPECT_EQ(NewestChangelogFile(folder_.string()), "");
    Touch("a-1.9.logdata");
    Touch("a-1.10.logdata");
    // 300 does not fit a byte, so this name has no version and cannot outrank 1.10.
    Touch("a-300.1.logdata");
    Touch("log.logdata");
    Touch("z-9.9.logdata.part");
    fs::create_directory(folder_ / "dir-9.9.logdata");  // not a file
    EXPECT_EQ(NewestChangelogFile(folder_.string()), "a-1.10.logdata");
    // Ties with a-1.10 on the version, so the greater name goes first; 1.9 comes last because 10
    // is greater than 9 as a number.
    Touch("b-1.10.logdata");
    EXPECT_EQ(ChangelogFilesNewestFirst(folder_.string()),
              (std::vector<std::string>{"b-1.10.logdata", "a-1.10.logdata", "a-1.9.logdata"}));
}

TEST_F(ChangelogFolderTest, AFolderThatCannotBeListedThrows) {
    EXPECT_THROW(ChangelogFilesNewestFirst((folder_ / "missing").string()), fs::filesystem_error);
}

}  // namespace
}  // namespace ridu_engine

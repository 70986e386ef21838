/*
 * Tests the helpers for file names, credential text, file writes, timestamps and directories. The
 * file tests work on real files in a folder that the fixture creates before each test and deletes
 * afterwards. Failed file operations are expected as utilo::IoError, while malformed arguments
 * raise std::invalid_argument.
 */
#include "ridu_core/core_helpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include "ridu_core/directories.h"
#include "file_size_limit.h"
#include "utilo/errors.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder below the system's temporary directory. Two random numbers in the
// name make a clash between parallel runs unlikely.
class HelpersTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("ridu-core-helpers-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // With an error code, a failed delete is ignored instead of throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty
    // string, so an empty result alone does not prove that the file exists.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder_;
};

TEST(CoreHelpersTest, ForceAllowedMakesEveryTextOneSafeName) {
    // Separators, reserved characters and control characters become one underscore each, as do
    // trailing dots and spaces: "trailing. ." ends in three. Empty text, "." and ".." become a
    // single underscore as a whole. Leading dots and UTF-8 bytes are kept.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Riverside Players", "Riverside Players"},
        {"A/B\\C:D*E?F\"G<H>I|J", "A_B_C_D_E_F_G_H_I_J"},
        {"tab\there\n", "tab_here_"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"trailing. .", "trailing___"},
        {".hidden", ".hidden"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"../../etc", ".._.._etc"},
    };
    for (const auto& [text, safe] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ridu::ForceAllowed(text), safe);
    }
}

TEST(CoreHelpersTest, CredentialTypesAndHashesAsText) {
    for (auto type : {CredentialType::General, CredentialType::Drossick, CredentialType::Pallado}) {
        EXPECT_EQ(ridu::CredentialTypeFromString(ridu::CredentialTypeToString(type)), type);
    }
    EXPECT_EQ(ridu::CredentialTypeToString(CredentialType::Pallado), "2");
    // The two directions differ: a value outside the enum still prints as its number, but parsing
    // refuses unknown numbers such as "3".
    EXPECT_EQ(ridu::CredentialTypeToString(static_cast<CredentialType>(7)), "7");
    // "02" and "2 " are refused although a lenient number parser would read both as 2.
    for (const std::string& bad : std::vector<std::string>{"", "3", "-1", "02", "2 ", "two"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ridu::CredentialTypeFromString(bad), std::invalid_argument);
    }
    // Each byte gives two lowercase digits, so a zero byte yields "00" and is not dropped.
    EXPECT_EQ(ridu::CredentialHashToHexString(ShowCredentials({0x00, 0xAB, 0x10})), "00ab10");
    EXPECT_EQ(ridu::CredentialHashToHexString(ShowCredentials()), "");
}

TEST_F(HelpersTest, WriteBinaryFileReplacesTheFileAndLeavesNoTemporary) {
    const fs::path file = folder_ / "a.bin";
    ridu::WriteBinaryFile(file.string(), ridu::core::DataVector{1, 2, 3, 0});
    // The explicit length of 4 keeps the final zero byte, which a plain literal would lose.
    EXPECT_EQ(Read(file), std::string("\x01\x02\x03\x00", 4));
    ridu::WriteBinaryFile(file.string(), ridu::core::DataVector{9});
    EXPECT_EQ(Read(file), "\x09");
    // A null pointer is accepted with size 0 and empties the file.
    ridu::WriteBinaryFile(file.string(), nullptr, 0);
    EXPECT_EQ(fs::file_size(file), 0u);
    // After three writes the folder holds a single entry, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(HelpersTest, FileErrorsNameTheFile) {
    const std::string missing = (folder_ / "no-such-folder" / "a.bin").string();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { ridu::WriteBinaryFile(missing, ridu::core::DataVector{1}); },
             [&] { ridu::GetFileLastModifiedTime(missing); },
         }) {
        try {
            call();
            // Records the failure without ending the test, so the remaining calls still run.
            ADD_FAILURE() << "no exception";
        } catch (const utilo::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
        }
    }
}

TEST_F(HelpersTest, AFailedWriteNamesTheFileAndTheReason) {
    const std::string file = (folder_ / "records.json").string();
    ridu::WriteBinaryFile(file, ridu::core::DataVector{1, 2});
    std::string message;
    {
        // The limit of 4 lies between the 2 bytes already stored and the 64 to be written, so the
        // second write fails with EFBIG. The inner block ends the guard's lifetime before the
        // checks below.
        test_support::FileSizeLimit limit(4);
        ASSERT_TRUE(limit.ok());
        try {
            ridu::WriteBinaryFile(file, ridu::core::DataVector(64, 7));
        } catch (const utilo::IoError& e) {
            message = e.what();
        }
    }
    EXPECT_EQ(message, "The file \"" + file + "\" could not be written: " + std::strerror(EFBIG) + ".");
    std::ifstream in(file, std::ios::binary);
    // The earlier two bytes must survive, so a failed write may not truncate or partly overwrite
    // the existing file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), std::string("\1\2"));
}

TEST_F(HelpersTest, LastModifiedTimeInWholeSecondsSinceTheEpoch) {
    const fs::path file = folder_ / "t.bin";
    ridu::WriteBinaryFile(file.string(), ridu::core::DataVector{1});
    // The extra 700 ms separate truncation from rounding, which would give 1700000124.
    const auto when = std::chrono::sys_seconds(std::chrono::seconds(1700000123)) + std::chrono::milliseconds(700);
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
    EXPECT_EQ(ridu::GetFileLastModifiedTime(file.string()), 1700000123);
}

TEST_F(HelpersTest, MakeDirectoryIfNeededCreatesParentsAndRefusesAFileInTheWay) {
    const fs::path nested = folder_ / "a" / "b" / "c";
    ridu::MakeDirectoryIfNeeded(nested.string());
    EXPECT_TRUE(fs::is_directory(nested));
    // A directory that already exists is not an error, so callers need no check beforehand.
    EXPECT_NO_THROW(ridu::MakeDirectoryIfNeeded(nested.string()));
    ridu::WriteBinaryFile((folder_ / "file").string(), ridu::core::DataVector{1});
    EXPECT_THROW(ridu::MakeDirectoryIfNeeded((folder_ / "file").string()), utilo::IoError);
    // Here a parent is a regular file, so nothing can be created below it. The empty path that
    // follows counts as a bad argument, not as a file error.
    EXPECT_THROW(ridu::MakeDirectoryIfNeeded((folder_ / "file" / "below").string()), utilo::IoError);
    EXPECT_THROW(ridu::MakeDirectoryIfNeeded(""), std::invalid_argument);
}

TEST(DirectoriesTest, TheShowDirectoryIsSharedProcessWide) {
    // The setting outlives this test, so the old value is saved and put back at the end. EXPECT
    // checks do not abort, so the restore is reached even if one fails.
    const std::string before = Directories::GetShowDirectory();
    directories.SetShowDirectory("/shows/one");
    EXPECT_EQ(Directories::GetShowDirectory(), "/shows/one");
    // Reading from a second thread shows that the value is not kept per thread. The join comes
    // before the restore, so the reader cannot see the old directory.
    std::thread reader([] { EXPECT_EQ(directories.GetShowDirectory(), "/shows/one"); });
    reader.join();
    Directories::SetShowDirectory(before);
}

}  // namespace

/*
 * Checks that utilo::WriteFileAtomically either replaces the target completely or leaves it as it
 * was, with no temporary file left behind. Each test works in a folder of its own, which the
 * fixture creates before the test and removes after it; Read and Names then show what the call
 * left there. Failures are provoked with folders in the way and with a file size limit on the
 * process, and the caught AtomicWriteError tells at which step the write stopped.
 */
#include "utilo/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart; remove_all clears what an
        // earlier process with the same id may have left.
        folder_ = fs::temp_directory_path() /
                  ("utilo_atomic_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A file that cannot be opened also reads as an empty string, so an empty result does not
    // prove that the file exists.
    std::string Read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The directory iterator promises no order, so a test that expects several names has to sort
    // them first.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNoTemporary) {
    const std::string path = (folder_ / "data.bin").string();
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so the
    // old content is in place before the call under test.
    std::ofstream(path) << "old content that is longer than the new one";
    const std::vector<uint8_t> bytes{0, 1, 2, 0xFF, '\n'};
    utilo::WriteFileAtomically(path, bytes);
    // The explicit length is needed because the content begins with a zero byte, where a plain C
    // string would end.
    EXPECT_EQ(Read(path), std::string("\0\1\2\xFF\n", 5));
    EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"});

    utilo::WriteFileAtomically(path, std::string_view("text"), path + ".saving");
    EXPECT_EQ(Read(path), "text");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"});

    utilo::WriteFileAtomically(path, std::string_view());
    EXPECT_EQ(Read(path), "");
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(AtomicFileTest, FailuresNameTheFileAndStepAndKeepTheOldFile) {
    const std::string path = (folder_ / "settings").string();
    std::ofstream(path) << "old";

    // The temporary name is taken by a folder: it cannot be created.
    const std::string blocked = (folder_ / "blocked.tmp").string();
    fs::create_directory(blocked);
    try {
        utilo::WriteFileAtomically(path, std::string_view("new"), blocked);
        ADD_FAILURE() << "wrote through a folder";
    } catch (const utilo::AtomicWriteError& error) {
        EXPECT_EQ(error.step(), utilo::AtomicWriteError::Step::Create);
        EXPECT_EQ(error.path(), path);
        EXPECT_EQ(error.temporaryPath(), blocked);
        EXPECT_FALSE(error.reason().empty());
        EXPECT_EQ(std::string(error.what()), "The file \"" + path + "\" could not be created: " + error.reason() + ".");
    }
    // The folder was there before the call, so the cleanup after a failed create must not remove
    // it.
    EXPECT_TRUE(fs::is_directory(blocked));
    fs::remove(blocked);

    // The target is a folder with something in it: the rename fails and the temporary goes away.
    const std::string folderTarget = (folder_ / "target").string();
    // A file cannot be renamed over a folder; the nested folder lets the test see afterwards that
    // the target kept its content.
    fs::create_directories(folderTarget + "/inside");
    try {
        utilo::WriteFileAtomically(folderTarget, std::string_view("new"));
        ADD_FAILURE() << "replaced a folder";
    } catch (const utilo::AtomicWriteError& error) {
        EXPECT_EQ(error.step(), utilo::AtomicWriteError::Step::Replace);
        EXPECT_NE(std::string(error.what()).find("\"" + folderTarget + "\" could not be replaced: "),
                  std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(fs::is_directory(folderTarget + "/inside"));

    // A missing folder is an IoError like any other.
    EXPECT_THROW(utilo::WriteFileAtomically((folder_ / "missing" / "file").string(), std::string_view("x")),
                 utilo::IoError);

    // Checked after all the failures above, so one look covers them; "blocked.tmp" is absent
    // because the test removed it itself.
    EXPECT_EQ(Read(path), "old");
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"settings", "target"}));
}

TEST_F(AtomicFileTest, AFailedWriteRemovesTheTemporary) {
    const std::string path = (folder_ / "big").string();
    std::ofstream(path) << "old";
    // A file size limit below the content makes write() fail with EFBIG instead of raising SIGXFSZ.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The signal is ignored before the limit drops, since its default action would end the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so an unprivileged process can raise it again afterwards.
    // The text has 20 bytes and cannot fit into 4.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is only recorded in the catch block and checked once limit and handler are
    // restored, because the limit applies to every file the process writes, a test report
    // included.
    utilo::AtomicWriteError::Step step = utilo::AtomicWriteError::Step::Create;
    bool threw = false;
    try {
        utilo::WriteFileAtomically(path, std::string_view("more than four bytes"));
    } catch (const utilo::AtomicWriteError& error) {
        threw = true;
        step = error.step();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(threw);
    EXPECT_EQ(step, utilo::AtomicWriteError::Step::Write);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"big"});
}

}  // namespace

/*
 * Exercises writing and reading of show key files through real files in a temporary folder. Good
 * keys must survive a round trip and loosely formatted text must be accepted, while a table of
 * malformed texts must be refused with a message that names the file and the fault. The last tests
 * cover a missing file, keys of wrong sizes and a target that cannot be written.
 */
#include "ridu_security/show_key_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "test_support.h"
#include "utilo/errors.h"

namespace ridu_sec {
namespace {

using testing_support::Pattern;
using testing_support::TempFolder;
using testing_support::ToHex;
using testing_support::WriteFile;

// Correctly sized keys. Pattern is deterministic, so separate calls return equal values and can be
// compared with each other.
ShowKeyData SampleKeys() { return ShowKeyData{Pattern(32, 1), Pattern(16, 2), Pattern(16, 3)}; }

TEST(ShowKeyFileTest, WrittenKeysReadBackAndReplaceAnOldFileWithoutLeftovers) {
    TempFolder folder;
    const std::string path = folder.File("show.key");
    // Different keys go in first, so the comparison below fails if the second write does not
    // replace them.
    write_show_key_file(path, ShowKeyData{Pattern(32, 9), Pattern(16, 8), Pattern(16, 7)});
    write_show_key_file(path, SampleKeys());
    EXPECT_EQ(read_show_key_file(path), SampleKeys());
    // One entry in the folder means that no temporary file was left beside the key file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(ShowKeyFileTest, AcceptsUpperCaseBlanksCrLfAndTrailingBlankLines) {
    TempFolder folder;
    const ShowKeyData keys = SampleKeys();
    const std::string path = folder.File("show.key");
    // ToHex gives upper-case digits, while the writer produces lower-case ones, so this form does
    // not arise from a round trip.
    WriteFile(path, "  " + ToHex(keys.first) + "\r\n" + ToHex(keys.second) + " \r\n\t" + ToHex(keys.third) +
                        "\r\n\r\n\n");
    EXPECT_EQ(read_show_key_file(path), keys);
}

struct MalformedCase {
    std::string name;
    std::string text;
    std::string detail;  // must appear in the message besides the file name
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

class MalformedKeyFileTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedKeyFileTest, ErrorNamesTheFile) {
    const MalformedCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.File("show.key");
    WriteFile(path, c.text);
    try {
        read_show_key_file(path);
        // Reached when the malformed text is read without an error.
        FAIL() << "accepted";
    } catch (const utilo::IoError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(c.detail), std::string::npos) << message;
    }
}

// The SampleKeys values as 64, 32 and 32 digits, from which the cases below build their faulty
// texts.
const std::string kFirst = ToHex(Pattern(32, 1));
const std::string kSecond = ToHex(Pattern(16, 2));
const std::string kThird = ToHex(Pattern(16, 3));

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedKeyFileTest,
    testing::Values(MalformedCase{"Empty", "", "0 of the three keys"},
                    MalformedCase{"TwoKeys", kFirst + "\n" + kSecond + "\n", "2 of the three keys"},
                    MalformedCase{"FirstKeyTooShort", kFirst.substr(2) + "\n" + kSecond + "\n" + kThird, "line 1"},
                    MalformedCase{"SecondKeyTooLong", kFirst + "\n" + kSecond + "00\n" + kThird, "line 2"},
                    MalformedCase{"OddDigitCount", kFirst + "\n" + kSecond + "\n" + kThird + "0", "line 3"},
                    MalformedCase{"NotHex", kFirst + "\n" + kSecond + "\n" + kThird.substr(1) + "g", "line 3"},
                    MalformedCase{"BlankLineBetweenKeys", kFirst + "\n\n" + kSecond + "\n" + kThird, "line 2"},
                    MalformedCase{"FourthLine", kFirst + "\n" + kSecond + "\n" + kThird + "\n" + kThird, "line 4"},
                    MalformedCase{"KeysSwapped", kSecond + "\n" + kFirst + "\n" + kThird, "line 1"},
                    MalformedCase{"Huge", std::string(100'000, 'a'), "longer"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(ShowKeyFileTest, MissingFileErrorNamesTheFile) {
    TempFolder folder;
    const std::string path = folder.File("nowhere.key");
    try {
        read_show_key_file(path);
        FAIL() << "accepted";
    } catch (const utilo::IoError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST(ShowKeyFileTest, WritingRefusesWrongKeySizesAndUnwritablePlaces) {
    TempFolder folder;
    const std::string path = folder.File("show.key");
    // One key is wrong in each row: first has 16 bytes, second has 32, third is empty.
    for (ShowKeyData keys : {ShowKeyData{Pattern(16), Pattern(16), Pattern(16)},
                             ShowKeyData{Pattern(32), Pattern(32), Pattern(16)},
                             ShowKeyData{Pattern(32), Pattern(16), Bytes{}}}) {
        EXPECT_THROW(write_show_key_file(path, keys), std::invalid_argument);
    }
    // The refusal must come before a file appears at the target.
    EXPECT_FALSE(std::filesystem::exists(path));

    // The parent folders do not exist, and the writer is expected to report that rather than
    // create them.
    const std::string unwritable = folder.File("no/such/folder/show.key");
    try {
        write_show_key_file(unwritable, SampleKeys());
        FAIL() << "accepted";
    } catch (const utilo::IoError& e) {
        EXPECT_NE(std::string(e.what()).find(unwritable), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace ridu_sec

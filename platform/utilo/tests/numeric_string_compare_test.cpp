/*
 * Checks the comparison against one ascending table, whose order alone states the expected result
 * for each pair of entries. A second test uses the comparison in a std::map, where labels of equal
 * value must remain separate keys.
 */
#include "utilo/numeric_string_compare.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// These numbers are too long for a 64-bit integer, so they sort correctly only if digit runs are
// compared without conversion.
const std::string kForty1 = "1" + std::string(39, '0');             // 10^39, 40 digits
const std::string kForty2 = "1" + std::string(38, '0') + "1";       // 10^39 + 1
const std::string kThirtyNineNines = std::string(39, '9');          // just below 10^39

// Every string here sorts strictly before every string after it.
const std::vector<std::string> kAscending = {
    "",
    "0",
    "00",
    "01",
    "1",
    "1A",
    "01a",
    "1a",
    "01b",
    "1b",
    "2",
    "2.5",
    "9",
    "10",
    "10a",
    "10b",
    "11",
    "100",
    kThirtyNineNines,
    "0" + kForty1,
    kForty1,
    kForty1 + "a",
    kForty2,
    "-1",
    "A",
    "A1",
    "A2",
    "A10",
    "B",
    "a",
    "\xC3\xA9",  // UTF-8 text sorts after ASCII text
};

// Leading zeros count last: "1A" precedes "01a" because 'A' (65) is below 'a' (97), while "01a"
// and "1a" match run by run and fall back to the raw bytes, '0' before '1'.
TEST(NumericStringCompareTest, EveryPairFollowsTheTableOrder) {
    const utilo::NumericStringCompare less;
    for (std::size_t i = 0; i < kAscending.size(); ++i) {
        EXPECT_FALSE(less(kAscending[i], kAscending[i])) << '"' << kAscending[i] << "\" < itself";
        for (std::size_t j = i + 1; j < kAscending.size(); ++j) {
            EXPECT_TRUE(less(kAscending[i], kAscending[j]))
                << '"' << kAscending[i] << "\" should sort before \"" << kAscending[j] << '"';
            EXPECT_FALSE(less(kAscending[j], kAscending[i]))
                << '"' << kAscending[j] << "\" should not sort before \"" << kAscending[i] << '"';
        }
    }
}

TEST(NumericStringCompareTest, NumericallyEqualSongNumbersStayDistinctMapKeys) {
    std::map<std::string, int, utilo::NumericStringCompare> songs;
    songs["1"] = 1;
    songs["01"] = 2;
    songs["001"] = 3;
    // Finds the existing key, so the size stays 3 and the value changes from 1 to 4.
    songs["1"] = 4;
    ASSERT_EQ(songs.size(), 3u);
    EXPECT_EQ(songs.at("1"), 4);
    EXPECT_EQ(songs.at("01"), 2);
    EXPECT_EQ(songs.at("001"), 3);
}

}  // namespace

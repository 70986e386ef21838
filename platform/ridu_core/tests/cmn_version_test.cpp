/*
 * Pins down ordering and text output for two version types: one built from a major and a minor
 * number, the other parsed from dotted text. The table-driven tests trace each row, so a failure
 * shows the text that caused it.
 */
#include "ridu_core/cmn_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(RIDUVersionTest, OrdersMajorFirstAndPrintsMajorDotMinor) {
    // 1.10 must land after 1.2, which a comparison as text would reverse.
    std::vector<cmn::RIDUVersion> versions = {{1, 2}, {0, 9}, {1, 0}, {2, 0}, {1, 10}};
    std::sort(versions.begin(), versions.end());
    std::vector<std::string> texts;
    for (const auto& v : versions) texts.push_back(v.GetAsString());
    EXPECT_EQ(texts, (std::vector<std::string>{"0.9", "1.0", "1.2", "1.10", "2.0"}));
    EXPECT_EQ((cmn::RIDUVersion{65535, 65535}).GetAsString(), "65535.65535");
    EXPECT_EQ((cmn::RIDUVersion{1, 2}), (cmn::RIDUVersion{1, 2}));
}

TEST(FileVersionTest, ComparesPartByPartAsNumbers) {
    // Each row: a < b.
    const std::vector<std::pair<std::string, std::string>> ascending = {
        {"", "0"}, {"", "0.0"}, {"1.9", "1.10"}, {"1.2", "1.2.0"}, {"1.2.5", "1.3"},
        {"2", "10"}, {"9.99", "10.0"}, {"4294967294", "4294967295"},
    };
    for (const auto& [a, b] : ascending) {
        SCOPED_TRACE(a + " < " + b);
        const cmn::FileVersion va(a), vb(b);
        EXPECT_TRUE(va < vb);
        EXPECT_TRUE(vb >= va);
        EXPECT_FALSE(va >= vb);
        EXPECT_TRUE(va != vb);
    }
    // Leading zeros carry no meaning and disappear on output.
    EXPECT_TRUE(cmn::FileVersion("1.02") == cmn::FileVersion("1.2"));
    EXPECT_TRUE(cmn::FileVersion() >= cmn::FileVersion(""));
    EXPECT_EQ(cmn::FileVersion("3.007.1").ToString(), "3.7.1");
}

TEST(FileVersionTest, NonNumericTextIsRefused) {
    // Empty text is absent because it parses as the lowest version. 4294967296 is one past the
    // 32-bit maximum, and the last entry exceeds 64 bits too.
    for (const std::string& bad : std::vector<std::string>{".", "1.", ".1", "1..2", "a", "1.a", "1.2b", "-1", "+1", " 1", "1 ", "1,2",
                                  "4294967296", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(cmn::FileVersion{bad}, std::invalid_argument);
    }
}

}  // namespace

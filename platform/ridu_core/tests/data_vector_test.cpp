/*
 * Checks hex conversion in both directions against tables: valid text must give the listed bytes
 * through both parsing functions, and malformed text must make both throw std::invalid_argument.
 */
#include "ridu_core/data_vector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using ridu::core::DataVector;

TEST(DataVectorTest, HexTextBecomesBytesAndBack) {
    const std::vector<std::pair<std::string, DataVector>> rows = {
        {"", {}},
        {"00", {0x00}},
        {"ff", {0xFF}},
        {"FF", {0xFF}},
        {"0aF1", {0x0A, 0xF1}},
        {"deadBEEF00", {0xDE, 0xAD, 0xBE, 0xEF, 0x00}},
    };
    for (const auto& [hex, bytes] : rows) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(ridu::core::convertHexToVec(hex), bytes);
        EXPECT_EQ(convertHexToVecDV(hex), bytes);
        std::string lower = hex;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Output is lowercase whatever the case of the input, so "0aF1" must come back as "0af1".
        EXPECT_EQ(ridu::core::convertVecToHex(bytes), lower);
    }
}

TEST(DataVectorTest, MalformedHexIsRefused) {
    // The last entry passes its length, since a plain literal would end at the NUL and repeat the
    // "0" case.
    for (const std::string& bad : std::vector<std::string>{"0", "abc", "0g", "g0", " 0a", "0a ", "0x0a", "+1", "1-", std::string("0\0", 2)}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ridu::core::convertHexToVec(bad), std::invalid_argument);
        EXPECT_THROW(convertHexToVecDV(bad), std::invalid_argument);
    }
}

}  // namespace

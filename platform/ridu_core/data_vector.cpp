/*
 * Converts bytes to hex text and back. Both directions put the high four bits first, so text made
 * by convertVecToHex reads back to the same bytes.
 */
#include "ridu_core/data_vector.h"

#include <stdexcept>

namespace ridu::core {
namespace {

// Gives -1 for a character that is no digit, so a caller can tell it from the digit 0.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DataVector convertHexToVec(const std::string& hex) {
    // The loop below reads digits in pairs; an even size keeps hex[i + 1] inside the text.
    if (hex.size() % 2 != 0) {
        throw std::invalid_argument("Hex text has an odd number of digits (" + std::to_string(hex.size()) + ").");
    }
    DataVector bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            // The earlier of two bad characters is named: "zz" gives position 0, "az" gives 1.
            const size_t bad = high < 0 ? i : i + 1;
            throw std::invalid_argument("Hex text has a character that is not a hex digit at position " +
                                        std::to_string(bad) + ".");
        }
        // "a7" gives 10 * 16 + 7 = 167.
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

DataVector convertHexToVecDV(const std::string& hex) {
    return convertHexToVec(hex);
}

std::string convertVecToHex(const uint8_t* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(kDigits[data[i] >> 4]);
        text.push_back(kDigits[data[i] & 0x0F]);
    }
    return text;
}

std::string convertVecToHex(const DataVector& bytes) {
    return convertVecToHex(bytes.data(), bytes.size());
}

}  // namespace ridu::core

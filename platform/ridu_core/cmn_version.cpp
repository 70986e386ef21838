/*
 * Turns version numbers into text and dotted text into numbers. The parsing constructor of
 * FileVersion fills parts_, which ToString and the comparisons then read.
 */
#include "ridu_core/cmn_version.h"

#include <limits>
#include <stdexcept>

namespace cmn {

std::string RIDUVersion::GetAsString() const {
    return std::to_string(major) + "." + std::to_string(minor);
}

FileVersion::FileVersion(const std::string& dotted) {
    if (dotted.empty()) return;
    size_t begin = 0;
    while (true) {
        const size_t dot = dotted.find('.', begin);
        const size_t end = dot == std::string::npos ? dotted.size() : dot;
        // Catches a leading, doubled or trailing dot alike: for "1." begin reaches 2, the size of
        // the text, so no further dot is found and end equals begin.
        if (end == begin) {
            throw std::invalid_argument("The version \"" + dotted + "\" has an empty part.");
        }
        uint64_t value = 0;
        for (size_t i = begin; i < end; ++i) {
            const char c = dotted[i];
            if (c < '0' || c > '9') {
                throw std::invalid_argument("The version \"" + dotted + "\" has a part that is not a number.");
            }
            value = value * 10 + static_cast<uint64_t>(c - '0');
            // Tested after each digit, so value is at most 4294967295 before the next
            // multiplication and the 64-bit sum cannot wrap, however long the part is.
            if (value > std::numeric_limits<uint32_t>::max()) {
                throw std::invalid_argument("The version \"" + dotted + "\" has a part that is too large.");
            }
        }
        parts_.push_back(static_cast<uint32_t>(value));
        if (dot == std::string::npos) break;
        begin = dot + 1;
    }
}

std::string FileVersion::ToString() const {
    std::string text;
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(parts_[i]);
    }
    return text;
}

}  // namespace cmn

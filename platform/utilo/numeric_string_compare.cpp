#include "utilo/numeric_string_compare.h"

#include <cstddef>
#include <string_view>

namespace utilo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run that starts at pos: digits or non-digits, whichever pos holds.
std::string_view NextRun(std::string_view s, std::size_t pos) {
    const bool digits = IsDigit(s[pos]);
    std::size_t end = pos + 1;
    while (end < s.size() && IsDigit(s[end]) == digits) {
        ++end;
    }
    return s.substr(pos, end - pos);
}

// <0, 0, >0 as a's digit run is numerically smaller, equal or larger than b's.
int CompareDigitRuns(std::string_view a, std::string_view b) {
    const auto firstNonZero = [](std::string_view s) {
        const std::size_t p = s.find_first_not_of('0');
        return p == std::string_view::npos ? s.substr(s.size()) : s.substr(p);
    };
    a = firstNonZero(a);
    b = firstNonZero(b);
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);  // same length, digits only: byte order is numeric order
}

// Byte-wise order with bytes taken as unsigned, so that UTF-8 text sorts after ASCII.
int CompareBytes(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool NumericStringCompare::operator()(const std::string& a, const std::string& b) const {
    const std::string_view sa(a);
    const std::string_view sb(b);
    std::size_t pa = 0;
    std::size_t pb = 0;
    while (pa < sa.size() && pb < sb.size()) {
        const std::string_view ra = NextRun(sa, pa);
        const std::string_view rb = NextRun(sb, pb);
        const bool da = IsDigit(ra.front());
        const bool db = IsDigit(rb.front());
        int order = 0;
        if (da != db) {
            order = da ? -1 : 1;  // numbers before text
        } else if (da) {
            order = CompareDigitRuns(ra, rb);
        } else {
            order = CompareBytes(ra, rb);
        }
        if (order != 0) {
            return order < 0;
        }
        pa += ra.size();
        pb += rb.size();
    }
    const bool aDone = pa == sa.size();
    const bool bDone = pb == sb.size();
    if (aDone != bDone) {
        return aDone;  // the string with fewer runs comes first
    }
    // Equivalent run by run ("01" and "1"): the raw bytes decide, so that only equal strings are equivalent.
    return CompareBytes(sa, sb) < 0;
}

}  // namespace utilo

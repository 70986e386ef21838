#pragma once

#include <string>

namespace utilo {

// Orders song numbers and similar labels so that "1A" < "2" < "10" < "10a".
//
// Each string is read as alternating runs of decimal digits and of other bytes. Runs are compared in turn:
// a digit run sorts before a text run; two digit runs compare by value (leading zeros dropped, then the
// shorter run is smaller, then digit by digit, so runs of any length work without conversion); two text
// runs compare byte by byte. A string that is a run-prefix of another sorts first. Strings whose runs are all
// equivalent ("01" and "1") are finally ordered by their raw bytes, so only equal strings are equivalent and
// map keys never merge.
//
// Stateless; callable from any thread.
struct NumericStringCompare {
    bool operator()(const std::string& a, const std::string& b) const;
};

}  // namespace utilo

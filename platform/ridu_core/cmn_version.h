#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace cmn {

// The version of a changelog: major and minor, ordered major first. A minor other than 0 marks local saves
// that were never shared.
struct RIDUVersion {
    uint16_t major = 0;
    uint16_t minor = 0;

    // "M.m" in decimal, e.g. "2.0".
    std::string GetAsString() const;

    friend auto operator<=>(const RIDUVersion&, const RIDUVersion&) = default;
    friend bool operator==(const RIDUVersion&, const RIDUVersion&) = default;
};

// A dotted version text such as "1.2" or "3.10.1", compared part by part as numbers ("1.10" > "1.9").
// A version that is a prefix of another is smaller ("1.2" < "1.2.0"); the default (empty) version is smaller
// than every other. Each part is a run of decimal digits that fits 32 bits; anything else (an empty part,
// a sign, a letter, white space) throws std::invalid_argument, so callers can skip a badly named file.
class FileVersion {
public:
    FileVersion() = default;
    explicit FileVersion(const std::string& dotted);

    const std::vector<uint32_t>& Parts() const { return parts_; }
    bool IsEmpty() const { return parts_.empty(); }
    // The parts joined by "."; "" for the empty version.
    std::string ToString() const;

    friend std::strong_ordering operator<=>(const FileVersion& a, const FileVersion& b) {
        return a.parts_ <=> b.parts_;
    }
    friend bool operator==(const FileVersion&, const FileVersion&) = default;

private:
    std::vector<uint32_t> parts_;
};

}  // namespace cmn

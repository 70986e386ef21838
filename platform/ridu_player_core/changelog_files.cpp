/*
 * Picks changelog files out of a folder by the version in their names and sorts them newest first.
 * ParseChangelogVersion is the filter and IsNewerChangelogFile the ordering. NewestChangelogFile
 * takes the front of the sorted list.
 */
#include "ridu_player_core/changelog_files.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "ridu_player_core/show_folder.h"

namespace fs = std::filesystem;

namespace ridu_engine {

namespace {

std::optional<uint8_t> ByteNumber(std::string_view digits) {
    // At most three digits keep value under 1000, so it cannot overflow before the test against
    // 255; "007" passes as 7.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
}

}  // namespace

std::optional<ChangelogFileVersion> ParseChangelogVersion(std::string_view fileName) {
    const std::string_view extension = kChangelogExtension;
    if (fileName.size() <= extension.size() || !fileName.ends_with(extension)) return std::nullopt;
    if (fileName.find('/') != std::string_view::npos) return std::nullopt;
    const std::string_view stem = fileName.substr(0, fileName.size() - extension.size());
    // The last dash counts, so "tour-2-1.10.logdata" gives major 1 and minor 10.
    const size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view version = stem.substr(dash + 1);
    // The first dot splits, so "1.2.3" leaves "2.3" as the minor part, which ByteNumber refuses.
    const size_t dot = version.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto major = ByteNumber(version.substr(0, dot));
    const auto minor = ByteNumber(version.substr(dot + 1));
    if (!major || !minor) return std::nullopt;
    return ChangelogFileVersion{*major, *minor};
}

// Versions compare as numbers, so 1.10 is newer than 1.9. The name settles ties such as 1.2 and
// 1.02, which gives the sort a fixed order.
bool IsNewerChangelogFile(std::string_view a, ChangelogFileVersion va, std::string_view b, ChangelogFileVersion vb) {
    return std::tie(va, a) > std::tie(vb, b);
}

std::vector<std::string> ChangelogFilesNewestFirst(const std::string& folder) {
    struct Entry {
        ChangelogFileVersion version;
        std::string name;
    };
    std::vector<Entry> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code ec;
        // With the error code, an entry whose type cannot be read is skipped instead of ending the
        // scan with an exception.
        if (!entry.is_regular_file(ec)) continue;
        std::string name = entry.path().filename().string();
        if (const auto version = ParseChangelogVersion(name)) found.push_back(Entry{*version, std::move(name)});
    }
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        return IsNewerChangelogFile(a.name, a.version, b.name, b.version);
    });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (Entry& e : found) names.push_back(std::move(e.name));
    return names;
}

std::string NewestChangelogFile(const std::string& folder) {
    std::vector<std::string> names = ChangelogFilesNewestFirst(folder);
    return names.empty() ? std::string() : std::move(names.front());
}

}  // namespace ridu_engine

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The names of a show folder's changelog files, "<text>-<major>.<minor>.logdata", and which of them is the
// newest. The player's choice at show start and the program's version scans both use these rules, so they
// agree on the newest file. Any thread; no state.
namespace ridu_engine {

struct ChangelogFileVersion {
    uint8_t major = 0;
    uint8_t minor = 0;

    friend auto operator<=>(const ChangelogFileVersion&, const ChangelogFileVersion&) = default;
};

// The version a file name carries: the text after the last '-' and before ".logdata" (case-sensitive) must be
// "<digits>.<digits>", each number at most 255 (the engine writes each part from a byte, so a larger number
// was never written by it and would read wrapped). Anything else, a path included, gives nothing: pass the
// file name alone.
std::optional<ChangelogFileVersion> ParseChangelogVersion(std::string_view fileName);

// True when file a is newer than file b: the greater version, a tie to the greater name (byte order).
bool IsNewerChangelogFile(std::string_view a, ChangelogFileVersion va, std::string_view b, ChangelogFileVersion vb);

// The regular files of `folder` whose names carry a version, newest first. Throws
// std::filesystem::filesystem_error when the folder cannot be listed.
std::vector<std::string> ChangelogFilesNewestFirst(const std::string& folder);

// The newest changelog file name of `folder`, empty when there is none. Throws as ChangelogFilesNewestFirst.
std::string NewestChangelogFile(const std::string& folder);

}  // namespace ridu_engine

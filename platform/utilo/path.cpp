/*
 * Joins and splits path text by searching for the nearest character that is not a separator, so
 * that a run of separators counts as one.
 */
#include "utilo/path.h"

namespace utilo::path {
namespace {
constexpr char kSeparator = '/';
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    if (name.empty()) {
        return folder;
    }
    const std::size_t folderEnd = folder.find_last_not_of(kSeparator);
    const std::size_t nameStart = name.find_first_not_of(kSeparator);
    // npos means the folder is nothing but separators: the prefix stays empty and the separator
    // added next forms the root, so "//" and "etc" give "/etc".
    std::string result = folderEnd == std::string::npos ? std::string() : folder.substr(0, folderEnd + 1);
    result += kSeparator;
    if (nameStart != std::string::npos) {
        result.append(name, nameStart, std::string::npos);
    }
    return result;
}

std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t lastSeparator = path.find_last_of(kSeparator);
    if (lastSeparator == std::string::npos) {
        return {std::string(), path};
    }
    std::string name = path.substr(lastSeparator + 1);
    // Searching backwards from the last separator skips the whole run: for "shows//song.mid" it
    // starts at 6 and stops at 4, giving "shows".
    const std::size_t folderEnd = path.find_last_not_of(kSeparator, lastSeparator);
    if (folderEnd == std::string::npos) {
        return {std::string(1, kSeparator), std::move(name)};  // only separators before the name: the root
    }
    return {path.substr(0, folderEnd + 1), std::move(name)};
}

}  // namespace utilo::path

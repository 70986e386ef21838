/*
 * Renames, compares and removes log files so that differing content ends up in a numbered backup
 * instead of being overwritten. ReplaceKeepingDifferent compares before the new file takes the
 * name; MoveToBackup followed by DropBackupIfSame compares once the new file is in place. Both
 * ways rest on SameFileBytes, which answers false when a file cannot be read, so doubt keeps the
 * backup.
 */
#include "editing/local_log_files.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace fs = std::filesystem;

namespace ridu::qt {

std::string NextBackupName(const fs::path& folder, const std::string& name) {
  // With backup-1 and backup-3 present the result is backup-2, since the first gap is taken. A
  // failed existence check throws, because it proves neither a free name nor a taken one.
  for (unsigned n = 1;; ++n) {
    std::string candidate = name + ".backup-" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(folder / candidate, ec) && !ec) return candidate;
    if (ec) throw fs::filesystem_error("exists", folder / candidate, ec);
  }
}

bool SameFileBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto sizeA = fs::file_size(a, ec);
  if (ec) return false;
  const auto sizeB = fs::file_size(b, ec);
  if (ec || sizeA != sizeB) return false;
  std::ifstream inA(a, std::ios::binary);
  std::ifstream inB(b, std::ios::binary);
  if (!inA || !inB) return false;
  std::array<char, 64 * 1024> bufA{};
  std::array<char, 64 * 1024> bufB{};
  while (inA && inB) {
    inA.read(bufA.data(), bufA.size());
    inB.read(bufB.data(), bufB.size());
    const std::streamsize got = inA.gcount();
    if (got != inB.gcount() || !std::equal(bufA.begin(), bufA.begin() + got, bufB.begin())) return false;
  }
  // A read error also ends the loop, so only two streams that both reached their end count as
  // equal.
  return inA.eof() && inB.eof();
}

std::optional<LogBackup> MoveToBackup(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // symlink_status does not follow links, so a symbolic link is left where it is, as is a missing
  // name.
  if (!fs::is_regular_file(fs::symlink_status(folder / name, ec))) return std::nullopt;
  LogBackup backup{name, NextBackupName(folder, name)};
  fs::rename(folder / name, folder / backup.backup);
  return backup;
}

std::optional<LogBackup> DropBackupIfSame(const fs::path& folder, std::optional<LogBackup> backup) {
  if (!backup) return std::nullopt;
  if (!SameFileBytes(folder / backup->backup, folder / backup->original)) return backup;
  fs::remove(folder / backup->backup);
  return std::nullopt;
}

std::optional<LogBackup> ReplaceKeepingDifferent(const fs::path& folder, const std::string& name,
                                                 const fs::path& replacement) {
  std::optional<LogBackup> backup;
  if (!SameFileBytes(folder / name, replacement)) backup = MoveToBackup(folder, name);
  fs::rename(replacement, folder / name);
  return backup;
}

std::string DescribeBackups(const std::vector<LogBackup>& backups, const std::string& newer) {
  std::string text;
  for (const LogBackup& b : backups) {
    if (!text.empty()) text += " ";
    text += "Your saved log \"" + b.original + "\" differed from " + newer + " and was kept as \"" + b.backup + "\".";
  }
  return text;
}

}  // namespace ridu::qt

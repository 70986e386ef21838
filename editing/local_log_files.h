#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Keeping the operator's changelog files when another file takes their name or their version: a local file is
// replaced or removed only when its bytes equal what takes its place; otherwise it is moved to a numbered
// backup "<name>.backup-<N>". A backup's name never ends in ".logdata", so the version scans (which read every
// "*.logdata") never take it for a version. Equal bytes mean equal logs (the cipher takes no random start
// value); a save stores its time, so two saves of the same edits at different times differ and the older one is
// kept as a backup rather than removed.
//
// Any thread; no state. Names are file names inside `folder`. Filesystem failures throw
// std::filesystem::filesystem_error.
namespace ridu::qt {

struct LogBackup {
  std::string original;  // the file name the operator's log had
  std::string backup;    // the name it has now
};

// The first "<name>.backup-<N>" (N = 1, 2, ...) that does not exist in folder.
std::string NextBackupName(const std::filesystem::path& folder, const std::string& name);

// True when both files exist and hold the same bytes.
bool SameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// Moves folder/name to its next backup name when it is a regular file; nothing otherwise (a folder of that
// name is left for the write to fail on).
std::optional<LogBackup> MoveToBackup(const std::filesystem::path& folder, const std::string& name);

// After a write over `name` that first moved the old file aside: a backup equal to the new file is removed
// again (nothing was lost). Gives the backup when it stays.
std::optional<LogBackup> DropBackupIfSame(const std::filesystem::path& folder, std::optional<LogBackup> backup);

// Moves `replacement` (a path in folder) onto folder/name; a file of that name whose bytes differ is moved to
// a backup first (given back), one with equal bytes is simply replaced.
std::optional<LogBackup> ReplaceKeepingDifferent(const std::filesystem::path& folder, const std::string& name,
                                                 const std::filesystem::path& replacement);

// One sentence per backup for a notice: Your saved log "a" differed from <newer> and was kept as "b". Empty
// for none.
std::string DescribeBackups(const std::vector<LogBackup>& backups, const std::string& newer);

}  // namespace ridu::qt

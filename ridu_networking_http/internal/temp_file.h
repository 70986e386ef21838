#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ridu::networking::internal {

// A file written under a unique sibling name "<target>.<random>.tmp" and put under the target's name only by
// Commit() (or, for a staged set of files, by the caller after Finish()), so nothing under the target's name
// is ever incomplete. The bytes are flushed to the disk (fsync) before any rename, and the folder after it, so
// a power cut leaves the old file or the new one, never an empty or partial file under the final name.
// Destroying a TempFile that was neither committed nor kept removes the temporary. One thread at a time.
class TempFile {
 public:
  explicit TempFile(const std::string& target);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file (exclusively). False when it cannot be created; ErrorString() says why.
  bool Open();
  bool Write(const void* data, size_t size);
  // Flushes the bytes to the disk (with `sync` false: only starts writing them out; the caller flushes a set
  // of such files at once with SyncFiles) and closes the file; the temporary stays under its own name. False on
  // failure (the temporary is removed).
  bool Finish(bool sync = true);
  // Finish() when still open, then renames the temporary over the target and flushes the folder. False on
  // failure (the temporary is removed, the target untouched).
  bool Commit();
  // Closes and removes the temporary; the target is untouched.
  void Discard();
  // After Finish(): the temporary is the caller's now (it renames or removes it); the destructor leaves it.
  void Keep() { kept_ = true; }

  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }
  // The system's reason for the last failure ("No space left on device"); empty when there was none.
  const std::string& ErrorString() const { return error_; }

 private:
  std::string target_;
  std::string path_;
  std::string error_;
  int fd_ = -1;
  bool committed_ = false;
  bool kept_ = false;
};

// A unique temporary name beside target: "<target>.<16 hex digits>.tmp".
std::string UniqueTempName(const std::string& target);

// Flushes closed files to the disk (fsync each), many at once on up to `threads` threads: concurrent flushes of
// one file system share its journal commits, so a set of small files costs a few commits, not one each. False
// with the first failure's reason in errorText.
bool SyncFiles(const std::vector<std::string>& paths, size_t threads, std::string* errorText = nullptr);

// Flushes a folder's entries (renames, new files) to the disk. False when the folder cannot be opened or
// flushed; errorText then holds the system's reason.
bool SyncFolder(const std::string& folder, std::string* errorText = nullptr);

}  // namespace ridu::networking::internal

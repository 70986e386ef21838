/*
 * Writes a file beside its target under a random name and renames it into place once its bytes are
 * on the disk. The order is Open(), Write() as often as needed, then Commit(), or Finish() and
 * Keep() when the caller does the renaming. An empty path_ means there is no temporary, and fd_ is
 * -1 whenever the file is closed; the methods decide by these two what is left to do.
 */
#include "ridu_networking_http/internal/temp_file.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace ridu::networking::internal {

std::string UniqueTempName(const std::string& target) {
  const quint64 random = QRandomGenerator::global()->generate64();
  // The suffix takes 22 bytes: a dot, 16 digits, ".tmp" and the terminating zero.
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
  return target + suffix;
}

bool SyncFolder(const std::string& folder, std::string* errorText) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errorText != nullptr) *errorText = std::strerror(errno);
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok && errorText != nullptr) *errorText = std::strerror(errno);
  ::close(fd);
  return ok;
}

TempFile::TempFile(const std::string& target) : target_(target) {}

TempFile::~TempFile() {
  if (!committed_ && !kept_) {
    Discard();
  }
}

// O_EXCL makes an existing name fail with EEXIST, so another writer's temporary is never opened;
// up to eight random names are tried. Clearing path_ on failure keeps Discard() from removing a
// file this object did not create.
bool TempFile::Open() {
  for (int attempt = 0; attempt < 8; ++attempt) {
    path_ = UniqueTempName(target_);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      return true;
    }
    if (errno != EEXIST) {
      break;  // not a name clash: the folder is missing or unwritable
    }
  }
  error_ = std::strerror(errno);
  path_.clear();
  return false;
}

bool TempFile::Write(const void* data, size_t size) {
  if (fd_ < 0) {
    error_ = "the file is not open";
    return false;
  }
  const auto* bytes = static_cast<const char*>(data);
  // write() may take only part: of 10 bytes it may take 4, and the next round offers the other 6.
  // After a failure the file stays open with whatever was written so far.
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Workers draw paths from one shared index and stop drawing after the first failure, so later
// files may stay unflushed.
bool SyncFiles(const std::vector<std::string>& paths, size_t threads, std::string* errorText) {
  std::mutex mutex;
  size_t next = 0;
  std::string failure;
  auto work = [&] {
    for (;;) {
      std::string path;
      {
        std::lock_guard lock(mutex);
        if (next >= paths.size() || !failure.empty()) return;
        path = paths[next++];
      }
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const bool ok = fd >= 0 && ::fsync(fd) == 0;
      const std::string reason = ok ? std::string() : path + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      if (!ok) {
        std::lock_guard lock(mutex);
        if (failure.empty()) failure = reason;
      }
    }
  };
  std::vector<std::thread> pool;
  const size_t count = std::min(threads, paths.size());
  // The calling thread works too, hence the start at 1: 4 threads and 3 paths give two new
  // threads. With threads 0 the caller flushes everything alone.
  for (size_t i = 1; i < count; ++i) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  if (!failure.empty() && errorText != nullptr) *errorText = failure;
  return failure.empty();
}

bool TempFile::Finish(bool sync) {
  if (fd_ < 0) {
    // Already closed: true after an earlier Finish(), false when never opened or discarded.
    return !path_.empty();
  }
  if (!sync) {
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);  // a head start for the flush that follows
  }
  const bool synced = !sync || ::fsync(fd_) == 0;
  if (!synced) error_ = std::strerror(errno);
  const bool closed = ::close(fd_) == 0;
  if (!closed && synced) error_ = std::strerror(errno);
  fd_ = -1;
  if (!synced || !closed) {
    Discard();
    return false;
  }
  return true;
}

bool TempFile::Commit() {
  if (path_.empty() || !Finish()) {
    return false;
  }
  if (::rename(path_.c_str(), target_.c_str()) != 0) {
    error_ = std::strerror(errno);
    Discard();
    return false;
  }
  committed_ = true;
  const std::string folder = std::filesystem::path(target_).parent_path().string();
  SyncFolder(folder, &error_);  // the file itself is safe already; a folder that cannot sync changes nothing more
  return true;
}

void TempFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // After a commit path_ still holds the old temporary name, which must not be removed.
  if (!committed_ && !path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    path_.clear();
  }
}

}  // namespace ridu::networking::internal

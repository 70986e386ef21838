/*
 * Keeps the published changelog behind one mutex and swaps whole snapshots, so a reader's copy of
 * the pointer keeps its snapshot alive after a later Set.
 */
#include "ridu_core/cl_active_changelog.h"

#include <mutex>

namespace {

std::mutex& ActiveMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns a reference to the shared pointer itself, so callers must hold ActiveMutex while they
// use it.
std::shared_ptr<const CL::ChangeLog>& ActiveSnapshot() {
  static std::shared_ptr<const CL::ChangeLog> snapshot = std::make_shared<const CL::ChangeLog>();
  return snapshot;
}

}  // namespace

std::shared_ptr<const CL::ChangeLog> ActiveChangeLogShared::Get() {
  std::lock_guard<std::mutex> lock(ActiveMutex());
  return ActiveSnapshot();
}

void ActiveChangeLogShared::Set(std::shared_ptr<const CL::ChangeLog> changeLog) {
  if (!changeLog) changeLog = std::make_shared<const CL::ChangeLog>();
  std::shared_ptr<const CL::ChangeLog> previous;
  {
    std::lock_guard<std::mutex> lock(ActiveMutex());
    previous = std::move(ActiveSnapshot());
    ActiveSnapshot() = std::move(changeLog);
  }
  // The old snapshot is released outside the lock: freeing a large changelog must not hold up readers.
}

void ActiveChangeLogShared::Publish(const CL::ChangeLog& changeLog) {
  // The copy is finished before Set takes the lock.
  Set(std::make_shared<const CL::ChangeLog>(changeLog));
}

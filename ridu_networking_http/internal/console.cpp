/*
 * Writes text to standard output and standard error under one mutex shared by both streams,
 * flushing before the lock is released.
 */
#include "ridu_networking_http/internal/console.h"

#include <iostream>
#include <mutex>

namespace ridu::networking::internal {
namespace {
std::mutex consoleMutex;
}

void WriteStdout(const std::string& text) {
  std::lock_guard guard(consoleMutex);
  std::cout << text << std::flush;
}

void WriteStderr(const std::string& text) {
  std::lock_guard guard(consoleMutex);
  std::cerr << text << std::flush;
}

}  // namespace ridu::networking::internal

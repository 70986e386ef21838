// The tests need a QCoreApplication: without one every local event loop returns at once.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

namespace {

// QThread::wait() returns before the thread's system side has ended: its thread-local data (Qt's per-thread
// record among it) is released a moment later. The leak check runs at exit and would report that record if a
// network or service thread were still ending, so the process waits for its other threads first: usually a
// moment, on a loaded machine longer; the limit only keeps a thread that never ends from holding the run.
void WaitForOtherThreadsToEnd() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code error;
  while (std::chrono::steady_clock::now() < give_up) {
    const std::filesystem::directory_iterator tasks("/proc/self/task", error);
    if (error || std::distance(tasks, std::filesystem::directory_iterator()) <= 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  WaitForOtherThreadsToEnd();
  return result;
}

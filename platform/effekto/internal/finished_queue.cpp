/*
 * Passes words from one writer to one reader through head and tail counters that are reduced to a
 * slot only on access, and signals the eventfd after every push, stored or dropped, so that the
 * reader also learns of an overflow.
 */
#include "effekto/internal/finished_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace ridu::audio::internal {

FinishedQueue::FinishedQueue() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

FinishedQueue::~FinishedQueue() {
  if (fd_ >= 0) close(fd_);
}

void FinishedQueue::Push(uint32_t channel, uint32_t generation) noexcept {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  if (head - tail_.load(std::memory_order_acquire) >= kCapacity) {
    overflow_.store(true, std::memory_order_release);
  } else {
    ring_[head % kCapacity] = (static_cast<uint64_t>(channel) << 32) | generation;
    // Stored last, with release order: a reader that sees the new head also sees the word.
    head_.store(head + 1, std::memory_order_release);
  }
  Wake();
}

void FinishedQueue::Wake() noexcept {
  if (fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
  }
}

void FinishedQueue::ClearWakeUp_() {
  if (fd_ >= 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t bytes = read(fd_, &count, sizeof count);
  }
}

}  // namespace ridu::audio::internal

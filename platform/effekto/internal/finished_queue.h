#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace ridu::audio::internal {

// Carries ended voices from the audio thread to the GUI thread without locks or allocation: a fixed ring of
// (channel, generation) words and an eventfd that wakes the reader. One writer at a time (SDL reports channel
// ends with the mixer locked); one reader. A full ring sets the overflow flag instead of writing.
class FinishedQueue {
 public:
  static constexpr uint32_t kCapacity = 1024;

  FinishedQueue();
  FinishedQueue(const FinishedQueue&) = delete;
  FinishedQueue& operator=(const FinishedQueue&) = delete;
  ~FinishedQueue();

  // Writer side; async-signal-safe.
  void Push(uint32_t channel, uint32_t generation) noexcept;
  // Wakes the reader without an entry (for news it keeps elsewhere). Any thread; async-signal-safe.
  void Wake() noexcept;

  // Reader side: clears the wake-up, then calls f(channel, generation) for every entry. Returns whether the
  // ring overflowed since the last drain (the reader must then check every voice itself).
  template <typename F>
  bool Drain(F&& f) {
    ClearWakeUp_();
    uint32_t tail = tail_.load(std::memory_order_relaxed);
    const uint32_t head = head_.load(std::memory_order_acquire);
    while (tail != head) {
      const uint64_t word = ring_[tail % kCapacity];
      f(static_cast<uint32_t>(word >> 32), static_cast<uint32_t>(word));
      ++tail;
    }
    tail_.store(tail, std::memory_order_release);
    return overflow_.exchange(false, std::memory_order_acq_rel);
  }

  // The descriptor that becomes readable when entries wait; -1 when eventfd is not available.
  int Descriptor() const { return fd_; }

 private:
  void ClearWakeUp_();

  std::array<uint64_t, kCapacity> ring_{};
  std::atomic<uint32_t> head_{0};
  std::atomic<uint32_t> tail_{0};
  std::atomic<bool> overflow_{false};
  int fd_ = -1;
};

}  // namespace ridu::audio::internal

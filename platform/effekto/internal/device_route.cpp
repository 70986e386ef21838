/*
 * Mixes audio into an accumulator and passes stereo frames from one writing thread to one reading
 * thread without locks. The ring's two positions only grow; their difference is the fill, and the
 * remainder by the capacity is the slot.
 */
#include "effekto/internal/device_route.h"

#include <algorithm>
#include <cstring>

namespace ridu::audio::internal {

// The stream is silenced as it is added, so the same samples cannot be mixed in twice.
void CarryToAccumulator(float* stream, float* accumulator, size_t count, float volume) noexcept {
  for (size_t i = 0; i < count; ++i) {
    accumulator[i] += stream[i] * volume;
    stream[i] = 0.0f;
  }
}

FrameRing::FrameRing(size_t capacityFrames, size_t highWaterFrames)
    : samples_(2 * std::max<size_t>(capacityFrames, 1), 0.0f),
      capacity_(std::max<size_t>(capacityFrames, 1)),
      highWater_(std::min(highWaterFrames, capacity_)) {}

void FrameRing::Write(const float* frames, size_t count) noexcept {
  const size_t written = written_.load(std::memory_order_relaxed);
  const size_t read = read_.load(std::memory_order_acquire);
  const size_t room = capacity_ - (written - read);
  // A full ring drops the newest frames: capacity 4, written 6 and read 3 leave room for 1.
  count = std::min(count, room);
  for (size_t i = 0; i < count; ++i) {
    const size_t slot = (written + i) % capacity_;
    samples_[2 * slot] = frames[2 * i];
    samples_[2 * slot + 1] = frames[2 * i + 1];
  }
  // Published after the samples are stored, so the reader never sees a frame before its data.
  written_.store(written + count, std::memory_order_release);
}

void FrameRing::Read(float* frames, size_t count) noexcept {
  const size_t written = written_.load(std::memory_order_acquire);
  size_t read = read_.load(std::memory_order_relaxed);
  // Too far behind the writer: skip the oldest frames, down to the high-water mark.
  if (written - read > highWater_) read = written - highWater_;
  const size_t ready = std::min(count, written - read);
  for (size_t i = 0; i < ready; ++i) {
    const size_t slot = (read + i) % capacity_;
    frames[2 * i] = samples_[2 * slot];
    frames[2 * i + 1] = samples_[2 * slot + 1];
  }
  // Missing frames become silence.
  if (ready < count) std::memset(frames + 2 * ready, 0, 2 * (count - ready) * sizeof(float));
  read_.store(read + ready, std::memory_order_release);
}

size_t FrameRing::Available() const noexcept {
  return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
}

}  // namespace ridu::audio::internal

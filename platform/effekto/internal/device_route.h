#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace ridu::audio::internal {

// Carrying a voice to a second output device. SDL2_mixer mixes on one device; a voice routed to another device
// has its channel effect add the voice's samples into that device's accumulator (and silence the copy the
// mixer would add to the main device), the main device's post-mix hands each accumulator to the device's
// ring, and the second device's callback reads the ring. Samples are float stereo, interleaved.

// Adds count samples of stream, scaled by volume (the channel's fade volume, 0..1), into accumulator and
// zeroes stream. Audio thread; no allocation.
void CarryToAccumulator(float* stream, float* accumulator, size_t count, float volume) noexcept;

// Frames from the main device's post-mix (the one writer) to a second device's callback (the one reader), both
// audio threads of SDL. Lock-free, fixed capacity, no allocation after construction. The reader gets silence
// where no frame is ready (underrun) and, before reading, drops the oldest frames beyond the high-water mark,
// so that the two devices' clock drift never grows the delay. The writer drops what does not fit.
class FrameRing {
 public:
  FrameRing(size_t capacityFrames, size_t highWaterFrames);

  void Write(const float* frames, size_t count) noexcept;
  void Read(float* frames, size_t count) noexcept;
  // Frames written and not yet read.
  size_t Available() const noexcept;
  size_t HighWater() const noexcept { return highWater_; }

 private:
  std::vector<float> samples_;  // capacity_ frames of two samples
  size_t capacity_;
  size_t highWater_;
  std::atomic<size_t> written_{0};  // frames ever written
  std::atomic<size_t> read_{0};     // frames ever read or dropped
};

}  // namespace ridu::audio::internal

#pragma once

#include <cstddef>

namespace ridu::audio::internal {

// Keeps one output's mixed float samples within full scale, period by period, at the end of the mix. The gain
// drops at once, at the start of a period, to what that period's peak allows, so no sample of it passes full
// scale; when the peaks fall again it recovers towards unity with a time constant of releaseMs. While the gain
// is at unity, samples within full scale pass bit for bit. Non-finite samples become silence, and a last clamp
// to [-1, 1] absorbs rounding. Audio thread: one output at a time, no allocation, no lock.
class PeakLimiter {
 public:
  // rate in frames per second; channels interleaved per frame.
  PeakLimiter(int rate, int channels, double releaseMs);

  // samples: frames * channels interleaved values, changed in place.
  void Process(float* samples, size_t frames) noexcept;
  // Back to unity gain (after a stretch in which nothing played).
  void Reset() noexcept { gain_ = 1.0f; }
  float Gain() const noexcept { return gain_; }

 private:
  int channels_;
  float recovery_;  // per frame: the share of the distance to unity regained
  float gain_ = 1.0f;
};

}  // namespace ridu::audio::internal

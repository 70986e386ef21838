/*
 * Scans a whole block for its peak, then scales it by a gain that drops at once to fit that peak
 * and climbs back towards 1 frame by frame, carried over from call to call.
 */
#include "effekto/internal/peak_limiter.h"

#include <algorithm>
#include <cmath>

namespace ridu::audio::internal {

namespace {

// Within this of unity the gain counts as unity again.
constexpr float kUnityMargin = 1e-4f;

}  // namespace

PeakLimiter::PeakLimiter(int rate, int channels, double releaseMs)
    : channels_(std::max(channels, 1)),
      recovery_(static_cast<float>(1.0 - std::exp(-1000.0 / (std::max(rate, 1) * std::max(releaseMs, 0.001))))) {}

void PeakLimiter::Process(float* samples, size_t frames) noexcept {
  const size_t count = frames * static_cast<size_t>(channels_);
  float peak = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    const float sample = samples[i];
    if (!std::isfinite(sample)) {
      samples[i] = 0.0f;
      continue;
    }
    peak = std::max(peak, std::fabs(sample));
  }
  const float ceiling = peak > 1.0f ? 1.0f / peak : 1.0f;
  if (gain_ >= 1.0f && ceiling >= 1.0f) return;
  for (size_t frame = 0; frame < frames; ++frame) {
    // A peak of 2 gives a ceiling of 0.5, which holds from the first frame; recovery cannot pass
    // it.
    gain_ = std::min(ceiling, gain_ + (1.0f - gain_) * recovery_);
    // The climb only nears 1, so it is snapped there to let later quiet blocks take the early
    // return.
    if (gain_ > 1.0f - kUnityMargin) gain_ = std::min(1.0f, ceiling);
    float* at = samples + frame * static_cast<size_t>(channels_);
    for (int channel = 0; channel < channels_; ++channel) at[channel] = std::clamp(at[channel] * gain_, -1.0f, 1.0f);
  }
}

}  // namespace ridu::audio::internal

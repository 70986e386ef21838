#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effekto/internal/peak_limiter.h"

using ridu::audio::internal::PeakLimiter;

namespace {

constexpr int kRate = 48000;
constexpr size_t kPeriod = 512;

// One period of a stereo sine at the given amplitude (phase continues with start).
std::vector<float> Sine(float amplitude, size_t start = 0) {
  std::vector<float> samples(2 * kPeriod);
  for (size_t i = 0; i < kPeriod; ++i) {
    const float value = amplitude * static_cast<float>(std::sin(2 * M_PI * 1000.0 * static_cast<double>(start + i) / kRate));
    samples[2 * i] = value;
    samples[2 * i + 1] = -value;
  }
  return samples;
}

float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float sample : samples) peak = std::max(peak, std::fabs(sample));
  return peak;
}

}  // namespace

TEST(PeakLimiter, LeavesSamplesWithinFullScaleUntouched) {
  PeakLimiter limiter(kRate, 2, 50.0);
  for (float amplitude : {0.0f, 0.25f, 0.999f, 1.0f}) {
    const std::vector<float> in = Sine(amplitude);
    std::vector<float> out = in;
    limiter.Process(out.data(), kPeriod);
    EXPECT_EQ(out, in) << amplitude;
  }
  EXPECT_EQ(limiter.Gain(), 1.0f);
}

// Sums beyond full scale (a gain of 4, 64 quiet voices, 300 voices) never reach the output past it, and the
// loud period keeps its shape: every sample scaled alike.
TEST(PeakLimiter, KeepsEveryPeriodWithinFullScale) {
  for (float amplitude : {1.0001f, 1.6f, 2.0f, 6.37f, 1000.0f}) {
    PeakLimiter limiter(kRate, 2, 50.0);
    const std::vector<float> in = Sine(amplitude);
    std::vector<float> out = in;
    limiter.Process(out.data(), kPeriod);
    EXPECT_LE(Peak(out), 1.0f) << amplitude;
    EXPECT_GT(Peak(out), 0.999f) << amplitude;
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i] / amplitude, 1e-5f) << amplitude << " at " << i;
  }
}

TEST(PeakLimiter, RecoversTowardsUnityAfterTheLoudPartAndThenPassesUntouched) {
  PeakLimiter limiter(kRate, 2, 50.0);
  std::vector<float> loud = Sine(2.0f);
  limiter.Process(loud.data(), kPeriod);
  EXPECT_FLOAT_EQ(limiter.Gain(), 0.5f);
  // Quiet periods: the gain rises steadily and never lets a period pass full scale on the way.
  float previous = limiter.Gain();
  size_t periods = 0;
  while (limiter.Gain() < 1.0f && periods < 1000) {
    std::vector<float> quiet = Sine(0.9f, periods * kPeriod);
    limiter.Process(quiet.data(), kPeriod);
    EXPECT_LE(Peak(quiet), 1.0f);
    EXPECT_GE(limiter.Gain(), previous);
    previous = limiter.Gain();
    ++periods;
  }
  // About ten time constants of 50 ms: well under a second of audio.
  EXPECT_EQ(limiter.Gain(), 1.0f);
  EXPECT_LT(periods, static_cast<size_t>(kRate / kPeriod));
  const std::vector<float> in = Sine(0.9f);
  std::vector<float> out = in;
  limiter.Process(out.data(), kPeriod);
  EXPECT_EQ(out, in);
  // A later loud period drops the gain at once again; Reset returns it to unity.
  std::vector<float> again = Sine(4.0f);
  limiter.Process(again.data(), kPeriod);
  EXPECT_LE(Peak(again), 1.0f);
  limiter.Reset();
  EXPECT_EQ(limiter.Gain(), 1.0f);
}

TEST(PeakLimiter, TurnsSamplesThatAreNotNumbersIntoSilence) {
  PeakLimiter limiter(kRate, 2, 50.0);
  std::vector<float> samples = Sine(0.5f);
  samples[3] = std::numeric_limits<float>::quiet_NaN();
  samples[10] = std::numeric_limits<float>::infinity();
  samples[11] = -std::numeric_limits<float>::infinity();
  limiter.Process(samples.data(), kPeriod);
  EXPECT_EQ(samples[3], 0.0f);
  EXPECT_EQ(samples[10], 0.0f);
  EXPECT_EQ(samples[11], 0.0f);
  EXPECT_NEAR(Peak(samples), 0.5f, 1e-3f);
  EXPECT_EQ(limiter.Gain(), 1.0f);
}

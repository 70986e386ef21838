// Carrying routed voices to a second device: the channel effect's carry into the accumulator and the ring
// between the main mixer and the second device's callback, on synthetic buffers.
#include <gtest/gtest.h>

#include <vector>

#include "effekto/internal/device_route.h"

using ridu::audio::internal::CarryToAccumulator;
using ridu::audio::internal::FrameRing;

namespace {

// count frames whose left sample is first, first + 1, ... and right sample the negative.
std::vector<float> Frames(float first, size_t count) {
  std::vector<float> frames;
  for (size_t i = 0; i < count; ++i) {
    frames.push_back(first + static_cast<float>(i));
    frames.push_back(-(first + static_cast<float>(i)));
  }
  return frames;
}

}  // namespace

TEST(DeviceRoute, CarrySilencesTheMainDeviceAndAddsScaledSamples) {
  std::vector<float> stream = {1.0f, -1.0f, 0.5f, 0.25f};
  std::vector<float> accumulator = {0.1f, 0.1f, 0.0f, 0.0f, 9.0f};
  CarryToAccumulator(stream.data(), accumulator.data(), 4, 0.5f);
  EXPECT_EQ(stream, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(accumulator[0], 0.6f);
  EXPECT_FLOAT_EQ(accumulator[1], -0.4f);
  EXPECT_FLOAT_EQ(accumulator[2], 0.25f);
  EXPECT_FLOAT_EQ(accumulator[3], 0.125f);
  EXPECT_FLOAT_EQ(accumulator[4], 9.0f);  // nothing beyond count
  // A second voice on the same device mixes in.
  std::vector<float> other = {1.0f, 1.0f};
  CarryToAccumulator(other.data(), accumulator.data(), 2, 1.0f);
  EXPECT_FLOAT_EQ(accumulator[0], 1.6f);
  EXPECT_FLOAT_EQ(accumulator[1], 0.6f);
}

TEST(DeviceRoute, RingHandsFramesOverInOrderAndFillsUnderrunsWithSilence) {
  FrameRing ring(8, 6);
  const std::vector<float> written = Frames(1.0f, 3);
  ring.Write(written.data(), 3);
  EXPECT_EQ(ring.Available(), 3u);
  std::vector<float> read(2 * 5, 7.0f);
  ring.Read(read.data(), 5);
  EXPECT_EQ(read, (std::vector<float>{1, -1, 2, -2, 3, -3, 0, 0, 0, 0}));
  EXPECT_EQ(ring.Available(), 0u);
  // Across the end of the storage.
  for (float first : {10.0f, 20.0f, 30.0f}) {
    const std::vector<float> more = Frames(first, 4);
    ring.Write(more.data(), 4);
    std::vector<float> got(2 * 4);
    ring.Read(got.data(), 4);
    EXPECT_EQ(got, more);
  }
}

TEST(DeviceRoute, RingDropsTheOldestFramesAboveTheHighWaterMark) {
  // The writer runs ahead (its clock is faster): the reader keeps at most six frames of delay.
  FrameRing ring(16, 6);
  const std::vector<float> written = Frames(1.0f, 10);
  ring.Write(written.data(), 10);
  std::vector<float> got(2 * 2);
  ring.Read(got.data(), 2);
  EXPECT_EQ(got, (std::vector<float>{5, -5, 6, -6}));  // frames 1-4 dropped
  EXPECT_EQ(ring.Available(), 4u);
  // Steady drift never grows the delay beyond the mark.
  for (int period = 0; period < 50; ++period) {
    const std::vector<float> more = Frames(100.0f + static_cast<float>(period), 3);
    ring.Write(more.data(), 3);
    ring.Read(got.data(), 2);
    EXPECT_LE(ring.Available(), ring.HighWater());
  }
}

TEST(DeviceRoute, FullRingDropsWhatDoesNotFit) {
  FrameRing ring(4, 4);
  const std::vector<float> written = Frames(1.0f, 6);
  ring.Write(written.data(), 6);
  EXPECT_EQ(ring.Available(), 4u);
  std::vector<float> got(2 * 4);
  ring.Read(got.data(), 4);
  EXPECT_EQ(got, (std::vector<float>{1, -1, 2, -2, 3, -3, 4, -4}));
}

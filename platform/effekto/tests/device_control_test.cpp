/*
 * Tests how PCM hints become output devices, first with a fixed list and an exact result, then
 * with the machine's own devices, where only general properties can be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effekto/device_control_win32.h"

using ridu::audio::AudioDevice;
using ridu::audio::DeviceControlWin32;
using ridu::audio::OutputDevicesFromPcmHints;
using ridu::audio::PcmHint;

TEST(OutputDevicesFromPcmHints, KeepsNamedOutputsInOrderWithJoinedDescriptions) {
  // Five of the ten hints must disappear: "null", "default", the input-only one, and those with a
  // missing or empty name.
  const std::vector<PcmHint> hints = {
      {"null", "Discard all samples", std::nullopt},
      {"default", "Default ALSA Output", std::nullopt},
      {"sysdefault:CARD=PCH", "HDA Intel PCH, ALC\nDefault Audio Device", std::nullopt},
      {"dsnoop:CARD=PCH", "HDA Intel PCH\nDirect sample snooping device", "Input"},
      {"front:CARD=PCH,DEV=0", "HDA Intel PCH\n\nFront output\n", "Output"},
      {std::nullopt, "no name", std::nullopt},
      {"", "empty name", std::nullopt},
      {"pulse", std::nullopt, std::nullopt},
      {"pipewire", "", "Output"},
      {"front:CARD=PCH,DEV=0", "Twice", std::nullopt},
  };
  // Description lines are joined with a dash and blank ones dropped; a missing or empty
  // description falls back to the id. The repeated "front" id is expected twice, so duplicates are
  // not merged.
  const std::vector<AudioDevice> expected = {
      {"HDA Intel PCH, ALC \u2013 Default Audio Device", "sysdefault:CARD=PCH"},
      {"HDA Intel PCH \u2013 Front output", "front:CARD=PCH,DEV=0"},
      {"pulse", "pulse"},
      {"pipewire", "pipewire"},
      {"Twice", "front:CARD=PCH,DEV=0"},
  };
  EXPECT_EQ(OutputDevicesFromPcmHints(hints), expected);
  EXPECT_TRUE(OutputDevicesFromPcmHints({}).empty());
}

// The machine's own list: whatever it holds, every entry has an id and a name, and the two entries the
// window stands for itself are not among them.
TEST(DeviceControlWin32, ListsTheMachinesPcmOutputs) {
  const std::vector<AudioDevice> devices = DeviceControlWin32().GetOutputDevices();
  // A machine without devices passes, as the loop body then never runs.
  for (const AudioDevice& device : devices) {
    EXPECT_FALSE(device.id.empty());
    EXPECT_FALSE(device.name.empty());
    EXPECT_NE(device.id, "null");
    EXPECT_NE(device.id, "default");
  }
}

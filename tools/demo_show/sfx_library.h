#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The demo's sound-effect library: four generated effects, each under two seconds, as 48 kHz 16-bit WAV files
// with the library's "manifest.json", written where the program looks for the library:
// <root>/ridu_data/sfx/ (root being the first entry of XDG_DATA_DIRS when the program starts).
//   "door_knock" "Door Knock"    primary  two knocks on wood
//   "bell"       "Bell"          primary  a struck bell
//   "thunder"    "Thunder Clap"  primary  a crack and a rumble
//   "rain"       "Rain"          ambient  a rain bed whose end runs seamlessly into its start
namespace ridu_demo {

inline constexpr char kDemoKnockEffectId[] = "door_knock";
inline constexpr char kDemoBellEffectId[] = "bell";
inline constexpr char kDemoThunderEffectId[] = "thunder";
inline constexpr char kDemoRainEffectId[] = "rain";

// The demo show's output paths (ids as the output paths window makes them).
inline constexpr char kDemoStageLeftPathId[] = "4f3b8c1e-2a6d-4c1b-9e57-5b1a0d7c3e21";
inline constexpr char kDemoStageLeftPathName[] = "Stage Left";
inline constexpr char kDemoLobbyPathId[] = "9a2e6f40-7d13-4b8a-a3c5-1e8f2b6d4c90";
inline constexpr char kDemoLobbyPathName[] = "Lobby";

// The samples of one effect (mono, 48 kHz, 16 bit, little-endian PCM in a RIFF WAVE file), deterministic.
// std::invalid_argument for an id that is not one of the four.
std::vector<uint8_t> MakeDemoEffectWav(const std::string& effectId);

// Writes the four files and manifest.json into <root>/ridu_data/sfx/ (created when missing) and returns that
// folder. Throws utilo::IoError when a file cannot be written.
std::string WriteDemoSfxLibrary(const std::string& root);

// The show folder's "outputpathdevices.json": both demo paths on the default device.
std::string DemoOutputPathDevicesJson();

}  // namespace ridu_demo

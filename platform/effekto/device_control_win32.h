#pragma once

#include <optional>
#include <string>
#include <vector>

#include "effekto/audio_device.h"

namespace ridu::audio {

// One ALSA device-name hint as snd_device_name_get_hint gives its NAME, DESC and IOID (absent: nullopt).
struct PcmHint {
  std::optional<std::string> name;
  std::optional<std::string> desc;
  std::optional<std::string> ioid;
};

// The outputs among PCM hints, in hint order: hints whose IOID is absent or "Output" and that have a NAME,
// except "null" and "default" (a caller's own default entry stands for the latter). id = NAME; name = DESC
// with its lines joined by " – " (NAME when DESC is absent or empty). Duplicates are kept.
std::vector<AudioDevice> OutputDevicesFromPcmHints(const std::vector<PcmHint>& hints);

// The audio outputs of the machine as the player's sound engine opens them: on Linux the ALSA PCM outputs
// (the configured PCMs are listed even without a sound card). Stateless; make one per listing.
class DeviceControlWin32 {
 public:
  // Throws std::runtime_error when ALSA cannot list its PCMs.
  std::vector<AudioDevice> GetOutputDevices();
};

}  // namespace ridu::audio

#pragma once

#include <vector>

#include "effekto/audio_device.h"

namespace ridu::audio {

// SDL's playback devices as audio devices; name and id are both SDL's device name. "(default)" is not among
// them: its id is the empty text. GUI thread.
std::vector<AudioDevice> SdlOutputDevices();

}  // namespace ridu::audio

#pragma once

namespace ridu_audio {

// The unit of a volume given to or read from a player. The program stores its default volume as linear gain
// and passes type 1.
enum class VolumeType : int {
    Decibels = 0,  // 0 dB = unity; -inf for silence
    Linear = 1,    // gain factor, 1.0 = unity
    Midi = 2,      // 0-127 on the MIDI volume scale (127 = unity)
};

}  // namespace ridu_audio

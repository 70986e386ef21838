#pragma once

namespace ridu::audio {

// What kind of effect an entry of the library is: ambient effects are looping beds switched on and off as
// playback moves through a song; primary effects are one-shot cues.
enum class SfxType : int {
  Ambient = 0,
  Primary = 1,
};

}  // namespace ridu::audio

#pragma once

#include <cstdint>
#include <string>

namespace ridu::audio {

// What plays sound-effect cues for the whole process: the sound-effects engine implements it and installs it
// with SfxPlayerController::InstallCueTarget. Called on the GUI thread (OSC commands), through any number of
// SfxPlayerController handles.
class SfxCueTarget {
 public:
  SfxCueTarget() = default;
  SfxCueTarget(const SfxCueTarget&) = delete;
  SfxCueTarget& operator=(const SfxCueTarget&) = delete;
  virtual ~SfxCueTarget();

  // Starts the cue with this event id; a non-zero handle when it started, 0 when not.
  virtual uint64_t Play(const std::string& eventId) = 0;
  // Stops every instance of the cue.
  virtual void Stop(const std::string& eventId) = 0;
  virtual void StopAll() = 0;
};

}  // namespace ridu::audio

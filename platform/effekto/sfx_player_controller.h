#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "effekto/sfx_cue_target.h"
#include "effekto/sfx_repository.h"

namespace ridu::audio {

// Plays the effects of a repository. The controller that start-up keeps refers to the caller's holder of the
// repository, which must outlive it (the application object destroys the controller first). A
// default-constructed controller is a handle without a repository: its cue calls, like every controller's,
// reach the process-wide cue target. GUI thread only.
class SfxPlayerController {
 public:
  SfxPlayerController();
  explicit SfxPlayerController(std::unique_ptr<SfxRepository>& repository);
  SfxPlayerController(const SfxPlayerController&) = delete;
  SfxPlayerController& operator=(const SfxPlayerController&) = delete;
  ~SfxPlayerController();

  // The repository currently held by the caller's holder; null when the holder is empty or there is none.
  SfxRepository* Repository() const;

  // Starts the cue on the installed target: its handle, 0 when it did not start or no target is installed.
  uint64_t play(const std::string& eventId);
  // Stop one cue or all; nothing without a target.
  void stop(const std::string& eventId);
  void stop();

  // Makes target the process-wide cue target (null removes it). Any thread; calls in progress keep the target
  // they started with.
  static void InstallCueTarget(std::shared_ptr<SfxCueTarget> target);

 private:
  static std::shared_ptr<SfxCueTarget> Target_();

  std::unique_ptr<SfxRepository>* repository_ = nullptr;
};

}  // namespace ridu::audio

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "effekto/sfx_backend.h"
#include "effekto/sfx_cue_target.h"
#include "effekto/sfx_repository.h"

namespace ridu::audio {

class SfxPlayerInterface;
namespace internal {
class Engine;
}

// Two roles. Constructed over a repository holder (or a backend), it is the start-up owner of the
// process-wide engine: it creates the engine (taking the repository, so the holder is left empty), installs
// it as the cue target, and its destructor removes it and shuts the engine down (loader joined, voices
// halted, devices closed). Nothing touches SDL or starts a thread until the first call that needs sound, on
// the GUI thread. Default-constructed, it is a handle: its calls reach the installed cue target and the
// engine, and are no-ops without them.
//
// GUI thread, except play/stop, which may come from any thread.
class SfxPlayerController {
 public:
  SfxPlayerController();
  // The start-up owner over SDL2_mixer.
  explicit SfxPlayerController(std::unique_ptr<SfxRepository>& repository);
  // The start-up owner over the given backend (tests, benchmarks); repository may be null.
  SfxPlayerController(std::unique_ptr<SfxBackend> backend, std::unique_ptr<SfxRepository> repository);
  SfxPlayerController(const SfxPlayerController&) = delete;
  SfxPlayerController& operator=(const SfxPlayerController&) = delete;
  ~SfxPlayerController();

  // The engine's repository; null without an engine or while it holds none.
  SfxRepository* Repository() const;

  // Starts the cue on the installed target: its handle, 0 when it did not start (unknown event id, file not
  // loaded, no engine, no free channel).
  uint64_t play(const std::string& eventId);
  // Fades every voice of one cue out, or of all.
  void stop(const std::string& eventId);
  void stop();
  // The player of an event id the engine's table has; nothing without an engine or for an unknown id. The
  // pointer stays valid until the engine shuts down.
  std::optional<SfxPlayerInterface*> GetPlayer(const std::string& eventId);

  // The route of an output path: voices routed to pathId play on the device with that id ("" the main
  // device). A device that is not present plays on the main device (one line on standard error).
  void SetOutputPathDevice(const std::string& pathId, const std::string& deviceId);
  void RemoveOutputPath(const std::string& pathId);

  // Makes target the process-wide cue target (null removes it). Any thread; calls in progress keep the target
  // they started with.
  static void InstallCueTarget(std::shared_ptr<SfxCueTarget> target);

 private:
  static std::shared_ptr<SfxCueTarget> Target_();

  bool owner_ = false;
};

// Keeps the installed engine's output closed while it lives, on the GUI thread: a refresh (a show's effects
// loaded or changed) then waits to open it, and its files to load, until the last hold goes. Starting the audio
// system can take a tenth of a second, which a window's first frame should not wait for. A cue played meanwhile
// still opens the output. Nothing without an installed engine.
class SfxOutputHold {
 public:
  SfxOutputHold();
  SfxOutputHold(const SfxOutputHold&) = delete;
  SfxOutputHold& operator=(const SfxOutputHold&) = delete;
  ~SfxOutputHold();

 private:
  std::weak_ptr<internal::Engine> engine_;
};

}  // namespace ridu::audio

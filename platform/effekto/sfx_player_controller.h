#pragma once

#include <memory>

#include "effekto/sfx_repository.h"

namespace ridu::audio {

// Plays the effects of a repository. It refers to the caller's holder of the repository, which must outlive
// the controller (the application object destroys the controller first). GUI thread only.
class SfxPlayerController {
 public:
  explicit SfxPlayerController(std::unique_ptr<SfxRepository>& repository);
  SfxPlayerController(const SfxPlayerController&) = delete;
  SfxPlayerController& operator=(const SfxPlayerController&) = delete;
  ~SfxPlayerController();

  // The repository currently held by the caller's holder; null when the holder is empty.
  SfxRepository* Repository() const;

 private:
  std::unique_ptr<SfxRepository>& repository_;
};

}  // namespace ridu::audio

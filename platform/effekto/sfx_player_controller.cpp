#include "effekto/sfx_player_controller.h"

namespace ridu::audio {

SfxPlayerController::SfxPlayerController(std::unique_ptr<SfxRepository>& repository) : repository_(repository) {}

SfxPlayerController::~SfxPlayerController() = default;

SfxRepository* SfxPlayerController::Repository() const { return repository_.get(); }

}  // namespace ridu::audio

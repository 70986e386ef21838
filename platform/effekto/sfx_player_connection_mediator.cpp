#include "effekto/sfx_player_connection_mediator.h"

#include "effekto/internal/engine.h"

namespace ridu::audio {

SfxPlayerConnectionMediator::SfxPlayerConnectionMediator() = default;

SfxPlayerConnectionMediator* SfxPlayerConnectionMediator::instance() {
  // Never deleted: callers connect to it from objects that may outlive any engine.
  static SfxPlayerConnectionMediator* const mediator = new SfxPlayerConnectionMediator();
  return mediator;
}

void SfxPlayerConnectionMediator::onSoundEffectsChanged() {
  if (const std::shared_ptr<internal::Engine> engine = internal::Engine::Current()) engine->ScheduleRefresh();
}

}  // namespace ridu::audio

#include "effekto/sfx_player_controller_impl.h"

#include "effekto/internal/engine.h"

namespace ridu::audio {

SfxPlayerControllerImpl::SfxPlayerControllerImpl(QObject* parent) : QObject(parent) {}

SfxPlayerControllerImpl::~SfxPlayerControllerImpl() = default;

SfxPlayerControllerImpl* SfxPlayerControllerImpl::instance(std::unique_ptr<SfxRepository>& repository) {
  if (const std::shared_ptr<internal::Engine> engine = internal::Engine::Current();
      engine && engine->Controller() != nullptr) {
    engine->TakeRepository(repository);
    return engine->Controller();
  }
  // Never deleted: handed out to callers that may outlive any engine; it never signals.
  static SfxPlayerControllerImpl* const dormant = new SfxPlayerControllerImpl();
  return dormant;
}

}  // namespace ridu::audio

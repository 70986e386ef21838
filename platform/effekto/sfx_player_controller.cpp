/*
 * Forwards controller calls to process-wide objects, so any number of handles act on the same
 * engine. Cue calls go to the installed SfxCueTarget, looked up under a mutex; players, routes and
 * the repository come from Engine::Current(). An owning controller sets both and its destructor
 * clears both before Shutdown, so later lookups find neither.
 */
#include "effekto/sfx_player_controller.h"

#include <mutex>

#include "effekto/internal/engine.h"
#include "effekto/sdl_mixer_backend.h"

namespace ridu::audio {

namespace {

std::mutex& TargetMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a bare reference to the shared slot; hold TargetMutex for as long as it is used.
std::shared_ptr<SfxCueTarget>& InstalledTarget() {
  static std::shared_ptr<SfxCueTarget> target;
  return target;
}

}  // namespace

SfxCueTarget::~SfxCueTarget() = default;

SfxPlayerController::SfxPlayerController() = default;

SfxPlayerController::SfxPlayerController(std::unique_ptr<SfxRepository>& repository)
    : SfxPlayerController(std::make_unique<SdlMixerBackend>(), std::move(repository)) {}

SfxPlayerController::SfxPlayerController(std::unique_ptr<SfxBackend> backend,
                                         std::unique_ptr<SfxRepository> repository)
    : owner_(true) {
  auto engine = std::make_shared<internal::Engine>(std::move(backend), std::move(repository));
  internal::Engine::SetCurrent(engine);
  InstallCueTarget(engine);
}

SfxPlayerController::~SfxPlayerController() {
  // Destroying a default-constructed handle must leave the engine running.
  if (!owner_) return;
  // Fetched before SetCurrent(nullptr), since Shutdown still needs the engine after it has been
  // unpublished.
  const std::shared_ptr<internal::Engine> engine = internal::Engine::Current();
  InstallCueTarget(nullptr);
  internal::Engine::SetCurrent(nullptr);
  if (engine) engine->Shutdown();
}

SfxRepository* SfxPlayerController::Repository() const {
  const std::shared_ptr<internal::Engine> engine = internal::Engine::Current();
  return engine ? engine->Repository() : nullptr;
}

uint64_t SfxPlayerController::play(const std::string& eventId) {
  // The local shared_ptr keeps the target alive for the whole call even if another thread replaces
  // it, and Play runs after the mutex is released.
  const std::shared_ptr<SfxCueTarget> target = Target_();
  return target ? target->Play(eventId) : 0;
}

void SfxPlayerController::stop(const std::string& eventId) {
  if (const std::shared_ptr<SfxCueTarget> target = Target_()) target->Stop(eventId);
}

void SfxPlayerController::stop() {
  if (const std::shared_ptr<SfxCueTarget> target = Target_()) target->StopAll();
}

std::optional<SfxPlayerInterface*> SfxPlayerController::GetPlayer(const std::string& eventId) {
  const std::shared_ptr<internal::Engine> engine = internal::Engine::Current();
  SfxPlayerInterface* player = engine ? engine->GetPlayer(eventId) : nullptr;
  return player != nullptr ? std::optional<SfxPlayerInterface*>(player) : std::nullopt;
}

void SfxPlayerController::SetOutputPathDevice(const std::string& pathId, const std::string& deviceId) {
  if (const std::shared_ptr<internal::Engine> engine = internal::Engine::Current()) engine->SetRoute(pathId, deviceId);
}

void SfxPlayerController::RemoveOutputPath(const std::string& pathId) {
  if (const std::shared_ptr<internal::Engine> engine = internal::Engine::Current()) engine->RemoveRoute(pathId);
}

// The weak reference does not prolong the engine's life, and it makes the release reach the engine
// that was held even if another has become current since.
SfxOutputHold::SfxOutputHold() : engine_(internal::Engine::Current()) {
  if (const std::shared_ptr<internal::Engine> engine = engine_.lock()) engine->HoldOpening();
}

SfxOutputHold::~SfxOutputHold() {
  if (const std::shared_ptr<internal::Engine> engine = engine_.lock()) engine->ReleaseOpening();
}

void SfxPlayerController::InstallCueTarget(std::shared_ptr<SfxCueTarget> target) {
  std::lock_guard lock(TargetMutex());
  // If this drops the last reference, the old target is destroyed under the lock, so its
  // destructor must not call back into play, stop or InstallCueTarget.
  InstalledTarget() = std::move(target);
}

std::shared_ptr<SfxCueTarget> SfxPlayerController::Target_() {
  std::lock_guard lock(TargetMutex());
  return InstalledTarget();
}

}  // namespace ridu::audio

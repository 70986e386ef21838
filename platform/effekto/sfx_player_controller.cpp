#include "effekto/sfx_player_controller.h"

#include <mutex>

namespace ridu::audio {

namespace {

std::mutex& TargetMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<SfxCueTarget>& InstalledTarget() {
  static std::shared_ptr<SfxCueTarget> target;
  return target;
}

}  // namespace

SfxCueTarget::~SfxCueTarget() = default;

SfxPlayerController::SfxPlayerController() = default;

SfxPlayerController::SfxPlayerController(std::unique_ptr<SfxRepository>& repository) : repository_(&repository) {}

SfxPlayerController::~SfxPlayerController() = default;

SfxRepository* SfxPlayerController::Repository() const {
  return repository_ != nullptr ? repository_->get() : nullptr;
}

uint64_t SfxPlayerController::play(const std::string& eventId) {
  const std::shared_ptr<SfxCueTarget> target = Target_();
  return target ? target->Play(eventId) : 0;
}

void SfxPlayerController::stop(const std::string& eventId) {
  if (const std::shared_ptr<SfxCueTarget> target = Target_()) target->Stop(eventId);
}

void SfxPlayerController::stop() {
  if (const std::shared_ptr<SfxCueTarget> target = Target_()) target->StopAll();
}

void SfxPlayerController::InstallCueTarget(std::shared_ptr<SfxCueTarget> target) {
  std::lock_guard lock(TargetMutex());
  InstalledTarget() = std::move(target);
}

std::shared_ptr<SfxCueTarget> SfxPlayerController::Target_() {
  std::lock_guard lock(TargetMutex());
  return InstalledTarget();
}

}  // namespace ridu::audio

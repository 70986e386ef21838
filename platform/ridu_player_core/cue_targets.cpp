/*
 * Hands the two callback pointers in and out under one mutex; a getter returns its own shared_ptr,
 * which keeps the callback alive even if a setter replaces it during the call.
 */
#include "ridu_player_core/cue_targets.h"

namespace ridu_engine {

std::shared_ptr<ridu::PlayerOscCallback> CueTargets::GetOscCallback() const {
    std::lock_guard lock(mutex_);
    return osc_;
}

void CueTargets::SetOscCallback(std::shared_ptr<ridu::PlayerOscCallback> callback) {
    std::lock_guard lock(mutex_);
    osc_ = std::move(callback);
}

std::shared_ptr<ridu::SfxCallback> CueTargets::GetSfxCallback() const {
    std::lock_guard lock(mutex_);
    return sfx_;
}

void CueTargets::SetSfxCallback(std::shared_ptr<ridu::SfxCallback> callback) {
    std::lock_guard lock(mutex_);
    sfx_ = std::move(callback);
}

}  // namespace ridu_engine

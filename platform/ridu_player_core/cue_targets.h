#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "ridu_player_core/callbacks.h"
#include "ridu_player_core/sfx_cue_thread.h"

namespace ridu_engine {

// The receivers of the cues one player object triggers: the OSC cue callback (given when the player object
// is made), the sound-effect callback (Interface::SetSfxCallback) and whether OSC cues are sent at all.
// Every member is thread-safe; callers take a copy of a callback pointer and call it with no lock held.
class CueTargets {
public:
    std::shared_ptr<ridu::PlayerOscCallback> GetOscCallback() const;
    void SetOscCallback(std::shared_ptr<ridu::PlayerOscCallback> callback);
    std::shared_ptr<ridu::SfxCallback> GetSfxCallback() const;
    void SetSfxCallback(std::shared_ptr<ridu::SfxCallback> callback);

    // OSC cues go out only while processing is on (the program turns it on when its OSC settings enable OSC).
    bool GetOscProcessing() const { return oscProcessing_.load(); }
    void SetOscProcessing(bool on) { oscProcessing_.store(on); }

    // The number of the song the player has loaded, for ambient effects that play while it stays loaded.
    ridu::LockedText& GetCurrentSong() { return currentSong_; }

    // The thread that makes the sound-effect callback's calls when their tick sounds (Interface::Shutdown joins
    // it).
    SfxCueThread& GetSfxCueThread() { return sfxCues_; }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ridu::PlayerOscCallback> osc_;
    std::shared_ptr<ridu::SfxCallback> sfx_;
    std::atomic<bool> oscProcessing_{true};
    ridu::LockedText currentSong_;
    SfxCueThread sfxCues_;
};

}  // namespace ridu_engine

#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace CL {
class Osc;
class Sfx;
class SfxAmbient;
}  // namespace CL

namespace ridu {

// A text shared between an engine thread that changes it and readers on other threads. Read it under a
// shared lock of mutex, write it under an exclusive one.
struct LockedText {
    mutable std::shared_mutex mutex;
    std::string text;

    std::string Read() const {
        std::shared_lock lock(mutex);
        return text;
    }
    void Write(const std::string& value) {
        std::unique_lock lock(mutex);
        text = value;
    }
};

// Receives the OSC cues the engine triggers. Given to the player at creation; may be absent.
// Called on engine threads (the MIDI output's fill thread, the control thread of a load or seek) with no
// engine lock held; implementations must return quickly and must not call back into the player.
class PlayerOscCallback {
public:
    PlayerOscCallback() = default;
    PlayerOscCallback(const PlayerOscCallback&) = delete;
    PlayerOscCallback& operator=(const PlayerOscCallback&) = delete;
    virtual ~PlayerOscCallback();

    // Send the cue after delayMs milliseconds (the time until its tick sounds).
    virtual void ExecuteEvent(const CL::Osc& cue, unsigned delayMs) = 0;
    // Hold the cue until playback starts (a cue at the position a stopped player loads or seeks to).
    virtual void EnqueueEvent(const CL::Osc& cue, unsigned delayMs) = 0;
    // The port used for destinations that name none.
    virtual void SetDefaultPort(uint16_t port) = 0;
};

// Receives the sound-effect cues the engine triggers; Interface::SetSfxCallback installs it. TriggerSfx and
// ProcessAmbientEvents come on the cue thread "ridu-sfx-cues" when their tick sounds; the adding and stopping
// calls on the threads that load songs and stop playback. Never with an engine lock held.
class SfxCallback {
public:
    SfxCallback() = default;
    SfxCallback(const SfxCallback&) = delete;
    SfxCallback& operator=(const SfxCallback&) = delete;
    virtual ~SfxCallback();

    // Stop calls StopAllEffects: every sounding effect fades out.
    virtual void StopAllEffects() = 0;
    virtual void StopAmbientEffects() = 0;
    virtual void StopPrimaryEffects() = 0;
    // A song load calls it (with StopAmbientEffects): looping cues fade out, one-shots play on to their end, so
    // a cue at a song that runs on into the next is not cut.
    virtual void StopLoopingPrimaryEffects() = 0;
    virtual void TriggerSfx(CL::SfxAmbient& effect) = 0;
    virtual void TriggerSfx(CL::Sfx& effect) = 0;
    // An ambient effect that plays while song (read under its shared lock) stays the given one.
    virtual void AddAmbientPlayer(CL::SfxAmbient& effect, LockedText& song) = 0;
    // Playback moved over [fromTick, toTick] of song: ambient effects starting or ending there.
    virtual void ProcessAmbientEvents(unsigned fromTick, unsigned toTick, std::string song) = 0;
};

}  // namespace ridu

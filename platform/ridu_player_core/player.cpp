/*
 * Drives playback by changing the player's state and moving the show control, then bringing the
 * GUI updater into line. Song changes stop first, load through DoLoadSong_, reset the position and
 * refresh the display; user seeks go through Seek to DoSeek_. These bodies hold the recursive
 * transport lock, so they can call one another. Volume is kept apart from transport in two atomic
 * gains, and both kinds of fade share one ramp, so starting either ends the other.
 */
#include "ridu_player_core/player.h"

#include <algorithm>
#include <cmath>

#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/gui_update.h"
#include "ridu_player_core/show_control.h"
#include "ridu_player_core/song_order.h"

namespace {

double ToLinear(double volume, ridu_audio::VolumeType type) {
    switch (type) {
        // -20 dB gives 10^-1 = 0.1.
        case ridu_audio::VolumeType::Decibels: return std::pow(10.0, volume / 20.0);
        case ridu_audio::VolumeType::Midi: {
            // Squared curve: 64 gives (64/127)^2, about 0.254, and 127 gives 1.
            const double v = std::clamp(volume, 0.0, 127.0) / 127.0;
            return v * v;
        }
        case ridu_audio::VolumeType::Linear: break;
    }
    return volume;
}

// Inverse of ToLinear within the MIDI range. Silence has no finite decibel value and reads as
// minus infinity; gains above 1 read as MIDI 127.
double FromLinear(double gain, ridu_audio::VolumeType type) {
    switch (type) {
        case ridu_audio::VolumeType::Decibels:
            return gain > 0 ? 20.0 * std::log10(gain) : -std::numeric_limits<double>::infinity();
        case ridu_audio::VolumeType::Midi: return std::clamp(std::sqrt(std::max(0.0, gain)) * 127.0, 0.0, 127.0);
        case ridu_audio::VolumeType::Linear: break;
    }
    return gain;
}

// Both gains pass through here before they are stored: NaN and infinities become 1, the rest is
// held to 0-4.
double CleanGain(double gain) { return std::isfinite(gain) ? std::clamp(gain, 0.0, 4.0) : 1.0; }

}  // namespace

Player::Player(const std::string& name) : name_(name) {}

Player::~Player() {
    StopGuiUpdates();
    // The ramp's callbacks capture this, so its thread has to end before the gains and the rest of
    // the members go.
    fade_.Cancel();
}

void Player::StopGuiUpdates() {
    if (ownGui_) {
        ownGui_->Stop();
    }
}

void Player::SetOwnGuiUpdate(std::unique_ptr<gui::GuiUpdate> update) {
    if (ownGui_) {
        // The old updater stops polling before it is destroyed by the assignment. A null update
        // returns the player to the process-wide one.
        ownGui_->Stop();
    }
    ownGui_ = std::move(update);
}

gui::GuiUpdate& Player::GetGuiUpdate() {
    if (ownGui_) {
        return *ownGui_;
    }
    return gui::GetGuiUpdate();
}

uint32_t Player::GetShownTick_() {
    if (ownGui_) {
        return ownGui_->GetTickIndex();
    }
    // Looked up with FindGuiUpdate, which may give null, because GetGuiUpdate throws when there is
    // no updater.
    if (gui::GuiUpdate* gui = gui::FindGuiUpdate()) {
        return gui->GetTickIndex();
    }
    return GetShowControl().GetTickIndex();
}

void Player::SetState(PlayerState state) {
    // The exchange yields the state being left, so the stop and release calls below run on a real
    // transition only, not when the same state is set again.
    const int previous = state_.exchange(state);
    // The poll thread sleeps while nothing plays: playback starting wakes it, and a stop gets one more poll.
    if (gui::GuiUpdate* gui = ownGui_ ? ownGui_.get() : gui::FindGuiUpdate()) {
        gui->Wake();
    }
    GetShowControl().SetPlayerIsPlaying(state == Playing);
    if (state == Stopped && previous != Stopped) {
        GetShowControl().OnPlaybackStopped();
    } else if (state == Playing && previous != Playing) {
        GetShowControl().GetShowData().GetCueTargets().GetSfxCueThread().ReleaseHeld();
    }
}

void Player::SetActiveSongNumber(const std::string& songNumber) { activeSongNumber_.Set(songNumber); }

double Player::ConvertTickIndexToSeconds(uint32_t tick) {
    return GetShowControl().GetTimeCodeSecondsPair(tick).first;
}

// --- Virtual operations ---

void Player::EnsureGuiIsCurrent() {
    // While playing, the poll thread keeps the display moving; otherwise it sleeps and one update
    // is made here.
    if (!IsPlaying()) {
        if (ownGui_ || gui::FindGuiUpdate()) {
            GetGuiUpdate().UpdateOnce();
        }
    }
}

double Player::GetElapsedSeconds() { return ConvertTickIndexToSeconds(GetShownTick_()); }

double Player::GetTotalDurationSeconds() { return ConvertTickIndexToSeconds(GetShowControl().GetEndTickIndex()); }

bool Player::GetOutputShouldRun() { return IsPlaying(); }

void Player::DoLoadSong_(const std::string& songNumber) {
    if (!GetShowControl().GetShowData().HasSong(songNumber)) {
        throw std::out_of_range("Song " + songNumber + " is not part of this show.");
    }
    // LoadSong takes no song number, so the active one has to be set before it. The check above
    // comes first so that an unknown song leaves the old number in place.
    SetActiveSongNumber(songNumber);
    GetShowControl().LoadSong();
    notify::callbackDispatcher.Notify(notify::names::songLoaded, nullptr);
    notify::guiDispatcher.SendSongLoaded(songNumber);
}

void Player::LoadSong(const std::string& songNumber) {
    std::lock_guard lock(GetTransportLock());
    // Checked again in DoLoadSong_, but here it comes before Stop, so asking for an unknown song
    // does not interrupt playback.
    if (!GetShowControl().GetShowData().HasSong(songNumber)) {
        throw std::out_of_range("Song " + songNumber + " is not part of this show.");
    }
    Stop();
    DoLoadSong_(songNumber);
    ResetPlayerNoFillBuffers();
    EnsureGuiIsCurrent();
}

bool Player::NextSong() {
    std::lock_guard lock(GetTransportLock());
    Stop();
    notify::guiDispatcher.SendPlaybackStopped();
    std::string next;
    try {
        next = ridu_ext::get_song_after(*ActiveChangeLogShared::Get(), activeSongNumber_.Get());
    } catch (const EndOfShow&) {
        // Already on the last song: it stays loaded and only the position changes.
        Seek(0);
        return true;
    }
    DoLoadSong_(next);
    ResetPlayerNoFillBuffers();
    EnsureGuiIsCurrent();
    return false;
}

void Player::Pause(bool) {
    std::lock_guard lock(GetTransportLock());
    if (!IsPlaying()) {
        return;
    }
    SetState(Paused);
    // Moves the show control to the tick on display, so that both agree on where the pause is.
    GetShowControl().Seek(GetShownTick_());
    notify::guiDispatcher.SendPlaybackPaused();
}

void Player::Fade(std::function<void()> done, float seconds) {
    notify::guiDispatcher.SendPlaybackFading();
    // Starts from the current fade gain, so a second Fade carries on from where the first had got
    // to instead of jumping back to 1.
    fade_.Start(fadeGain_.load(), 0.0, seconds,
                [this](double value) {
                    fadeGain_.store(CleanGain(value));
                    ApplyGain_();
                },
                [this, done = std::move(done)] {
                    // Set before done, so that done already sees GetIsFaded() as true. A cancelled
                    // ramp does not get here.
                    faded_.store(true);
                    if (done) {
                        done();
                    }
                });
}

void Player::FadeTo(std::function<void()> done, float seconds, float level) {
    // Moves the master gain and leaves the fade gain and faded_ alone. A level of 6 is cut to 4
    // before the ramp starts.
    fade_.Start(masterGain_.load(), CleanGain(level), seconds,
                [this](double value) {
                    masterGain_.store(CleanGain(value));
                    ApplyGain_();
                },
                std::move(done));
}

void Player::PreviousSong() {
    std::lock_guard lock(GetTransportLock());
    Stop();
    notify::guiDispatcher.SendPlaybackStopped();
    ShowControl& showControl = GetShowControl();
    const uint32_t start = showControl.GetStartTickIndex();
    const uint32_t fourQuarters = 4u * showControl.GetShowData().GetTicksPerQuarterNote();
    // With 480 ticks per quarter note and a start at 0, the limit is 1920: tick 1921 rewinds this
    // song, tick 1920 still goes to the previous one.
    if (start + fourQuarters < GetShownTick_()) {
        Seek(start);
        return;
    }
    std::string previous;
    try {
        previous = ridu_ext::get_song_before(*ActiveChangeLogShared::Get(), activeSongNumber_.Get());
    } catch (const StartOfShow&) {
        Seek(start);
        return;
    }
    DoLoadSong_(previous);
    ResetPlayerNoFillBuffers();
    EnsureGuiIsCurrent();
}

void Player::SetVolume(double volume) {
    masterGain_.store(CleanGain(volume));
    ApplyGain_();
}

// The converted gain is limited like any other: +20 dB becomes 10 and is stored as 4.
void Player::SetVolume(double volume, ridu_audio::VolumeType type) { SetVolume(ToLinear(volume, type)); }

// Master gain only, so a player that has faded out still reports the volume that was set.
double Player::GetVolume() { return masterGain_.load(); }

double Player::GetVolume(ridu_audio::VolumeType type) { return FromLinear(masterGain_.load(), type); }

void Player::Seek(uint32_t tick) {
    std::lock_guard lock(GetTransportLock());
    ShowControl& showControl = GetShowControl();
    // These two calls mark a seek as the user's. DoSeek_ leaves them out, so ChangeLogReloaded can
    // reposition without them.
    showControl.ResetCaesuraState(tick);
    showControl.ReceivedSeekFromUser();
    DoSeek_(tick);
}

void Player::SeekLeft() {
    uint32_t target;
    try {
        target = GetShowControl().GetSeekLeft();
    } catch (const NoNextMarker&) {
        target = GetShowControl().GetStartTickIndex();
    }
    Seek(target);
}

void Player::SeekRight() {
    uint32_t target;
    try {
        target = GetShowControl().GetSeekRight();
    } catch (const NoNextMarker&) {
        return;
    }
    Seek(target);
}

void Player::SeekToPreviousMeasure() {
    // Held from reading the shown position to the seek, so no other transport call under this lock
    // can move the player in between.
    std::lock_guard lock(GetTransportLock());
    const auto timing = GetShowControl().GetSongTiming();
    if (!timing) {
        return;
    }
    if (const auto tick = timing->PreviousBarTick(GetShownTick_())) {
        Seek(*tick);
    }
}

void Player::SeekToNextMeasure() {
    std::lock_guard lock(GetTransportLock());
    const auto timing = GetShowControl().GetSongTiming();
    if (!timing) {
        return;
    }
    if (const auto tick = timing->NextBarTick(GetShownTick_())) {
        Seek(*tick);
    }
}

void Player::SetAttaccaState(const std::string& songNumber, uint8_t) {
    ShowControl& showControl = GetShowControl();
    // A change to a song other than the loaded one needs no action here.
    if (showControl.GetSongNumber() == songNumber) {
        showControl.RefreshAttacca();
    }
}

uint32_t Player::GetMinStartTickIndex() { return 0; }

void Player::SetTempoScale(double scale) {
    userControls_.SetTempoScale(scale);
    // Lets a player that is not playing show the effect of the new setting at once.
    EnsureGuiIsCurrent();
}

void Player::SetTransposition(int halfSteps) {
    userControls_.SetTransposition(halfSteps);
    EnsureGuiIsCurrent();
}

void Player::PrepareForExit() { SetState(Stopped); }

void Player::Shutdown() {
    // Cancelled before the lock is taken: Cancel joins the ramp's thread, and a done callback
    // waiting for the transport lock would then never finish.
    fade_.Cancel();
    std::lock_guard lock(GetTransportLock());
    // Stored directly, so unlike SetState this neither wakes the updater nor tells the show
    // control.
    state_.store(Stopped);
}

void Player::Stop() {
    std::lock_guard lock(GetTransportLock());
    if (IsStopped()) {
        return;
    }
    SetState(Stopped);
    // The flag counts for one stop: reading it clears it. A call on an already stopped player
    // returns above and leaves it set.
    if (keepPosition_.exchange(false)) {
        return;
    }
    GetShowControl().Seek(GetShownTick_());
}

// Unlike Stop, resets even when already stopped, does not seek to the shown tick and leaves the
// keep-position flag as it is.
void Player::StopAndReset() {
    std::lock_guard lock(GetTransportLock());
    if (!IsStopped()) {
        SetState(Stopped);
    }
    ResetPlayerNoFillBuffers();
}

void Player::FlowControlExit() {
    if (GetShowControl().RequestFlowExit()) {
        EnsureGuiIsCurrent();
    }
}

void Player::Continue() {
    std::lock_guard lock(GetTransportLock());
    if (IsPaused()) {
        Play();
    } else if (IsPlaying() && GetShowControl().IsInVamp()) {
        FlowControlExit();
    }
}

void Player::SetTimeCodeCallback(std::function<void(double, double, double)> callback) {
    timeCodeCallback_ = std::move(callback);
}

void Player::SetFullFrameTimeCodeCallback(std::function<void(double)> callback) {
    // Calling an empty std::function throws, so the no-op lets DoSeek_ call it without a test.
    fullFrameCallback_ = callback ? std::move(callback) : [](double) {};
}

void Player::CancelFade(bool resetGain) {
    // The ramp is ended before the gain is reset; otherwise its last step could overwrite the 1.0.
    // Without resetGain the fade gain stays where the ramp left it.
    fade_.Cancel();
    if (resetGain) {
        fadeGain_.store(1.0);
        faded_.store(false);
        ApplyGain_();
    }
}

void Player::AbortRunningFade() {
    if (!fade_.IsRunning()) {
        return;
    }
    fade_.Cancel();
    // Read after Cancel, because the fade may have completed since the IsRunning test. A completed
    // fade keeps its gain of 0, also when the ramp just cancelled was a FadeTo.
    if (!faded_.load()) {
        fadeGain_.store(1.0);
        ApplyGain_();
    }
}

void Player::SetOutputDeviceUid(const char* uid) {
    const std::string value = uid ? uid : "";
    {
        // Covers only the copy. The hook runs after release, so an override can call
        // GetOutputDeviceUid, which takes this non-recursive mutex.
        std::lock_guard lock(deviceMutex_);
        deviceUid_ = value;
    }
    OnOutputDeviceUidChanged(value);
}

std::string Player::GetOutputDeviceUid() {
    std::lock_guard lock(deviceMutex_);
    return deviceUid_;
}

void Player::DoSeek_(uint32_t tick) {
    // The show control moves first, since the time code and the display are both meant to reflect
    // the new position.
    GetShowControl().Seek(tick);
    if (!IsPlaying()) {
        fullFrameCallback_(ConvertTickIndexToSeconds(tick));
    }
    EnsureGuiIsCurrent();
}

void Player::ResetPlayerNoFillBuffers() {
    ShowControl& showControl = GetShowControl();
    showControl.ResetControlVariables();
    if (ownGui_ || gui::FindGuiUpdate()) {
        GetGuiUpdate().ResetAndSeekToTickIndex(showControl.GetTickIndex());
    }
}

void Player::Play() {
    std::lock_guard lock(GetTransportLock());
    if (!IsPlaying()) {
        SetState(Playing);
    }
    notify::guiDispatcher.SendPlaybackStarted();
}

void Player::ChangeLogReloaded() {
    std::lock_guard lock(GetTransportLock());
    if (!IsPlaying()) {
        // Uses the show control's own tick, not the shown one, as that is the position kept across
        // the reload.
        DoSeek_(GetShowControl().GetTickIndex());
    }
}

void Player::ConductBeat() {}

std::recursive_mutex& Player::GetTransportLock() { return baseLock_; }

// --- Forwarders ---

bool Player::HasPendingCaesura() { return GetShowControl().HasPendingCaesura(); }

bool Player::CurrentSongIsAttacca() { return GetShowControl().CurrentSongIsAttacca(); }

void Player::GUINotifyCaesura() {
    ShowControl& showControl = GetShowControl();
    notify::guiDispatcher.SendCaesura(showControl.GetPendingCaesuraTickIndex());
    if (gui::GuiUpdate* gui = showControl.FindGuiUpdate()) {
        gui->MarkCaesuraShown();
    }
}

bool Player::GetJump() { return GetShowControl().GetJump(); }

void Player::ClearJump() { GetShowControl().ClearJump(); }

bool Player::GetJumpForVampRepeatOrCut() { return GetShowControl().GetJumpForVampRepeatOrCut(); }

bool Player::GetFermataCanceledCaesura() { return GetShowControl().GetFermataCanceledCaesura(); }

// --- Hooks ---

void Player::OnOutputGainChanged(double) {}

void Player::OnOutputDeviceUidChanged(const std::string&) {}

void Player::OnClickVolumeChanged(uint8_t) {}

void Player::SetClickVolume(uint8_t velocity) {
    velocity = std::min<uint8_t>(velocity, 127);
    // The hook runs only when the stored value changes: 200 is cut to 127, and does nothing if 127
    // was already set.
    if (clickVolume_.exchange(velocity) != velocity) {
        OnClickVolumeChanged(velocity);
    }
}

// Runs on the caller's thread or the ramp's. Master 0.5 with fade 0.5 gives the output 0.25 and
// reports 250.
void Player::ApplyGain_() {
    const double gain = GetOutputGain();
    OnOutputGainChanged(gain);
    notify::guiDispatcher.SendStatusVolume(static_cast<int>(std::lround(gain * 1000.0)));
}

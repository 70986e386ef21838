/*
 * Runs playback by coordinating a show control that produces MIDI buffers, an output that plays
 * them and a GUI updater that shows the position. A start primes the output's queue with
 * FillBuffers and then arms it; a seek during playback disarms, primes and arms again. playerLock_
 * guards the transport and is taken again by nested calls, so it must stay recursive. outputMutex_
 * guards the output_ pointer for callers without playerLock_; where both are needed, playerLock_
 * comes first.
 */
#include "ridu_midi_app_core/midi_player.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/midi_output_win32.h"
#include "ridu_midi_app_core/midi_app_gui_update.h"
#include "ridu_midi_app_core/midi_show_control.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/song_order.h"
#include "utilo/errors.h"

namespace {

// MIDI data bytes have seven bits, so 200 becomes 127.
uint8_t DataByte(uint8_t value) { return std::min<uint8_t>(value, 127); }

std::map<uint16_t, uint8_t> DataBytes(const std::map<uint16_t, uint8_t>& values) {
    std::map<uint16_t, uint8_t> clamped;
    for (const auto& [id, value] : values) {
        clamped.emplace(id, DataByte(value));
    }
    return clamped;
}

}  // namespace

MidiPlayer::MidiPlayer(const std::string& name) : Player(name) {
    // The updater is only created here; polling begins in StartPlayer_.
    SetOwnGuiUpdate(std::make_unique<gui::MidiAppGuiUpdate>(*this));
}

MidiPlayer::~MidiPlayer() { TearDown_(); }

// --- Lifecycle ---

void MidiPlayer::CreateMidiOutput(uint8_t portIndex, ridu_midi::MidiSinkFactory sinkFactory) {
    // An empty factory means the default sinks.
    if (!sinkFactory) {
        sinkFactory = ridu_midi::MakeDefaultMidiSinkFactory();
    }
    // The callbacks hold a bare this, so the output must be gone before the player is; TearDown_
    // sees to that through Shutdown.
    auto output = std::make_unique<ridu_midi::MidiOutputWin32>(
        portIndex, [this](ridu_midi::MidiBuffer& buffer) { GetMidiShowControl().FillMidiBuffer(buffer); },
        [this](uint32_t tick) { GetGuiUpdate().SendGuiUpdateWithTickIndex(tick); },
        [this] { NotifyOutputHasStopped(); }, [this] { SetConductorModeIdle(false); },
        [this](uint32_t tick) { return GetMidiShowControl().CheckCaesura(tick); }, GetMidiClock(), &playerLock_,
        std::move(sinkFactory));
    // A port that cannot be opened is reported but not fatal: the output is still installed and
    // plays on no device.
    if (!output->Initialize(portIndex)) {
        std::cerr << "MIDI output: port " << int(portIndex) << " is not available (" << output->GetFallbackReason()
                  << "); playing on no device." << std::endl;
    }
    output->SetOutputGain(GetOutputGain());
    const std::string device = GetOutputDeviceUid();
    if (!device.empty()) {
        output->SetAudioDeviceUid(device);
    }
    std::unique_ptr<ridu_midi::MidiOutput> previous;
    {
        // Both locks cover the exchange, so neither a transport call nor a query holding only
        // outputMutex_ sees it half done.
        std::lock_guard lock(playerLock_);
        std::lock_guard outputLock(outputMutex_);
        previous = std::move(output_);
        if (previous) {
            previous->DisarmPlayback();
        }
        output_ = std::move(output);
    }
    // The old output is destroyed after the locks are released, because its thread may be waiting
    // for playerLock_.
    previous.reset();
}

void MidiPlayer::StartPlayer_(unsigned guiPeriodMs) {
    // A second call would subscribe the callback twice.
    if (started_) {
        return;
    }
    started_ = true;
    GetMidiShowControl().SetGuiUpdate(&GetGuiUpdate());
    MidiShowControl* showControl = &GetMidiShowControl();
    notify::callbackDispatcher.AddCallback(this, notify::names::jumpToCaesura, [this, showControl](void* sender) {
        // The notification reaches every subscribed player. A null sender is accepted as meant for
        // all of them.
        if (sender != nullptr && sender != showControl) {
            return;  // another player's show control
        }
        // An exception must not escape into the dispatcher that runs this callback.
        try {
            ProcessJumpToCaesura();
        } catch (const std::exception& e) {
            std::cerr << "MidiPlayer: jumpToCaesura: " << e.what() << std::endl;
        }
    });
    GetMidiShowControl().StartListening();
    // A period of 0 leaves polling off; explicit UpdateOnce calls still work.
    if (guiPeriodMs > 0) {
        GetGuiUpdate().Start(guiPeriodMs);
    }
}

// Cuts off what can call into the player before the output is destroyed: first the notifications,
// then the GUI polling and a running fade. The flag makes the destructor's call do nothing after
// an earlier teardown.
void MidiPlayer::TearDown_() {
    if (tornDown_) {
        return;
    }
    tornDown_ = true;
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
    if (started_) {
        GetMidiShowControl().StopListening();
    }
    StopGuiUpdates();
    AbortRunningFade();
    // The qualified name avoids virtual dispatch, as this also runs from the destructor.
    MidiPlayer::Shutdown();
}

void MidiPlayer::Shutdown() {
    Player::Shutdown();
    std::unique_ptr<ridu_midi::MidiOutput> output;
    {
        // The output is taken out and disarmed under both locks but destroyed without them, so its
        // thread can finish. A later call finds no output and returns early.
        std::lock_guard lock(playerLock_);
        std::lock_guard outputLock(outputMutex_);
        output = std::move(output_);
        if (output) {
            output->DisarmPlayback();
        }
    }
    if (!output) {
        return;
    }
    StopGuiUpdates();
    // The output thread may be waiting for playerLock: it gives up now that the output is disarmed.
    StopClockDelivery_();
    output.reset();
}

void MidiPlayer::PrepareForExit() {
    // The output is told to prepare but stays in place; Shutdown is what destroys it.
    std::lock_guard lock(playerLock_);
    SetState(Stopped);
    if (output_) {
        output_->PrepareForExit();
    }
}

// --- Buffers ---

void MidiPlayer::FillBuffers() {
    std::lock_guard lock(playerLock_);
    if (!output_) {
        return;
    }
    std::unique_lock bufferLock(output_->GetBufferMutex());
    // An active output is consuming its queue, so it is left alone. Callers that want new buffers
    // during playback must call DisarmOutput_ first.
    if (output_->PlaybackIsActive()) {
        return;
    }
    MidiShowControl& showControl = GetMidiShowControl();
    // The generation tells whether the show control's position has been set anew since the last
    // priming.
    if (primed_ && primedGeneration_ == showControl.GetPositionGeneration()) {
        return;  // the queue already holds this position's buffers; priming again would skip ahead
    }
    // Buffers primed before were dropped: fill again from the position last set, not from where they ended.
    showControl.RewindToArmTickIndex();
    primed_ = false;
    output_->Seek(showControl.GetTickIndex());
    // The held buffer lock is handed over, so priming runs under the mutex that ArmPlayback also
    // takes.
    output_->PrimeBuffers(bufferLock);
    primed_ = true;
    primedGeneration_ = showControl.GetPositionGeneration();
    // Play compares this with the mode it is about to use.
    primedConductor_ = showControl.GetConductorMode();
}

void MidiPlayer::ArmPlayback() {
    std::lock_guard lock(playerLock_);
    if (!output_) {
        return;
    }
    // Priming runs under the buffer mutex, so none is in progress while it is held here.
    std::lock_guard bufferLock(output_->GetBufferMutex());
    // From here on playback uses up the queue, so it no longer stands for a primed position.
    primed_ = false;
    // The show control is armed first, because the output's callback asks it for buffers.
    GetMidiShowControl().ArmPlayback();
    output_->ArmPlayback();
}

void MidiPlayer::DisarmOutput_() {
    std::lock_guard lock(playerLock_);
    // Without this, FillBuffers would return early at an unchanged position and leave the queue as
    // it is.
    primed_ = false;
    if (output_) {
        output_->DisarmPlayback();
    }
}

// --- Transport ---

void MidiPlayer::Play() {
    std::lock_guard lock(playerLock_);
    if (!output_) {
        return;
    }
    // When already playing, only the notification below is sent again.
    if (!IsPlaying()) {
        SetState(Playing);
        songEnded_ = false;
        pausedAtCaesura_ = false;
        MidiShowControl& showControl = GetMidiShowControl();
        // Conducting needs a beat command and no caesura hit in autopilot; otherwise the clock
        // runs by itself.
        const bool conduct = GetHasConductBeat() && !showControl.GetHitCaesuraInAutoPilot();
        if (primed_ && primedConductor_ != conduct) {
            // The buffers were filled for the other mode (a caesura is stopped at in one and passed in the
            // other): fill them again for this one.
            showControl.SetConductorMode(conduct);
            // The position has not necessarily changed, so FillBuffers would otherwise take the
            // old buffers as still good.
            primed_ = false;
            FillBuffers();
        }
        ArmPlayback();
        if (conduct) {
            // The clock waits for the conductor's first beat.
            showControl.SendExpectsPickupBeat(0);
            GetGuiUpdate().UpdateOnce();
            notify::guiDispatcher.SendPlaybackStarted();
            return;
        }
        // Both conductor flags are cleared before the clock is set running continuously.
        showControl.SetConductorMode(false);
        showControl.SetConductorModeIdle(false);
        GetMidiClock().ContinuousMode();
    }
    notify::guiDispatcher.SendPlaybackStarted();
}

void MidiPlayer::Pause(bool) {
    std::lock_guard lock(playerLock_);
    if (!IsPlaying() || !output_) {
        return;
    }
    SetState(Paused);
    DisarmOutput_();
    MidiShowControl& showControl = GetMidiShowControl();
    showControl.ClearExpectsPickupBeat();
    // Buffers are filled ahead of what is heard, so the show control is moved back to the tick on
    // screen. Continuing then does not skip the part that was queued but not played.
    showControl.Seek(ShownTick_());
    if (output_) {
        output_->AllNotesOff();
    }
    DisarmOutput_();
    FillBuffers();
    notify::guiDispatcher.SendPlaybackPaused();
}

void MidiPlayer::Continue() {
    std::lock_guard lock(playerLock_);
    Player::Continue();
}

void MidiPlayer::Stop() {
    std::lock_guard lock(playerLock_);
    if (IsStopped()) {
        return;
    }
    SetState(Stopped);
    DisarmOutput_();
    // The flag serves one stop only: the position already set is kept, and the next stop seeks to
    // the shown tick again.
    if (GetKeepPositionOnStop()) {
        SetKeepPositionOnStop(false);
    } else {
        GetMidiShowControl().Seek(ShownTick_());
    }
    if (output_) {
        output_->AllNotesOff();
    }
    // The next Play starts from buffers of this position, not from what the output kept.
    FillBuffers();
}

// Unlike Stop, this does not keep the shown tick. Started at 0 and stopped with 5000 on screen,
// Stop seeks to 5000, while this returns to the arm tick.
void MidiPlayer::StopAndReset() {
    std::lock_guard lock(playerLock_);
    if (!IsStopped()) {
        SetState(Stopped);
        if (output_ && output_->PlaybackIsActive()) {
            DisarmOutput_();
            output_->AllNotesOff();
        }
    }
    ResetPlayer();
}

void MidiPlayer::ResetPlayer() {
    std::lock_guard lock(playerLock_);
    ResetPlayerNoFillBuffers();
    FillBuffers();
    EnsureGuiIsCurrent();
}

// The queue is left unprimed, so a caller that wants to start from here must fill the buffers, as
// ResetPlayer does.
void MidiPlayer::ResetPlayerNoFillBuffers() {
    std::lock_guard lock(playerLock_);
    MidiShowControl& showControl = GetMidiShowControl();
    showControl.ResetControlVariables();
    // The position last set, not where priming left the show control.
    GetGuiUpdate().ResetAndSeekToTickIndex(showControl.GetArmTickIndex());
    primed_ = false;
    if (output_) {
        output_->ResetMidiOutput();
    }
}

void MidiPlayer::EnsureGuiIsCurrent() {
    // During running playback the poll moves the display; when stopped, paused or idle under a
    // conductor it is updated here.
    if (!IsPlaying() || GetMidiShowControl().GetConductorModeIdle()) {
        GetGuiUpdate().UpdateOnce();
    }
}

bool MidiPlayer::DoLoadSongAndGetIsFinished_(const std::string& songNumber) {
    // Checked before anything changes, so an unknown number leaves the current song in place.
    if (!GetMidiShowControl().GetShowData().HasSong(songNumber)) {
        throw std::out_of_range("Song " + songNumber + " is not part of this show.");
    }
    songEnded_ = false;
    pausedAtCaesura_ = false;
    // LoadSong takes no argument, so the active number has to be set before it.
    SetActiveSongNumber(songNumber);
    GetMidiShowControl().LoadSong();
    notify::callbackDispatcher.Notify(notify::names::songLoaded, this);
    notify::guiDispatcher.SendSongLoaded(songNumber);
    // Loading completes within this call; failure is reported by an exception, not by false.
    return true;
}

void MidiPlayer::LoadSong(const std::string& songNumber) {
    std::lock_guard lock(playerLock_);
    // Tested here as well, so that an unknown number does not stop the playback under way.
    if (!GetMidiShowControl().GetShowData().HasSong(songNumber)) {
        throw std::out_of_range("Song " + songNumber + " is not part of this show.");
    }
    Stop();
    DoLoadSongAndGetIsFinished_(songNumber);
    ResetPlayer();
}

bool MidiPlayer::NextSong() {
    {
        std::lock_guard lock(playerLock_);
        Stop();
        notify::guiDispatcher.SendPlaybackStopped();
    }
    // std::lock takes both mutexes without a fixed order, so it cannot deadlock with a thread that
    // takes them the other way round.
    std::unique_lock playerLock(playerLock_, std::defer_lock);
    std::unique_lock baseLock(GetBaseLock(), std::defer_lock);
    std::lock(playerLock, baseLock);
    std::string next;
    try {
        next = ridu_ext::get_song_after(*ActiveChangeLogShared::Get(), GetActiveSongNumber().Get());
    } catch (const EndOfShow&) {
        // The base lock protects only the lookup of the following song and is released before
        // seeking or loading. At the end of the show the result is true and the position goes to
        // tick 0; after loading a song it is false.
        baseLock.unlock();
        Seek(0);
        return true;
    }
    baseLock.unlock();
    DoLoadSongAndGetIsFinished_(next);
    ResetPlayer();
    return false;
}

void MidiPlayer::PreviousSong() {
    std::lock_guard lock(playerLock_);
    Stop();
    notify::guiDispatcher.SendPlaybackStopped();
    MidiShowControl& showControl = GetMidiShowControl();
    const uint32_t start = showControl.GetStartTickIndex();
    // Four quarter notes into the song (1920 ticks at 480 per quarter) go back to its start.
    const uint32_t fourQuarters = 4u * showControl.GetShowData().GetTicksPerQuarterNote();
    // With a start of 10000 and 480 ticks per quarter the limit is 11920. A shown tick of 11921
    // returns to 10000, while 11920 still goes to the previous song.
    if (start + fourQuarters < ShownTick_()) {
        Seek(start);
        return;
    }
    std::string previous;
    try {
        previous = ridu_ext::get_song_before(*ActiveChangeLogShared::Get(), GetActiveSongNumber().Get());
    } catch (const StartOfShow&) {
        // The first song has none before it, so it restarts.
        Seek(start);
        return;
    }
    DoLoadSongAndGetIsFinished_(previous);
    ResetPlayer();
}

// Neither stops nor resets, so an armed output carries on into the next song. False means the show
// has no further song.
bool MidiPlayer::LoadNextSongAttacca() {
    std::string next;
    try {
        next = ridu_ext::get_song_after(*ActiveChangeLogShared::Get(), GetActiveSongNumber().Get());
    } catch (const EndOfShow&) {
        return false;
    }
    return DoLoadSongAndGetIsFinished_(next);
}

// --- Seeks ---

void MidiPlayer::Seek(uint32_t tick) {
    // The lock is held over the whole base call, here and in the seeks below, so no other
    // transport call comes in between.
    std::lock_guard lock(playerLock_);
    Player::Seek(tick);
}

void MidiPlayer::SeekLeft() {
    std::lock_guard lock(playerLock_);
    Player::SeekLeft();
}

void MidiPlayer::SeekRight() {
    std::lock_guard lock(playerLock_);
    Player::SeekRight();
}

void MidiPlayer::SeekToPreviousMeasure() {
    std::lock_guard lock(playerLock_);
    Player::SeekToPreviousMeasure();
}

void MidiPlayer::SeekToNextMeasure() {
    std::lock_guard lock(playerLock_);
    Player::SeekToNextMeasure();
}

void MidiPlayer::DoSeek_(uint32_t tick) {
    std::lock_guard lock(playerLock_);
    // RefreshPosition_ seeks only to rebuild the buffers, so it must not clear the flags that
    // record an ended song or a caesura pause.
    if (!refreshing_) {
        songEnded_ = false;
        pausedAtCaesura_ = false;
    }
    MidiShowControl& showControl = GetMidiShowControl();
    showControl.Seek(tick);
    // Without an output there is nothing to prime, but the show control has moved and the display
    // must follow.
    if (!output_) {
        EnsureGuiIsCurrent();
        return;
    }
    if (!IsPlaying()) {
        FillBuffers();
        GetFullFrameTimeCodeCallback()(ConvertTickIndexToSeconds(tick));
    } else if (showControl.GetConductorMode()) {
        // A conducted playback is primed and armed again, then waits for a pickup beat as after
        // Play.
        DisarmOutput_();
        FillBuffers();
        ArmPlayback();
        showControl.SendExpectsPickupBeat(0);
        GetFullFrameTimeCodeCallback()(ConvertTickIndexToSeconds(tick));
    } else {
        // The buffers primed for the old position must not play: prime again and go on at once.
        DisarmOutput_();
        FillBuffers();
        ArmPlayback();
        showControl.SetConductorMode(false);
        showControl.SetConductorModeIdle(false);
        GetMidiClock().ContinuousMode();
    }
    if (output_) {
        // Notes still sounding from the old position would not get their note-off, since its
        // buffers were dropped.
        output_->AllNotesOff();
    }
    EnsureGuiIsCurrent();
}

bool MidiPlayer::SeekToCaesuraStop() {
    std::lock_guard lock(playerLock_);
    if (!IsPlaying() || !GetMidiShowControl().HasPendingCaesura()) {
        return false;
    }
    // The stop is carried out at once, through the same handler that the output calls when it
    // stops by itself.
    DisarmOutput_();
    NotifyOutputHasStopped();
    return true;
}

// Two cases meet here. With a caesura pending, the player pauses and primes the buffers for going
// on; otherwise the song is over and the player stops.
void MidiPlayer::NotifyOutputHasStopped() {
    std::lock_guard lock(playerLock_);
    MidiShowControl& showControl = GetMidiShowControl();
    if (showControl.HasPendingCaesura()) {
        // Read before OnCaesuraStop, so the tick sent to the GUI does not depend on what that call
        // changes.
        const uint32_t caesura = showControl.GetPendingCaesuraTickIndex();
        showControl.OnCaesuraStop();
        SetState(Paused);
        pausedAtCaesura_ = true;
        GetGuiUpdate().UpdateOnce();
        notify::guiDispatcher.SendCaesura(caesura);
        GetGuiUpdate().MarkCaesuraShown();
        notify::guiDispatcher.SendPlaybackPaused();
        if (output_) {
            output_->AllNotesOff();
        }
        FillBuffers();
        return;
    }
    SetState(Stopped);
    // RefreshPosition_ uses this to go to the song's start instead of its end.
    songEnded_ = true;
    notify::callbackDispatcher.Notify(notify::names::stopped_at_end_of_song, this);
}

void MidiPlayer::ProcessJumpToCaesura() {
    std::lock_guard lock(playerLock_);
    MidiShowControl& showControl = GetMidiShowControl();
    // Only a conducted playback jumps (a stray notification must not arm a stopped output).
    if (!output_ || !IsPlaying() || !showControl.HasSong() || !showControl.GetConductorMode()) {
        return;
    }
    // The queue is primed again from the show control's arm tick, and playback is armed without
    // leaving the Playing state.
    DisarmOutput_();
    GetMidiShowControl().ResetGuiUpdate();
    FillBuffers();
    ArmPlayback();
}

// The tick on screen, which can lie behind the show control's own tick because buffers are filled
// in advance.
uint32_t MidiPlayer::ShownTick_() { return GetGuiUpdate().GetTickIndex(); }

bool MidiPlayer::GetSongEnded_() {
    std::lock_guard lock(playerLock_);
    return songEnded_;
}

void MidiPlayer::ChangeLogReloaded() {
    std::lock_guard lock(playerLock_);
    // A running playback is not disturbed; otherwise the position is set again so that the buffers
    // are made from the new data.
    if (!IsPlaying()) {
        RefreshPosition_(GetMidiShowControl().GetTickIndex());
    }
}

// Seeks to the current place so that primed buffers take up a changed program, mute, tempo or
// transposition. An ended song goes to its start and a caesura pause to the arm tick, even when a
// tick was passed in.
void MidiPlayer::RefreshPosition_(std::optional<uint32_t> at) {
    std::lock_guard lock(playerLock_);
    MidiShowControl& showControl = GetMidiShowControl();
    uint32_t target = at ? *at : ShownTick_();
    if (songEnded_) {
        target = showControl.GetStartTickIndex();
    } else if (pausedAtCaesura_ && IsPaused()) {
        target = showControl.GetArmTickIndex();
    }
    refreshing_ = true;
    try {
        Seek(target);
    } catch (...) {
        // Left set, the flag would make later seeks keep outdated song-end and caesura marks.
        refreshing_ = false;
        throw;
    }
    refreshing_ = false;
}

// --- Queries ---

double MidiPlayer::GetElapsedSeconds() { throw utilo::NotImplementedError("GetElapsedSeconds is not implemented"); }

double MidiPlayer::GetTotalDurationSeconds() {
    throw utilo::NotImplementedError("GetTotalDurationSeconds is not implemented");
}

ShowControl& MidiPlayer::GetShowControl() { return GetMidiShowControl(); }

bool MidiPlayer::GetOutputShouldRun() { return GetPlaybackIsArmed(); }

bool MidiPlayer::GetPlaybackIsArmed() {
    // Only outputMutex_ is taken, so the query does not wait for a long transport call.
    std::lock_guard lock(outputMutex_);
    return output_ && output_->PlaybackIsActive();
}

uint32_t MidiPlayer::GetOutputTickIndex() {
    {
        // The lock ends before the show control is asked, so the fallback does not run under it.
        std::lock_guard lock(outputMutex_);
        if (output_) {
            return output_->GetTickIndex();
        }
    }
    return GetMidiShowControl().GetTickIndex();
}

// The player keeps ownership. The pointer outlives the lock, so whoever uses it must hold
// playerLock_ to keep the output from being replaced or shut down.
ridu_midi::MidiOutput* MidiPlayer::GetMidiOutput() {
    std::lock_guard lock(outputMutex_);
    return output_.get();
}

std::pair<std::string, std::string> MidiPlayer::GetTrackManuAndSubType(uint16_t trackId) {
    std::lock_guard lock(outputMutex_);
    return output_ ? output_->GetTrackManuAndSubType(trackId) : std::pair<std::string, std::string>();
}

void MidiPlayer::AllNotesOff() {
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->AllNotesOff();
    }
}

// --- Mix and live controls ---

void MidiPlayer::SetTrackVolume(uint16_t trackId, uint8_t volume) {
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->SetTrackVolume(trackId, DataByte(volume));
    }
}

void MidiPlayer::SetTrackPan(uint16_t trackId, uint8_t pan) {
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->SetTrackPan(trackId, DataByte(pan));
    }
}

void MidiPlayer::SetAllTracksVolume(const std::map<uint16_t, uint8_t>& volumes) {
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->SetAllTracksVolume(DataBytes(volumes));
    }
}

void MidiPlayer::SetAllTracksPan(const std::map<uint16_t, uint8_t>& pans) {
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->SetAllTracksPan(DataBytes(pans));
    }
}

void MidiPlayer::SetTrackProgramId(uint16_t trackId, uint8_t program) {
    std::lock_guard lock(playerLock_);
    {
        // outputMutex_ is released before RefreshPosition_, whose seek can reach code that takes
        // it again.
        std::lock_guard outputLock(outputMutex_);
        if (!output_) {
            return;
        }
        output_->SetTrackProgramId(trackId, DataByte(program));
    }
    // The show control is told as well, so the choice does not rest with the present output alone.
    GetMidiShowControl().SetUserProgramChange(trackId, DataByte(program));
    if (!IsPlaying()) {
        RefreshPosition_();
    }
}

void MidiPlayer::SetAllTracksProgramId(const std::map<uint16_t, uint8_t>& programs) {
    const std::map<uint16_t, uint8_t> clamped = DataBytes(programs);
    MidiShowControl& showControl = GetMidiShowControl();
    showControl.FollowMidiProgramChanges();
    // Given after FollowMidiProgramChanges, so these programs have the last word.
    showControl.SetUserProgramChanges(clamped);
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->SetAllTracksProgramId(clamped);
    }
}

void MidiPlayer::SetTrackIsMuted(uint16_t trackId, bool muted) {
    std::lock_guard lock(playerLock_);
    if (!GetMidiOutput()) {
        return;
    }
    MidiShowControl& showControl = GetMidiShowControl();
    showControl.SetTrackIsMuted(trackId, muted);
    if (muted) {
        {
            std::lock_guard outputLock(outputMutex_);
            if (output_) {
                // Ends the notes of the track that are already sounding.
                output_->SendAllNotesOff(trackId);
            }
        }
        if (IsPlaying()) {
            showControl.SendAllNotesOffForMutedTracks();
        }
    }
    if (!IsPlaying()) {
        // Buffers primed while stopped or paused were made with the old mute state.
        RefreshPosition_();
    }
}

void MidiPlayer::SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack) {
    std::lock_guard lock(playerLock_);
    if (!GetMidiOutput()) {
        return;
    }
    MidiShowControl& showControl = GetMidiShowControl();
    showControl.SetMutedTracks(mutedByTrack);
    {
        std::lock_guard outputLock(outputMutex_);
        for (const auto& [trackId, muted] : mutedByTrack) {
            // Entries set to false need no note-off.
            if (muted && output_) {
                output_->SendAllNotesOff(trackId);
            }
        }
    }
    if (IsPlaying()) {
        showControl.SendAllNotesOffForMutedTracks();
    } else {
        RefreshPosition_();
    }
}

void MidiPlayer::SetTempoScale(double scale) {
    std::lock_guard lock(playerLock_);
    const double before = GetUserControls().GetTempoScale();
    GetUserControls().SetTempoScale(scale);
    // Read back instead of using the argument, so the ratio follows the scale actually stored.
    const double after = GetUserControls().GetTempoScale();
    if (IsPlaying()) {
        // Every clock, the one sounding and those scheduled ahead, keeps its own tempo under the new scale.
        if (GetMidiOutput() && before > 0 && after > 0) {
            // Going from 1.0 to 2.0 gives a factor of 0.5: each clock lasts half as long. The test
            // above rules out a division by zero.
            GetMidiClock().ScaleClockTime(before / after);
        }
    } else {
        RefreshPosition_();
    }
}

void MidiPlayer::SetTransposition(int halfSteps) {
    std::lock_guard lock(playerLock_);
    GetUserControls().SetTransposition(halfSteps);
    if (!IsPlaying()) {
        RefreshPosition_();
    }
}

void MidiPlayer::IncreaseTempo() {
    GetUserControls().IncreaseTempo();
    GetGuiUpdate().UpdateOnce();
}

void MidiPlayer::DecreaseTempo() {
    GetUserControls().DecreaseTempo();
    GetGuiUpdate().UpdateOnce();
}

void MidiPlayer::SetTimeCodeCallback(std::function<void(double, double, double)> callback) {
    Player::SetTimeCodeCallback(callback);
    // The base was given the callback first, because it is moved from below.
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->SetTimeCodeCallback(std::move(callback));
    }
}

// --- Conductor ---

void MidiPlayer::SetHasConductBeat(bool hasConductBeat) { hasConductBeat_.store(hasConductBeat); }

// An atomic flag, so the MIDI input thread can change it without waiting for playerLock_; Play
// reads it when it starts.
bool MidiPlayer::GetHasConductBeat() const { return hasConductBeat_.load(); }

void MidiPlayer::SetConductorMode(bool conductorMode) { GetMidiShowControl().SetConductorMode(conductorMode); }

void MidiPlayer::SetConductorModeIdle(bool idle) { GetMidiShowControl().SetConductorModeIdle(idle); }

bool MidiPlayer::GetConductorMode() { return GetMidiShowControl().GetConductorMode(); }

bool MidiPlayer::GetConductorModeIdle() { return GetMidiShowControl().GetConductorModeIdle(); }

bool MidiPlayer::IsWaitingForConductor() { return GetMidiShowControl().IsWaitingForConductor(); }

void MidiPlayer::SetHighSpeed() { GetMidiShowControl().SetHighSpeed(); }

void MidiPlayer::ConductBeat() {
    // Without an output a beat is ignored.
    if (GetMidiOutput()) {
        GetMidiClock().ConductBeat();
    }
}

// --- Hooks ---

void MidiPlayer::OnOutputGainChanged(double gain) {
    std::lock_guard lock(outputMutex_);
    // With no output there is nothing to do: CreateMidiOutput applies the stored gain to the next
    // one.
    if (output_) {
        output_->SetOutputGain(gain);
    }
}

void MidiPlayer::OnOutputDeviceUidChanged(const std::string& uid) {
    std::lock_guard lock(outputMutex_);
    if (output_) {
        output_->SetAudioDeviceUid(uid);
    }
}

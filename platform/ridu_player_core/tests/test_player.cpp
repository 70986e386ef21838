/*
 * Drives MIDI playback by filling the output's buffers one clock step at a time. The output calls
 * back into FillMidiBuffer, which moves the song position with AdvanceClock and then queues the
 * stream events up to the new position, so that position runs ahead of what is heard by the
 * buffers already filled. The transport methods share a recursive player lock and follow one
 * order: disarm, reposition, prime buffers, then arm the clock and the output. A caesura or the
 * end of a song comes back through NotifyOutputHasStopped, which sets the paused or stopped state.
 */
#include "test_player.h"

#include <iostream>
#include <limits>

#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/fake_midi_input.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/engine_reports.h"
#include "ridu_player_core/gui_update.h"
#include "ridu_player_core/song_order.h"

namespace engine_test {

// --- TestShowControl ---

TestShowControl::TestShowControl(ActiveSongNumber& song, ridu_midi::ShowData& show, ridu_midi::MidiClock& clock,
                                 ridu_midi::MidiStreamCollection& streams, HowToPlayWithMidiClock& howToPlay,
                                 ridu_midi::UserControls& userControls, std::function<bool()> attacca,
                                 std::function<bool()> seekCaesura)
    : ShowControl(song, show),
      clock_(clock),
      streams_(streams),
      howToPlay_(howToPlay),
      userControls_(userControls),
      attacca_(std::move(attacca)),
      seekCaesura_(std::move(seekCaesura)) {}

// Rounding down puts the end on the clock grid, the same grid AdvanceClock steps along when it
// compares the position with this value.
uint32_t TestShowControl::GetEndTickIndex() {
    return howToPlay_.RoundDownToNearestClock(ShowControl::GetEndTickIndex());
}

// The base call comes first because GetSongNumber and GetTickIndex must already describe the new
// song when its stream is looked up.
void TestShowControl::LoadSong() {
    ShowControl::LoadSong();
    {
        std::lock_guard lock(GetShowControlLock());
        stream_ = &streams_.GetStream(GetSongNumber());
        stream_->Seek(GetTickIndex());
    }
    // The qualified call bypasses this class's Seek, so loading a song does not run the caesura
    // handler.
    ShowControl::Seek(GetStartTickIndex());
}

void TestShowControl::FinishLoadingSongLog_() { clock_.SetClockGrid(howToPlay_.GetClockGrid()); }

void TestShowControl::OnPositionSet_(uint32_t tick) {
    // stream_ stays null until the first LoadSong, and the position may be set before that.
    if (stream_) {
        stream_->Seek(tick);
    }
    lastBufferTick_ = tick;
}

// A false result from the base is passed on after the caesura has been dealt with. The player's
// handler stops the output and returns true while playing; when it returns false nothing was
// playing, and the caesura is ended here instead.
bool TestShowControl::Seek(uint32_t tick) {
    if (ShowControl::Seek(tick)) {
        return true;
    }
    if (!seekCaesura_()) {
        OnCaesuraStop();
    }
    return false;
}

// The caller must hold the lock. The timing is refreshed and copied into locals while it is held,
// then the lock is released around the clock call and taken again, so the caller must expect that
// shared state could have changed on return.
void TestShowControl::SetJump(uint32_t tick, const utilo::LockInterface& lock, bool notifyGui) {
    ShowControl::SetJump(tick, lock, notifyGui);
    stream_->Seek(tick);
    howToPlay_.UpdateClockTime();
    howToPlay_.UpdateClocksPerClick();
    const int clocksPerClick = howToPlay_.GetClocksPerClick();
    const double clockTime = howToPlay_.GetClockTime();
    const int clockNumber = howToPlay_.GetClockNumberAtTickIndex(tick);
    const uint32_t preJump = GetPreJumpTickIndex();
    lock.Unlock();
    clock_.SetTickIndex(tick, clockNumber, howToPlay_.GetClockGrid(), clocksPerClick, clockTime, preJump);
    lock.Lock();
}

// Returns the tick aligned with the clock, which AdvanceClock then takes as the new position. The
// clock is told outside the lock, from values copied under it.
uint32_t TestShowControl::ProcessCaesura(uint32_t tick) {
    double clockTime = 0;
    int value = 0;
    uint32_t aligned = 0;
    {
        std::lock_guard lock(GetShowControlLock());
        aligned = GetCaesuraTickIndexAlignedWithClock(tick);
        howToPlay_.GetCaesuraResumeParams(tick, clockTime, value);
    }
    clock_.SetCaesura(aligned, clockTime, value);
    return aligned;
}

// Moves the position by one step and returns false once the end of the song is reached. A step of
// 0 means one clock of the grid; another value is the distance left after stopping at an event
// inside that clock. Jumps, repeat searches and such events restart the loop, which begins again
// from the current position.
bool TestShowControl::AdvanceClock(uint32_t step) {
    const ridu_midi::ClockGrid grid = howToPlay_.GetClockGrid();
    for (int iteration = 0;; ++iteration) {
        // Guards against events that keep sending the loop round without the position ever
        // settling.
        if (iteration > 10000) {
            throw std::logic_error("The advance found no end.");
        }
        ProcessLoopEventsAtCurrentTickIndex();
        std::unique_lock lock(GetShowControlLock());
        uint32_t current = GetTickIndex();
        const uint32_t end = GetEndTickIndex();
        if (current >= end) {
            // The position is put on the clock found from the end, so it lies at or past the
            // song's last step before the caller drains the stream.
            const uint32_t after = howToPlay_.GetNextClockTickIndex(end).second;
            SetTickIndex(after);
            howToPlay_.SetTickIndex(after);
            return false;
        }
        uint32_t target = step ? current + step : grid.Advance(current);
        LoopEventList& loops = GetLoopEventList();
        if (!loops.IsEmpty()) {
            LoopEvent& first = loops.GetFirstLoopEvent();
            // A loop event strictly between the position and the target would be stepped over. One
            // exactly at the current tick was already handled at the top of the loop.
            if (first.tickIndex != current && first.tickIndex < target) {
                bool expired = false;
                if (first.type == 'M') {
                    expired = true;
                } else {
                    const auto [onClock, clockTick] = howToPlay_.GetNextClockTickIndex(first.tickIndex);
                    if (onClock) {
                        const uint32_t next = howToPlay_.GetNextClockTickIndex(current + 1).second;
                        SetTickIndex(next);
                        howToPlay_.SetTickIndex(next);
                        expired = true;
                    } else {
                        // first is a reference into the list, so this moves the stored event to a
                        // clock position, where a later pass can meet it.
                        first.tickIndex = clockTick;
                    }
                }
                if (expired) {
                    // The lock is dropped for the two calls below. They may change the list and
                    // the position, so first is not used after this, and current and target are
                    // computed again if the expiry flag is set.
                    lock.unlock();
                    DoExpireFermata();
                    ProcessLoopEventsAtCurrentTickIndex();
                    lock.lock();
                    if (GetPostExpiryFlag()) {
                        current = GetTickIndex();
                        target = step ? current + step : grid.Advance(current);
                    }
                }
            }
        }
        lock.unlock();
        const ControlEventSearchResult result = FindNextControlEventOnAdvance(current, target);
        if (result.caesuraReached) {
            const uint32_t at = ProcessCaesura(current);
            SetTickIndex(at);
            return true;
        }
        if (result.jumpPending) {
            // SetJump needs the lock held and releases it for a moment through the reference built
            // here. After the jump the loop starts over from the new position, unless a caesura is
            // pending there.
            lock.lock();
            FindNextControlEventOnSeek(result.targetTick, false);
            utilo::LockReference<std::recursive_mutex> held(lock);
            SetJump(result.targetTick, held, false);
            if (HasPendingCaesura()) {
                const uint32_t at = GetTickIndex();
                lock.unlock();
                SetTickIndex(ProcessCaesura(at));
                return true;
            }
            continue;
        }
        if (result.advanceAgain) {
            continue;
        }
        // Stops at an event inside the step and keeps the remainder. With current 100, target 110
        // and an event at 104, the position becomes 104 and step becomes 6, so the next pass aims
        // for 110 again.
        if (result.stopAtEvent && result.targetTick > current && result.targetTick < target) {
            SetTickIndex(result.targetTick);
            lock.lock();
            howToPlay_.SetTickIndex(result.targetTick);
            lock.unlock();
            step = target - result.targetTick;
            continue;
        }
        lock.lock();
        SetTickIndex(target);
        howToPlay_.SetTickIndex(target);
        return true;
    }
}

// Fills one buffer: advance the position, pick the way to queue events for the situation, then
// stamp the buffer with its start tick, clock number and time code. A song must be loaded, or this
// throws.
void TestShowControl::FillMidiBuffer(ridu_midi::MidiBuffer& buffer) {
    if (HasPendingCaesura()) {
        return;  // the output treats a buffer without data as a stop
    }
    uint32_t start = GetTickIndex();
    bool attacca = false;
    if (!stream_) {
        throw std::logic_error("No song is loaded.");
    }
    bool more = AdvanceClock(0);
    if (!more) {
        const int transposition = [&] {
            std::lock_guard lock(GetShowControlLock());
            return howToPlay_.GetTranspositionValue();
        }();
        // The largest tick as limit drains what is left of the song. This has to happen before
        // attacca_ runs, because loading the next song points stream_ at another stream.
        stream_->EnqueueEvents(std::numeric_limits<uint32_t>::max(), transposition, buffer, false);
        stream_->AllNotesOff(transposition, buffer);
        // attacca_ is called only if the current song asks for it, and it returns false when no
        // song follows. Either way out marks this as the last buffer.
        if (!CurrentSongIsAttacca() || !attacca_()) {
            buffer.SetTickIndex(start);
            buffer.SetIsLastBuffer(true);
            buffer.SetHasData(true);
            return;
        }
        // The position now belongs to the next song, so the start read earlier no longer applies.
        start = GetTickIndex();
        more = AdvanceClock(0);
        attacca = true;
    }
    if (HasPendingCaesura()) {
        // Remembers the start of the buffer before this one, the tick at which CheckCaesura will
        // report the caesura. The second advance then gives this buffer its content; if the
        // caesura is still pending on the next call, that buffer is left without data.
        caesuraBufferTick_ = lastBufferTick_;
        more = AdvanceClock(0);
        if (!more) {
            buffer.SetIsLastBuffer(true);
            buffer.SetHasData(true);
            return;
        }
    }
    const bool jump = GetJump();
    ClearJump();
    std::pair<int, int> transposition;
    {
        std::lock_guard lock(GetShowControlLock());
        transposition = howToPlay_.GetTranspositionPair();
    }
    const uint32_t tick = GetTickIndex();
    // The order of the cases matters: an attacca wins over a first buffer, and both win over a
    // changed transposition. The plain case needs equal transposition values and no jump; what
    // remains goes through the variant with persistence.
    if (attacca) {
        stream_->EnqueueAttacca(tick, transposition.first, buffer);
    } else if (buffer.GetIsFirstBuffer()) {
        stream_->EnqueueInitialEvents(tick, transposition.second, buffer);
    } else if (userControls_.GetTranspositionChanged()) {
        stream_->EnqueueEvents(tick, transposition.first, buffer, true);
    } else if (transposition.first == transposition.second && !jump) {
        stream_->EnqueueEvents(tick, transposition.first, buffer, false);
    } else {
        stream_->EnqueueEventsWithPersistence(tick, transposition.first, transposition.second, buffer, jump);
    }
    // After a jump the buffer starts at the jump target, not where the advance began. If the
    // position was 960 and jumped to 480 before stepping to 500, the buffer starts at 480.
    const uint32_t bufferStart = jump ? GetLastJumpTargetTickIndex() : start;
    buffer.SetTickIndex(bufferStart);
    lastBufferTick_ = bufferStart;
    {
        std::lock_guard lock(GetShowControlLock());
        buffer.SetClockNumber(howToPlay_.GetClockNumberAtTickIndex(bufferStart));
        buffer.SetClocksPerClick(howToPlay_.GetClocksPerClickAtTickIndex(bufferStart));
    }
    const auto [seconds, next] = GetTimeCodeSecondsPair(bufferStart);
    buffer.SetTimeCodeSeconds(seconds);
    buffer.SetNextTimeCodeSeconds(next);
    SetClockFractions(bufferStart, buffer);
    // The range ends one tick early because the next buffer starts at tick: a buffer from 480 to
    // 500 triggers 480 to 499. The comparison also keeps tick - 1 from wrapping at zero.
    if (GetOscFlag() && tick > bufferStart) {
        TriggerOsc_(bufferStart, tick - 1, 0);
    }
    buffer.SetHasData(true);
}

// The pending check is needed because caesuraBufferTick_ keeps its old value, or its initial 0,
// when no caesura is waiting.
bool TestShowControl::CheckCaesura(uint32_t tick) { return HasPendingCaesura() && tick == caesuraBufferTick_; }

void TestShowControl::ArmPlayback() {
    uint32_t tick;
    int clocksPerClick;
    double clockTime;
    int clockNumber;
    {
        std::lock_guard lock(GetShowControlLock());
        tick = GetLastSeekTickIndex();  // where the primed buffers start; the position is a prefill ahead
        clocksPerClick = howToPlay_.GetClocksPerClickAtTickIndex(tick);
        clockTime = howToPlay_.GetClockTimeAtTickIndex(tick);
        clockNumber = howToPlay_.GetClockNumberAtTickIndex(tick);
    }
    clock_.ArmPlayback(howToPlay_.GetClockGrid(), clocksPerClick, clockTime, tick, clockNumber);
}

// --- TestPlayer ---

TestPlayer::TestPlayer(ridu_midi::ShowData& show, const ridu::PlayerOptions& options) : Player("test player") {
    // Built in order of dependence: the timing helper refers to the clock, the show control to
    // both and to the streams, and the output's callbacks to the show control.
    clock_ = options.clockFactory ? options.clockFactory() : std::make_unique<ridu_midi::ManualMidiClock>();
    for (const auto& song : show.GetSongs()) {
        streams_.AddStream(song->GetSongNumber(), ridu_midi::MidiStream::FromSmf(song->GetSmf()));
    }
    howToPlay_ = std::make_unique<HowToPlayWithMidiClock>(show, GetUserControls(), *clock_);
    showControl_ = std::make_unique<TestShowControl>(
        GetActiveSongNumber(), show, *clock_, streams_, *howToPlay_, GetUserControls(),
        [this] { return LoadNextSongAttacca_(); },
        [this] {
            // Returning false tells TestShowControl::Seek to end the caesura itself.
            if (!IsPlaying()) {
                return false;
            }
            output_->DisarmPlayback();
            NotifyOutputHasStopped();
            return true;
        });
    clock_->SetHitCaesuraCallback([](uint32_t) { notify::callbackDispatcher.Notify(notify::names::hit_caesura); });
    clock_->SetStatusPulseCallback([this] {
        notify::callbackDispatcher.Notify(notify::names::statusPulse);
        GetTempoReporter().OnPulse(clock_->Now());
    });
    ridu_engine::ReportProgramsOnBus(streams_);
    output_ = std::make_unique<ridu_midi::MidiOutput>(
        0, [this](ridu_midi::MidiBuffer& buffer) { showControl_->FillMidiBuffer(buffer); },
        [this](uint32_t tick) { GetGuiUpdate().SendGuiUpdateWithTickIndex(tick); },
        [this] { NotifyOutputHasStopped(); }, [] {}, [this](uint32_t tick) { return showControl_->CheckCaesura(tick); },
        *clock_, &playerLock_, options.sinkFactory ? options.sinkFactory : ridu_midi::MakeNullMidiSinkFactory());
    output_->Initialize(0);
    output_->SetChannelIsDrum(static_cast<uint8_t>(ridu_engine::kClickTrackId), true);
    auto update = std::make_unique<gui::GuiUpdate>(*this, nullptr);
    // The raw pointer stays valid after the move below, since moving a unique_ptr changes the
    // owner and not the object's address.
    showControl_->SetGuiUpdate(update.get());
    SetOwnGuiUpdate(std::move(update));
    if (options.guiUpdatePeriodMs > 0) {
        GetGuiUpdate().Start(options.guiUpdatePeriodMs);
    }
}

TestPlayer::~TestPlayer() {
    StopGuiUpdates();
    if (output_) {
        output_->DisarmPlayback();
    }
    output_.reset();  // before the clock it plays on
}

// Primes from the show control's position, and does nothing while playback is active. Callers that
// want fresh buffers must therefore disarm the output first.
void TestPlayer::FillBuffers_() {
    if (!output_) {
        return;
    }
    std::unique_lock lock(output_->GetBufferMutex());
    if (!output_->PlaybackIsActive()) {
        output_->Seek(showControl_->GetTickIndex());
        output_->PrimeBuffers(lock);
    }
}

// Holding the buffer mutex across both calls keeps the clock and the output armed for the same
// start. output_ must exist; the callers check it.
void TestPlayer::ArmPlayback_() {
    std::lock_guard lock(output_->GetBufferMutex());
    showControl_->ArmPlayback();
    output_->ArmPlayback();
}

// Starts from buffers primed earlier by a load, pause, stop or seek. When already playing, it just
// sends the notification again.
void TestPlayer::Play() {
    std::lock_guard lock(playerLock_);
    if (!output_) {
        return;
    }
    if (!IsPlaying()) {
        SetState(Playing);
        ArmPlayback_();
        clock_->ContinuousMode();
    }
    notify::guiDispatcher.SendPlaybackStarted();
}

void TestPlayer::Pause(bool) {
    std::lock_guard lock(playerLock_);
    if (!IsPlaying() || !output_) {
        return;
    }
    SetState(Paused);
    output_->DisarmPlayback();
    // The show control is ahead by the filled buffers, so it is taken back to the tick shown in
    // the GUI before the buffers are primed again.
    showControl_->ShowControl::Seek(GetGuiUpdate().GetTickIndex());
    output_->AllNotesOff();
    FillBuffers_();
    notify::guiDispatcher.SendPlaybackPaused();
}

void TestPlayer::Stop() {
    std::lock_guard lock(playerLock_);
    if (IsStopped() || !output_) {
        return;
    }
    SetState(Stopped);
    output_->DisarmPlayback();
    if (!GetKeepPositionOnStop()) {
        showControl_->ShowControl::Seek(GetGuiUpdate().GetTickIndex());
    }
    // The request to keep the position holds for one stop and is cleared here.
    SetKeepPositionOnStop(false);
    output_->AllNotesOff();
    FillBuffers_();
}

void TestPlayer::LoadSong(const std::string& songNumber) {
    std::lock_guard lock(playerLock_);
    Player::LoadSong(songNumber);
    // The click track must be in the stream before the buffers are primed, or they would be filled
    // without it.
    RefreshClickTrack();
    FillBuffers_();
}

// The click volume is built into the track, so a change of volume means replacing the whole track.
// Nothing happens without timing or a stream for the song.
void TestPlayer::RefreshClickTrack() {
    const auto timing = showControl_->GetSongTiming();
    if (timing && streams_.HasStream(timing->GetSongNumber())) {
        streams_.GetStream(timing->GetSongNumber())
            .ReplaceTrack(ridu_engine::ClickTrackInfo(), ridu_engine::MakeClickTrack(*timing, GetClickVolume()));
    }
}

void TestPlayer::OnClickVolumeChanged(uint8_t) { RefreshClickTrack(); }

void TestPlayer::DoSeek_(uint32_t tick) {
    std::lock_guard lock(playerLock_);
    showControl_->Seek(tick);
    if (!output_) {
        return;
    }
    // The state is read after the seek on purpose: a seek that meets a caesura can stop the output
    // and leave the player paused, and playback must then not be armed again.
    if (IsPlaying()) {
        output_->DisarmPlayback();
        FillBuffers_();
        ArmPlayback_();
        clock_->ContinuousMode();
    } else {
        FillBuffers_();
        GetFullFrameTimeCodeCallback()(ConvertTickIndexToSeconds(tick));
    }
    output_->AllNotesOff();
    EnsureGuiIsCurrent();
}

void TestPlayer::ResetPlayerNoFillBuffers() {
    Player::ResetPlayerNoFillBuffers();
    if (output_) {
        output_->ResetMidiOutput();
    }
}

void TestPlayer::SetTempoScale(double scale) {
    const double before = GetUserControls().GetTempoScale();
    GetUserControls().SetTempoScale(scale);
    if (IsPlaying()) {
        // Clock time is inversely proportional to tempo: going from scale 1.0 to 2.0 gives a
        // factor of 0.5. The new scale is read back, so the factor matches the stored value.
        clock_->ScaleClockTime(before / GetUserControls().GetTempoScale());
    }
    EnsureGuiIsCurrent();
}

void TestPlayer::SetTransposition(int halfSteps) {
    GetUserControls().SetTransposition(halfSteps);
    if (!IsPlaying()) {
        // Buffers primed while idle hold the old transposition, so a seek to the tick already
        // shown is used to renew them. During playback FillMidiBuffer picks up the change.
        Seek(GetGuiUpdate().GetTickIndex());
    }
    EnsureGuiIsCurrent();
}

void TestPlayer::Shutdown() {
    Player::Shutdown();
    std::unique_ptr<ridu_midi::MidiOutput> output;
    {
        std::lock_guard lock(playerLock_);
        if (output_) {
            output_->DisarmPlayback();
        }
        // The output is taken out under the lock but destroyed after it is released, because its
        // stop callback takes the same lock. From then on output_ is null, and the transport
        // methods return early or skip it.
        output = std::move(output_);
    }
    output.reset();
}

void TestPlayer::ConductBeat() { clock_->ConductBeat(); }

void TestPlayer::NotifyOutputHasStopped() {
    std::lock_guard lock(playerLock_);
    if (showControl_->HasPendingCaesura()) {
        // The tick is read before OnCaesuraStop ends the caesura. That call must also precede
        // FillBuffers_, since FillMidiBuffer supplies no data while a caesura is pending.
        const uint32_t caesura = showControl_->GetPendingCaesuraTickIndex();
        showControl_->OnCaesuraStop();
        SetState(Paused);
        GetGuiUpdate().UpdateOnce();
        notify::guiDispatcher.SendCaesura(caesura);
        GetGuiUpdate().MarkCaesuraShown();
        notify::guiDispatcher.SendPlaybackPaused();
        if (output_) {
            output_->AllNotesOff();
        }
        FillBuffers_();
        return;
    }
    SetState(Stopped);
    notify::callbackDispatcher.Notify(notify::names::stopped_at_end_of_song);
}

// Runs inside a buffer fill, so it uses DoLoadSong_ and not LoadSong, which would try to prime the
// buffers again. Reaching the end of the show is a normal outcome, reported as false.
bool TestPlayer::LoadNextSongAttacca_() {
    std::string next;
    try {
        next = ridu_ext::get_song_after(*ActiveChangeLogShared::Get(), GetActiveSongNumber().Get());
    } catch (const EndOfShow&) {
        return false;
    }
    DoLoadSong_(next);
    return true;
}

void TestPlayer::OnOutputGainChanged(double gain) {
    if (output_) {
        output_->SetOutputGain(gain);
    }
}

// --- TestInterface ---

TestInterface::TestInterface(const std::string& showDirectory, const std::string& dataDirectory,
                             ridu::PlayerOptions options)
    : Interface(showDirectory, dataDirectory, false, std::move(options)) {
    // options was moved into the base, so the player must take them from GetPlayerOptions.
    player_ = std::make_unique<TestPlayer>(GetShowData(), GetPlayerOptions());
    if (!GetShowData().GetSongs().empty()) {
        player_->LoadSong(GetSongNamesBySongNumber().begin()->first);
    }
}

TestInterface::~TestInterface() {
    // GetPlayer dereferences player_, so the shutdown has to run while the player still exists.
    Shutdown();
    player_.reset();
}

Interface::SongNames TestInterface::GetSongNamesBySongNumber() {
    SongNames names;
    for (const auto& song : GetShowData().GetSongs()) {
        names[song->GetSongNumber()] = song->GetTitle();
    }
    return names;
}

uint32_t TestInterface::GetCurrentStartTickIndex() { return player_->GetShowControl().GetStartTickIndex(); }

}  // namespace engine_test

/*
 * Turns the song's position into MIDI buffers, one clock at a time, while keeping the MIDI clock,
 * the stream and the conductor state in step with it. FillMidiBuffer is the centre: AdvanceClock
 * walks the flow (loops, jumps, caesuras, the song's end), then the stream events up to the new
 * position go into the buffer. A song must be loaded before that, since LoadSong picks the stream
 * that filling reads from. Seeks and caesura stops pass through OnPositionSet_, which moves the
 * stream and records where playback will be armed. The show-control lock guards the shared fields,
 * and callbacks, notifications and calls that set the clock's position are mostly made after it is
 * released.
 */
#include "ridu_midi_app_core/midi_show_control.h"

#include <exception>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_player_core/gui_update.h"

namespace {

constexpr char kPickupBeat[] = "PickupBeat";
constexpr char kClearPickupBeat[] = "ClearPickupBeat";

// Clamps instead of wrapping. With a = 0xFFFFFFF0 and b = 0x20 the plain sum would wrap to 0x10, a
// target far behind the current position; here it becomes 0xFFFFFFFF.
uint32_t SaturatingAdd(uint32_t a, uint32_t b) {
    return a > std::numeric_limits<uint32_t>::max() - b ? std::numeric_limits<uint32_t>::max() : a + b;
}

}  // namespace

// Nothing is subscribed here: bus handlers reach this object only after StartListening is called.
MidiShowControl::MidiShowControl(ActiveSongNumber& activeSongNumber, ridu_midi::ShowData& showData,
                                 ridu_midi::UserControls& userControls, ridu_midi::MidiClock& midiClock,
                                 std::function<bool()> attaccaCallback, std::function<bool()> seekCaesuraCallback,
                                 std::function<void()> conductorCaesuraCallback)
    : ShowControl(activeSongNumber, showData),
      midiClock_(midiClock),
      userControls_(userControls),
      attaccaCallback_(std::move(attaccaCallback)),
      seekCaesuraCallback_(std::move(seekCaesuraCallback)),
      conductorCaesuraCallback_(std::move(conductorCaesuraCallback)) {}

MidiShowControl::~MidiShowControl() { StopListening(); }

// --- Bus ---

void MidiShowControl::StartListening() {
    // A second call must not register the handlers again, or each notification could be handled
    // twice.
    if (listening_) {
        return;
    }
    listening_ = true;
    // Used only as an address to compare senders with. A null sender is accepted as well, so a
    // notification without a sender reaches every listening show control.
    const void* ownClock = &midiClock_;
    auto guarded = [this, ownClock](void (MidiShowControl::*handler)(), const char* name) {
        return [this, ownClock, handler, name](void* sender) {
            if (sender != nullptr && sender != ownClock) {
                return;  // another player's clock
            }
            // A standard exception from a handler is logged and ends here, so it does not travel
            // back into the code that sent the notification.
            try {
                (this->*handler)();
            } catch (const std::exception& e) {
                std::cerr << "MidiShowControl: " << name << ": " << e.what() << std::endl;
            }
        };
    };
    notify::callbackDispatcher.AddCallback(this, notify::names::hit_caesura,
                                           guarded(&MidiShowControl::ProcessHitCaesura, notify::names::hit_caesura));
    notify::callbackDispatcher.AddCallback(
        this, notify::names::statusPulse, guarded(&MidiShowControl::ProcessConductorPulse, notify::names::statusPulse));
}

void MidiShowControl::StopListening() {
    // Removal goes by target, so it takes both handlers away at once. The destructor calls this
    // even when StartListening never ran.
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
    listening_ = false;
}

// --- Virtual operations ---

bool MidiShowControl::FullReset() {
    // The base resets first and the lock is taken only afterwards; the fields below are then
    // cleared together under it, so no other thread sees conductor mode half reset.
    const bool result = ShowControl::FullReset();
    std::lock_guard lock(GetShowControlLock());
    clockGrid_ = GetShowData().GetClockGrid();
    lastBufferTickIndex_ = 0;
    caesuraBufferTickIndex_ = 0;
    expectsPickupBeat_ = false;
    pickupBeatCountdown_ = 0;
    conductorMode_ = false;
    conductorModeIdle_ = false;
    hitCaesuraInAutoPilot_ = false;
    return result;
}

bool MidiShowControl::GetConductorMode() {
    std::lock_guard lock(GetShowControlLock());
    return conductorMode_;
}

uint32_t MidiShowControl::GetEndTickIndex() {
    std::lock_guard lock(GetShowControlLock());
    // The song ends on a clock boundary. With 480 ticks per quarter note a clock is 20 ticks, so
    // on an even grid an end at 1930 becomes 1920; EndSongInto_ collects the events left between
    // the two.
    return GetHowToPlayWithMidiClock().RoundDownToNearestClock(ShowControl::GetEndTickIndex());
}

uint32_t MidiShowControl::GetStartTickIndex() {
    std::lock_guard lock(GetShowControlLock());
    return GetHowToPlayWithMidiClock().RoundDownToNearestClock(ShowControl::GetStartTickIndex());
}

void MidiShowControl::LoadSong() {
    // Tested before the base loads anything, so a show that is too coarse is refused without a
    // change of song. A clock of zero ticks could never move the position on.
    if (GetTicksPerClock() == 0) {
        throw std::logic_error("A show with fewer than 24 ticks per quarter note cannot be played.");
    }
    ShowControl::LoadSong();
    {
        std::unique_lock showControlLock(GetShowControlLock(), std::defer_lock);
        std::unique_lock songLock(GetActiveSongNumber().GetReader(), std::defer_lock);
        // Takes both locks together with deadlock avoidance, so the order in which another thread
        // takes them does not matter here.
        std::lock(showControlLock, songLock);
        currentStream_ = &GetMidiStreams().GetStream(GetActiveSongNumber().Get());
        clockGrid_ = GetShowData().GetClockGrid();
    }
    // Runs after both locks are released and uses the base's seek, so the caesura handling in this
    // class's Seek is not triggered by loading.
    SeekForLoadSong(GetStartTickIndex());
}

void MidiShowControl::NotifyNewChangeLog() {
    // The operator's place stays (no seek to the song's start): the base keeps the position and moves the
    // stream there, a playing song plays on, and a player that does not play primes its buffers again there
    // (Player::ChangeLogReloaded).
    ShowControl::NotifyNewChangeLog();
}

void MidiShowControl::OnCaesuraStop() {
    {
        std::lock_guard lock(GetShowControlLock());
        // The pending caesura is aligned before the base acts on it, because the base moves the
        // position to that tick. One at 1930 on a 20-tick grid would otherwise leave playback
        // starting between two clocks.
        if (HasPendingCaesura()) {
            SetPendingCaesuraTickIndex(GetCaesuraTickIndexAlignedWithClock(GetPendingCaesuraTickIndex()));
        }
    }
    ShowControl::OnCaesuraStop();
    // The position is now the caesura's (the base sets it only when it moved): stream, buffers and the clock's
    // arm point start there.
    std::lock_guard lock(GetShowControlLock());
    OnPositionSet_(GetTickIndex());
}

// Seeks through the base, then deals with a caesura left pending at the target. The mode is read
// once under the lock and kept in a local, because the callbacks and the clock are called without
// it. A true from the base ends the seek at once; the remaining paths return false.
bool MidiShowControl::Seek(uint32_t tick) {
    bool conductor = false;
    {
        std::lock_guard lock(GetShowControlLock());
        conductor = conductorMode_;
    }
    bool caesuraJump = false;
    // In conductor mode a seek onto a caesura while the clock is armed disarms the clock before
    // the position moves, so that it does not start from the old place. The jump is announced only
    // once the seek is done.
    if (conductor && HasCaesuraAtTickIndex(GetCaesuraTickIndexAlignedWithClock(tick)) &&
        midiClock_.GetPlaybackIsArmed()) {
        midiClock_.DisarmPlayback();
        caesuraJump = true;
    }
    if (ShowControl::Seek(tick)) {
        return true;
    }
    if (HasPendingCaesura()) {
        // With a conductor the callback takes over. Otherwise seekCaesuraCallback_ is asked first,
        // and only when it answers false is the position moved onto the caesura here.
        if (conductor) {
            conductorCaesuraCallback_();
        } else if (!seekCaesuraCallback_()) {
            OnCaesuraStop();
        }
        // A caesura jump sends its own GUI update at the end of this method, so this one is left
        // out for it.
        if (!caesuraJump) {
            if (gui::GuiUpdate* gui = FindGuiUpdate()) {
                gui->UpdateOnce();
            }
        }
        if (!conductor) {
            std::lock_guard lock(GetShowControlLock());
            hitCaesuraInAutoPilot_ = true;
        }
    }
    if (!caesuraJump) {
        return false;
    }
    notify::callbackDispatcher.Notify(notify::names::jumpToCaesura, this);
    ClearConductorCaesuraFlag();
    SendExpectsPickupBeat(0);
    SendGuiUpdateWithoutCaesura(GetLastSeekTickIndex());
    return false;
}

void MidiShowControl::ReceivedSeekFromUser() {
    ShowControl::ReceivedSeekFromUser();
    std::lock_guard lock(GetShowControlLock());
    // A seek by the user makes an earlier caesura hit out of date, so it must not be reported by
    // the next GetHitCaesuraInAutoPilot.
    hitCaesuraInAutoPilot_ = false;
}

HowToPlay& MidiShowControl::GetHowToPlay() { return GetHowToPlayWithMidiClock(); }

uint32_t MidiShowControl::GetFirstCaesuraStackTickIndex() {
    std::lock_guard lock(GetShowControlLock());
    // Works on a copy of the stack and reads its last entry. An empty stack throws, because there
    // is no tick that could stand for "none".
    const std::vector<CountdownCaesura> stack = GetCaesuraStack();
    if (stack.empty()) {
        throw std::logic_error("The caesura stack is empty.");
    }
    return GetCaesuraTickIndexAlignedWithClock(stack.back().tick);
}

void MidiShowControl::FinishLoadingSongLog_() {
    ShowControl::FinishLoadingSongLog_();
    // The clock gets the grid only after the base has finished the log, so it counts on the same
    // grid as the show data now held.
    midiClock_.SetClockGrid(GetShowData().GetClockGrid());
}

uint32_t MidiShowControl::GetCaesuraTickIndexAlignedWithClock(uint32_t tick) {
    std::lock_guard lock(GetShowControlLock());
    return GetHowToPlayWithMidiClock().RoundDownToNearestClock(tick);
}

// Called with the show-control lock held through the given lock object. The stream moves to the
// target first; then the clock's values are worked out and copied into locals, so that the clock
// itself can be called with the lock released.
void MidiShowControl::SetJump(uint32_t tick, const utilo::LockInterface& lock, bool notifyGui) {
    ShowControl::SetJump(tick, lock, notifyGui);
    if (currentStream_) {
        currentStream_->Seek(tick);
    }
    HowToPlayWithMidiClock& how = GetHowToPlayWithMidiClock();
    // Both updates must come before the getters below, which take no tick and so report the values
    // last computed.
    how.UpdateClockTime();
    how.UpdateClocksPerClick();
    const int clocksPerClick = how.GetClocksPerClick();
    const double clockTime = how.GetClockTime();
    const int clockNumber = how.GetClockNumberAtTickIndex(tick);
    const uint32_t preJump = GetPreJumpTickIndex();
    const ridu_midi::ClockGrid grid = clockGrid_;
    // Gives the caller's lock up for the clock call and takes it back at the end of the scope, so
    // AdvanceClock can go on under it. The grid was copied above because clockGrid_ may change
    // meanwhile.
    utilo::ScopedUnlock unlocked(lock);
    midiClock_.SetTickIndex(tick, clockNumber, grid, clocksPerClick, clockTime, preJump);
}

// Hook called by FillMidiBuffer after the time code is set and before the buffer is marked as
// having data; nothing is added here.
void MidiShowControl::DoExtraBufferSettings_(ridu_midi::MidiBuffer&) {}

void MidiShowControl::OnPositionSet_(uint32_t tick) {
    // Under the show-control lock (the base calls it so).
    if (currentStream_) {
        currentStream_->Seek(tick);
    }
    lastBufferTickIndex_ = tick;
    armTickIndex_ = tick;
    // Marks buffers primed earlier as belonging to an old position. The number is useful for
    // comparing, not for counting seeks: one caesura stop may raise it more than once.
    ++positionGeneration_;
}

// --- Queries ---

uint32_t MidiShowControl::GetTicksPerClock() { return GetShowData().GetTicksPerQuarterNote() / 24u; }

int MidiShowControl::GetClockNumber() {
    std::lock_guard lock(GetShowControlLock());
    return GetHowToPlayWithMidiClock().GetClockNumber();
}

int MidiShowControl::GetClockNumberAtTickIndex(uint32_t tick) {
    std::lock_guard lock(GetShowControlLock());
    return GetHowToPlayWithMidiClock().GetClockNumberAtTickIndex(tick);
}

double MidiShowControl::GetClockTime() {
    std::lock_guard lock(GetShowControlLock());
    return GetHowToPlayWithMidiClock().GetClockTime();
}

// The lock covers only the reading of the pointer. A caller that needs the stream to stay the
// current one during its call must hold the lock itself, as the program-change methods do.
ridu_midi::MidiStream& MidiShowControl::RequireStream_() {
    std::lock_guard lock(GetShowControlLock());
    if (!currentStream_) {
        throw std::logic_error("No song is loaded in the MIDI show control.");
    }
    return *currentStream_;
}

ridu_midi::MidiStream& MidiShowControl::GetCurrentMidiStream() { return RequireStream_(); }

std::map<uint16_t, std::string> MidiShowControl::GetTrackNamesByTrackId() {
    return RequireStream_().GetTrackNamesByTrackId();
}

bool MidiShowControl::GetConductorModeIdle() {
    std::lock_guard lock(GetShowControlLock());
    return conductorModeIdle_;
}

bool MidiShowControl::IsWaitingForConductor() {
    std::lock_guard lock(GetShowControlLock());
    return conductorMode_ && conductorModeIdle_;
}

bool MidiShowControl::GetHitCaesuraInAutoPilot() {
    std::lock_guard lock(GetShowControlLock());
    const bool hit = hitCaesuraInAutoPilot_;
    // Reading clears the flag, so a hit is reported once and a second call returns false until the
    // next one.
    hitCaesuraInAutoPilot_ = false;
    return hit;
}

bool MidiShowControl::ShouldStopForCaesura() {
    std::lock_guard lock(GetShowControlLock());
    // With a conductor a pending caesura does not stop the buffers; the clock waits there instead.
    return !conductorMode_ && HasPendingCaesura();
}

bool MidiShowControl::CheckCaesura(uint32_t tick) {
    std::lock_guard lock(GetShowControlLock());
    // Compares with the start of the last buffer before the caesura, which FillMidiBuffer
    // recorded, and not with the caesura's own tick. That is the buffer after which the output has
    // to stop.
    return ShouldStopForCaesura() && tick == caesuraBufferTickIndex_;
}

bool MidiShowControl::GetExpectsPickupBeat() {
    std::lock_guard lock(GetShowControlLock());
    return expectsPickupBeat_;
}

uint32_t MidiShowControl::GetArmTickIndex() {
    std::lock_guard lock(GetShowControlLock());
    return armTickIndex_;
}

uint64_t MidiShowControl::GetPositionGeneration() {
    std::lock_guard lock(GetShowControlLock());
    return positionGeneration_;
}

// Filling buffers runs the position ahead of what has been heard; this takes it back to where
// playback would start. It does nothing without a song or when already there, and it uses the
// base's seek, so no caesura callback is made.
void MidiShowControl::RewindToArmTickIndex() {
    uint32_t tick = 0;
    {
        std::lock_guard lock(GetShowControlLock());
        if (GetTickIndex() == armTickIndex_ || !HasSong()) {
            return;
        }
        tick = armTickIndex_;
    }
    ShowControl::Seek(tick);
}

uint32_t MidiShowControl::GetLastBufferTickIndex() {
    std::lock_guard lock(GetShowControlLock());
    return lastBufferTickIndex_;
}

// --- Commands ---

void MidiShowControl::SendFlowStatus_(const char* text, int value) {
    notify::guiDispatcher.SendStatusFlowControl(text, value);
}

void MidiShowControl::SetConductorMode(bool conductorMode) {
    {
        std::lock_guard lock(GetShowControlLock());
        conductorMode_ = conductorMode;
    }
    if (!conductorMode) {
        SendFlowStatus_(kClearPickupBeat, 0);
    }
}

void MidiShowControl::SetConductorModeIdle(bool idle) {
    std::lock_guard lock(GetShowControlLock());
    conductorModeIdle_ = idle;
}

void MidiShowControl::SendExpectsPickupBeat(int value) {
    {
        std::lock_guard lock(GetShowControlLock());
        expectsPickupBeat_ = true;
        // At zero, the next conductor pulse already ends the wait, since ProcessConductorPulse
        // counts down before it tests. The value passed in goes to the GUI only.
        pickupBeatCountdown_ = 0;
    }
    SendFlowStatus_(kPickupBeat, value);
}

void MidiShowControl::ClearExpectsPickupBeat() {
    {
        std::lock_guard lock(GetShowControlLock());
        expectsPickupBeat_ = false;
        pickupBeatCountdown_ = 0;
    }
    SendFlowStatus_(kClearPickupBeat, 0);
}

void MidiShowControl::SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack) {
    GetMidiStreams().SetMutedTracks(mutedByTrack);
}

void MidiShowControl::SetTrackIsMuted(uint16_t trackId, bool muted) {
    if (muted) {
        GetMidiStreams().MuteTrack(trackId);
    } else {
        GetMidiStreams().UnmuteTrack(trackId);
    }
}

void MidiShowControl::SetUserProgramChange(uint16_t trackId, uint8_t program) {
    // Held across the lookup and the call, so LoadSong cannot switch the current stream between
    // them. RequireStream_ takes the same lock again, which works because it is recursive.
    std::lock_guard lock(GetShowControlLock());
    RequireStream_().SetUserProgramChange(trackId, program);
}

void MidiShowControl::SetUserProgramChanges(const std::map<uint16_t, uint8_t>& programsByTrack) {
    std::lock_guard lock(GetShowControlLock());
    RequireStream_().SetUserProgramChanges(programsByTrack);
}

void MidiShowControl::FollowMidiProgramChanges() {
    std::lock_guard lock(GetShowControlLock());
    RequireStream_().FollowMidiProgramChanges();
}

void MidiShowControl::SendAllNotesOffForMutedTracks() {
    std::lock_guard lock(GetShowControlLock());
    RequireStream_().SendAllNotesOffForMutedTracks();
}

void MidiShowControl::SetHighSpeed() {
    std::lock_guard lock(GetShowControlLock());
    GetHowToPlayWithMidiClock().SetHighSpeed();
}

bool MidiShowControl::SeekForLoadSong(uint32_t tick) { return ShowControl::Seek(tick); }

// --- Playback ---

bool MidiShowControl::AdvanceClock(uint32_t step) {
    RequireStream_();
    for (int iteration = 0;; ++iteration) {
        // Jumps and repeated searches can go round without the position moving on. The limit turns
        // such a flow into an error that names the song and tick instead of an endless loop.
        if (iteration >= kMaxAdvanceIterations) {
            throw std::logic_error("The flow of song " + GetSongNumber() + " loops without moving on at tick " +
                                   std::to_string(GetTickIndex()) + ".");
        }
        ProcessLoopEventsAtCurrentTickIndex();
        std::unique_lock lock(GetShowControlLock());
        HowToPlayWithMidiClock& how = GetHowToPlayWithMidiClock();
        uint32_t current = GetTickIndex();
        const uint32_t end = GetEndTickIndex();
        if (current >= end) {
            const uint32_t after = how.GetNextClockTickIndex(end).second;
            // The position is held here and in the how-to-play object. Both are set together, or
            // clock numbers and transposition would be worked out for a different tick.
            SetTickIndex(after);
            how.SetTickIndex(after);
            return false;
        }
        // One clock on the grid, or the rest of a step that stopped at an event.
        uint32_t target = step != 0 ? SaturatingAdd(current, step) : clockGrid_.Advance(current);

        // A loop event strictly inside this step: a skip's expires here; another kind is moved onto the grid.
        LoopEventList& loops = GetLoopEventList();
        if (!loops.IsEmpty()) {
            LoopEvent& first = loops.GetFirstLoopEvent();
            // An event at the current tick was already handled by
            // ProcessLoopEventsAtCurrentTickIndex above, and one at the target is left for the
            // next step.
            if (first.tickIndex != current && first.tickIndex < target) {
                bool expire = false;
                if (first.type == 'M') {
                    expire = true;
                } else {
                    const auto [onClock, clockTick] = how.GetNextClockTickIndex(first.tickIndex);
                    if (onClock) {
                        // The search starts one tick past the current position, so a clock at the
                        // position itself is not the answer.
                        const uint32_t next = how.GetNextClockTickIndex(SaturatingAdd(current, 1)).second;
                        SetTickIndex(next);
                        how.SetTickIndex(next);
                        expire = true;
                    } else {
                        // An event between clocks is put off to the next clock: on a 20-tick grid
                        // one at 50 moves to 60, and it is handled when the position gets there.
                        first.tickIndex = clockTick;
                    }
                }
                if (expire) {
                    // Expiry and loop processing run without the lock and may move the position,
                    // so it is read again afterwards. The target is recomputed only when the
                    // expiry set its flag.
                    lock.unlock();
                    DoExpireFermata();
                    ProcessLoopEventsAtCurrentTickIndex();
                    lock.lock();
                    current = GetTickIndex();
                    if (GetPostExpiryFlag()) {
                        target = step != 0 ? SaturatingAdd(current, step) : clockGrid_.Advance(current);
                    }
                }
            }
        }

        lock.unlock();
        const ControlEventSearchResult result = FindNextControlEventOnAdvance(current, target);
        if (result.caesuraReached) {
            SetTickIndex(ProcessCaesura(current));
            return true;
        }
        if (result.jumpPending) {
            lock.lock();
            // Looks at the jump target as a seek would, so a caesura lying right there is found
            // and checked below before the step goes on.
            FindNextControlEventOnSeek(result.targetTick, false);
            {
                // Hands the held lock to SetJump in the form it expects, so that it can release it
                // around the clock call.
                utilo::LockReference<std::recursive_mutex> held(lock);
                SetJump(result.targetTick, held, false);
            }
            if (HasPendingCaesura()) {
                const uint32_t at = GetTickIndex();
                lock.unlock();
                SetTickIndex(ProcessCaesura(at));
                return true;
            }
            lock.unlock();
            // The step is kept: the jump itself takes no playing time, so the full clock, or what
            // was left of it, is still to be advanced from the target.
            continue;
        }
        if (result.advanceAgain) {
            continue;
        }
        if (result.stopAtEvent && result.targetTick > current && result.targetTick < target) {
            // Stop at the event, then go on for the rest of the step.
            lock.lock();
            SetTickIndex(result.targetTick);
            how.SetTickIndex(result.targetTick);
            lock.unlock();
            // From 40 with a target of 60 and an event at 50, the position stops at 50 and step
            // becomes 10. The next pass handles the event and ends at 60, so the buffer still
            // covers one clock.
            step = target - result.targetTick;
            continue;
        }
        // Nothing inside the step (an event at or beyond the target ends it there).
        lock.lock();
        SetTickIndex(target);
        how.SetTickIndex(target);
        return true;
    }
}

void MidiShowControl::MarkLastBuffer_(ridu_midi::MidiBuffer& buffer, uint32_t start) {
    buffer.SetTickIndex(start);
    {
        std::lock_guard lock(GetShowControlLock());
        lastBufferTickIndex_ = start;
    }
    buffer.SetIsLastBuffer(true);
    // Needed even at the end: a buffer without data stops the output before it is played, and the
    // final note-offs in it would be lost.
    buffer.SetHasData(true);
}

void MidiShowControl::EndSongInto_(ridu_midi::MidiBuffer& buffer) {
    // The end is rounded down to a clock: what lies after the last clock boundary (often the final note-offs)
    // goes into this buffer, then every note still sounding ends.
    ridu_midi::MidiStream& stream = RequireStream_();
    int transposition = 0;
    {
        std::lock_guard lock(GetShowControlLock());
        transposition = GetHowToPlayWithMidiClock().GetTranspositionValue();
    }
    // The highest tick as limit drains whatever the stream still holds, however far behind the
    // rounded end it lies.
    stream.EnqueueEvents(std::numeric_limits<uint32_t>::max(), transposition, buffer, false);
    stream.AllNotesOff(transposition, buffer);
}

// Fills one buffer with the events of one clock. It handles the end of the song first, then a
// caesura, then picks how the stream's events are queued, and labels the buffer last. Returning
// without SetHasData(true) is the signal to stop.
void MidiShowControl::FillMidiBuffer(ridu_midi::MidiBuffer& buffer) {
    if (ShouldStopForCaesura()) {
        return;  // no data: the output stops before this buffer
    }
    RequireStream_();
    bool startsAtCaesura = false;
    {
        std::lock_guard lock(GetShowControlLock());
        startsAtCaesura = conductorMode_ && HasPendingCaesura() && GetPendingCaesuraTickIndex() == GetTickIndex();
    }
    if (startsAtCaesura) {
        // A seek in conductor mode left the caesura at the position pending: the clock starts there with the
        // conductor's beat, so it is not met again in this step.
        ShowControl::OnCaesuraStop();
    }
    // Read before advancing, because the buffer is labelled with the tick it starts at and not
    // with the one it leads up to.
    uint32_t start = GetTickIndex();
    bool attacca = false;
    bool more = AdvanceClock(0);
    if (!more) {
        EndSongInto_(buffer);
        // The callback loads the next song, so it is asked only when the current one is attacca.
        // If it returns false, this buffer becomes the last.
        if (!CurrentSongIsAttacca() || !attaccaCallback_()) {
            MarkLastBuffer_(buffer, start);
            return;
        }
        // The next song is loaded: this buffer goes on with its start, and the clock jumps there when it
        // reaches the tick this buffer plays at.
        const uint32_t preJump = start;
        double clockTime = 0;
        int clocksPerClick = 0;
        int clockNumber = 0;
        {
            std::lock_guard lock(GetShowControlLock());
            start = GetTickIndex();
            HowToPlayWithMidiClock& how = GetHowToPlayWithMidiClock();
            how.UpdateClockTime();
            how.UpdateClocksPerClick();
            clockTime = how.GetClockTimeAtTickIndex(start);
            clocksPerClick = how.GetClocksPerClickAtTickIndex(start);
            clockNumber = how.GetClockNumberAtTickIndex(start);
        }
        midiClock_.SetTickIndex(start, clockNumber, clockGrid_, clocksPerClick, clockTime, preJump);
        attacca = true;
        // The first advance only found the old song's end, so the new song still needs its own
        // clock of events in this buffer.
        more = AdvanceClock(0);
        if (!more) {
            EndSongInto_(buffer);
            MarkLastBuffer_(buffer, start);
            return;
        }
    }

    if (HasPendingCaesura()) {
        // A caesura was met in this step (the clock stops there).
        bool conductor = false;
        {
            std::lock_guard lock(GetShowControlLock());
            conductor = conductorMode_;
            if (!conductor && buffer.GetIsFirstBuffer()) {
                // Nothing of this run has been played, so no earlier buffer can carry the stop. Without data
                // this buffer stops the output at once, and the player pauses at the caesura.
                return;
            }
            // lastBufferTickIndex_ still belongs to the previous buffer, as this one is recorded
            // only further down. If buffers started at 40 and 60 and the caesura is met while
            // filling from 80, the value kept is 60, and CheckCaesura(60) is true.
            caesuraBufferTickIndex_ = lastBufferTickIndex_;
            if (conductor) {
                // Kept for ProcessHitCaesura, which runs when the clock gets there and may no
                // longer find the caesura pending.
                conductorCaesuraTickIndex_ = GetPendingCaesuraTickIndex();
            }
        }
        if (conductor) {
            // The clock waits there for the conductor; the buffers go on (and must not advance twice).
            ShowControl::OnCaesuraStop();
        }
        more = AdvanceClock(0);
        if (!more) {
            EndSongInto_(buffer);
            MarkLastBuffer_(buffer, start);
            return;
        }
    }

    const bool jump = GetJump();
    // Cleared at once so that only this buffer is treated as the one that jumps; the local copy
    // serves the choices below.
    ClearJump();
    std::pair<int, int> transposition;
    uint32_t tick = 0;
    ridu_midi::MidiStream* stream = nullptr;
    {
        std::lock_guard lock(GetShowControlLock());
        transposition = GetHowToPlayWithMidiClock().GetTranspositionPair();
        tick = GetTickIndex();
        stream = currentStream_;
    }
    // The order of the tests matters: the start of a run-on song and the first buffer of a run
    // take precedence over a transposition change. Plain queuing is left for the case where both
    // transposition values agree and nothing jumped.
    if (attacca) {
        stream->EnqueueAttacca(tick, transposition.first, buffer);
    } else if (buffer.GetIsFirstBuffer()) {
        stream->EnqueueInitialEvents(tick, transposition.second, buffer);
    } else if (userControls_.GetTranspositionChanged()) {
        stream->EnqueueEvents(tick, transposition.first, buffer, true);
    } else if (transposition.first == transposition.second && !jump) {
        stream->EnqueueEvents(tick, transposition.first, buffer, false);
    } else {
        stream->EnqueueEventsWithPersistence(tick, transposition.first, transposition.second, buffer, jump);
    }

    // After a jump the buffer is labelled with the target. If it began at 80 and jumped to 200, it
    // starts at 200 and the advance has ended at 220, given 20 ticks per clock.
    const uint32_t bufferStart = jump ? GetLastJumpTargetTickIndex() : start;
    {
        std::lock_guard lock(GetShowControlLock());
        HowToPlayWithMidiClock& how = GetHowToPlayWithMidiClock();
        buffer.SetTickIndex(bufferStart);
        lastBufferTickIndex_ = bufferStart;
        buffer.SetClockNumber(how.GetClockNumberAtTickIndex(bufferStart));
        buffer.SetClocksPerClick(how.GetClocksPerClickAtTickIndex(bufferStart));
    }
    const auto [seconds, nextSeconds] = GetTimeCodeSecondsPair(bufferStart);
    buffer.SetTimeCodeSeconds(seconds);
    buffer.SetNextTimeCodeSeconds(nextSeconds);
    SetClockFractions(bufferStart, buffer);
    DoExtraBufferSettings_(buffer);
    // The range includes both ends, so 200 to 220 triggers 200 to 219 and the next buffer begins
    // at 220 without a repeat. The test also keeps tick - 1 from wrapping when tick is 0.
    if (GetOscFlag() && tick > bufferStart) {
        TriggerOsc_(bufferStart, tick - 1, 0);
    }
    buffer.SetHasData(true);
}

uint32_t MidiShowControl::ProcessCaesura(uint32_t tick) {
    uint32_t aligned = 0;
    double clockTime = 0;
    int value = 0;
    {
        std::lock_guard lock(GetShowControlLock());
        aligned = GetCaesuraTickIndexAlignedWithClock(tick);
        // The resume values are taken for the tick as given, while the clock is told to stop at
        // the aligned one.
        GetHowToPlayWithMidiClock().GetCaesuraResumeParams(tick, clockTime, value);
    }
    midiClock_.SetCaesura(aligned, clockTime, value);
    return aligned;
}

void MidiShowControl::ArmPlayback() {
    uint32_t tick = 0;
    int clocksPerClick = 0;
    double clockTime = 0;
    int clockNumber = 0;
    ridu_midi::ClockGrid grid;
    {
        std::lock_guard lock(GetShowControlLock());
        conductorMode_ = true;
        conductorModeIdle_ = true;
        HowToPlayWithMidiClock& how = GetHowToPlayWithMidiClock();
        // Arming starts from the recorded position and not the current one, which has moved on if
        // buffers were already primed. The clock number, time and clicks are looked up for that
        // same tick.
        tick = armTickIndex_;
        clocksPerClick = how.GetClocksPerClickAtTickIndex(tick);
        clockTime = how.GetClockTimeAtTickIndex(tick);
        clockNumber = how.GetClockNumberAtTickIndex(tick);
        grid = GetShowData().GetClockGrid();
    }
    midiClock_.ArmPlayback(grid, clocksPerClick, clockTime, tick, clockNumber);
}

// --- Conductor notifications ---

void MidiShowControl::ProcessHitCaesura() {
    uint32_t caesura = 0;
    {
        std::lock_guard lock(GetShowControlLock());
        if (!conductorMode_) {
            // Without a conductor the hit is only remembered for GetHitCaesuraInAutoPilot; no
            // pickup beat is expected.
            hitCaesuraInAutoPilot_ = true;
            return;
        }
        caesura = HasPendingCaesura() ? GetPendingCaesuraTickIndex() : conductorCaesuraTickIndex_;
    }
    SendExpectsPickupBeat(0);
    SendGuiUpdateWithoutCaesura(caesura);
    conductorCaesuraCallback_();
}

void MidiShowControl::ProcessConductorPulse() {
    bool cleared = false;
    {
        std::lock_guard lock(GetShowControlLock());
        if (expectsPickupBeat_) {
            // Counts down first and tests for below zero, so a countdown of 0 ends on this pulse
            // and one of 2 would end on the third.
            --pickupBeatCountdown_;
            if (pickupBeatCountdown_ < 0) {
                expectsPickupBeat_ = false;
                pickupBeatCountdown_ = 0;
                cleared = true;
            }
        }
    }
    // The status is sent after the lock is released, and only on the pulse that ended the wait.
    if (cleared) {
        SendFlowStatus_(kClearPickupBeat, 0);
    }
}

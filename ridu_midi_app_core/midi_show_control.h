#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "ridu_midi/midi_buffer.h"
#include "ridu_midi/midi_clock.h"
#include "ridu_midi/midi_stream.h"
#include "ridu_midi/midi_stream_collection.h"
#include "ridu_midi/user_controls.h"
#include "ridu_player_core/how_to_play.h"
#include "ridu_player_core/show_control.h"

// The MIDI form of the engine's show control: it keeps the song position in steps of one MIDI clock, fills the
// MIDI output's buffers one clock step at a time, stops and resumes the clock at caesuras, moves stream and
// clock together at jumps (vamps, repeats, cuts, skips), runs conductor mode (the clock waits for conducted
// beats, with a pickup beat) and reports the pickup-beat status to the GUI.
//
// The concrete product player builds it, supplies the stream collection and the HowToPlayWithMidiClock
// (GetMidiStreams, GetHowToPlayWithMidiClock), and starts its bus subscriptions with StartListening once the
// player is complete (the handlers call the product's callbacks).
//
// Units: ticks of the current song; MIDI clocks are those of the show's clock grid (24 per quarter note, exact at
// any ticks per quarter: at 128 ticks per quarter, clocks of 5 and 6 ticks, 128 in 24 clocks;
// ridu_midi::ClockGrid); clock times in seconds per clock.
//
// Threads: the MIDI output's thread (FillMidiBuffer, CheckCaesura — holding the player's lock), the player's
// control thread (loads, seeks, arming) and the bus ("hit_caesura", "statusPulse"). The show-control lock
// (recursive, the base's) guards every field; it is released around every call into the base's advance and
// loop machinery, the stream's enqueue operations, the clock's SetCaesura, SetTickIndex and ArmPlayback, and
// is never held while the three callbacks, the bus or the GUI dispatcher are called. Lock order: the player's
// lock, then the output's buffer mutex, then the show-control lock (with ActiveSongNumber's reader side, taken
// together with it).
//
// Callbacks (called with no show-control lock held):
//   attaccaCallback: at the end of a song that runs on; true when it loaded the next song (playback goes on
//     there), false to end playback. An empty one raises std::bad_function_call when needed.
//   seekCaesuraCallback: a seek outside conductor mode left a caesura pending; false: not handled (the caesura
//     is then consumed here).
//   conductorCaesuraCallback: a caesura was met in conductor mode.
class MidiShowControl : public ShowControl {
public:
    // More than this many steps in one advance means the flow found no end (a jump onto itself).
    static constexpr int kMaxAdvanceIterations = 4096;

    MidiShowControl(ActiveSongNumber& activeSongNumber, ridu_midi::ShowData& showData,
                    ridu_midi::UserControls& userControls, ridu_midi::MidiClock& midiClock,
                    std::function<bool()> attaccaCallback, std::function<bool()> seekCaesuraCallback,
                    std::function<void()> conductorCaesuraCallback);
    // Stops listening first.
    ~MidiShowControl() override;

    // --- Virtual operations of ShowControl ---
    bool FullReset() override;
    bool GetConductorMode() override;
    // The base's end and start, each rounded down to the clock grid.
    uint32_t GetEndTickIndex() override;
    uint32_t GetStartTickIndex() override;
    // The base load, then the active song's stream, then a seek to the start. std::logic_error for a show with
    // fewer than 24 ticks per quarter (a clock of 0 ticks never advances); std::out_of_range for a song the
    // show or the stream collection does not have.
    void LoadSong() override;
    void NotifyNewChangeLog() override;
    void OnCaesuraStop() override;
    // The base seek plus the caesura handling: a caesura left pending goes to the conductor callback (conductor
    // mode) or the seek-caesura callback (consumed when that returns false). In conductor mode, a seek onto a
    // caesura while the clock is armed disarms it and notifies "jumpToCaesura". Returns the base's result.
    bool Seek(uint32_t tick) override;
    void ReceivedSeekFromUser() override;
    HowToPlay& GetHowToPlay() override;
    // std::logic_error when the caesura stack is empty.
    uint32_t GetFirstCaesuraStackTickIndex() override;
    void FinishLoadingSongLog_() override;
    uint32_t GetCaesuraTickIndexAlignedWithClock(uint32_t tick) override;
    // Entered with the show-control lock held through lock; released only around the clock's call.
    void SetJump(uint32_t tick, const utilo::LockInterface& lock, bool notifyGui) override;

    // --- Own virtual operations ---
    // Hook for subclasses: more settings on a filled buffer (called with no lock held). Empty here.
    virtual void DoExtraBufferSettings_(ridu_midi::MidiBuffer& buffer);
    virtual ridu_midi::MidiStreamCollection& GetMidiStreams() = 0;
    virtual HowToPlayWithMidiClock& GetHowToPlayWithMidiClock() = 0;

    // --- Bus subscriptions ("hit_caesura", "statusPulse"; notifications carrying another clock are ignored) ---
    void StartListening();
    // Waits for a handler running on another thread. Do not hold the show-control lock.
    void StopListening();

    // --- Queries (each takes the show-control lock) ---
    // Ticks per quarter ÷ 24, integer division (480 gives 20, 100 gives 4): the grid's shorter clocks.
    uint32_t GetTicksPerClock();
    int GetClockNumber();
    int GetClockNumberAtTickIndex(uint32_t tick);
    double GetClockTime();
    // std::logic_error before the first LoadSong.
    ridu_midi::MidiStream& GetCurrentMidiStream();
    std::map<uint16_t, std::string> GetTrackNamesByTrackId();
    bool GetConductorModeIdle();
    bool IsWaitingForConductor();
    // Read once: returns the flag and clears it.
    bool GetHitCaesuraInAutoPilot();
    bool ShouldStopForCaesura();
    // Asked by the output for each buffer it plays: true for the buffer after which playback stops at the
    // pending caesura.
    bool CheckCaesura(uint32_t tick);
    bool GetExpectsPickupBeat();
    uint32_t GetLastBufferTickIndex();
    // The position last set by a load, seek, reset or caesura stop (where the output's buffers start and the
    // clock is armed), and a count that changes at each such setting (the fill's advances do not change it).
    uint32_t GetArmTickIndex();
    uint64_t GetPositionGeneration();
    // Back to the position last set, when filling buffers moved the position on since (no other change).
    void RewindToArmTickIndex();

    // --- Commands ---
    void SetConductorMode(bool conductorMode);
    void SetConductorModeIdle(bool idle);
    // Announces a pickup beat ("PickupBeat" with value); the next clock pulse clears it, whatever the value.
    void SendExpectsPickupBeat(int value);
    void ClearExpectsPickupBeat();
    void SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack);
    void SetTrackIsMuted(uint16_t trackId, bool muted);
    // Programs 0-127 (the stream refuses others).
    void SetUserProgramChange(uint16_t trackId, uint8_t program);
    void SetUserProgramChanges(const std::map<uint16_t, uint8_t>& programsByTrack);
    void FollowMidiProgramChanges();
    void SendAllNotesOffForMutedTracks();
    void SetHighSpeed();
    // The base seek alone.
    bool SeekForLoadSong(uint32_t tick);

    // --- Playback (see the threads above) ---
    // Moves the position one clock (step 0) or step ticks, through the flow: loop events, caesuras, jumps,
    // control events. Returns false at the song's end. std::logic_error before the first LoadSong or when the
    // flow finds no end.
    bool AdvanceClock(uint32_t step);
    // Fills one buffer with the next clock step (output thread). Leaves it without data when playback must stop
    // at a pending caesura; marks the song's last buffer (with the rest of the song and all notes off).
    void FillMidiBuffer(ridu_midi::MidiBuffer& buffer);
    // Schedules the clock's stop at the caesura at tick (aligned to the clock); returns the aligned tick.
    uint32_t ProcessCaesura(uint32_t tick);
    // Arms the clock at the position last set (load, seek, reset, caesura stop): conductor mode and idle on.
    void ArmPlayback();

    // Bus handlers (public for tests).
    void ProcessHitCaesura();
    void ProcessConductorPulse();

protected:
    void OnPositionSet_(uint32_t tick) override;

private:
    ridu_midi::MidiStream& RequireStream_();
    void MarkLastBuffer_(ridu_midi::MidiBuffer& buffer, uint32_t start);
    void EndSongInto_(ridu_midi::MidiBuffer& buffer);
    void SendFlowStatus_(const char* text, int value);

    ridu_midi::MidiClock& midiClock_;
    ridu_midi::UserControls& userControls_;
    ridu_midi::MidiStream* currentStream_ = nullptr;
    ridu_midi::ClockGrid clockGrid_;
    uint32_t lastBufferTickIndex_ = 0;
    uint32_t caesuraBufferTickIndex_ = 0;
    bool expectsPickupBeat_ = false;
    int32_t pickupBeatCountdown_ = 0;
    std::function<bool()> attaccaCallback_;
    std::function<bool()> seekCaesuraCallback_;
    std::function<void()> conductorCaesuraCallback_;
    bool conductorMode_ = false;
    bool conductorModeIdle_ = false;
    bool hitCaesuraInAutoPilot_ = false;
    // The position last set by a load, seek, reset or caesura stop: where the output's buffers start, so the
    // clock is armed there.
    uint32_t armTickIndex_ = 0;
    uint64_t positionGeneration_ = 0;
    // The caesura the clock was told to stop at in conductor mode (for the GUI when it is hit).
    uint32_t conductorCaesuraTickIndex_ = 0;
    bool listening_ = false;
};

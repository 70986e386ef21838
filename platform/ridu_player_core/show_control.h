#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ridu_midi/midi_buffer.h"
#include "ridu_player_core/active_song_number.h"
#include "ridu_player_core/flow_model.h"
#include "ridu_player_core/how_to_play.h"
#include "ridu_player_core/show_data.h"
#include "ridu_player_core/song_timing.h"
#include "utilo/lock.h"

namespace gui {
class GuiUpdate;
}

// The engine's show control: the position in the current song and the flow machinery around it. It loads the
// active song (its timing from the show data and its log from the active changelog), keeps the position,
// finds the control events ahead of it (through a flow model: vamps loop until the user exits, repeats play
// their passes, cuts and skips jump, caesuras stop), keeps the jump bookkeeping and the caesura stack, moves
// the GUI updater at seeks and loads, reports markers for seeks, gives time codes and triggers the song's OSC
// and sound-effect cues. The MIDI show control derives from it and adds the clock and the buffers.
//
// Units: ticks of the current song (uint32_t); seconds.
//
// Threads: the control thread (loads, seeks), the MIDI output thread (the fill, through a derived class) and
// the notification bus. The show-control lock (recursive; protected for derived classes) guards the position
// and the flow state; operations take it themselves. No callback into other code (cues, the GUI's events)
// runs under it: the GUI updater's own locks are leaves, and cues are sent after the lock is released.
class ShowControl {
public:
    // The show and the song number are not owned and must outlive this object. The flow model is the standard
    // one; SetFlowModel replaces it (tests script the flow).
    ShowControl(ActiveSongNumber& activeSongNumber, ridu_midi::ShowData& showData);
    ShowControl(const ShowControl&) = delete;
    ShowControl& operator=(const ShowControl&) = delete;
    virtual ~ShowControl();

    // --- Virtual operations, in slot order ---
    // Back to the start of the loaded song with every flow state forgotten. False when no song is loaded.
    virtual bool FullReset();
    virtual bool GetConductorMode();
    virtual uint32_t GetEndTickIndex();
    virtual uint32_t GetStartTickIndex();
    // Loads the active song (ActiveSongNumber): its timing, its log from ActiveChangeLogShared, the flow
    // model, start and end; the position goes to the start, the GUI updater with it, and OSC cues of the
    // lead-in and at the start are enqueued (held until playback starts). With a sound-effect callback, the
    // ambient effects of the previous song are stopped and those of this song are added (the effects stay
    // valid until the next load). std::out_of_range when the show has no such song.
    virtual void LoadSong();
    // The active changelog changed: the song's log is read again; the position stays (within the song; while
    // the player does not play, a position inside a region that the change cut moves to that cut's end), flow
    // passes restart.
    virtual void NotifyNewChangeLog();
    // Playback stopped at the pending caesura (or passed it): the position goes to the caesura (aligned with
    // the clock), which is no longer pending and stays on the stack (playback resumes from it without
    // stopping again).
    virtual void OnCaesuraStop();
    // The GUI updater goes to the position and shows everything again.
    virtual void ResetGuiUpdate();
    // Moves to tick (clamped to the song, rounded down to the clock grid): flow and HowToPlay follow, the GUI
    // updater is moved, OSC cues at the tick are enqueued while the player is not playing. Returns true when no
    // caesura is left pending (a caesura exactly at the tick, not yet met, makes it pending: false).
    virtual bool Seek(uint32_t tick);
    // Gain of the song at a tick (1.0: the engine has no volume automation).
    virtual double VolumeAtTick(const std::string& songNumber, uint32_t tick);
    virtual double VolumeAtTick(uint32_t tick);
    virtual void ReceivedSeekFromUser();
    // Clears the jump bookkeeping (after a reset of the player).
    virtual void ResetControlVariables();
    // Clicks counted in when playback resumes at the caesura on top of the stack; 0 without one.
    virtual int GetCaesuraCountdown();
    // This object's plain HowToPlay; the MIDI show control returns its HowToPlayWithMidiClock.
    virtual HowToPlay& GetHowToPlay();
    // Tick of the caesura pushed last, aligned with the clock; std::logic_error when the stack is empty.
    virtual uint32_t GetFirstCaesuraStackTickIndex();
    // Hook run at the end of a load and of a changelog change.
    virtual void FinishLoadingSongLog_();
    virtual uint32_t GetCaesuraTickIndexAlignedWithClock(uint32_t tick);
    // Start and end from the song: start = the song's start tick, end = where playback ends.
    virtual void LoadStartAndEndTickIndices();
    // The flow jumps to tick: the jump is recorded (pre-jump tick, target, kind) and the position and
    // HowToPlay move there. Entered with the show-control lock held through lock (the base does not release
    // it). notifyGui: the GUI updater moves too (a user's jump; flow jumps are followed by the output).
    virtual void SetJump(uint32_t tick, const utilo::LockInterface& lock, bool notifyGui);

    // --- Position ---
    uint32_t GetTickIndex() const;
    const std::shared_ptr<const ridu_engine::SongTiming>& GetSongTiming() const;
    std::string GetSongNumber() const;
    bool HasSong() const;

    // --- Flow machinery (each takes the lock itself) ---
    // The loop events at the position are processed (loops starting here are armed).
    void ProcessLoopEventsAtCurrentTickIndex();
    // The caller holds the lock.
    LoopEventList& GetLoopEventList();
    // A skip's loop event came due inside an advance: the position moves to it and the post-expiry flag is set
    // (otherwise the flag is cleared).
    void DoExpireFermata();
    bool GetPostExpiryFlag() const;
    // Searches [current, target) and keeps the result.
    const ControlEventSearchResult& FindNextControlEventOnAdvance(uint32_t current, uint32_t target);
    const ControlEventSearchResult& GetControlEventSearchResult() const;
    // The flow state for a position reached by a seek (userSeek) or a jump; true when a caesura is pending.
    bool FindNextControlEventOnSeek(uint32_t tick, bool userSeek);

    bool GetJump() const;
    void ClearJump();
    bool GetJumpForVampRepeatOrCut() const;
    // A skip or cut jumped over a caesura not met yet; read and clear.
    bool GetFermataCanceledCaesura();
    uint32_t GetLastJumpTargetTickIndex() const;
    uint32_t GetPreJumpTickIndex() const;

    bool HasPendingCaesura() const;
    uint32_t GetPendingCaesuraTickIndex() const;
    void SetPendingCaesuraTickIndex(uint32_t tick);
    bool HasCaesuraAtTickIndex(uint32_t tick) const;
    // Set whenever a caesura becomes pending; cleared when it is dealt with or by the conductor's jump.
    bool GetConductorCaesuraFlag() const;
    void ClearConductorCaesuraFlag();
    std::vector<CountdownCaesura> GetCaesuraStack() const;
    uint32_t GetLastSeekTickIndex() const;
    // A user seek to tick: caesuras at or after it may be met again, none is pending.
    void ResetCaesuraState(uint32_t tick);

    // Innermost loop around the position ends after this pass (FlowControlExit). False when there is none.
    bool RequestFlowExit();
    bool IsInVamp() const;

    // Markers relative to the GUI's (audible) tick: the last marker strictly before it, the first strictly
    // after it. NoNextMarker when there is none.
    uint32_t GetSeekLeft();
    uint32_t GetSeekRight();

    // --- GUI ---
    // The updater this show control moves: the one set here (the owning player's), else the process-wide one.
    gui::GuiUpdate& GetGuiUpdate();
    gui::GuiUpdate* FindGuiUpdate();
    void SetGuiUpdate(gui::GuiUpdate* update);
    // The GUI shows tick without the caesura banner.
    void SendGuiUpdateWithoutCaesura(uint32_t tick);

    // --- Time codes, cues, song state ---
    // Seconds of the song at tick and at the next clock (tempo map, tempo scales, the user's tempo scale).
    std::pair<double, double> GetTimeCodeSecondsPair(uint32_t tick);
    // When the tempo changes inside the clock starting at tick, or 24 does not divide the ticks per quarter (a
    // clock's whole ticks are not the real ticks it lasts), stores in the buffer where each of its ticks falls in
    // the clock's time, so the output places every event at its tempo-map time.
    void SetClockFractions(uint32_t tick, ridu_midi::MidiBuffer& buffer);
    // Cues are to be triggered at fill time: OSC processing is on with a callback given, or a sound-effect
    // callback is installed.
    bool GetOscFlag() const;
    // Triggers the OSC and sound-effect cues in [from, to] (fill time, a prefill ahead of the sound). The
    // delay of each OSC cue is leadMs plus the time from the newest tick the output reported as sounding to
    // the cue's tick; the sound-effect callback's calls wait as long on the cue thread (its cues until their
    // tick, the ambient switching until from). Runs the callbacks with no lock held.
    void TriggerOsc_(uint32_t from, uint32_t to, int leadMs);
    // The current song runs on into the next one (attacca 1 in the active changelog, else the song's default).
    bool CurrentSongIsAttacca() const;
    void RefreshAttacca();

    // Hands the loaded song's ambient effects to the sound-effect callback (one installed after the load).
    void AddAmbientEffectsOfLoadedSong();
    // Playback stopped (Stop, or the song's end; not a pause): the sound-effect calls not yet made are dropped
    // and the ambient effects stop.
    void OnPlaybackStopped();

    // While the player does not play, after a seek to the song's start: holds the other OSC cues a load of the
    // song holds, those from tick 0 up to the song's start tick (the seek held those at its own tick).
    void EnqueueStartCues();

    // Whether the player plays (the player sets it with its state): cues at a seek's tick are held while not.
    void SetPlayerIsPlaying(bool playing) { playerIsPlaying_.store(playing); }

    void SetFlowModel(std::unique_ptr<ridu_engine::FlowModel> model);
    ActiveSongNumber& GetActiveSongNumber() { return activeSongNumber_; }
    ridu_midi::ShowData& GetShowData() { return showData_; }

protected:
    // The position was set (not advanced): a load, a seek, a reset, a caesura stop, a changelog change. Called
    // under the show-control lock. A show control that plays a stream moves its cursor here (SetJump moves it
    // for jumps). The base does nothing.
    virtual void OnPositionSet_(uint32_t tick);

    // The show-control lock.
    std::recursive_mutex& GetShowControlLock() const { return lock_; }
    void SetTickIndex(uint32_t tick);
    ridu_engine::FlowModel& GetFlowModel() { return *flow_; }
    // Publishes the loop states to the GUI updater when they changed (under the lock).
    void PublishLoopStatuses_();

private:
    // The song's timing and the tick the display shows (the output's own tick without a display), read
    // together under lock_.
    std::pair<std::shared_ptr<const ridu_engine::SongTiming>, uint32_t> TimingAndShownTick_();
    void LoadTiming_(bool keepPosition);
    void EnqueueCuesAt_(uint32_t fromTick, uint32_t toTick);

    ActiveSongNumber& activeSongNumber_;
    ridu_midi::ShowData& showData_;
    mutable std::recursive_mutex lock_;
    std::unique_ptr<ridu_engine::FlowModel> flow_;
    HowToPlay plainHowToPlay_;
    std::shared_ptr<const ridu_engine::SongTiming> timing_;
    std::deque<CL::SfxAmbient> ambientEffects_;  // handed to the sound-effect callback; loads only
    gui::GuiUpdate* guiUpdate_ = nullptr;
    std::atomic<bool> playerIsPlaying_{false};

    uint32_t tick_ = 0;
    uint32_t startTick_ = 0;
    uint32_t endTick_ = 0;
    uint32_t lastSeekTick_ = 0;
    bool jump_ = false;
    bool jumpVampRepeatOrCut_ = false;
    uint32_t lastJumpTarget_ = 0;
    uint32_t preJumpTick_ = 0;
    bool postExpiry_ = false;
    bool conductorCaesura_ = false;
    bool attacca_ = false;
    bool userSeekPending_ = false;  // ResetCaesuraState marks the next Seek as the user's
    ControlEventSearchResult search_;
    uint64_t publishedFlowVersion_ = ~uint64_t{0};
};

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ridu_midi/user_controls.h"
#include "ridu_player_core/active_song_number.h"
#include "ridu_player_core/engine_reports.h"
#include "ridu_player_core/internal/fade_ramp.h"
#include "ridu_player_core/player_state.h"
#include "ridu_player_core/volume_type.h"

class ShowControl;

namespace gui {
class GuiUpdate;
}

// The engine's player: transport, song changes, seeks, fades and volume over a show control. The MIDI player
// derives from it (with ridu_audio::PlayerOutputInterface as a virtual base) and supplies the show control, the
// clock and the output; the base's bodies are complete for a player without an output (tests use one).
//
// State: Stopped, Playing or Paused, atomic (the output thread writes it too). Gain: what the output applies
// is master volume × fade gain (linear); OnOutputGainChanged tells a derived player, and every change is
// reported as status volume (event 21, gain × 1000).
//
// Threads: transport calls come from the control thread (the GUI, OSC, MIDI commands) and take the transport
// lock (GetTransportLock, recursive); fades ramp on their own thread and call their `done` with no lock of the player held. The GUI
// updater the player uses is the one set with SetOwnGuiUpdate (owned), else the process-wide one.
//
// Derived destructors must stop their GUI updater's polling (StopGuiUpdates) before their own members go,
// since the updater's position source may call them.
class Player {
public:
    explicit Player(const std::string& name);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    virtual ~Player();

    // --- Virtual operations, in slot order ---
    // Shows the position now when not playing.
    virtual void EnsureGuiIsCurrent();
    virtual double GetElapsedSeconds();
    virtual ShowControl& GetShowControl() = 0;
    virtual double GetTotalDurationSeconds();
    virtual bool GetOutputShouldRun();
    // Stops, loads the song (std::out_of_range for a song the show does not have, nothing changed) and resets.
    virtual void LoadSong(const std::string& songNumber);
    // Stops and loads the next song (skipped songs passed over); at the end of the show seeks to tick 0 and
    // returns true.
    virtual bool NextSong();
    // From playing only: paused at the shown position. The flag has no effect.
    virtual void Pause(bool fadeCompleted);
    // Ramps the fade gain to 0 over seconds; playback runs on silently and GetIsFaded() becomes true; done
    // runs once, on the ramp's thread, with no lock held.
    virtual void Fade(std::function<void()> done, float seconds);
    // Ramps the master volume to level (linear gain) over seconds; done as for Fade.
    virtual void FadeTo(std::function<void()> done, float seconds, float level);
    // Stops and goes back to the start of the song, or to the previous song when within the first four
    // quarter notes of this one (or to the start on the first song).
    virtual void PreviousSong();
    // Master volume, linear gain.
    virtual void SetVolume(double volume);
    virtual void SetVolume(double volume, ridu_audio::VolumeType type);
    virtual double GetVolume();
    virtual double GetVolume(ridu_audio::VolumeType type);
    // A user's seek: caesura state reset, then DoSeek_.
    virtual void Seek(uint32_t tick);
    // Previous marker before the shown position (the song's start when there is none); next marker (no seek
    // when there is none).
    virtual void SeekLeft();
    virtual void SeekRight();
    virtual void SeekToPreviousMeasure();
    virtual void SeekToNextMeasure();
    // The changelog's attacca state of a song changed.
    virtual void SetAttaccaState(const std::string& songNumber, uint8_t state);
    virtual uint32_t GetMinStartTickIndex();
    virtual void SetTempoScale(double scale);
    virtual void SetTransposition(int halfSteps);
    virtual void PrepareForExit();
    virtual void Shutdown();
    // Stops; the show control goes back to the shown position unless the keep-position flag is set (then the
    // flag is cleared).
    virtual void Stop();
    virtual void StopAndReset();
    // The innermost vamp (or repeat) around the position ends after this pass.
    virtual void FlowControlExit();
    // Resumes a pause or a caesura; inside a vamp while playing, FlowControlExit.
    virtual void Continue();
    // (seconds, next seconds, clock time) as the output plays; stored, used by the output of a derived player.
    virtual void SetTimeCodeCallback(std::function<void(double, double, double)> callback);
    // Told the position in seconds after a seek while not playing; an empty function is stored as a no-op.
    virtual void SetFullFrameTimeCodeCallback(std::function<void(double)> callback);
    // Stops a running fade without calling its done; resetGain: the fade gain goes back to 1 (not faded).
    virtual void CancelFade(bool resetGain);
    // The synthesizer's audio device ("" = default).
    virtual void SetOutputDeviceUid(const char* uid);
    virtual std::string GetOutputDeviceUid();
    // The show control seeks; not playing: full-frame time code; then the GUI is brought up to date.
    virtual void DoSeek_(uint32_t tick);
    // Resets the show control's control variables and moves the GUI updater to the show control's tick.
    virtual void ResetPlayerNoFillBuffers();

    // --- Further virtual operations ---
    // From stopped or paused: playing. Always reports playback started.
    virtual void Play();
    // After the show control took a changed changelog (ShowControl::NotifyNewChangeLog, which keeps the
    // position): a player that does not play is sought again at the show control's position, so that the next
    // Play starts there with the new edits. A playing one plays on.
    virtual void ChangeLogReloaded();
    // The updater this player moves (its own, else the process-wide one; std::logic_error when none).
    virtual gui::GuiUpdate& GetGuiUpdate();
    // A conducted beat arrived (MIDI command); the MIDI player hands it to its clock. The base ignores it.
    virtual void ConductBeat();
    // The lock that serialises transport: the base's bodies take it around their work, which calls the
    // transport virtuals. A player with a transport lock of its own (the MIDI player's playerLock) returns it
    // here, so that there is one lock and no order to get wrong. The base returns its own lock.
    virtual std::recursive_mutex& GetTransportLock();

    // --- State ---
    PlayerState GetState() const { return static_cast<PlayerState>(state_.load()); }
    void SetState(PlayerState state);
    bool IsPlaying() const { return GetState() == Playing; }
    bool IsPaused() const { return GetState() == Paused; }
    bool IsStopped() const { return GetState() == Stopped; }
    bool GetIsFaded() const { return faded_.load(); }
    bool GetIsFading() const { return fade_.IsRunning(); }
    // Master × fade gain, what the output applies.
    double GetOutputGain() const { return masterGain_.load() * fadeGain_.load(); }
    const std::string& GetName() const { return name_; }

    ActiveSongNumber& GetActiveSongNumber() { return activeSongNumber_; }
    ridu_midi::UserControls& GetUserControls() { return userControls_; }
    std::recursive_mutex& GetBaseLock() { return baseLock_; }
    void SetKeepPositionOnStop(bool keep) { keepPosition_.store(keep); }
    bool GetKeepPositionOnStop() const { return keepPosition_.load(); }
    void SetActiveSongNumber(const std::string& songNumber);
    double ConvertTickIndexToSeconds(uint32_t tick);
    // Stops a running fade ramp without calling its done; a fade that finished stays faded.
    void AbortRunningFade();

    // Forwarded to the show control (the output asks them through PlayerOutputInterface).
    bool HasPendingCaesura();
    bool CurrentSongIsAttacca();
    // A caesura stopped playback: the flow-control banner shows it.
    void GUINotifyCaesura();
    bool GetJump();
    void ClearJump();
    bool GetJumpForVampRepeatOrCut();
    bool GetFermataCanceledCaesura();

    // Stops the polling of the player's own GUI updater (derived destructors call it first).
    void StopGuiUpdates();

    // Velocity of the click track (0-127; 0: no click). Not stored with the show: the program sets it.
    void SetClickVolume(uint8_t velocity);
    uint8_t GetClickVolume() const { return clickVolume_.load(); }
    // Publishes the tempo reports (target tempo from the GUI updater, actual tempo from the clock's pulses).
    ridu_engine::TempoReporter& GetTempoReporter() { return tempoReporter_; }

protected:
    // The gain the output must apply changed (any thread: the fade ramp's too).
    virtual void OnOutputGainChanged(double gain);
    // The audio device changed (control thread).
    virtual void OnOutputDeviceUidChanged(const std::string& uid);
    // The click volume changed: a MIDI player regenerates the click track (ridu_engine::MakeClickTrack).
    virtual void OnClickVolumeChanged(uint8_t velocity);
    // The player's own updater (owned); also given to the show control by the caller.
    void SetOwnGuiUpdate(std::unique_ptr<gui::GuiUpdate> update);
    gui::GuiUpdate* GetOwnGuiUpdate() const { return ownGui_.get(); }
    // SetActiveSongNumber, the show control's LoadSong, "songLoaded" on the bus, SongLoaded to the GUI.
    void DoLoadSong_(const std::string& songNumber);
    const std::function<void(double, double, double)>& GetTimeCodeCallback() const { return timeCodeCallback_; }
    const std::function<void(double)>& GetFullFrameTimeCodeCallback() const { return fullFrameCallback_; }
    // Tick shown by the GUI updater (the show control's tick when there is no updater).
    uint32_t GetShownTick_();

private:
    void ApplyGain_();

    std::string name_;
    std::atomic<int> state_{Stopped};
    ActiveSongNumber activeSongNumber_;
    ridu_midi::UserControls userControls_;
    std::recursive_mutex baseLock_;
    std::atomic<bool> keepPosition_{false};
    std::atomic<double> masterGain_{1.0};
    std::atomic<double> fadeGain_{1.0};
    std::atomic<bool> faded_{false};
    mutable std::mutex deviceMutex_;
    std::string deviceUid_;
    std::function<void(double, double, double)> timeCodeCallback_;
    std::function<void(double)> fullFrameCallback_ = [](double) {};
    std::atomic<uint8_t> clickVolume_{0};
    ridu_engine::TempoReporter tempoReporter_;
    ridu_engine::FadeRamp fade_;
    std::unique_ptr<gui::GuiUpdate> ownGui_;
};

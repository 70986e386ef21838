#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "ridu_midi/midi_clock.h"
#include "ridu_midi/midi_output.h"
#include "ridu_midi/midi_sink_factory.h"
#include "ridu_midi_app_core/tempo_difference.h"
#include "ridu_player_core/player.h"
#include "ridu_player_core/player_output_interface.h"

class MidiShowControl;

// The MIDI form of the engine's player: transport (play, pause, continue, stop), song changes, seeks, live
// tempo and transposition, the per-track mix sent to the MIDI output, and the five callbacks through which the
// output asks for data and reports its state. The product's player derives from StandardMidiPlayer and supplies
// the show control.
//
// Construction and teardown: the most-derived constructor calls StartPlayer_() last (bus subscriptions, GUI
// polling), and the most-derived destructor calls TearDown_() first (subscriptions and polling stopped, output
// disarmed, clock delivery stopped, output deleted), so that no handler, poll or output callback reaches a
// member of the derived player while it is being built or destroyed. The player owns its GUI updater (a
// gui::MidiAppGuiUpdate); the process-wide one is left alone, so two players can be alive at once.
//
// Threads: transport and the mix from the control thread (the GUI, OSC, MIDI commands); the output's five
// callbacks on the clock's delivering thread, holding playerLock (the output takes it by a try-lock loop that
// gives up when disarmed); "jumpToCaesura" from the bus. Lock order: playerLock → the base's lock → the output's
// buffer mutex → the show-control lock. outputMutex_ guards the output pointer for calls that need no
// transport order (the mix, the gain, the position) and is a leaf. playerLock is also the base's transport lock. The state is atomic (the output thread
// writes it).
//
// Values: volumes, pans and programs are MIDI data bytes; values above 127 are clamped to 127 where they are
// handed to the output or the stream (a byte of 0x80 or more is a status byte on the wire).
class MidiPlayer : public Player, public virtual ridu_audio::PlayerOutputInterface {
public:
    ~MidiPlayer() override;

    // --- Player's virtual operations ---
    void EnsureGuiIsCurrent() override;
    // Not provided: utilo::NotImplementedError.
    double GetElapsedSeconds() override;
    ShowControl& GetShowControl() override;
    double GetTotalDurationSeconds() override;
    bool GetOutputShouldRun() override;
    // std::out_of_range for a song the show does not have (nothing changes).
    void LoadSong(const std::string& songNumber) override;
    bool NextSong() override;
    void Pause(bool fadeCompleted) override;
    void PreviousSong() override;
    void Seek(uint32_t tick) override;
    void SeekLeft() override;
    void SeekRight() override;
    void SeekToPreviousMeasure() override;
    void SeekToNextMeasure() override;
    void SetTempoScale(double scale) override;
    void SetTransposition(int halfSteps) override;
    void PrepareForExit() override;
    // Idempotent: stops the clock's delivery and deletes the output; afterwards calls that would reach the
    // output do nothing.
    void Shutdown() override;
    void Stop() override;
    void StopAndReset() override;
    void Continue() override;
    void SetTimeCodeCallback(std::function<void(double, double, double)> callback) override;
    void DoSeek_(uint32_t tick) override;
    // Not playing: RefreshPosition_ at the show control's position (the buffers primed before hold the old edits).
    void ChangeLogReloaded() override;
    void ResetPlayerNoFillBuffers() override;
    void ConductBeat() override;
    // playerLock: the base's transport bodies and this player's take the same lock.
    std::recursive_mutex& GetTransportLock() override { return playerLock_; }

    virtual MidiShowControl& GetMidiShowControl() = 0;
    virtual ridu_midi::MidiClock& GetMidiClock() = 0;
    // The output stopped by itself (output thread): paused at a pending caesura, else stopped at the song's end
    // ("stopped_at_end_of_song").
    virtual void NotifyOutputHasStopped();

    // --- ridu_audio::PlayerOutputInterface ---
    bool HasPendingCaesura() override { return Player::HasPendingCaesura(); }
    bool CurrentSongIsAttacca() override { return Player::CurrentSongIsAttacca(); }
    void GUINotifyCaesura() override { Player::GUINotifyCaesura(); }
    void ResetPlayer() override;
    bool GetJump() override { return Player::GetJump(); }
    void ClearJump() override { Player::ClearJump(); }
    bool GetJumpForVampRepeatOrCut() override { return Player::GetJumpForVampRepeatOrCut(); }
    bool GetFermataCanceledCaesura() override { return Player::GetFermataCanceledCaesura(); }
    void Play() override;

    // --- Song changes used by the show control ---
    // Loads the song after the current one without stopping (a run-on); false at the end of the show.
    bool LoadNextSongAttacca();
    // A seek left a caesura pending: while playing, playback pauses there (true); otherwise false.
    bool SeekToCaesuraStop();

    // --- Mix and live controls ---
    void SetTrackVolume(uint16_t trackId, uint8_t volume);
    void SetTrackPan(uint16_t trackId, uint8_t pan);
    void SetAllTracksVolume(const std::map<uint16_t, uint8_t>& volumes);
    void SetAllTracksPan(const std::map<uint16_t, uint8_t>& pans);
    // The track plays this program from now on; while not playing the position is sought again so that it is
    // heard from there.
    void SetTrackProgramId(uint16_t trackId, uint8_t program);
    // The song's user programs, complete: tracks not in the map follow the song's own program changes.
    void SetAllTracksProgramId(const std::map<uint16_t, uint8_t>& programs);
    void SetTrackIsMuted(uint16_t trackId, bool muted);
    void SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack);
    void IncreaseTempo();
    void DecreaseTempo();

    // --- Conductor ---
    void SetHasConductBeat(bool hasConductBeat);
    bool GetHasConductBeat() const;
    void SetConductorMode(bool conductorMode);
    void SetConductorModeIdle(bool idle);
    bool GetConductorMode();
    bool GetConductorModeIdle();
    bool IsWaitingForConductor();
    void SetHighSpeed();

    // --- Output ---
    void AllNotesOff();
    // Null after Shutdown. Use only on the control thread while no Shutdown can run.
    ridu_midi::MidiOutput* GetMidiOutput();
    std::pair<std::string, std::string> GetTrackManuAndSubType(uint16_t trackId);
    bool GetPlaybackIsArmed();
    // The tick of the buffer the output plays (the show control's position without an output).
    uint32_t GetOutputTickIndex();
    TempoDifference& GetTempoDifference() { return tempoDifference_; }
    std::recursive_mutex& GetPlayerLock() { return playerLock_; }

protected:
    explicit MidiPlayer(const std::string& name);

    // Builds the output on portIndex (replacing and deleting any previous one) with the five callbacks, the
    // clock and playerLock, and opens its sink. A sink factory left empty plays on the default devices.
    void CreateMidiOutput(uint8_t portIndex, ridu_midi::MidiSinkFactory sinkFactory = {});
    // Subscribes "jumpToCaesura", gives the show control the player's GUI updater and starts its polling every
    // guiPeriodMs (0: no polling thread). The most-derived constructor calls it last.
    void StartPlayer_(unsigned guiPeriodMs);
    // Idempotent teardown; the most-derived destructor calls it first (see the class comment).
    void TearDown_();
    // Stops the clock from delivering pulses (a real-time clock's thread); called with no lock held.
    virtual void StopClockDelivery_() {}

    // Under the output's buffer mutex: primes the output from the show control's position when it is not
    // playing. ArmPlayback_ arms the show control's clock and the output.
    void FillBuffers();
    void ArmPlayback();
    // Sets the active song, loads it in the show control, notifies "songLoaded" (this player as payload) and
    // sends SongLoaded to the GUI; returns true.
    bool DoLoadSongAndGetIsFinished_(const std::string& songNumber);

    void OnOutputGainChanged(double gain) override;
    void OnOutputDeviceUidChanged(const std::string& uid) override;

    // The song played to its end and the position has not been set since (under playerLock).
    bool GetSongEnded_();
    // A change to the mix, tempo or transposition while not playing: the position is sought again so the next
    // Play is heard with it. After the song's end that is the song's start; paused at a caesura, the caesura
    // (so that Play goes on past it); otherwise `at`, by default the shown position.
    void RefreshPosition_(std::optional<uint32_t> at = std::nullopt);

private:
    void ProcessJumpToCaesura();
    uint32_t ShownTick_();

    // Under playerLock: disarms the output (its unplayed buffers are dropped).
    void DisarmOutput_();

    std::unique_ptr<ridu_midi::MidiOutput> output_;
    // The output's queue holds the buffers primed at this position generation of the show control (under
    // playerLock); false once they may have been played or dropped.
    bool primed_ = false;
    uint64_t primedGeneration_ = 0;
    // Whether those buffers were filled in conductor mode (a caesura is then passed, not stopped at).
    bool primedConductor_ = false;
    // Under playerLock: how the output last stopped by itself, until the position is set again (a refresh of
    // the position keeps them).
    bool songEnded_ = false;
    bool pausedAtCaesura_ = false;
    bool refreshing_ = false;
    std::mutex outputMutex_;
    std::atomic<bool> hasConductBeat_{false};
    TempoDifference tempoDifference_;
    std::recursive_mutex playerLock_;
    bool started_ = false;
    bool tornDown_ = false;
};

#pragma once

// A small MIDI player built on the engine bases the way a product builds its own: a show control that fills
// the MIDI output's buffers clock by clock (continuous mode only), a player with transport over a MidiOutput,
// and an Interface that owns them. It runs on the manual clock into a recording sink, so tests drive playback
// exactly and read what was sent.

#include <memory>
#include <mutex>
#include <string>

#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_output.h"
#include "ridu_midi/midi_recording.h"
#include "ridu_midi/midi_stream_collection.h"
#include "ridu_player_core/how_to_play.h"
#include "ridu_player_core/interface.h"
#include "ridu_player_core/player.h"
#include "ridu_player_core/show_control.h"
#include "test_rig.h"

namespace engine_test {

class TestShowControl : public ShowControl {
public:
    TestShowControl(ActiveSongNumber& song, ridu_midi::ShowData& show, ridu_midi::MidiClock& clock,
                    ridu_midi::MidiStreamCollection& streams, HowToPlayWithMidiClock& howToPlay,
                    ridu_midi::UserControls& userControls, std::function<bool()> attacca,
                    std::function<bool()> seekCaesura);

    HowToPlay& GetHowToPlay() override { return howToPlay_; }
    void LoadSong() override;
    void FinishLoadingSongLog_() override;
    void SetJump(uint32_t tick, const utilo::LockInterface& lock, bool notifyGui) override;
    bool Seek(uint32_t tick) override;
    uint32_t GetEndTickIndex() override;

    void FillMidiBuffer(ridu_midi::MidiBuffer& buffer);
    bool CheckCaesura(uint32_t tick);
    void ArmPlayback();

protected:
    void OnPositionSet_(uint32_t tick) override;

private:
    bool AdvanceClock(uint32_t step);
    uint32_t ProcessCaesura(uint32_t tick);

    ridu_midi::MidiClock& clock_;
    ridu_midi::MidiStreamCollection& streams_;
    HowToPlayWithMidiClock& howToPlay_;
    ridu_midi::UserControls& userControls_;
    std::function<bool()> attacca_;
    std::function<bool()> seekCaesura_;
    ridu_midi::MidiStream* stream_ = nullptr;
    uint32_t lastBufferTick_ = 0;
    uint32_t caesuraBufferTick_ = 0;
};

class TestPlayer : public Player {
public:
    TestPlayer(ridu_midi::ShowData& show, const ridu::PlayerOptions& options);
    ~TestPlayer() override;

    ShowControl& GetShowControl() override { return *showControl_; }
    void Play() override;
    void Pause(bool) override;
    void Stop() override;
    void LoadSong(const std::string& songNumber) override;
    void DoSeek_(uint32_t tick) override;
    void ResetPlayerNoFillBuffers() override;
    void SetTempoScale(double scale) override;
    void SetTransposition(int halfSteps) override;
    void Shutdown() override;
    void ConductBeat() override;
    std::recursive_mutex& GetTransportLock() override { return playerLock_; }

    void NotifyOutputHasStopped();
    // The current song's click track at the player's click volume.
    void RefreshClickTrack();
    ridu_midi::MidiClock& GetClock() { return *clock_; }
    ridu_midi::MidiOutput* GetOutput() { return output_.get(); }
    TestShowControl& GetTestShowControl() { return *showControl_; }

protected:
    void OnOutputGainChanged(double gain) override;
    void OnClickVolumeChanged(uint8_t velocity) override;

private:
    void FillBuffers_();
    void ArmPlayback_();
    bool LoadNextSongAttacca_();

    std::recursive_mutex playerLock_;
    std::unique_ptr<ridu_midi::MidiClock> clock_;
    ridu_midi::MidiStreamCollection streams_;
    std::unique_ptr<HowToPlayWithMidiClock> howToPlay_;
    std::unique_ptr<TestShowControl> showControl_;
    std::unique_ptr<ridu_midi::MidiOutput> output_;
};

class TestInterface : public Interface {
public:
    TestInterface(const std::string& showDirectory, const std::string& dataDirectory, ridu::PlayerOptions options);
    ~TestInterface() override;

    SongNames GetSongNamesBySongNumber() override;
    uint32_t GetCurrentStartTickIndex() override;
    Player& GetPlayer() override { return *player_; }
    TestPlayer& GetTestPlayer() { return *player_; }
    using Interface::GetHasConductBeat;

private:
    std::unique_ptr<TestPlayer> player_;
};

}  // namespace engine_test

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "ridu_midi/midi_stream_collection.h"
#include "ridu_midi_app_core/standard_midi_player.h"
#include "ridu_pallado/pallado_show_control.h"
#include "ridu_player_core/how_to_play.h"
#include "ridu_player_core/player_options.h"
#include "ridu_player_core/show_data.h"

// The product's player: a StandardMidiPlayer on port 0 (the General MIDI synthesizer, or the options' sink)
// with one MIDI stream per song of the show and a PalladoShowControl. Its show-control callbacks: at the end of
// a run-on song the next song is loaded (LoadNextSongAttacca); a seek that leaves a caesura pending pauses
// there while playing (SeekToCaesuraStop); a caesura met in conductor mode is shown (GUINotifyCaesura).
//
// The streams report the programs they play on the bus ("currentProgramIds"). After a song ended, Play starts
// it again from its start.
//
// The show data is not owned and must outlive the player. Threads: as MidiPlayer.
class PalladoPlayer : public StandardMidiPlayer {
public:
    static constexpr uint8_t kPortIndex = 0;

    explicit PalladoPlayer(ridu_midi::ShowData& showData, const ridu::PlayerOptions& options = {});
    ~PalladoPlayer() override;

    MidiShowControl& GetMidiShowControl() override { return *showControl_; }
    PalladoShowControl& GetPalladoShowControl() { return *showControl_; }
    ridu_midi::MidiStreamCollection& GetMidiStreams() { return streams_; }

    void Play() override;
    // Runs the shutdown hook (the product saves its mixer there), then shuts the player down.
    void Shutdown() override;
    // Called at the start of each Shutdown, on the caller's thread with no lock of the player held.
    void SetShutdownHook(std::function<void()> hook);

    void SetClickVolume(uint8_t velocity);
    uint8_t GetClickVolume();

private:
    ridu_midi::MidiStreamCollection streams_;
    std::unique_ptr<HowToPlayWithMidiClock> howToPlay_;
    std::unique_ptr<PalladoShowControl> showControl_;
    std::mutex hookMutex_;
    std::function<void()> shutdownHook_;
};

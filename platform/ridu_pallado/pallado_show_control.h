#pragma once

#include <cstdint>
#include <functional>

#include "ridu_midi/midi_clock.h"
#include "ridu_midi/midi_stream_collection.h"
#include "ridu_midi/user_controls.h"
#include "ridu_midi_app_core/midi_show_control.h"
#include "ridu_player_core/how_to_play.h"

// The product's show control: the MIDI show control over the player's stream collection and HowToPlay, with a
// click track (channel 15, a drum channel) generated for the loaded song from its click-adjusted beat grid:
// the first beat of each bar on a high wood block, the others on a low one, at the click velocity (0: none).
//
// Threads: as MidiShowControl; the click track is replaced under the stream's own lock.
class PalladoShowControl : public MidiShowControl {
public:
    static constexpr uint16_t kClickTrackId = 15;
    static constexpr uint8_t kClickChannel = 15;
    static constexpr uint8_t kAccentNote = 76;  // General MIDI Hi Wood Block
    static constexpr uint8_t kBeatNote = 77;    // General MIDI Low Wood Block

    PalladoShowControl(ActiveSongNumber& activeSongNumber, ridu_midi::ShowData& showData,
                       ridu_midi::UserControls& userControls, ridu_midi::MidiClock& midiClock,
                       ridu_midi::MidiStreamCollection& streams, HowToPlayWithMidiClock& howToPlay,
                       std::function<bool()> attaccaCallback, std::function<bool()> seekCaesuraCallback,
                       std::function<void()> conductorCaesuraCallback);
    ~PalladoShowControl() override;

    void LoadSong() override;
    void NotifyNewChangeLog() override;
    ridu_midi::MidiStreamCollection& GetMidiStreams() override { return streams_; }
    HowToPlayWithMidiClock& GetHowToPlayWithMidiClock() override { return howToPlay_; }

    // MIDI velocity of the click, 0-127 (larger values are clamped); 0 silences it. The loaded song's click
    // track follows at once.
    void SetClickVolume(uint8_t velocity);
    uint8_t GetClickVolume();

private:
    void UpdateClickTrack_();

    ridu_midi::MidiStreamCollection& streams_;
    HowToPlayWithMidiClock& howToPlay_;
    uint8_t clickVelocity_ = 0;
};

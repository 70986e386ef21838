#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ridu_midi/midi_clock.h"
#include "ridu_midi_app_core/midi_player.h"
#include "ridu_player_core/player_options.h"

// A MIDI player with its own clock and output: the real-time clock (or the one the options' clock factory
// makes, e.g. the manual clock in tests) and the sink-backed output on a port (port 0: the General MIDI
// synthesizer, falling back to no device; 1...n: ALSA sequencer ports; or the options' sink factory).
//
// The clock publishes its pulses ("statusPulse") and caesura stops ("hit_caesura") on the bus with itself as
// the payload, so that only this player's show control takes them.
//
// Lifetime: the clock outlives the output: the destructor stops delivery, deletes the output, then the clock.
// Shutdown stops the clock's delivery and deletes the output; the clock object stays until destruction (the
// show control and its HowToPlay refer to it), so calls after Shutdown are harmless.
class StandardMidiPlayer : public MidiPlayer {
public:
    StandardMidiPlayer(uint8_t portIndex, const std::string& name);
    StandardMidiPlayer(uint8_t portIndex, const std::string& name, const ridu::PlayerOptions& options);
    ~StandardMidiPlayer() override;

    void Shutdown() override;
    ridu_midi::MidiClock& GetMidiClock() override;

protected:
    void StopClockDelivery_() override;

private:
    // Makes the clock (replacing and deleting a previous one) and connects its callbacks to the bus.
    void CreateMidiClock(const ridu::PlayerOptions& options);

    std::unique_ptr<ridu_midi::MidiClock> clock_;
};

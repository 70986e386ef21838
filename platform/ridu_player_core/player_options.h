#pragma once

#include <functional>
#include <memory>

#include "ridu_midi/midi_clock.h"
#include "ridu_midi/midi_input.h"
#include "ridu_midi/midi_sink_factory.h"
#include "ridu_player_core/callbacks.h"

namespace ridu {

// What a player object is built with, beyond its show and data folders: the injection points of the engine.
// The program uses the defaults; tests put in the manual clock, a recording sink and the fake MIDI input, and
// run overlapping players (nothing here is process-wide).
struct PlayerOptions {
    // The MIDI clock of the player. Empty: the real-time clock (ridu_midi::StandardMidiClockImpl).
    std::function<std::unique_ptr<ridu_midi::MidiClock>()> clockFactory;
    // The sinks of the MIDI output. Empty: ridu_midi::MakeDefaultMidiSinkFactory() (port 0 = the General MIDI
    // synthesizer, falling back to the null sink without an audio device; 1..n = ALSA sequencer ports).
    ridu_midi::MidiSinkFactory sinkFactory;
    // The MIDI input that commands and conducted beats come from. Empty: the ALSA sequencer input (unavailable
    // and without sources where there is no sequencer).
    std::function<std::unique_ptr<ridu_midi::MidiInput>()> midiInputFactory;
    // Receives the OSC cues; may be null.
    std::shared_ptr<PlayerOscCallback> oscCallback;
    // How often the GUI updater polls the position, in milliseconds; 0: no polling thread (tests call
    // Interface::UpdateOnce).
    unsigned guiUpdatePeriodMs = 30;
};

}  // namespace ridu

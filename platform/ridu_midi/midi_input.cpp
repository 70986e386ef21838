/*
 * Supplies the default MIDI input, an ALSA sequencer one owned by the caller.
 */
#include "ridu_midi/midi_input.h"

#include "ridu_midi/alsa_sequencer_midi_input.h"

namespace ridu_midi {

MidiInput::~MidiInput() = default;

std::unique_ptr<MidiInput> CreateDefaultMidiInput() { return std::make_unique<AlsaSequencerMidiInput>(); }

}  // namespace ridu_midi

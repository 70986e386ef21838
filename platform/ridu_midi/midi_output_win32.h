#pragma once

#include "ridu_midi/midi_output.h"

namespace ridu_midi {

// The output the MIDI player builds by this name: on this platform the sink-backed MidiOutput itself (port 0 =
// the General MIDI synthesizer, 1...n = ALSA sequencer ports).
class MidiOutputWin32 : public MidiOutput {
public:
    using MidiOutput::MidiOutput;
    ~MidiOutputWin32() override;
};

}  // namespace ridu_midi

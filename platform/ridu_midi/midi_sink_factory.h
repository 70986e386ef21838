#pragma once

#include "ridu_midi/midi_end_point.h"
#include "ridu_midi/midi_recording.h"
#include "ridu_midi/midi_sink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ridu_midi {

// What the output asks its factory for: a port index (0 = the General MIDI synthesizer, 1...n = the ALSA
// sequencer's destinations in ListMidiOutputPorts order) and, for the synthesizer, the audio device ("" =
// default).
struct MidiSinkRequest {
    uint8_t portIndex = 0;
    std::string audioDeviceUid;
};

// Makes the sink for a request. May return null or an unavailable sink: the output then plays on the null sink
// and reports the fallback. Called on the control thread (output initialisation).
using MidiSinkFactory = std::function<std::unique_ptr<MidiSink>(const MidiSinkRequest&)>;

// Port 0: FluidSynthMidiSink with Debian's GM soundfont; 1...n: AlsaSequencerMidiSink on the n-th
// destination; other indexes: an unavailable sink that names the index.
MidiSinkFactory MakeDefaultMidiSinkFactory();
// Every request gets a RecordingMidiSink writing into recording.
MidiSinkFactory MakeRecordingMidiSinkFactory(std::shared_ptr<MidiRecording> recording);
// Every request gets a NullMidiSink.
MidiSinkFactory MakeNullMidiSinkFactory();

// The output ports for the user, index = port index: "General MIDI Synthesizer", then the ALSA sequencer's
// destinations (none without a sequencer).
std::vector<MidiEndPoint> ListMidiOutputPorts();

}  // namespace ridu_midi

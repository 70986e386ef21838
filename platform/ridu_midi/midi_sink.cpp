#include "ridu_midi/midi_sink.h"

namespace ridu_midi {

MidiSink::~MidiSink() = default;
NullMidiSink::~NullMidiSink() = default;

}  // namespace ridu_midi

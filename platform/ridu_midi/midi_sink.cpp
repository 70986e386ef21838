/*
 * Anchors the sink destructors and the default that drops system exclusive messages.
 */
#include "ridu_midi/midi_sink.h"

namespace ridu_midi {

MidiSink::~MidiSink() = default;

void MidiSink::SendSysEx(std::span<const uint8_t>, double) {}
NullMidiSink::~NullMidiSink() = default;

}  // namespace ridu_midi

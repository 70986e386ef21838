/*
 * Forwards messages, system exclusive bytes and drum channel settings to a shared recording, which
 * can outlive the sink.
 */
#include "ridu_midi/recording_midi_sink.h"

#include <stdexcept>

namespace ridu_midi {

RecordingMidiSink::RecordingMidiSink(std::shared_ptr<MidiRecording> recording) : recording_(std::move(recording)) {
    // Tests the member, because the parameter was moved from and is empty by now. The forwarding
    // methods rely on this check and dereference without their own.
    if (!recording_) {
        throw std::invalid_argument("a recording sink needs a recording");
    }
}

RecordingMidiSink::~RecordingMidiSink() = default;

void RecordingMidiSink::Send(const MidiMessage& message, double clockTime) { recording_->Add(clockTime, message); }

void RecordingMidiSink::SendSysEx(std::span<const uint8_t> message, double clockTime) {
    recording_->AddSysEx(clockTime, message);
}

void RecordingMidiSink::SetChannelIsDrum(uint8_t channel, bool isDrum) { recording_->SetChannelIsDrum(channel, isDrum); }

}  // namespace ridu_midi

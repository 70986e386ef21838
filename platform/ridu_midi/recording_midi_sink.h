#pragma once

#include "ridu_midi/midi_recording.h"
#include "ridu_midi/midi_sink.h"

#include <memory>

namespace ridu_midi {

// A sink that records every message with the clock time it was handed over, into a MidiRecording that the
// caller keeps (the sink itself belongs to the output). Always available. For tests and benchmarks.
class RecordingMidiSink final : public MidiSink {
public:
    // A null recording throws std::invalid_argument.
    explicit RecordingMidiSink(std::shared_ptr<MidiRecording> recording);
    ~RecordingMidiSink() override;

    bool IsAvailable() const override { return true; }
    std::string GetUnavailableReason() const override { return {}; }
    std::string GetName() const override { return "Recording"; }
    std::string GetManufacturer() const override { return "ridu_midi"; }
    void Send(const MidiMessage& message, double clockTime) override;
    void SendSysEx(std::span<const uint8_t> message, double clockTime) override;
    void SetChannelIsDrum(uint8_t channel, bool isDrum) override;

    const std::shared_ptr<MidiRecording>& GetRecording() const { return recording_; }

private:
    std::shared_ptr<MidiRecording> recording_;
};

}  // namespace ridu_midi

#pragma once

#include "ridu_midi/midi_message.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace ridu_midi {

struct RecordedMidiMessage {
    double time = 0;  // clock time when the output handed the message over, seconds
    MidiMessage message;  // empty for a system exclusive message
    std::vector<uint8_t> sysEx;  // a system exclusive message's bytes, F0 to F7
    friend bool operator==(const RecordedMidiMessage&, const RecordedMidiMessage&) = default;
};

// The log a RecordingMidiSink writes: every message (system exclusive ones too) with its hand-over time, in
// hand-over order, and which
// channels were made drum channels. Shared between the sink (owned by the output) and the test that reads it.
// Threads: any; one internal lock.
class MidiRecording {
public:
    MidiRecording() = default;
    MidiRecording(const MidiRecording&) = delete;
    MidiRecording& operator=(const MidiRecording&) = delete;

    void Add(double time, const MidiMessage& message);
    void AddSysEx(double time, std::span<const uint8_t> message);
    void SetChannelIsDrum(uint8_t channel, bool isDrum);

    // Everything, system exclusive messages included, in hand-over order.
    std::vector<RecordedMidiMessage> GetMessages() const;
    // The short messages only.
    std::vector<MidiMessage> GetMidiMessages() const;
    size_t GetSize() const;
    bool IsDrumChannel(uint8_t channel) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedMidiMessage> messages_;
    std::array<bool, 16> drum_{};
};

}  // namespace ridu_midi

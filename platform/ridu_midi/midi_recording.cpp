/*
 * Appends messages to one list under mutex_ and hands out copies, so what a reader holds does not
 * change when the sink adds more. Drum flags live beside the list and are not entries in it.
 */
#include "ridu_midi/midi_recording.h"

namespace ridu_midi {

void MidiRecording::Add(double time, const MidiMessage& message) {
    std::lock_guard lock(mutex_);
    messages_.push_back({time, message});
}

void MidiRecording::AddSysEx(double time, std::span<const uint8_t> message) {
    std::lock_guard lock(mutex_);
    // The empty MidiMessage only fills the field; the non-empty sysEx bytes mark the entry.
    messages_.push_back({time, MidiMessage(), std::vector<uint8_t>(message.begin(), message.end())});
}

void MidiRecording::SetChannelIsDrum(uint8_t channel, bool isDrum) {
    std::lock_guard lock(mutex_);
    // Channels from 16 up are ignored, as drum_ has 16 places.
    if (channel < 16) {
        drum_[channel] = isDrum;
    }
}

std::vector<RecordedMidiMessage> MidiRecording::GetMessages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<MidiMessage> MidiRecording::GetMidiMessages() const {
    std::lock_guard lock(mutex_);
    std::vector<MidiMessage> messages;
    messages.reserve(messages_.size());
    for (const RecordedMidiMessage& recorded : messages_) {
        if (recorded.sysEx.empty()) {
            messages.push_back(recorded.message);
        }
    }
    return messages;
}

size_t MidiRecording::GetSize() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

bool MidiRecording::IsDrumChannel(uint8_t channel) const {
    std::lock_guard lock(mutex_);
    return channel < 16 && drum_[channel];
}

// Empties the log only; the drum flags stay as they were.
void MidiRecording::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

}  // namespace ridu_midi

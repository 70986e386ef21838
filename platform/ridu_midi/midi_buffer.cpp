/*
 * Collects one clock's events in order, with system exclusive bytes pooled in a separate vector,
 * and is reused after Clear.
 */
#include "ridu_midi/midi_buffer.h"

#include <algorithm>

namespace ridu_midi {

// Room for a dense clock (16 tracks of chords) before the vector grows.
constexpr size_t kReservedEvents = 256;

MidiBuffer::MidiBuffer() { events_.reserve(kReservedEvents); }

MidiBuffer::~MidiBuffer() = default;

void MidiBuffer::SetTickIndex(uint32_t tick) { tick_ = tick; }

void MidiBuffer::Add(uint32_t offsetTicks, uint16_t trackId, const MidiMessage& message) {
    // An offset below the previous one is raised to it, so offsets never decrease: adding 10 and
    // then 4 stores 10 twice.
    events_.push_back({std::max(offsetTicks, GetLastOffset()), trackId, message});
}

void MidiBuffer::AddSysEx(uint32_t offsetTicks, std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    MidiBufferEvent event;
    event.offsetTicks = std::max(offsetTicks, GetLastOffset());
    // Stored as an index because the byte pool may reallocate as it grows.
    event.sysExStart = static_cast<uint32_t>(sysExBytes_.size());
    event.sysExSize = static_cast<uint32_t>(bytes.size());
    sysExBytes_.insert(sysExBytes_.end(), bytes.begin(), bytes.end());
    events_.push_back(event);
}

std::span<double> MidiBuffer::ClockFractionStorage(size_t count) {
    // Grows but never shrinks, so reused storage can hold old values that the caller must
    // overwrite.
    if (fractions_.size() < count) {
        fractions_.resize(count);
    }
    fractionCount_ = count;
    return std::span<double>(fractions_.data(), count);
}

void MidiBuffer::Clear() {
    // Clearing a vector keeps its capacity, so refilling avoids new allocations.
    events_.clear();
    sysExBytes_.clear();
    fractionCount_ = 0;
    tick_ = 0;
    clockNumber_ = 0;
    clocksPerClick_ = 24;
    timeCodeSeconds_ = 0;
    nextTimeCodeSeconds_ = 0;
    isFirst_ = false;
    isLast_ = false;
    hasData_ = false;
}

}  // namespace ridu_midi

#pragma once

#include "ridu_midi/midi_message.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ridu_midi {

// One event of a buffer: offsetTicks counts from the start of the buffer's stretch, so the output can send
// it at pulse time + the clock's share at that offset × seconds per clock (see ClockFractionAt). Either a short
// message or a system exclusive message (message empty; its bytes in the buffer, MidiBuffer::SysExBytes).
struct MidiBufferEvent {
    uint32_t offsetTicks = 0;
    uint16_t trackId = 0;
    MidiMessage message;
    uint32_t sysExStart = 0;
    uint32_t sysExSize = 0;

    bool IsSysEx() const { return sysExSize > 0; }
};

// The MIDI events of one clock step, filled by the show control on the output's fill callback and played by
// the MidiOutput at one clock pulse. The output owns its buffers and reuses them; Clear keeps the storage, so
// a buffer in steady use does not allocate.
//
// Threads: one thread at a time, under the output's buffer mutex (filling) or by the output thread alone
// (playing).
class MidiBuffer {
public:
    MidiBuffer();
    MidiBuffer(const MidiBuffer&) = default;
    MidiBuffer& operator=(const MidiBuffer&) = default;
    MidiBuffer(MidiBuffer&&) = default;
    MidiBuffer& operator=(MidiBuffer&&) = default;
    virtual ~MidiBuffer();

    // The song tick the buffer starts at (after a jump: the jump's target).
    virtual void SetTickIndex(uint32_t tick);
    uint32_t GetTickIndex() const { return tick_; }

    void SetClockNumber(int clockNumber) { clockNumber_ = clockNumber; }
    int GetClockNumber() const { return clockNumber_; }
    void SetClocksPerClick(int clocksPerClick) { clocksPerClick_ = clocksPerClick; }
    int GetClocksPerClick() const { return clocksPerClick_; }
    // Song time in seconds at the buffer's start and at the next buffer's start (time-code display).
    void SetTimeCodeSeconds(double seconds) { timeCodeSeconds_ = seconds; }
    double GetTimeCodeSeconds() const { return timeCodeSeconds_; }
    void SetNextTimeCodeSeconds(double seconds) { nextTimeCodeSeconds_ = seconds; }
    double GetNextTimeCodeSeconds() const { return nextTimeCodeSeconds_; }

    // The first buffer filled after the output was seeked or reset: the stream chases programs and
    // controllers into it.
    void SetIsFirstBuffer(bool first) { isFirst_ = first; }
    bool GetIsFirstBuffer() const { return isFirst_; }
    // The song ends with this buffer: the output stops after playing it.
    void SetIsLastBuffer(bool last) { isLast_ = last; }
    bool GetIsLastBuffer() const { return isLast_; }
    // The fill completed. A buffer the fill left without data stops the output when it comes to play.
    void SetHasData(bool hasData) { hasData_ = hasData; }
    bool GetHasData() const { return hasData_; }

    // Appends an event. Offsets never decrease within a buffer: an offset below the previous event's is
    // raised to it, so order in the buffer is order on the wire.
    void Add(uint32_t offsetTicks, uint16_t trackId, const MidiMessage& message);
    // Appends a system exclusive message: its complete bytes, F0 to F7 (the caller checks them). Same offset
    // rule as Add.
    void AddSysEx(uint32_t offsetTicks, std::span<const uint8_t> bytes);
    // The bytes of a system exclusive event of this buffer (empty for a short message).
    std::span<const uint8_t> SysExBytes(const MidiBufferEvent& event) const {
        return std::span<const uint8_t>(sysExBytes_).subspan(event.sysExStart, event.sysExSize);
    }
    std::span<const MidiBufferEvent> GetEvents() const { return events_; }
    bool IsEmpty() const { return events_.empty(); }
    // The largest offset added so far (0 when empty).
    uint32_t GetLastOffset() const { return events_.empty() ? 0 : events_.back().offsetTicks; }

    // Where each offset falls inside the clock when the tempo changes within it or its whole ticks are not the
    // real ticks it lasts (a grid that 24 does not divide): the storage for the shares of the clock's time at offsets 0 to
    // count - 1, for the fill to write (the storage is kept across Clear, so a buffer in steady use does not
    // allocate). Without it the ticks of the clock are evenly spaced from its start.
    std::span<double> ClockFractionStorage(size_t count);
    // The share of the clock's time at offset: the stored share, else offset ÷ ticksPerClock.
    double ClockFractionAt(uint32_t offset, uint32_t ticksPerClock) const {
        if (offset < fractionCount_) {
            return fractions_[offset];
        }
        return double(offset) / double(ticksPerClock == 0 ? 1 : ticksPerClock);
    }

    // Back to a new buffer's state; the event storage is kept.
    void Clear();

private:
    std::vector<MidiBufferEvent> events_;
    std::vector<uint8_t> sysExBytes_;
    std::vector<double> fractions_;
    size_t fractionCount_ = 0;
    uint32_t tick_ = 0;
    int clockNumber_ = 0;
    int clocksPerClick_ = 24;
    double timeCodeSeconds_ = 0;
    double nextTimeCodeSeconds_ = 0;
    bool isFirst_ = false;
    bool isLast_ = false;
    bool hasData_ = false;
};

}  // namespace ridu_midi

#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ridu_core/cmn_sequence.h"

namespace TL {

// A sequence of timeline records kept in tick order (T provides tick()). push_back appends as given (the
// player builds its sequences in order); Insert places a record after every record at or before its tick.
template <class T>
class TimelineSequence : public cmn::SequenceTemplate<T> {
public:
    TimelineSequence() = default;
    explicit TimelineSequence(std::vector<T> entries) : cmn::SequenceTemplate<T>(std::move(entries)) {}

    void push_back(const T& entry) { this->entries_.push_back(entry); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return this->entries_.emplace_back(std::forward<Args>(args)...);
    }
    void Insert(const T& entry) {
        auto at = std::upper_bound(this->entries_.begin(), this->entries_.end(), entry.tick(),
                                   [](uint32_t tick, const T& e) { return tick < e.tick(); });
        this->entries_.insert(at, entry);
    }
    void reserve(size_t n) { this->entries_.reserve(n); }
    void clear() { this->entries_.clear(); }
    const T& front() const { return this->entries_.front(); }
    const T& back() const { return this->entries_.back(); }
    // True when no record has a smaller tick than the one before it.
    bool IsOrdered() const {
        return std::is_sorted(this->entries_.begin(), this->entries_.end(),
                              [](const T& a, const T& b) { return a.tick() < b.tick(); });
    }
};

// A tempo change: microseconds per quarter note from a tick on.
class Tempo {
public:
    static constexpr uint8_t evt_code = 116;

    Tempo() = default;
    // microsecondsPerQuarter 0 throws std::invalid_argument.
    Tempo(uint32_t tick, uint32_t microsecondsPerQuarter);

    uint32_t tick() const { return tick_; }
    uint32_t microsecondsPerQuarter() const { return microsecondsPerQuarter_; }
    // Beats per minute for a beat of midiClocksPerBeat MIDI clocks (24 = a quarter note, 36 = a dotted
    // quarter): 60,000,000 / microsecondsPerQuarter * 24 / midiClocksPerBeat. 0 clocks throws
    // std::invalid_argument.
    double bpm(uint32_t midiClocksPerBeat) const;

    void WriteString(std::ostream& out) const;
    friend bool operator==(const Tempo&, const Tempo&) = default;

private:
    uint32_t tick_ = 0;
    uint32_t microsecondsPerQuarter_ = 500000;
};

// A key signature from a tick on, as MIDI gives it: sharps (positive) or flats (negative), major or minor.
class Keys {
public:
    static constexpr uint8_t evt_code = 107;

    Keys() = default;
    // sf outside -7..7 or minor other than 0 or 1 throws std::invalid_argument.
    Keys(uint32_t tick, int8_t sf, uint8_t minor);

    uint32_t tick() const { return tick_; }
    int8_t sf() const { return sf_; }
    uint8_t mi() const { return minor_; }  // 0 major, 1 minor
    std::string name() const { return keyNameFromSig(sf_, minor_); }

    // "C", "Eb", "F#" for major keys; "Am", "Cm", "G#m" for minor ones. Same range rule as the constructor.
    static std::string keyNameFromSig(int8_t sf, uint8_t minor);

    void WriteString(std::ostream& out) const;
    friend bool operator==(const Keys&, const Keys&) = default;

private:
    uint32_t tick_ = 0;
    int8_t sf_ = 0;
    uint8_t minor_ = 0;
    uint16_t reserved_ = 0;
};

// A meter from a tick on: numerator over denominator as written (4/4, 6/8), not MIDI's power of two.
class Meter {
public:
    static constexpr uint8_t evt_code = 109;

    Meter() = default;
    // A numerator of 0, or a denominator that is not a power of two from 1 to 64, throws std::invalid_argument.
    Meter(uint32_t tick, uint8_t numerator, uint8_t denominator);

    uint32_t tick() const { return tick_; }
    uint8_t numerator() const { return numerator_; }
    uint8_t denominator() const { return denominator_; }

    void WriteString(std::ostream& out) const;
    friend bool operator==(const Meter&, const Meter&) = default;

private:
    uint32_t tick_ = 0;
    uint8_t numerator_ = 4;
    uint8_t denominator_ = 4;
    uint16_t reserved_ = 0;
};

// The tempo, key and meter changes of one song, each in tick order.
class Timeline {
public:
    Timeline() = default;
    Timeline(TimelineSequence<Tempo> tempos, TimelineSequence<Keys> keys, TimelineSequence<Meter> meters)
        : tempos_(std::move(tempos)), keys_(std::move(keys)), meters_(std::move(meters)) {}

    const TimelineSequence<Tempo>& GetTempos() const { return tempos_; }
    const TimelineSequence<Keys>& GetKeys() const { return keys_; }
    const TimelineSequence<Meter>& GetMeters() const { return meters_; }
    TimelineSequence<Tempo>& GetTempos() { return tempos_; }
    TimelineSequence<Keys>& GetKeys() { return keys_; }
    TimelineSequence<Meter>& GetMeters() { return meters_; }

private:
    TimelineSequence<Tempo> tempos_;
    TimelineSequence<Keys> keys_;
    TimelineSequence<Meter> meters_;
};

}  // namespace TL

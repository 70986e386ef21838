#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <tsl/ordered_map.h>

#include "ridu_core/tl_bars_beats.h"
#include "ridu_core/tl_timeline.h"

namespace ridu::qt {

// The bars and beats of the song being edited, indexed for the timeline: snapping a position to the nearest
// bar or beat, drawing one line per bar and beat with its label, and finding a bar by its tick or its label.
//
// Built once from the player's bars and beats (ascending ticks) and never changed; the edit model replaces
// the whole object (a new shared pointer) when the song changes or after a click edit, and readers keep
// their own shared pointer for the length of a call. The eight virtual operations (code, binary write,
// size, description and listing) are those of the underlying sequence of TL::BarsBeats records.
//
// GUI thread only. Ticks are MIDI ticks of the song (unsigned 32-bit).
class BarsBeatsEventSequence : public TL::TimelineSequence<TL::BarsBeats> {
public:
    // One bar: its bar-line tick, its label, its ordinal in the song (from 0), and its beats in song order
    // with their ticks. Beat labels are the decimal beat numbers, "1" being the bar line.
    struct BarEntry {
        uint32_t tick = 0;
        std::string barNumber = "Unk";
        uint32_t index = 0;
        std::vector<std::string> beats;
        std::unordered_map<std::string, uint32_t> beatTicks;

        std::string GetBarNumber() const { return barNumber; }
        size_t GetBeatCount() const { return beats.size(); }
        // Throws std::out_of_range for i >= GetBeatCount().
        std::string GetBeatLabel(size_t i) const;
        // Throws std::out_of_range "invalid unordered_map<K, T> key" for a label the bar does not have.
        uint32_t GetBeatTick(const std::string& label) const;
    };

    // Key under which beats that come before the first bar line are collected (an entry labelled "Unk").
    static constexpr uint32_t kNoBar = 0xFFFFFFFF;

    // Throws std::runtime_error "barBeat with duplicate tick index." for two bar lines in a row at one tick,
    // and std::runtime_error for a tick lower than the entry before it (every search assumes ascending ticks).
    explicit BarsBeatsEventSequence(const TL::TimelineSequence<TL::BarsBeats>& barsBeats);

    // The tick of the entry nearest to tick; a tie goes to the earlier one; a tick before the first entry
    // gives the first entry's tick and one after the last gives the last entry's. 0 when empty.
    uint32_t GetNearestTick(uint32_t tick) const;
    // Scanning forward: the index before the first entry after tick (0 when that is the first entry), or
    // size() when no entry is after it. 0 when empty.
    size_t LastIndexAtOrBefore(uint32_t tick) const;
    // Scanning backward: the index of the first entry at or after tick, size() when every entry is before it.
    // 0 when empty.
    size_t FirstIndexAtOrAfter(uint32_t tick) const;

    size_t GetBarCount() const { return barsByTick_.size(); }
    // A copy of the i-th bar in song order. Throws std::out_of_range for i >= GetBarCount().
    BarEntry GetBarAt(size_t i) const;

    // The bar whose line is at tick, or null.
    const BarEntry* FindBarByTick(uint32_t tick) const;
    // The tick of the bar with this label; of several bars with one label, the last. Throws std::out_of_range
    // naming the label when there is none.
    uint32_t GetBarTick(const std::string& label) const;
    bool HasBarLabel(const std::string& label) const { return ticksByBarNumber_.count(label) != 0; }

    // Bars by bar-line tick and bar ticks by label, both iterated in song order (first insertion).
    const tsl::ordered_map<uint32_t, BarEntry>& GetBarsByTick() const { return barsByTick_; }
    const tsl::ordered_map<std::string, uint32_t>& GetTicksByBarNumber() const { return ticksByBarNumber_; }

private:
    tsl::ordered_map<uint32_t, BarEntry> barsByTick_;
    tsl::ordered_map<std::string, uint32_t> ticksByBarNumber_;
};

using BarEntry = BarsBeatsEventSequence::BarEntry;

}  // namespace ridu::qt

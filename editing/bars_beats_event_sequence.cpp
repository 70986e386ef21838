/*
 * Indexes a song's beats by bar line and by bar label, and finds the entry nearest to a tick. The
 * constructor checks the order and fills both maps in one pass; everything after that is a lookup.
 * The nearest-tick search works on the inherited entries_, while the bar lookups use the maps.
 * Both maps keep insertion order, which is what makes access by position follow the song.
 */
#include "editing/bars_beats_event_sequence.h"

#include <algorithm>
#include <stdexcept>

namespace ridu::qt {
namespace {

constexpr float kMaxLoadFactor = 0.75f;

// A label repeated within one bar is listed twice in beats, but beatTicks keeps only its last
// tick.
void AddBeat(BarsBeatsEventSequence::BarEntry& bar, const std::string& label, uint32_t tick) {
    bar.beats.push_back(label);
    bar.beatTicks[label] = tick;
}

}  // namespace

std::string BarsBeatsEventSequence::BarEntry::GetBeatLabel(size_t i) const {
    if (i >= beats.size()) {
        throw std::out_of_range("Bar " + barNumber + " has no beat at position " + std::to_string(i) + ".");
    }
    return beats[i];
}

uint32_t BarsBeatsEventSequence::BarEntry::GetBeatTick(const std::string& label) const {
    const auto it = beatTicks.find(label);
    if (it == beatTicks.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
    return it->second;
}

BarsBeatsEventSequence::BarsBeatsEventSequence(const TL::TimelineSequence<TL::BarsBeats>& barsBeats)
    : TL::TimelineSequence<TL::BarsBeats>(barsBeats.entries()) {
    barsByTick_.max_load_factor(kMaxLoadFactor);
    ticksByBarNumber_.max_load_factor(kMaxLoadFactor);

    uint32_t currentBar = kNoBar;
    uint32_t previousBarTick = kNoBar;
    uint32_t barIndex = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TL::BarsBeats& entry = entries_[i];
        // Equal ticks pass here; only a step backwards throws.
        if (i > 0 && entry.tick() < entries_[i - 1].tick()) {
            throw std::runtime_error("barBeat tick index " + std::to_string(entry.tick()) +
                                     " is lower than the one before it.");
        }
        if (entry.beat() == 1) {
            // Without this check a second bar line at the same tick would replace the first bar's
            // entry in barsByTick_ and lose its beats.
            if (entry.tick() == previousBarTick) throw std::runtime_error("barBeat with duplicate tick index.");
            previousBarTick = entry.tick();
            currentBar = entry.tick();
            BarEntry bar;
            bar.tick = entry.tick();
            bar.barNumber = entry.bar_number();
            // The index counts bar lines only. When pickup beats were gathered under kNoBar, that
            // entry takes position 0 of the map, so the first real bar has index 0 but is reached
            // with GetBarAt(1).
            bar.index = barIndex;
            AddBeat(bar, "1", entry.tick());
            barsByTick_.insert_or_assign(entry.tick(), std::move(bar));
            // Assigning to a known label updates its tick but leaves its place in the iteration
            // order. Label "3" at 960 and again at 1920 ends as 1920, still in the place of the
            // first.
            ticksByBarNumber_.insert_or_assign(entry.bar_number(), entry.tick());
            ++barIndex;
        } else {
            // A beat belongs to the last bar line; beats before the first one gather under kNoBar.
            AddBeat(barsByTick_[currentBar], std::to_string(entry.beat()), entry.tick());
        }
    }
}

size_t BarsBeatsEventSequence::LastIndexAtOrBefore(uint32_t tick) const {
    const size_t n = entries_.size();
    size_t i = 0;
    while (i < n && entries_[i].tick() <= tick) ++i;
    if (i == n) return n;
    return i == 0 ? 0 : i - 1;
}

size_t BarsBeatsEventSequence::FirstIndexAtOrAfter(uint32_t tick) const {
    size_t i = entries_.size();
    while (i > 0 && entries_[i - 1].tick() >= tick) --i;
    return i;
}

uint32_t BarsBeatsEventSequence::GetNearestTick(uint32_t tick) const {
    const size_t n = entries_.size();
    if (n == 0) return 0;
    // Both searches can return size(), so each index is clamped to the last entry; n is not 0
    // here. With entries at 0 and 480, tick 100 compares 380 with 100 and gives 0, while tick 240
    // is a tie and also gives 0.
    const uint32_t before = entries_[std::min(LastIndexAtOrBefore(tick), n - 1)].tick();
    const uint32_t after = entries_[std::min(FirstIndexAtOrAfter(tick), n - 1)].tick();
    // Unsigned on purpose: a tick outside the entries makes one distance wrap to a huge value, so the
    // entry on the inside wins.
    return after - tick < tick - before ? after : before;
}

BarsBeatsEventSequence::BarEntry BarsBeatsEventSequence::GetBarAt(size_t i) const {
    if (i >= barsByTick_.size()) {
        throw std::out_of_range("The song has no bar at position " + std::to_string(i) + ".");
    }
    // Position in the map is insertion order, not a key: the key is the bar-line tick.
    return barsByTick_.nth(i)->second;
}

const BarsBeatsEventSequence::BarEntry* BarsBeatsEventSequence::FindBarByTick(uint32_t tick) const {
    const auto it = barsByTick_.find(tick);
    return it == barsByTick_.end() ? nullptr : &it->second;
}

uint32_t BarsBeatsEventSequence::GetBarTick(const std::string& label) const {
    const auto it = ticksByBarNumber_.find(label);
    if (it == ticksByBarNumber_.end()) throw std::out_of_range("The song has no bar \"" + label + "\".");
    return it->second;
}

}  // namespace ridu::qt

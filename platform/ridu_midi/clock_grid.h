#pragma once

#include <cstdint>
#include <limits>
#include <utility>

namespace ridu_midi {

// The MIDI clock grid of a song: 24 clocks per quarter note, whatever the file's ticks per quarter. Clock k
// begins at the real position k × ticksPerQuarter / 24 (in ticks); the tick that starts it is the first whole
// tick at or after that position, so a clock covers the whole ticks from its start up to the next clock's start.
// When 24 divides the ticks per quarter every clock has ticksPerQuarter / 24 ticks; otherwise clocks of
// ⌊q/24⌋ and ⌈q/24⌉ ticks alternate so that every quarter note is exactly 24 clocks (at 128 ticks per quarter:
// clocks of 6, 5, 5, 6, 5, 5, ... ticks, 128 in 24 clocks), and the clocks' times follow the real positions, not the
// whole ticks (ClockLead).
//
// A value type; every operation is exact integer arithmetic. Ticks are unsigned 32-bit; clock numbers count
// from tick 0.
class ClockGrid {
public:
    constexpr ClockGrid() = default;
    // ticksPerQuarter 24 or more (the engine refuses shows below 24); 0 is taken as 1.
    constexpr explicit ClockGrid(uint32_t ticksPerQuarter)
        : ticksPerQuarter_(ticksPerQuarter == 0 ? 1 : ticksPerQuarter) {}
    // The grid of clocks of ticksPerClock ticks each (ticks per quarter = 24 × ticksPerClock).
    static constexpr ClockGrid Uniform(uint32_t ticksPerClock) {
        return ClockGrid(24 * (ticksPerClock == 0 ? 1 : ticksPerClock));
    }

    constexpr uint32_t GetTicksPerQuarter() const { return ticksPerQuarter_; }
    // Every clock has the same whole number of ticks.
    constexpr bool IsUniform() const { return ticksPerQuarter_ % 24 == 0; }
    // Ticks per quarter / 24, rounded down (the ticks of the shorter clocks).
    constexpr uint32_t GetNominalTicksPerClock() const { return ticksPerQuarter_ / 24; }

    // The clock a tick lies in.
    constexpr uint64_t ClockAt(uint32_t tick) const { return uint64_t(tick) * 24 / ticksPerQuarter_; }
    // The tick clock k starts at (saturating at the largest tick).
    constexpr uint32_t ClockStart(uint64_t clock) const {
        const uint64_t start = (clock * ticksPerQuarter_ + 23) / 24;
        return start > kMaxTick ? kMaxTick : uint32_t(start);
    }
    // The start of the clock tick lies in.
    constexpr uint32_t RoundDown(uint32_t tick) const { return ClockStart(ClockAt(tick)); }
    constexpr bool IsOnGrid(uint32_t tick) const { return RoundDown(tick) == tick; }
    // The start of the clock after the one tick lies in.
    constexpr uint32_t NextClockStart(uint32_t tick) const { return ClockStart(ClockAt(tick) + 1); }
    // One clock on from tick: tick + ticks per clock on a uniform grid (also from a tick off the grid), the
    // next clock's start otherwise (saturating at the largest tick).
    constexpr uint32_t Advance(uint32_t tick) const {
        if (IsUniform()) {
            const uint32_t step = GetNominalTicksPerClock();
            return tick > kMaxTick - step ? kMaxTick : tick + step;
        }
        return NextClockStart(tick);
    }
    // (true, tick) when tick starts a clock; else (false, the next clock's start).
    constexpr std::pair<bool, uint32_t> NextClockTick(uint32_t tick) const {
        if (IsOnGrid(tick)) {
            return {true, tick};
        }
        return {false, NextClockStart(tick)};
    }
    // Clocks from one tick to a later one: (to − from) ÷ ticks per clock on a uniform grid, the difference of
    // their clocks otherwise; 0 when to is before from.
    constexpr uint64_t ClocksBetween(uint32_t from, uint32_t to) const {
        if (to <= from) {
            return 0;
        }
        return IsUniform() ? (to - from) / GetNominalTicksPerClock() : ClockAt(to) - ClockAt(from);
    }
    // Whole ticks of the clock starting at (or containing) tick.
    constexpr uint32_t TicksInClockAt(uint32_t tick) const {
        const uint64_t clock = ClockAt(tick);
        return ClockStart(clock + 1) - ClockStart(clock);
    }
    // How far the clock containing tick begins before its first tick, in 24ths of a tick (0 to 23; always 0 on a
    // uniform grid): the real start is ClockStart − ClockLead24 / 24.
    constexpr uint32_t ClockLead24(uint32_t tick) const {
        const uint64_t clock = ClockAt(tick);
        const int64_t lead = int64_t(ClockStart(clock)) * 24 - int64_t(clock * ticksPerQuarter_);
        return lead < 0 ? 0 : lead > 23 ? 23 : uint32_t(lead);
    }
    // The real position of clock k's start, in ticks.
    constexpr double ClockRealStart(uint64_t clock) const { return double(clock) * ticksPerQuarter_ / 24.0; }
    // Real ticks per clock.
    constexpr double RealTicksPerClock() const { return double(ticksPerQuarter_) / 24.0; }

    friend constexpr bool operator==(const ClockGrid&, const ClockGrid&) = default;

private:
    static constexpr uint32_t kMaxTick = std::numeric_limits<uint32_t>::max();
    uint32_t ticksPerQuarter_ = 480;
};

}  // namespace ridu_midi

/*
 * Checks the arithmetic that maps clocks, 24 to a quarter note, onto ticks. A table of divisions
 * fixes where clocks start, and a walk over four quarters then checks that the lookups in both
 * directions agree with each other. A second test covers clocks that begin between ticks and steps
 * close to the largest 32-bit tick.
 */
#include "ridu_midi/clock_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace ridu_midi {
namespace {

TEST(ClockGrid, EveryQuarterIsExactly24ClocksAtAnyDivision) {
    struct Row {
        uint32_t ticksPerQuarter;
        std::vector<uint32_t> firstStarts;  // clocks 0 to 6
        bool uniform;
    };
    // Each start is the real start rounded up to a whole tick. At 128 ticks, clock 1 begins at 5
    // 1/3 and gets 6, clock 2 at 10 2/3 gets 11, and clock 3 falls exactly on 16.
    const Row rows[] = {
        {480, {0, 20, 40, 60, 80, 100, 120}, true},
        {96, {0, 4, 8, 12, 16, 20, 24}, true},
        {128, {0, 6, 11, 16, 22, 27, 32}, false},
        {100, {0, 5, 9, 13, 17, 21, 25}, false},
        {25, {0, 2, 3, 4, 5, 6, 7}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticksPerQuarter);
        const ClockGrid grid(row.ticksPerQuarter);
        EXPECT_EQ(grid.IsUniform(), row.uniform);
        for (uint64_t clock = 0; clock < row.firstStarts.size(); ++clock) {
            EXPECT_EQ(grid.ClockStart(clock), row.firstStarts[clock]) << clock;
        }
        // Over four quarters: each quarter note starts a clock, 24 clocks on; walking clock by clock lands there.
        uint32_t tick = 0;
        for (uint64_t clock = 0; clock < 96; ++clock) {
            EXPECT_EQ(grid.ClockStart(clock), tick);
            EXPECT_EQ(grid.ClockAt(tick), clock);
            EXPECT_TRUE(grid.IsOnGrid(tick));
            const uint32_t next = grid.Advance(tick);
            // Rounding lets a clock's length differ by one tick at most: at 128 they last 6, 5 and
            // 5 ticks.
            EXPECT_GE(next - tick, row.ticksPerQuarter / 24);
            EXPECT_LE(next - tick, row.ticksPerQuarter / 24 + 1);
            EXPECT_EQ(grid.TicksInClockAt(tick), next - tick);
            for (uint32_t inside = tick + 1; inside < next; ++inside) {
                EXPECT_FALSE(grid.IsOnGrid(inside));
                EXPECT_EQ(grid.RoundDown(inside), tick);
                EXPECT_EQ(grid.NextClockTick(inside), (std::pair<bool, uint32_t>{false, next}));
                EXPECT_EQ(grid.NextClockStart(inside), next);
            }
            if (clock % 24 == 0) {
                EXPECT_EQ(tick, clock / 24 * row.ticksPerQuarter);
                EXPECT_EQ(grid.ClockLead24(tick), 0u);
            }
            tick = next;
        }
        EXPECT_EQ(grid.ClocksBetween(0, 4 * row.ticksPerQuarter), 96u);
        EXPECT_EQ(grid.ClocksBetween(row.ticksPerQuarter, 0), 0u);
    }
}

TEST(ClockGrid, AClockBeginsBetweenTicksWhere24DoesNotDivideTheQuarter) {
    const ClockGrid grid(128);
    // Clock 1 begins at 5 1/3 ticks: its first tick, 6, is 2/3 of a tick (16/24) after that.
    EXPECT_EQ(grid.ClockLead24(6), 16u);
    EXPECT_DOUBLE_EQ(grid.ClockRealStart(1), 128.0 / 24.0);
    EXPECT_EQ(grid.ClockLead24(11), 8u);
    EXPECT_EQ(ClockGrid::Uniform(20), ClockGrid(480));
    // Uniform grids step from a tick off the grid by whole clocks, as they always did.
    EXPECT_EQ(ClockGrid(480).Advance(7), 27u);
    EXPECT_EQ(ClockGrid(480).Advance(0xFFFFFFF0u), 0xFFFFFFFFu);
    // In its quarter this tick is number 112, the start of clock 21. Clock 22 begins at 117 1/3,
    // so at 118, six ticks on. The step after the last tick stays there instead of wrapping to 0.
    EXPECT_EQ(ClockGrid(128).Advance(0xFFFFFFF0u), 0xFFFFFFF6u);
    EXPECT_EQ(ClockGrid(128).Advance(0xFFFFFFFFu), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ridu_midi

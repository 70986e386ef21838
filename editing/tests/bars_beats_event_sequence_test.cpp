/*
 * Builds small tables of ticks, bar labels and beat numbers, turns each into a
 * BarsBeatsEventSequence and checks what comes back. The Sequence helper feeds the rows to the
 * constructor, which groups them into bars and refuses rows it can't search. The tests then query
 * the result by tick, by position and by label, three views that can disagree when a label repeats
 * or a song starts mid-bar. The last test writes a sequence as bytes and as text through its base
 * class.
 */
#include "editing/bars_beats_event_sequence.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utilo/cout_buffer.h"

namespace {

using ridu::qt::BarsBeatsEventSequence;

struct Entry {
    uint32_t tick;
    const char* bar;
    uint32_t beat;
};

// Rows are appended in the order given, with no sorting, so a table with descending ticks reaches
// the constructor just as written.
TL::TimelineSequence<TL::BarsBeats> Sequence(const std::vector<Entry>& entries) {
    TL::TimelineSequence<TL::BarsBeats> out;
    for (const auto& e : entries) out.push_back(TL::BarsBeats(e.tick, e.bar, e.beat));
    return out;
}

// Two bars of 4/4 at 480 ticks a beat, the second labelled "2a".
const std::vector<Entry> kTwoBars = {{0, "1", 1},    {480, "1", 2},  {960, "1", 3},  {1440, "1", 4},
                                     {1920, "2a", 1}, {2400, "2a", 2}, {2880, "2a", 3}, {3360, "2a", 4}};

TEST(BarsBeatsEventSequenceTest, NearestTickAndIndexSearches) {
    // The far end of the tick range shows that the searches don't wrap around: the nearest entry
    // is still the last one, 960.
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    struct Row {
        const char* name;
        std::vector<Entry> entries;
        uint32_t tick;
        uint32_t nearest;
        // At or past the last entry the expected index is the size: tick 960 in three entries
        // gives 3, not 2. Before the first entry it is 0.
        size_t lastAtOrBefore;
        // An exact hit gives that entry's own index, so tick 960 gives 2. When no entry is late
        // enough the result is the size, as for tick 5000, which gives 3.
        size_t firstAtOrAfter;
    };
    const std::vector<Entry> oneBar = {{0, "1", 1}, {480, "1", 2}, {960, "1", 3}};
    const std::vector<Row> rows = {
        {"tie goes to the earlier", oneBar, 240, 0, 0, 1},
        {"just past the middle", oneBar, 241, 480, 0, 1},
        {"after the last", oneBar, 5000, 960, 3, 3},
        {"exactly on an entry", oneBar, 480, 480, 1, 1},
        {"on the first", oneBar, 0, 0, 0, 0},
        {"on the last", oneBar, 960, 960, 3, 2},
        {"largest tick", oneBar, kMax, 960, 3, 3},
        {"before a late first entry", {{100, "1", 1}, {580, "1", 2}}, 10, 100, 0, 0},
        {"empty", {}, 300, 0, 0, 0},
        {"single entry, after", {{100, "1", 1}}, 150, 100, 1, 1},
        {"equal ticks", {{0, "1", 1}, {480, "1", 2}, {480, "1", 3}, {960, "2", 1}}, 500, 480, 2, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const BarsBeatsEventSequence sequence(Sequence(row.entries));
        // Tick 240 lies 240 from both 0 and 480 and gives 0, while 241 gives 480. An empty
        // sequence gives 0 and doesn't throw.
        EXPECT_EQ(sequence.GetNearestTick(row.tick), row.nearest);
        EXPECT_EQ(sequence.LastIndexAtOrBefore(row.tick), row.lastAtOrBefore);
        EXPECT_EQ(sequence.FirstIndexAtOrAfter(row.tick), row.firstAtOrAfter);
    }
}

TEST(BarsBeatsEventSequenceTest, BarsAreFoundByPositionTickAndLabel) {
    const BarsBeatsEventSequence sequence(Sequence(kTwoBars));
    EXPECT_EQ(sequence.size(), 8u);
    ASSERT_EQ(sequence.GetBarCount(), 2u);

    const auto second = sequence.GetBarAt(1);
    EXPECT_EQ(second.tick, 1920u);
    EXPECT_EQ(second.GetBarNumber(), "2a");
    EXPECT_EQ(second.index, 1u);
    EXPECT_EQ(second.beats, (std::vector<std::string>{"1", "2", "3", "4"}));
    // A beat label is fetched by position from 0, but a beat tick by label: position 2 holds "3",
    // and label "3" leads to 2880.
    EXPECT_EQ(second.GetBeatLabel(2), "3");
    EXPECT_EQ(second.GetBeatTick("3"), 2880u);
    EXPECT_EQ(second.GetBeatTick("1"), 1920u);

    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(sequence.FindBarByTick(1920), nullptr);
    EXPECT_EQ(sequence.FindBarByTick(1920)->barNumber, "2a");
    EXPECT_EQ(sequence.FindBarByTick(2400), nullptr) << "a beat is not a bar";
    EXPECT_EQ(sequence.GetBarTick("2a"), 1920u);
    EXPECT_TRUE(sequence.HasBarLabel("1"));
    // "3" occurs in the table as a beat only, and beat labels don't count as bar labels.
    EXPECT_THROW(sequence.GetBarTick("3"), std::out_of_range);
}

TEST(BarsBeatsEventSequenceTest, BadPositionsAndLabelsThrowOutOfRange) {
    const BarsBeatsEventSequence sequence(Sequence(kTwoBars));
    EXPECT_THROW(sequence.GetBarAt(2), std::out_of_range);
    // An empty sequence can be built; the throw comes from asking it for a bar.
    EXPECT_THROW(BarsBeatsEventSequence(Sequence({})).GetBarAt(0), std::out_of_range);
    const auto bar = sequence.GetBarAt(0);
    EXPECT_THROW(bar.GetBeatLabel(4), std::out_of_range);
    try {
        bar.GetBeatTick("5");
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        // The standard doesn't fix the text of a failed map lookup, so it varies between
        // libraries. Here the exact wording is part of the checked behaviour.
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

TEST(BarsBeatsEventSequenceTest, ARepeatedLabelMapsToTheLaterBarAndKeepsBoth) {
    const BarsBeatsEventSequence sequence(
        Sequence({{1000, "12", 1}, {1480, "12", 2}, {5000, "12", 1}, {5480, "12", 2}}));
    // The label lookup holds one tick for each label, so the bar at 5000 replaces the one at 1000.
    // Lookup by position still finds both.
    EXPECT_EQ(sequence.GetBarTick("12"), 5000u);
    EXPECT_EQ(sequence.GetTicksByBarNumber().size(), 1u);
    ASSERT_EQ(sequence.GetBarCount(), 2u);
    EXPECT_EQ(sequence.GetBarAt(0).tick, 1000u);
    // Beats are looked up within their own bar: "2" is 1480 here, although the later bar has a "2"
    // at 5480.
    EXPECT_EQ(sequence.GetBarAt(0).GetBeatTick("2"), 1480u);
    EXPECT_EQ(sequence.GetBarAt(1).tick, 5000u);
    EXPECT_EQ(sequence.GetBarAt(1).index, 1u);
}

TEST(BarsBeatsEventSequenceTest, ASongStartingMidBarGathersItsPickupBeatsFirstUnderAnUnknownBar) {
    const BarsBeatsEventSequence sequence(Sequence({{0, "0", 3}, {480, "0", 4}, {960, "1", 1}, {1440, "1", 2}}));
    ASSERT_EQ(sequence.GetBarCount(), 2u);
    const auto pickup = sequence.GetBarAt(0);
    // The label "0" from the input is not kept; beats ahead of the first beat 1 go under this
    // fixed name.
    EXPECT_EQ(pickup.barNumber, "Unk");
    EXPECT_EQ(pickup.tick, 0u);
    EXPECT_EQ(pickup.index, 0u);
    EXPECT_EQ(pickup.beats, (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(pickup.GetBeatTick("4"), 480u);
    // The pickup is keyed by kNoBar instead of its tick, and that key sorts ahead of the real
    // bars.
    EXPECT_EQ(sequence.GetBarsByTick().begin()->first, BarsBeatsEventSequence::kNoBar);
    const auto first = sequence.GetBarAt(1);
    EXPECT_EQ(first.barNumber, "1");
    // Both the pickup and bar "1" have index 0, so index can't stand in for the position passed to
    // GetBarAt.
    EXPECT_EQ(first.index, 0u) << "the pickup is not counted as a bar";
    EXPECT_FALSE(sequence.HasBarLabel("Unk"));
    EXPECT_EQ(sequence.GetNearestTick(100), 0u);
}

TEST(BarsBeatsEventSequenceTest, RefusesInputTheSearchesCannotUse) {
    struct Row {
        const char* name;
        std::vector<Entry> entries;
        const char* message;  // null: any text
    };
    const std::vector<Row> rows = {
        {"two bar lines at one tick", {{0, "1", 1}, {0, "2", 1}}, "barBeat with duplicate tick index."},
        {"bar lines at one tick with a beat between", {{0, "1", 1}, {0, "1", 2}, {0, "2", 1}},
         "barBeat with duplicate tick index."},
        {"descending beat", {{0, "1", 1}, {960, "1", 2}, {480, "1", 3}}, nullptr},
        {"descending bar", {{960, "1", 1}, {0, "2", 1}}, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            BarsBeatsEventSequence sequence(Sequence(row.entries));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // Rows without a message still need a std::runtime_error; only its wording is left
            // open.
            if (row.message != nullptr) {
                EXPECT_STREQ(e.what(), row.message);
            }
        }
    }
    // A beat at its bar line's tick is fine.
    EXPECT_NO_THROW(BarsBeatsEventSequence(Sequence({{0, "1", 1}, {0, "1", 2}, {480, "2", 1}})));
}

TEST(BarsBeatsEventSequenceTest, WritesBinaryAndTextThroughTheSequenceInterface) {
    const auto sequence = std::make_unique<BarsBeatsEventSequence>(Sequence({{0, "1", 1}, {480, "1", 2}, {960, "2", 1}}));
    // The calls go through the base class, so they check the overrides a caller holding only a
    // RIDUSequence would reach.
    const cmn::RIDUSequence& base = *sequence;
    EXPECT_EQ(base.code(), TL::BarsBeats::evt_code);
    EXPECT_EQ(base.size(), 3u);

    std::ostringstream binary;
    base.WriteBinary(binary);
    // Five leading bytes are followed by 48 for the three events, which is 16 each.
    EXPECT_EQ(binary.str().size(), 1u + 4u + 48u);

    std::ostringstream line;
    base.Describe(line);
    EXPECT_EQ(line.str(), "BarsBeatsSequence(code=0x62, event count = 3)");
    utilo::CoutBuffer listing;
    base.List(listing, 0);
    EXPECT_EQ(listing.str(),
              "BarsBeatsSequence(code=0x62, event count = 3)\n"
              "\tBarsBeats(tick=0, bar=1, beat=1)\n"
              "\tBarsBeats(tick=480, bar=1, beat=2)\n"
              "\tBarsBeats(tick=960, bar=2, beat=1)\n");
}

}  // namespace

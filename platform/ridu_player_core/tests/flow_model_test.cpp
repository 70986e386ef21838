/*
 * Drives the flow model without a player, on short songs of 100 ticks, and checks where it jumps,
 * stops and waits. The table cases load a song, walk it from start to end and compare a text trace
 * of what happened. The later tests call the model's search and seek methods directly, to pin down
 * the state they share: the loops' passes, the pending caesura, the stack of caesuras already met
 * and the list of loop starts ahead. The last test computes the displayed status from hand-made
 * loop states.
 */
#include "ridu_player_core/flow_model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using ridu_engine::CaesuraPoint;
using ridu_engine::FlowKind;
using ridu_engine::FlowSong;
using ridu_engine::FlowSpan;
using ridu_engine::StandardFlowModel;

namespace {

// Walks a song the way the show control advances: steps of `step` ticks, loop events processed at each
// position, jumps followed, caesuras met and resumed at once, advances split at events. The trace lists
// jumps ("J40>20") and caesura stops ("C30"); after `exitAfterJumps` jumps it asks for an exit at the
// position.
std::string Walk(StandardFlowModel& model, uint32_t start, uint32_t end, uint32_t step, int exitAfterJumps = -1) {
    std::ostringstream trace;
    uint32_t cur = start;
    int jumps = 0;
    // The guard ends the walk if a model never lets it reach the end, as an endless vamp without
    // an exit would; the trace then fails the comparison instead of hanging the test.
    for (int guard = 0; cur < end && guard < 10000; ++guard) {
        model.ProcessLoopEventsAt(cur);
        const ControlEventSearchResult r = model.FindOnAdvance(cur, std::min(cur + step, end));
        if (r.jumpPending) {
            trace << "J" << cur << ">" << r.targetTick << " ";
            cur = r.targetTick;
            // A jump can land right on a caesura, and the advance that follows does not report it
            // again. In "CaesuraAtLoopStartMetOnEachPass" this call gives the second C20, after
            // J40>20.
            if (model.FindOnSeek(cur, false)) {
                trace << "C" << cur << " ";
                model.ClearPendingCaesura();
            }
            // The count is at least 1 here, so the default of -1 never matches and no exit is
            // requested.
            if (++jumps == exitAfterJumps) {
                model.RequestExit(cur);
            }
            continue;
        }
        if (r.caesuraReached) {
            EXPECT_TRUE(model.HasPendingCaesura());
            trace << "C" << cur << " ";
            model.ClearPendingCaesura();
            continue;
        }
        // Going only as far as the event lets the next round process it at its exact tick: with
        // steps of 10, a caesura at 35 stops the advance from 30 at 35, and the next call reports
        // it.
        cur = r.stopAtEvent ? r.targetTick : std::min(cur + step, end);
    }
    std::string out = trace.str();
    // Each entry is written with a trailing space; the last one is dropped so that the expected
    // texts need none.
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

FlowSpan Span(FlowKind kind, uint32_t start, uint32_t end, uint32_t count = 0) {
    return FlowSpan{kind, start, end, count, ""};
}

// One song for the walk, with the trace it must leave; exitAfterJumps is -1 where no exit is
// requested.
struct FlowCase {
    const char* name;
    std::vector<FlowSpan> spans;
    std::vector<CaesuraPoint> caesuras;
    int exitAfterJumps;
    std::string expected;
};

class FlowWalk : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowWalk, FollowsTheFlowRules) {
    const FlowCase& c = GetParam();
    FlowSong song;
    song.spans = c.spans;
    song.caesuras = c.caesuras;
    song.startTick = 0;
    song.endTick = 100;
    StandardFlowModel model;
    model.Load(song);
    EXPECT_EQ(Walk(model, 0, 100, 10, c.exitAfterJumps), c.expected);
}

// A repeat or vamp count is the number of jumps back, so a count of 2 plays the span three times,
// and a vamp of 0 loops until the exit. A skip count names the pass it acts on, 0 meaning each
// one: in "SkipOnSecondPass" tick 40 is played through first, the repeat jumps from 60 to 10, and
// only then does 40 jump to 60. In the last case both loops end at 50: the inner goes first, then
// the outer, whose jump gives the inner its pass again.
INSTANTIATE_TEST_SUITE_P(
    Flows, FlowWalk,
    ::testing::Values(
        FlowCase{"Nothing", {}, {}, -1, ""},
        FlowCase{"RepeatTwice", {Span(FlowKind::Repeat, 20, 40, 2)}, {}, -1, "J40>20 J40>20"},
        FlowCase{"VampUntilExit", {Span(FlowKind::Vamp, 20, 40, 0)}, {}, 3, "J40>20 J40>20 J40>20"},
        FlowCase{"VampWithCount", {Span(FlowKind::Vamp, 20, 40, 1)}, {}, -1, "J40>20"},
        FlowCase{"VampExitBeforeItsEnd", {Span(FlowKind::Vamp, 20, 40, 5)}, {}, 1, "J40>20"},
        FlowCase{"Cut", {Span(FlowKind::Cut, 30, 70)}, {}, -1, "J30>70"},
        FlowCase{"SkipAlways", {Span(FlowKind::Skip, 30, 50, 0)}, {}, -1, "J30>50"},
        FlowCase{"SkipOnSecondPass",
                 {Span(FlowKind::Repeat, 10, 60, 1), Span(FlowKind::Skip, 40, 60, 2)},
                 {},
                 -1,
                 "J60>10 J40>60"},
        FlowCase{"SkipOnFirstPassOutsideLoops", {Span(FlowKind::Skip, 40, 60, 1)}, {}, -1, "J40>60"},
        FlowCase{"SkipOnAPassNeverReached", {Span(FlowKind::Skip, 40, 60, 3)}, {}, -1, ""},
        FlowCase{"CaesuraOnce", {}, {CaesuraPoint{30, 1, "C1"}}, -1, "C30"},
        FlowCase{"CaesuraOffTheStepGrid", {}, {CaesuraPoint{35, 0, "C1"}}, -1, "C35"},
        FlowCase{"CaesuraInsideRepeatEveryPass", {Span(FlowKind::Repeat, 20, 40, 1)}, {CaesuraPoint{30, 0, ""}},
                 -1, "C30 J40>20 C30"},
        FlowCase{"CaesuraAtLoopStartMetOnEachPass", {Span(FlowKind::Repeat, 20, 40, 1)},
                 {CaesuraPoint{20, 0, ""}}, -1, "C20 J40>20 C20"},
        FlowCase{"CaesuraAtVampEndWaitsForTheExit", {Span(FlowKind::Vamp, 20, 40, 1)},
                 {CaesuraPoint{40, 0, ""}}, -1, "J40>20 C40"},
        FlowCase{"CutOverACaesura", {Span(FlowKind::Cut, 20, 60)}, {CaesuraPoint{30, 0, ""}}, -1, "J20>60"},
        FlowCase{"NestedVampInsideRepeatLoopsOnEachPass",
                 {Span(FlowKind::Repeat, 10, 60, 1), Span(FlowKind::Vamp, 20, 30, 1)},
                 {},
                 -1,
                 "J30>20 J60>10 J30>20"},
        FlowCase{"SharedEndInnermostFirst",
                 {Span(FlowKind::Repeat, 10, 50, 1), Span(FlowKind::Vamp, 30, 50, 1)},
                 {},
                 -1,
                 "J50>30 J50>10 J50>30"}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST(StandardFlowModel, EventsInsideAnAdvanceStopItThere) {
    FlowSong song;
    song.spans = {Span(FlowKind::Cut, 25, 60)};
    song.boundaries = {13};
    song.caesuras = {CaesuraPoint{17, 0, ""}};
    song.endTick = 100;
    StandardFlowModel model;
    model.Load(song);
    struct Row {
        uint32_t cur, target;
        bool stop;
        uint32_t tick;
    };
    // An event at the current tick does not stop the advance again: from 13 the boundary at 13 is
    // passed and the caesura at 17 is next. The last row has an empty range and finds nothing,
    // although the cut starts right there.
    for (const Row& row : {Row{0, 10, false, 0}, Row{10, 20, true, 13}, Row{13, 23, true, 17}, Row{20, 30, true, 25},
                           Row{25, 25, false, 0}}) {
        SCOPED_TRACE(row.cur);
        const ControlEventSearchResult r = model.FindOnAdvance(row.cur, row.target);
        EXPECT_EQ(r.stopAtEvent, row.stop);
        if (row.stop) {
            EXPECT_EQ(r.targetTick, row.tick);
        }
        EXPECT_FALSE(r.jumpPending || r.caesuraReached);
    }
}

// A caesura met is both pending and on the stack. Clearing the pending state leaves the stack
// entry, and that entry keeps the same caesura from stopping playback twice.
TEST(StandardFlowModel, SeekOntoCaesuraLeavesItPendingUntilTheStackIsReset) {
    FlowSong song;
    song.caesuras = {CaesuraPoint{40, 2, "C"}};
    song.endTick = 100;
    StandardFlowModel model;
    model.Load(song);

    EXPECT_TRUE(model.FindOnSeek(40, true));
    EXPECT_EQ(model.GetPendingCaesuraTick(), 40u);
    ASSERT_EQ(model.GetCaesuraStack().size(), 1u);
    EXPECT_EQ(model.GetCaesuraStack().back(), (CountdownCaesura{40, 2}));

    // Consumed: a seek to the same place finds it on the stack and the advance passes it.
    model.ClearPendingCaesura();
    EXPECT_FALSE(model.FindOnSeek(40, true));
    EXPECT_FALSE(model.FindOnAdvance(40, 50).caesuraReached);

    // A user seek before it makes it count again.
    model.ResetCaesuraState(30);
    EXPECT_TRUE(model.GetCaesuraStack().empty());
    EXPECT_FALSE(model.FindOnSeek(30, true));
    const ControlEventSearchResult r = model.FindOnAdvance(30, 50);
    EXPECT_TRUE(r.stopAtEvent);
    EXPECT_EQ(r.targetTick, 40u);
    EXPECT_TRUE(model.FindOnAdvance(40, 50).caesuraReached);
}

// A seek decides whether a loop is active: landing on its end at 40 leaves it behind, landing
// inside it at 30 makes the end jump again.
TEST(StandardFlowModel, SeekingToALoopEndDoesNotJumpBackIntoIt) {
    FlowSong song;
    song.spans = {Span(FlowKind::Vamp, 20, 40, 0)};
    song.endTick = 100;
    StandardFlowModel model;
    model.Load(song);
    model.FindOnSeek(40, true);
    EXPECT_FALSE(model.FindOnAdvance(40, 50).jumpPending);
    model.FindOnSeek(30, true);
    EXPECT_TRUE(model.IsInVamp(30));
    EXPECT_TRUE(model.FindOnAdvance(40, 50).jumpPending);
}

TEST(StandardFlowModel, LoopEventsListTheLoopStartsAhead) {
    FlowSong song;
    song.spans = {Span(FlowKind::Vamp, 20, 40), Span(FlowKind::Repeat, 50, 60, 1), Span(FlowKind::Skip, 70, 80),
                  Span(FlowKind::Cut, 85, 90)};
    song.endTick = 100;
    StandardFlowModel model;
    model.Load(song);
    // The letters stand for the span's kind, V for the vamp, R for the repeat and M for the skip;
    // the cut at 85 is not listed.
    EXPECT_EQ(model.GetLoopEvents().Events(),
              (std::vector<LoopEvent>{{20, 'V'}, {50, 'R'}, {70, 'M'}}));
    model.ProcessLoopEventsAt(20);
    EXPECT_EQ(model.GetLoopEvents().GetFirstLoopEvent(), (LoopEvent{50, 'R'}));
    // The first event ahead is now the repeat at 50, so there is no fermata to expire. After the
    // seek to 60 the skip at 70 is first, and expiring it returns its tick and takes it off the
    // list.
    EXPECT_FALSE(model.ExpireFermata(20).has_value());
    model.FindOnSeek(60, true);
    EXPECT_EQ(model.ExpireFermata(65), std::optional<uint32_t>(70));
    EXPECT_TRUE(model.GetLoopEvents().IsEmpty());
    EXPECT_THROW(model.GetLoopEvents().GetFirstLoopEvent(), std::logic_error);
}

TEST(StandardFlowModel, JumpKindAndCanceledCaesuraAreReported) {
    FlowSong song;
    song.spans = {Span(FlowKind::Skip, 10, 30), Span(FlowKind::Repeat, 40, 50, 1)};
    song.caesuras = {CaesuraPoint{20, 0, ""}};
    song.endTick = 100;
    StandardFlowModel model;
    model.Load(song);
    model.FindOnSeek(10, true);
    ASSERT_TRUE(model.FindOnAdvance(10, 20).jumpPending);
    EXPECT_FALSE(model.LastJumpWasVampRepeatOrCut());
    // The skip from 10 to 30 jumps over the caesura at 20. Taking the flag also clears it, so the
    // second call returns false.
    EXPECT_TRUE(model.TakeFermataCanceledCaesura());
    EXPECT_FALSE(model.TakeFermataCanceledCaesura());
    model.FindOnSeek(40, true);
    ASSERT_TRUE(model.FindOnAdvance(50, 60).jumpPending);
    EXPECT_TRUE(model.LastJumpWasVampRepeatOrCut());
}

struct StatusCase {
    uint32_t passesDone;
    bool exitRequested;
    uint32_t tick;
    ridu_engine::FlowStatus expected;
};

// At tick 30 both loops contain the position and the vamp wins; its last field turns false once
// the exit is requested. At 10 the repeat of 3 has 1 pass done, which leaves 2. At 70 the active
// repeat is named rather than the skip.
TEST(ComputeFlowStatus, NamesTheInnermostLoopAndItsPassesLeft) {
    using ridu_engine::LoopStatus;
    const std::vector<FlowSpan> spans = {Span(FlowKind::Repeat, 0, 100, 3), Span(FlowKind::Vamp, 20, 40, 0),
                                         Span(FlowKind::Skip, 60, 80, 2)};
    for (const StatusCase& c : {StatusCase{0, false, 30, {"Vamp", 0, true}},
                                StatusCase{0, true, 30, {"Vamp", 0, false}},
                                StatusCase{1, false, 10, {"Repeat", 2, false}},
                                StatusCase{1, false, 70, {"Repeat", 2, false}}}) {
        SCOPED_TRACE(c.tick);
        std::vector<LoopStatus> loops = {LoopStatus{FlowKind::Repeat, 0, 100, 3, c.passesDone, true, false},
                                         LoopStatus{FlowKind::Vamp, 20, 40, 0, 0, true, c.exitRequested}};
        EXPECT_EQ(ridu_engine::ComputeFlowStatus(loops, spans, c.tick), c.expected);
    }
    // With the repeat inactive, the skip is named inside its span and nothing at 90.
    const std::vector<LoopStatus> disarmed = {LoopStatus{FlowKind::Repeat, 0, 100, 3, 0, false, false}};
    EXPECT_EQ(ridu_engine::ComputeFlowStatus(disarmed, spans, 70), (ridu_engine::FlowStatus{"Skip", 2, false}));
    EXPECT_EQ(ridu_engine::ComputeFlowStatus(disarmed, spans, 90), ridu_engine::FlowStatus{});
}

}  // namespace

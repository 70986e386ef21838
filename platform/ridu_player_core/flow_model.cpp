/*
 * Decides where playback of a song goes next: back at a loop's end, over a cut or skip, into a
 * caesura, or straight on. Load sorts the song's data and builds loops_, and Reset puts the play
 * state at the start tick. FindOnAdvance carries out at most one jump or caesura per call and is
 * meant to be called again from the tick it returns. Jumps and seeks re-arm the loops around the
 * new position and rebuild the loop-event queue. A reached caesura stays on stack_, which keeps it
 * from firing again until a backward jump or a reset removes it.
 */
#include "ridu_player_core/flow_model.h"

#include <algorithm>
#include <stdexcept>

LoopEvent& LoopEventList::GetFirstLoopEvent() {
    if (events_.empty()) {
        throw std::logic_error("The loop-event list is empty.");
    }
    return events_.front();
}

const LoopEvent& LoopEventList::GetFirstLoopEvent() const {
    if (events_.empty()) {
        throw std::logic_error("The loop-event list is empty.");
    }
    return events_.front();
}

// An empty list is left as it is, whereas GetFirstLoopEvent throws on one.
void LoopEventList::PopFirst() {
    if (!events_.empty()) {
        events_.erase(events_.begin());
    }
}

// Keeps the list sorted by tick; upper_bound puts an event after those at the same tick, so equal
// ticks leave in the order they came.
void LoopEventList::Insert(const LoopEvent& event) {
    auto pos = std::upper_bound(events_.begin(), events_.end(), event,
                                [](const LoopEvent& a, const LoopEvent& b) { return a.tickIndex < b.tickIndex; });
    events_.insert(pos, event);
}

namespace ridu_engine {

namespace {

bool IsLoopKind(FlowKind kind) { return kind == FlowKind::Vamp || kind == FlowKind::Repeat; }

// The end is exclusive: a span from 0 to 960 holds tick 959 but not 960, where the next span may
// begin.
bool Contains(uint32_t start, uint32_t end, uint32_t tick) { return start <= tick && tick < end; }

// Innermost first: the later start, then the earlier end.
template <class GetSpan>
void SortInnermostFirst(std::vector<size_t>& indices, GetSpan span) {
    std::sort(indices.begin(), indices.end(), [&](size_t a, size_t b) {
        const FlowSpan& sa = span(a);
        const FlowSpan& sb = span(b);
        if (sa.start != sb.start) {
            return sa.start > sb.start;
        }
        return sa.end < sb.end;
    });
}

}  // namespace

FlowModel::~FlowModel() = default;

StandardFlowModel::StandardFlowModel() = default;
StandardFlowModel::~StandardFlowModel() = default;

void StandardFlowModel::Load(const FlowSong& song) {
    song_ = song;
    // Stable, because FindOnAdvance takes the first cut or skip that applies at a tick, so spans
    // with equal starts must keep the song's order.
    std::stable_sort(song_.spans.begin(), song_.spans.end(),
                     [](const FlowSpan& a, const FlowSpan& b) { return a.start < b.start; });
    std::stable_sort(song_.caesuras.begin(), song_.caesuras.end(),
                     [](const CaesuraPoint& a, const CaesuraPoint& b) { return a.tick < b.tick; });
    std::sort(song_.boundaries.begin(), song_.boundaries.end());
    song_.boundaries.erase(std::unique(song_.boundaries.begin(), song_.boundaries.end()), song_.boundaries.end());
    loops_.clear();
    // Runs after the sort, as each Loop stores an index into song_.spans. An empty loop is left
    // out: its end is its start, so with count 0 it would jump to the same tick for ever.
    for (size_t i = 0; i < song_.spans.size(); ++i) {
        if (IsLoopKind(song_.spans[i].kind) && song_.spans[i].end > song_.spans[i].start) {
            loops_.push_back(Loop{i, 0, false, false});
        }
    }
    Reset();
}

void StandardFlowModel::Reset() {
    stack_.clear();
    pending_.reset();
    lastJumpVampRepeatOrCut_ = false;
    fermataCanceledCaesura_ = false;
    for (Loop& loop : loops_) {
        const FlowSpan& span = song_.spans[loop.span];
        loop.passesDone = 0;
        loop.exitRequested = false;
        // FindOnAdvance arms a loop only at its exact start, so one that the start tick falls
        // inside has to be armed here.
        loop.armed = Contains(span.start, span.end, song_.startTick);
    }
    RebuildLoopEvents_(song_.startTick);
    Changed_();
}

bool StandardFlowModel::OnStack_(uint32_t tick) const {
    return std::any_of(stack_.begin(), stack_.end(), [tick](const CountdownCaesura& c) { return c.tick == tick; });
}

void StandardFlowModel::PushCaesura_(uint32_t tick) {
    if (!OnStack_(tick)) {
        stack_.push_back(CountdownCaesura{tick, GetCaesuraValue(tick)});
    }
    pending_ = tick;
    Changed_();
}

// The pass now playing of the innermost armed loop around tick, counted from 1. Outside such loops
// it is 1, so a skip with count 1 is taken there.
uint32_t StandardFlowModel::PassAt_(uint32_t tick) const {
    const Loop* innermost = nullptr;
    for (const Loop& loop : loops_) {
        const FlowSpan& span = song_.spans[loop.span];
        if (!loop.armed || !Contains(span.start, span.end, tick)) {
            continue;
        }
        if (!innermost || span.start > song_.spans[innermost->span].start ||
            (span.start == song_.spans[innermost->span].start && span.end < song_.spans[innermost->span].end)) {
            innermost = &loop;
        }
    }
    return innermost ? innermost->passesDone + 1 : 1;
}

// Brings the caesura stack, the other loops and the event queue into line with a move of the
// position. loopIndex is the loop that caused the jump and is left alone; loops_.size() matches
// none.
void StandardFlowModel::Jump_(uint32_t from, uint32_t to, FlowKind kind, size_t loopIndex) {
    lastJumpVampRepeatOrCut_ = kind != FlowKind::Skip;
    if (to < from) {
        // A replayed stretch must stop at its caesuras again, so those from the target onwards
        // lose their reached mark.
        stack_.erase(std::remove_if(stack_.begin(), stack_.end(),
                                    [to](const CountdownCaesura& c) { return c.tick >= to; }),
                     stack_.end());
    } else {
        for (const CaesuraPoint& c : song_.caesuras) {
            // A caesura at from counts as passed over; one at to does not, since play still
            // arrives there.
            if (c.tick >= from && c.tick < to && !OnStack_(c.tick)) {
                fermataCanceledCaesura_ = true;
            }
        }
    }
    for (size_t i = 0; i < loops_.size(); ++i) {
        if (i == loopIndex) {
            continue;
        }
        Loop& loop = loops_[i];
        const FlowSpan& span = song_.spans[loop.span];
        const bool containsTarget = Contains(span.start, span.end, to);
        // A loop that the jump leaves forgets its passes, so a repeat nested in another plays its
        // full count when it is entered again.
        if (loop.armed && !containsTarget) {
            loop = Loop{loop.span, 0, false, false};
        } else if (!loop.armed && containsTarget) {
            loop.armed = true;
            loop.passesDone = 0;
            loop.exitRequested = false;
        }
    }
    RebuildLoopEvents_(to);
    Changed_();
}

// Only events at current are carried out; one further on just shortens the step. With current 0,
// target 960 and a caesura at 480, the first call gives stopAtEvent with 480, a call from 480
// gives caesuraReached, and the next from 480 finds nothing more. The numbered order matters: a
// caesura at a loop's end is not reached until the loop stops jumping back.
ControlEventSearchResult StandardFlowModel::FindOnAdvance(uint32_t current, uint32_t target) {
    ControlEventSearchResult result;
    // With no distance to cover nothing is handled, not even an event at current.
    if (target <= current) {
        return result;
    }
    // Arming comes first so that PassAt_ already sees a loop that starts on the same tick as a
    // skip.
    for (Loop& loop : loops_) {
        if (song_.spans[loop.span].start == current && !loop.armed) {
            loop.armed = true;
            loop.passesDone = 0;
            loop.exitRequested = false;
            Changed_();
        }
    }

    // 1. Loop ends at the position, innermost first.
    std::vector<size_t> ending;
    for (size_t i = 0; i < loops_.size(); ++i) {
        if (loops_[i].armed && song_.spans[loops_[i].span].end == current) {
            ending.push_back(i);
        }
    }
    SortInnermostFirst(ending, [&](size_t i) -> const FlowSpan& { return song_.spans[loops_[i].span]; });
    for (size_t i : ending) {
        Loop& loop = loops_[i];
        const FlowSpan& span = song_.spans[loop.span];
        // count is the number of jumps back, not of plays: with count 2, passesDone goes 0, 1, 2,
        // which makes three plays. A count of 0 loops until RequestExit sets exitRequested.
        const bool again = !loop.exitRequested && (span.count == 0 || loop.passesDone < span.count);
        if (again) {
            ++loop.passesDone;
            Jump_(current, span.start, span.kind, i);
            result.jumpPending = true;
            result.targetTick = span.start;
            return result;
        }
        // A finished loop is disarmed and the search goes on, so an outer loop ending at the same
        // tick can still jump back.
        loop = Loop{loop.span, 0, false, false};
        Changed_();
    }

    // 2. Cuts and skips starting at the position.
    for (const FlowSpan& span : song_.spans) {
        if (span.start != current || span.end <= span.start) {
            continue;
        }
        bool jumps = false;
        if (span.kind == FlowKind::Cut) {
            jumps = true;
        } else if (span.kind == FlowKind::Skip) {
            // A skip's count names the pass on which it is taken: 2 means the second pass only, 0
            // means every pass.
            jumps = span.count == 0 || span.count == PassAt_(current);
        }
        if (jumps) {
            Jump_(current, span.end, span.kind, loops_.size());
            result.jumpPending = true;
            result.targetTick = span.end;
            return result;
        }
    }

    // 3. A caesura at the position.
    for (const CaesuraPoint& c : song_.caesuras) {
        // Without the stack test, play resuming from this tick would stop at the same caesura
        // again.
        if (c.tick == current && !OnStack_(c.tick)) {
            PushCaesura_(c.tick);
            result.caesuraReached = true;
            result.targetTick = c.tick;
            return result;
        }
    }

    // 4. The earliest control event strictly inside (current, target).
    uint32_t earliest = target;
    // Both bounds are strict: events at current belong to the steps above, and one at target is
    // found by a call that starts there.
    auto consider = [&](uint32_t tick) {
        if (tick > current && tick < earliest) {
            earliest = tick;
        }
    };
    for (const Loop& loop : loops_) {
        const FlowSpan& span = song_.spans[loop.span];
        // The start counts even for an unarmed loop, because arming needs a call whose current is
        // that tick. The end matters only while armed.
        consider(span.start);
        if (loop.armed) {
            consider(span.end);
        }
    }
    for (const FlowSpan& span : song_.spans) {
        if ((span.kind == FlowKind::Cut || span.kind == FlowKind::Skip) && span.end > span.start) {
            consider(span.start);
        }
    }
    for (const CaesuraPoint& c : song_.caesuras) {
        if (!OnStack_(c.tick)) {
            consider(c.tick);
        }
    }
    // A boundary only ends the step early; unlike the other events it starts nothing when current
    // reaches it.
    auto boundary = std::upper_bound(song_.boundaries.begin(), song_.boundaries.end(), current);
    if (boundary != song_.boundaries.end()) {
        consider(*boundary);
    }
    if (earliest < target) {
        result.stopAtEvent = true;
        result.targetTick = earliest;
    }
    return result;
}

// A user's seek restarts the count of every loop; other seeks keep the passes and exit request of
// loops that still contain tick. The result is true whenever a caesura is pending, one from an
// earlier call included. A caesura at tick that is still on the stack is not pushed again, so
// ResetCaesuraState has to run first if it should count anew.
bool StandardFlowModel::FindOnSeek(uint32_t tick, bool userSeek) {
    for (Loop& loop : loops_) {
        const FlowSpan& span = song_.spans[loop.span];
        const bool contains = Contains(span.start, span.end, tick);
        if (userSeek || !contains) {
            loop.passesDone = 0;
            loop.exitRequested = false;
        }
        loop.armed = contains;
    }
    RebuildLoopEvents_(tick);
    for (const CaesuraPoint& c : song_.caesuras) {
        if (c.tick == tick && !OnStack_(c.tick)) {
            PushCaesura_(c.tick);
            break;
        }
    }
    Changed_();
    return pending_.has_value();
}

// Arms by exact start, as FindOnAdvance does, but drops each queued event up to and including
// tick, so that events already passed do not stay at the front.
void StandardFlowModel::ProcessLoopEventsAt(uint32_t tick) {
    for (Loop& loop : loops_) {
        if (song_.spans[loop.span].start == tick && !loop.armed) {
            loop.armed = true;
            loop.passesDone = 0;
            loop.exitRequested = false;
            Changed_();
        }
    }
    while (!loopEvents_.IsEmpty() && loopEvents_.GetFirstLoopEvent().tickIndex <= tick) {
        loopEvents_.PopFirst();
    }
}

// Acts only when the next queued event has type 'M', which RebuildLoopEvents_ gives to skips; a
// vamp or repeat ahead of it yields nothing and stays queued. The tick returned is never behind
// current: an event at 480 with current 500 gives 500.
std::optional<uint32_t> StandardFlowModel::ExpireFermata(uint32_t current) {
    if (loopEvents_.IsEmpty() || loopEvents_.GetFirstLoopEvent().type != 'M') {
        return std::nullopt;
    }
    const uint32_t tick = loopEvents_.GetFirstLoopEvent().tickIndex;
    loopEvents_.PopFirst();
    return std::max(tick, current);
}

// Queues only what lies strictly ahead: with fromTick 480, a vamp at 480 is left out and one at
// 481 goes in.
void StandardFlowModel::RebuildLoopEvents_(uint32_t fromTick) {
    loopEvents_.Clear();
    for (const FlowSpan& span : song_.spans) {
        if (span.start <= fromTick || span.end <= span.start) {
            continue;
        }
        switch (span.kind) {
            case FlowKind::Vamp: loopEvents_.Insert(LoopEvent{span.start, 'V'}); break;
            case FlowKind::Repeat: loopEvents_.Insert(LoopEvent{span.start, 'R'}); break;
            case FlowKind::Skip: loopEvents_.Insert(LoopEvent{span.start, 'M'}); break;
            case FlowKind::Cut: break;
        }
    }
}

// Marks the innermost armed loop, and FindOnAdvance acts on the mark at the loop's end, so the
// current pass still plays out. Loops already marked are passed over, so a second request reaches
// the next loop outwards.
bool StandardFlowModel::RequestExit(uint32_t tick) {
    Loop* innermost = nullptr;
    for (Loop& loop : loops_) {
        const FlowSpan& span = song_.spans[loop.span];
        // The end is inclusive here, unlike in Contains, so a request exactly at the loop's end
        // still counts if FindOnAdvance has not yet handled that tick.
        if (!loop.armed || loop.exitRequested || tick < span.start || tick > span.end) {
            continue;
        }
        if (!innermost || span.start > song_.spans[innermost->span].start ||
            (span.start == song_.spans[innermost->span].start && span.end < song_.spans[innermost->span].end)) {
            innermost = &loop;
        }
    }
    if (!innermost) {
        return false;
    }
    innermost->exitRequested = true;
    Changed_();
    return true;
}

// False once an exit is requested or the repeats are used up, and also in a repeat nested in a
// vamp, because only the innermost loop counts.
bool StandardFlowModel::IsInVamp(uint32_t tick) const {
    return ComputeFlowStatus(GetLoopStatuses(), song_.spans, tick).inVamp;
}

void StandardFlowModel::SetPendingCaesuraTick(uint32_t tick) {
    pending_ = tick;
    Changed_();
}

bool StandardFlowModel::HasCaesuraAtTick(uint32_t tick) const {
    return std::any_of(song_.caesuras.begin(), song_.caesuras.end(),
                       [tick](const CaesuraPoint& c) { return c.tick == tick; });
}

// 0 stands for no caesura as well as for a stored value of 0; HasCaesuraAtTick tells them apart.
uint32_t StandardFlowModel::GetCaesuraValue(uint32_t tick) const {
    for (const CaesuraPoint& c : song_.caesuras) {
        if (c.tick == tick) {
            return c.value;
        }
    }
    return 0;
}

// Clears pending_ whatever its tick, but takes only caesuras at or after tick off the stack, so
// earlier ones keep their reached mark.
void StandardFlowModel::ResetCaesuraState(uint32_t tick) {
    stack_.erase(std::remove_if(stack_.begin(), stack_.end(),
                                [tick](const CountdownCaesura& c) { return c.tick >= tick; }),
                 stack_.end());
    pending_.reset();
    Changed_();
}

// Reading clears the flag, so several jumps over caesuras between two calls are reported as one.
bool StandardFlowModel::TakeFermataCanceledCaesura() {
    const bool value = fermataCanceledCaesura_;
    fermataCanceledCaesura_ = false;
    return value;
}

std::vector<LoopStatus> StandardFlowModel::GetLoopStatuses() const {
    std::vector<LoopStatus> out;
    out.reserve(loops_.size());
    for (const Loop& loop : loops_) {
        const FlowSpan& span = song_.spans[loop.span];
        out.push_back(LoopStatus{span.kind, span.start, span.end, span.count, loop.passesDone, loop.armed,
                                 loop.exitRequested});
    }
    return out;
}

FlowStatus ComputeFlowStatus(const std::vector<LoopStatus>& loops, const std::vector<FlowSpan>& spans,
                             uint32_t tick) {
    const LoopStatus* innermost = nullptr;
    for (const LoopStatus& loop : loops) {
        if (!loop.armed || !Contains(loop.start, loop.end, tick)) {
            continue;
        }
        if (!innermost || loop.start > innermost->start ||
            (loop.start == innermost->start && loop.end < innermost->end)) {
            innermost = &loop;
        }
    }
    FlowStatus status;
    if (innermost) {
        const bool endless = innermost->count == 0;
        const bool loopsAgain =
            !innermost->exitRequested && (endless || innermost->passesDone < innermost->count);
        status.text = innermost->kind == FlowKind::Vamp ? "Vamp" : "Repeat";
        // The jumps back still to come: count 3 with one done gives 2. Endless loops and loops
        // told to exit show 0.
        status.value = (loopsAgain && !endless) ? static_cast<int>(innermost->count - innermost->passesDone) : 0;
        status.inVamp = innermost->kind == FlowKind::Vamp && loopsAgain;
        return status;
    }
    // Reached only when no armed loop contains tick, so a skip inside a vamp shows the vamp. The
    // value is the pass the skip applies to, not a remainder.
    for (const FlowSpan& span : spans) {
        if (span.kind == FlowKind::Skip && Contains(span.start, span.end, tick)) {
            status.text = "Skip";
            status.value = static_cast<int>(span.count);
            return status;
        }
    }
    return status;
}

}  // namespace ridu_engine

/*
 * Decides when the next clock is due and what happens then, using only times passed in by the
 * caller. The owner arms the core, starts it with Continuous or ConductBeat, then alternates
 * NextDeadline and Step. Setters either act at once or append to a queue that Step applies, front
 * first, when the position reaches an entry's tick. A caesura entry stops the clock and records
 * how to resume, which the next start or beat uses. Changes bump a generation counter so that a
 * waiting owner can notice an outdated deadline.
 */
#include "ridu_midi/internal/clock_core.h"

#include "ridu_midi/midi_error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace ridu_midi::internal {

void ClockCore::CheckClockTime(double secondsPerClock) {
    // The finiteness test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(secondsPerClock) || secondsPerClock <= 0) {
        throw MidiError("clock time must be a positive number of seconds, not " + std::to_string(secondsPerClock));
    }
}

void ClockCore::SetClockGrid(ClockGrid grid) {
    if (grid.GetNominalTicksPerClock() == 0) {
        throw MidiError("a MIDI clock must cover at least one tick (24 ticks per quarter note or more)");
    }
    grid_ = grid;
    Changed_();
}

void ClockCore::SetClocksPerClick(int clocksPerClick, uint32_t tick) {
    if (clocksPerClick <= 0) {
        throw MidiError("clocks per click must be above 0, not " + std::to_string(clocksPerClick));
    }
    if (tick == 0) {
        clocksPerClick_ = clocksPerClick;
    } else {
        Scheduled item{Scheduled::Kind::ClocksPerClick};
        item.tick = tick;
        item.value = clocksPerClick;
        // Entries are appended, not sorted, and Step looks only at the front, so callers must add
        // them in the order in which they are to apply.
        schedule_.push_back(item);
    }
    Changed_();
}

void ClockCore::SetClockTime(double secondsPerClock, uint32_t tick) {
    CheckClockTime(secondsPerClock);
    if (tick != 0) {
        Scheduled item{Scheduled::Kind::ClockTime};
        item.tick = tick;
        item.clockTime = secondsPerClock;
        schedule_.push_back(item);
        Changed_();
        return;
    }
    // Must run before SetRate_, since the ratio needs the old clock time. Going from 0.02 to 0.01
    // halves the queued tempos too, so a scheduled 0.03 becomes 0.015.
    ScaleScheduled_(secondsPerClock / clockTime_);
    SetRate_(secondsPerClock);
}

void ClockCore::ScaleClockTime(double factor) {
    if (!std::isfinite(factor) || factor <= 0) {
        throw MidiError("a clock time can only be scaled by a positive number, not " + std::to_string(factor));
    }
    const double secondsPerClock = clockTime_ * factor;
    // The product can overflow to infinity or underflow to 0 even when both factors are valid, so
    // it is checked before any state changes.
    CheckClockTime(secondsPerClock);
    ScaleScheduled_(factor);
    SetRate_(secondsPerClock);
}

void ClockCore::ScaleScheduled_(double factor) {
    for (Scheduled& item : schedule_) {
        item.clockTime *= factor;
    }
    resume_.clockTime *= factor;
}

void ClockCore::SetRate_(double secondsPerClock) {
    if (secondsPerClock != clockTime_) {
        clockTime_ = secondsPerClock;
        const bool running = armed_ && (mode_ == Mode::Continuous || mode_ == Mode::Conducted);
        // Once a pulse has gone out, the series restarts from its deadline: with the last pulse at
        // 1.0 s and a new period of 0.01 s, the next is due at 1.01 s. While n_ is 0 or below, the
        // next step is due at the anchor whatever the rate, so nothing needs moving.
        if (running && hasLast_ && n_ > 0) {
            anchorNs_ = lastDeadlineNs_;
            n_ = 1;
        }
    }
    Changed_();
}

void ClockCore::SetTickIndex(uint32_t tick, int clockNumber, ClockGrid grid, int clocksPerClick,
                             double clockTime, uint32_t preJumpTick) {
    CheckClockTime(clockTime);
    if (grid.GetNominalTicksPerClock() == 0 || clocksPerClick <= 0) {
        throw MidiError("a jump needs ticks per clock and clocks per click above 0");
    }
    Scheduled item{Scheduled::Kind::Jump};
    item.tick = preJumpTick;
    item.target = tick;
    item.clockNumber = clockNumber;
    item.grid = grid;
    item.value = clocksPerClick;
    item.clockTime = clockTime;
    schedule_.push_back(item);
    Changed_();
}

void ClockCore::SetCaesura(uint32_t tick, double resumeClockTime, int resumeValue) {
    Scheduled item{Scheduled::Kind::Caesura};
    item.tick = tick;
    // 0 stands for "keep the current clock time" on resuming. It also survives ScaleScheduled_
    // unchanged.
    item.clockTime = std::isfinite(resumeClockTime) && resumeClockTime > 0 ? resumeClockTime : 0;
    item.value = std::max(resumeValue, 0);
    schedule_.push_back(item);
    Changed_();
}

void ClockCore::Arm(ClockGrid grid, int clocksPerClick, double clockTime, uint32_t tick, int clockNumber) {
    CheckClockTime(clockTime);
    if (grid.GetNominalTicksPerClock() == 0 || clocksPerClick <= 0) {
        throw MidiError("arming needs ticks per clock and clocks per click above 0");
    }
    armed_ = true;
    mode_ = Mode::Waiting;
    grid_ = grid;
    clocksPerClick_ = clocksPerClick;
    clockTime_ = clockTime;
    tick_ = tick;
    clockNumber_ = clockNumber;
    budget_ = 0;
    countIn_ = 0;
    hasLast_ = false;
    beatFirstPulse_ = false;
    beatDone_ = false;
    beatAtStop_ = false;
    // Entries before the start (left from an earlier position) are stale; a caesura at the start itself is
    // where playback resumes from, not a stop.
    while (!schedule_.empty()) {
        const Scheduled& item = schedule_.front();
        const bool stale = item.tick < tick || (item.kind == Scheduled::Kind::Caesura && item.tick == tick);
        if (!stale) {
            break;
        }
        schedule_.erase(schedule_.begin());
    }
    // A caesura recorded earlier still applies its tempo and count-in if the clock is armed again
    // at that same tick; arming elsewhere discards it.
    resumePending_ = resume_.valid && resume_.tick == tick;
    if (!resumePending_) {
        resume_.valid = false;
    }
    Changed_();
}

// Leaves resume_ alone, so a later Arm at the caesura's tick can still pick it up.
void ClockCore::Disarm() {
    armed_ = false;
    mode_ = Mode::Waiting;
    schedule_.clear();
    budget_ = 0;
    countIn_ = 0;
    hasLast_ = false;
    resumePending_ = false;
    beatFirstPulse_ = false;
    beatDone_ = false;
    beatAtStop_ = false;
    Changed_();
}

void ClockCore::ClearSchedule() {
    schedule_.clear();
    Changed_();
}

void ClockCore::RestartAt_(int64_t nowNs) {
    anchorNs_ = nowNs;
    n_ = 0;
    hasLast_ = false;
}

void ClockCore::Continuous(int64_t nowNs) {
    if (!armed_ || mode_ == Mode::Continuous) {
        return;
    }
    if (mode_ == Mode::AtCaesura && resume_.valid) {
        resumePending_ = true;
    }
    beatDone_ = false;
    beatAtStop_ = false;
    countIn_ = 0;
    countInDone_ = 0;
    if (resumePending_) {
        if (resume_.clockTime > 0) {
            clockTime_ = resume_.clockTime;
        }
        // The resume value counts clicks: 2 with 24 clocks per click gives 48 silent clocks before
        // the first pulse.
        countIn_ = resume_.value * ClocksPerClick_();
        resume_.valid = false;
        resumePending_ = false;
    }
    mode_ = Mode::Continuous;
    RestartAt_(nowNs);
    Changed_();
}

void ClockCore::ConductBeat(int64_t nowNs) {
    if (!armed_ || mode_ == Mode::Continuous) {
        return;
    }
    if (StopsAfterBeat_()) {
        // Take the stop now; this beat then resumes from the caesura.
        beatAtStop_ = true;
        anchorNs_ = nowNs;
        n_ = 0;
        Changed_();
        return;
    }
    beatDone_ = false;
    int leftover = 0;
    if (mode_ == Mode::AtCaesura || resumePending_) {
        if (resume_.valid && resume_.clockTime > 0) {
            clockTime_ = resume_.clockTime;
        }
        resume_.valid = false;
        resumePending_ = false;
    } else if (mode_ == Mode::Conducted) {
        // A beat that arrives early finds pulses of the previous beat still undelivered; they are
        // carried over, not dropped.
        leftover = budget_;
    }
    const int perClick = ClocksPerClick_();
    // Gives the place within the click where the new beat starts; the second modulo keeps it
    // non-negative for negative clock numbers. At clock number -3 with 24 per click it is 21, so
    // the beat releases 3 pulses.
    const int position = ((clockNumber_ + leftover) % perClick + perClick) % perClick;
    budget_ = leftover + (perClick - position);
    mode_ = Mode::Conducted;
    anchorNs_ = nowNs;
    // A negative n_ makes the leftover pulses due at once, because NextDeadline clamps it to 0.
    // With 4 left over, those and the new beat's first pulse share the anchor time, and the one
    // after comes a period later.
    n_ = -leftover;
    hasLast_ = false;
    beatFirstPulse_ = true;
    Changed_();
}

bool ClockCore::CaesuraDue_() const {
    // Rehearses on a local tick what Step's queue loop would do, without changing the queue.
    uint32_t tick = tick_;
    for (const Scheduled& item : schedule_) {
        if (tick < item.tick) {
            return false;
        }
        if (item.kind == Scheduled::Kind::Caesura) {
            return true;
        }
        if (item.kind == Scheduled::Kind::Jump) {
            tick = item.target;
        }
    }
    return false;
}

std::optional<int64_t> ClockCore::NextDeadline() const {
    if (StopsAfterBeat_()) {
        return anchorNs_ + std::llround(double(std::max<int64_t>(n_, 0)) * clockTime_ * 1e9);
    }
    if (!armed_ || (mode_ != Mode::Continuous && mode_ != Mode::Conducted)) {
        return std::nullopt;
    }
    const int64_t steps = std::max<int64_t>(n_, 0);
    // Multiplying from the anchor keeps rounding from adding up: at 0.5/24 s per clock, 24 clocks
    // give exactly 500000000 ns, while summing rounded periods would give 499999992.
    return anchorNs_ + std::llround(double(steps) * clockTime_ * 1e9);
}

void ClockCore::Reanchor(int64_t nowNs) {
    anchorNs_ = nowNs;
    n_ = 0;
    Changed_();
}

ClockStep ClockCore::Step(int64_t deadlineNs) {
    ClockStep step;
    Changed_();
    // Count-in clocks leave the tick and the queue untouched but advance n_, so the first pulse
    // follows in the same even series.
    if (mode_ == Mode::Continuous && countIn_ > 0) {
        step.kind = ClockStep::Kind::CountIn;
        step.downbeat = countInDone_ % ClocksPerClick_() == 0;
        --countIn_;
        ++countInDone_;
        ++n_;
        lastDeadlineNs_ = deadlineNs;
        hasLast_ = true;
        return step;
    }

    const double rateBefore = clockTime_;
    while (!schedule_.empty()) {
        // A copy, because the entry is erased before its fields are used.
        const Scheduled item = schedule_.front();
        if (tick_ < item.tick) {
            break;
        }
        schedule_.erase(schedule_.begin());
        switch (item.kind) {
            case Scheduled::Kind::ClockTime:
                clockTime_ = item.clockTime;
                break;
            case Scheduled::Kind::ClocksPerClick:
                clocksPerClick_ = item.value;
                break;
            case Scheduled::Kind::Jump:
                // The loop goes on with the new position, so entries due at the jump's target
                // apply before this same pulse.
                tick_ = item.target;
                clockNumber_ = item.clockNumber;
                grid_ = item.grid;
                clocksPerClick_ = item.value;
                clockTime_ = item.clockTime;
                break;
            case Scheduled::Kind::Caesura:
                step.kind = ClockStep::Kind::Caesura;
                step.caesuraTick = item.tick;
                // Has to be read before mode_ changes to AtCaesura below.
                step.waitsForConductor = mode_ != Mode::Continuous;
                resume_ = {true, item.tick, item.clockTime, item.value};
                mode_ = Mode::AtCaesura;
                budget_ = 0;
                hasLast_ = false;
                beatFirstPulse_ = false;
                beatDone_ = false;
                if (beatAtStop_) {
                    beatAtStop_ = false;
                    // The beat that came early is replayed now that the mode is AtCaesura, so it
                    // takes the resume branch and the clock continues without another beat.
                    ConductBeat(deadlineNs);
                }
                return step;
        }
    }
    // Measures the new period from this pulse. Keeping the old count would misplace the next one:
    // after 100 clocks of 0.02 s, a change to 0.01 s would put clock 101 at 1.01 s instead of 2.01
    // s.
    if (clockTime_ != rateBefore) {
        anchorNs_ = deadlineNs;
        n_ = 0;
    }

    step.kind = ClockStep::Kind::Pulse;
    MidiClockPulse& pulse = step.pulse;
    pulse.tick = tick_;
    pulse.clockNumber = clockNumber_;
    pulse.ticksPerClock = grid_.Advance(tick_) - tick_;
    pulse.clockTime = clockTime_;
    pulse.time = double(deadlineNs) * 1e-9;
    pulse.downbeat = clockNumber_ % ClocksPerClick_() == 0;
    pulse.conducted = beatFirstPulse_;
    step.downbeat = pulse.downbeat;
    beatFirstPulse_ = false;

    // From here tick_ is the position of the next pulse, which is why a caesura at a tick stops
    // the clock before that tick sounds.
    tick_ = grid_.Advance(tick_);
    ++clockNumber_;
    ++n_;
    lastDeadlineNs_ = deadlineNs;
    hasLast_ = true;
    if (mode_ == Mode::Conducted && --budget_ <= 0) {
        budget_ = 0;
        mode_ = Mode::Waiting;
        // Lets StopsAfterBeat_ take a caesura that directly follows this beat without waiting for
        // another one.
        beatDone_ = true;
        step.beatUsedUp = true;
    }
    return step;
}

}  // namespace ridu_midi::internal

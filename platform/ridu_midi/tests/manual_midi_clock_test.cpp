/*
 * Steps a clock by hand and checks which pulses its receiver gets, and with which tick, time and
 * rate. A typical test arms playback, queues changes for later ticks, releases the clock with
 * ContinuousMode or ConductBeat, and then calls Pulse or AdvanceTime, which return how many pulses
 * were delivered. PulseLog collects those deliveries through the clock's link. Expected times are
 * compared on the clock's own timeline, so they hold to within a nanosecond.
 */
#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ridu_midi {
namespace {

// Records what the clock hands its receiver.
class PulseLog final : public MidiClockReceiver {
public:
    explicit PulseLog(MidiClock& clock) : link_(clock.GetLink()) { link_->Attach(this); }
    ~PulseLog() override { link_->Detach(this); }

    void OnMidiClockPulse(const MidiClockPulse& pulse, MidiClockTimer&) override { pulses.push_back(pulse); }
    void OnMidiClockCaesura(uint32_t tick, bool waitsForConductor) override {
        caesuras.push_back(tick);
        lastWaitsForConductor = waitsForConductor;
    }

    std::vector<uint32_t> Ticks() const {
        std::vector<uint32_t> ticks;
        for (const MidiClockPulse& pulse : pulses) ticks.push_back(pulse.tick);
        return ticks;
    }

    std::vector<MidiClockPulse> pulses;
    std::vector<uint32_t> caesuras;
    bool lastWaitsForConductor = false;

private:
    // Sharing ownership of the link keeps it alive until the destructor has detached this log from
    // it.
    std::shared_ptr<MidiClockLink> link_;
};

// A quarter note lasts 60 / 120 = 0.5 s, so a clock is about 20.8 ms.
constexpr double kClock120 = 0.5 / 24;  // seconds per clock at 120 bpm

TEST(ManualMidiClock, DeliversNothingUntilArmedAndStarted) {
    ManualMidiClock clock;
    PulseLog log(clock);
    EXPECT_EQ(clock.Pulse(5), 0);
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, kClock120, 0, 0);
    EXPECT_TRUE(clock.GetPlaybackIsArmed());
    EXPECT_EQ(clock.Pulse(5), 0) << "armed but neither continuous nor conducted";
    clock.ContinuousMode();
    EXPECT_EQ(clock.Pulse(3), 3);
    EXPECT_EQ(log.Ticks(), (std::vector<uint32_t>{0, 20, 40}));
    clock.DisarmPlayback();
    EXPECT_FALSE(clock.GetPlaybackIsArmed());
    EXPECT_EQ(clock.Pulse(3), 0);
}

TEST(ManualMidiClock, PulseTimesAreAnchorPlusMultiplesOfThePeriodWithoutDrift) {
    ManualMidiClock clock;
    PulseLog log(clock);
    // This is about 18248175.18 ns. A clock that rounded the period to whole nanoseconds would be
    // some 18 microseconds off at pulse 99999, far outside the tolerance below.
    const double period = 60.0 / (137.0 * 24);  // not representable exactly
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, period, 0, 0);
    clock.ContinuousMode();
    ASSERT_EQ(clock.Pulse(100000), 100000);
    for (size_t n : {size_t(1), size_t(999), size_t(50000), size_t(99999)}) {
        EXPECT_NEAR(log.pulses[n].time, n * period, 1e-9) << "pulse " << n;
    }
    EXPECT_EQ(log.pulses.back().clockNumber, 99999);
}

TEST(ManualMidiClock, ScheduledChangesApplyWhenTheClockReachesTheirTick) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    clock.SetClockTime(0.01, 60);
    clock.SetClocksPerClick(12, 60);
    clock.ContinuousMode();
    ASSERT_EQ(clock.Pulse(5), 5);
    // Tick 60 is pulse 3. It still arrives one old period after pulse 2, at 0.06; the new rate
    // sets the distance to the pulse after it, so pulse 4 comes at 0.07.
    const std::vector<double> expected = {0.0, 0.02, 0.04, 0.06, 0.07};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(log.pulses[i].time, expected[i], 1e-9) << "pulse " << i;
    }
    EXPECT_DOUBLE_EQ(log.pulses[2].clockTime, 0.02);
    EXPECT_DOUBLE_EQ(log.pulses[3].clockTime, 0.01);
    // Clock 3 is not a multiple of 12, so a new click length does not by itself make a downbeat.
    EXPECT_TRUE(log.pulses[3].downbeat == (3 % 12 == 0));
}

TEST(ManualMidiClock, ImmediateRateChangeStartsFromTheLastPulseAndScalesQueuedRates) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    clock.SetClockTime(0.04, 100);  // a tempo change ahead, written at the old scale
    clock.ContinuousMode();
    ASSERT_EQ(clock.Pulse(2), 2);     // 0, 0.02
    // Tick 0 means at once. The last pulse was at 0.02, so the next comes at 0.02 + 0.01 = 0.03
    // and not at the 0.04 the old rate had planned. The rate went from 0.02 to 0.01, a factor of a
    // half, which is also applied to the queued 0.04.
    clock.SetClockTime(0.01, 0);      // tempo scale doubled
    ASSERT_EQ(clock.Pulse(4), 4);     // ticks 40, 60, 80 at the new rate; 100 at the scaled change
    EXPECT_NEAR(log.pulses[2].time, 0.03, 1e-9);
    EXPECT_NEAR(log.pulses[4].time, 0.05, 1e-9);
    EXPECT_DOUBLE_EQ(log.pulses[5].clockTime, 0.02) << "the queued 0.04 is halved with the scale";
}

TEST(ManualMidiClock, JumpMovesTheTickWhenThePreJumpTickIsReached) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    // Queues a move to tick 400 and clock number 100 for when tick 60 is reached. Tick 60 itself
    // gets no pulse: 400 takes its place.
    clock.SetTickIndex(400, 100, ClockGrid::Uniform(20), 24, 0.02, 60);
    clock.ContinuousMode();
    ASSERT_EQ(clock.Pulse(5), 5);
    EXPECT_EQ(log.Ticks(), (std::vector<uint32_t>{0, 20, 40, 400, 420}));
    EXPECT_EQ(log.pulses[3].clockNumber, 100);
}

TEST(ManualMidiClock, StopsAtACaesuraAndResumesAfterTheCountIn) {
    ManualMidiClock clock;
    PulseLog log(clock);
    std::vector<uint32_t> hits;
    int downbeats = 0;
    clock.SetHitCaesuraCallback([&](uint32_t tick) { hits.push_back(tick); });
    clock.SetDownbeatTimerCallback([&] { ++downbeats; });
    clock.ArmPlayback(ClockGrid::Uniform(20), 2, 0.02, 0, 0);
    // Stop at tick 60, resume at 0.03 s per clock, after one click of count-in.
    clock.SetCaesura(60, 0.03, 1);
    clock.ContinuousMode();
    // Ten pulses are asked for, but the stop comes before the pulse of tick 60, so three are
    // delivered.
    EXPECT_EQ(clock.Pulse(10), 3);
    EXPECT_EQ(log.Ticks(), (std::vector<uint32_t>{0, 20, 40}));
    EXPECT_EQ(hits, (std::vector<uint32_t>{60}));
    EXPECT_EQ(log.caesuras, (std::vector<uint32_t>{60}));
    EXPECT_FALSE(log.lastWaitsForConductor);
    EXPECT_FALSE(clock.IsRunning());

    const double resumedAt = clock.Now() + 1.0;
    clock.AdvanceTime(1.0);
    // Drops the clicks counted in the first run, so that only the count-in is left to count.
    downbeats = 0;
    // Arms at the caesura's own tick with 0.02, yet the pulses below carry 0.03: the resume rate
    // kept from the caesura wins. Clock 3 is odd in a click of 2 clocks, so the first pulse is no
    // downbeat and the one click counted is the count-in.
    clock.ArmPlayback(ClockGrid::Uniform(20), 2, 0.02, 60, 3);
    clock.ContinuousMode();
    ASSERT_EQ(clock.Pulse(1), 1);
    EXPECT_EQ(log.pulses.back().tick, 60u);
    // One click of count-in (2 clocks of 0.03 s) before the first pulse, at the caesura's resume rate.
    EXPECT_NEAR(log.pulses.back().time, resumedAt + 2 * 0.03, 1e-9);
    EXPECT_DOUBLE_EQ(log.pulses.back().clockTime, 0.03);
    EXPECT_EQ(downbeats, 1) << "the count-in click";
}

TEST(ManualMidiClock, ArmingDropsStaleEntriesAndDoesNotStopAtItsOwnTick) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.SetCaesura(40, 0, 0);        // left from an earlier position
    clock.SetClockTime(0.05, 20);      // stale as well
    clock.SetCaesura(100, 0, 0);       // where the priming fill met a caesura at the start
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 100, 0);
    clock.ContinuousMode();
    ASSERT_EQ(clock.Pulse(2), 2);
    EXPECT_EQ(log.Ticks(), (std::vector<uint32_t>{100, 120}));
    // Had the entry for tick 20 survived the arming at 100, this pulse would carry 0.05.
    EXPECT_DOUBLE_EQ(log.pulses[1].clockTime, 0.02);
    EXPECT_TRUE(log.caesuras.empty());
}

TEST(ManualMidiClock, DisarmAndClearScheduleDropQueuedEntries) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    clock.SetCaesura(40, 0, 0);
    clock.ClearSchedule();
    // This jump is left for the disarm to drop, as ClearSchedule has already run. If it survived,
    // the second run would go from tick 0 to 1000; if the caesura had, that run would end after
    // two pulses.
    clock.SetTickIndex(1000, 0, ClockGrid::Uniform(20), 24, 0.02, 20);
    clock.DisarmPlayback();
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    clock.ContinuousMode();
    ASSERT_EQ(clock.Pulse(3), 3);
    EXPECT_EQ(log.Ticks(), (std::vector<uint32_t>{0, 20, 40}));
}

TEST(ManualMidiClock, EachConductedBeatReleasesOneClick) {
    ManualMidiClock clock;
    PulseLog log(clock);
    int clicksUsedUp = 0;
    clock.SetConductorClickTimerCallback([&] { ++clicksUsedUp; });
    clock.ArmPlayback(ClockGrid::Uniform(20), 6, 0.02, 0, 0);
    EXPECT_EQ(clock.Pulse(100), 0) << "waits for the conductor";
    clock.ConductBeat();
    // A beat releases the 6 clocks of one click, however many pulses are asked for.
    EXPECT_EQ(clock.Pulse(100), 6);
    EXPECT_EQ(clicksUsedUp, 1);
    EXPECT_TRUE(log.pulses.front().conducted);
    EXPECT_FALSE(log.pulses[1].conducted);
    clock.ConductBeat();
    EXPECT_EQ(clock.Pulse(100), 6);
    // Two beats make 12 pulses, and the last of them is at 11 × 20 = 220.
    EXPECT_EQ(log.pulses.back().tick, 220u);
}

TEST(ManualMidiClock, ABeatOffTheClickGridReleasesUpToTheNextClick) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.ArmPlayback(ClockGrid::Uniform(20), 6, 0.02, 0, 4);  // clock 4 of a 6-clock click
    clock.ConductBeat();
    // Clocks 4 and 5 are what is left of the click, so the beat releases two pulses and not six.
    EXPECT_EQ(clock.Pulse(100), 2);
}

TEST(ManualMidiClock, AnEarlyBeatSendsTheLeftoverPulsesAtOnce) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.ArmPlayback(ClockGrid::Uniform(20), 4, 0.02, 0, 0);
    clock.ConductBeat();
    ASSERT_EQ(clock.Pulse(1), 1);
    clock.AdvanceTime(0.005);
    const double beatTime = clock.Now();
    clock.ConductBeat();  // 3 pulses of the first beat were not played yet
    // Three pulses left from the first beat and four of the second. The leftovers (1 to 3) and the
    // first pulse of the new beat (4) all carry the beat's time, so the music catches up with the
    // conductor; pulse 5 follows one clock later.
    EXPECT_EQ(clock.Pulse(100), 7);
    ASSERT_EQ(log.pulses.size(), 8u);
    for (size_t i = 1; i <= 4; ++i) {
        EXPECT_NEAR(log.pulses[i].time, beatTime, 1e-9) << "pulse " << i;
    }
    EXPECT_NEAR(log.pulses[5].time, beatTime + 0.02, 1e-9);
}

TEST(ManualMidiClock, ConductorStopsAtACaesuraRightAfterABeatAndTheNextBeatResumes) {
    // The three orders in which a stop and a beat can meet: the stop is taken before the next
    // beat, the next beat comes first, or the caesura is queued only when the beat's pulses are
    // already out. The checks at the end of the loop expect the same result from all of them.
    enum class Case { StopTakenFirst, BeatBeforeTheStopIsDue, CaesuraQueuedAfterTheBeat };
    for (const Case c : {Case::StopTakenFirst, Case::BeatBeforeTheStopIsDue, Case::CaesuraQueuedAfterTheBeat}) {
        SCOPED_TRACE(int(c));
        ManualMidiClock clock;
        PulseLog log(clock);
        clock.ArmPlayback(ClockGrid::Uniform(20), 2, 0.02, 0, 0);
        if (c != Case::CaesuraQueuedAfterTheBeat) {
            clock.SetCaesura(40, 0.01, 2);
        }
        clock.ConductBeat();
        if (c == Case::BeatBeforeTheStopIsDue) {
            // The beat's pulses fall at 0 and 0.02 and the stop is due at 0.04, so 0.03 s delivers
            // both pulses and leaves the stop pending.
            EXPECT_EQ(clock.AdvanceTime(0.03), 2);
            EXPECT_TRUE(log.caesuras.empty()) << "the stop is due one clock after the beat's last pulse";
        } else {
            EXPECT_EQ(clock.Pulse(10), 2);
            if (c == Case::CaesuraQueuedAfterTheBeat) {
                clock.SetCaesura(40, 0.01, 2);
                // No pulse is left to deliver, but the call still takes the stop that was queued
                // late.
                EXPECT_EQ(clock.Pulse(10), 0);
            }
            EXPECT_EQ(log.caesuras, (std::vector<uint32_t>{40})) << "stopped without another beat";
            EXPECT_TRUE(log.lastWaitsForConductor);
            EXPECT_FALSE(clock.IsRunning());
        }
        clock.ConductBeat();
        EXPECT_EQ(clock.Pulse(10), 2) << "the next beat resumes at once, without a count-in";
        // Where the beat came before the stop was due, the caesura is reported now; in the other
        // cases it is not reported a second time.
        EXPECT_EQ(log.caesuras, (std::vector<uint32_t>{40}));
        EXPECT_TRUE(log.lastWaitsForConductor);
        ASSERT_EQ(log.pulses.size(), 4u);
        EXPECT_EQ(log.pulses[2].tick, 40u);
        EXPECT_TRUE(log.pulses[2].conducted);
        EXPECT_DOUBLE_EQ(log.pulses[2].clockTime, 0.01);
    }
}

TEST(ManualMidiClock, StatusPulseFollowsEveryPulse) {
    ManualMidiClock clock;
    PulseLog log(clock);
    int statusPulses = 0;
    clock.SetStatusPulseCallback([&] {
        // Counted before the comparison, so equal numbers mean that the receiver already holds the
        // pulse this call belongs to.
        ++statusPulses;
        EXPECT_EQ(size_t(statusPulses), log.pulses.size()) << "sent after the receiver has the pulse";
    });
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    clock.ContinuousMode();
    clock.Pulse(7);
    EXPECT_EQ(statusPulses, 7);
}

TEST(ManualMidiClock, AdvanceTimeDeliversThePulsesDueInThatTime) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    clock.ContinuousMode();
    // The end of the interval counts: the pulse due at exactly 0.1 is delivered, which makes six
    // and not five.
    EXPECT_EQ(clock.AdvanceTime(0.1), 6);  // 0, 0.02, ..., 0.1
    EXPECT_NEAR(clock.Now(), 0.1, 1e-9);
}

TEST(ManualMidiClock, RefusesValuesThatWouldStallIt) {
    ManualMidiClock clock;
    // With 12 ticks to a quarter note, its 24 clocks could not each have a tick of their own.
    EXPECT_THROW(clock.SetClockGrid(ClockGrid(12)), MidiError);
    EXPECT_THROW(clock.SetClockTime(0, 0), MidiError);
    // NaN compares false with everything, so a plain test for "zero or less" would let it through.
    EXPECT_THROW(clock.SetClockTime(std::nan(""), 10), MidiError);
    EXPECT_THROW(clock.ScaleClockTime(0), MidiError);
    EXPECT_THROW(clock.ScaleClockTime(std::numeric_limits<double>::infinity()), MidiError);
    EXPECT_THROW(clock.SetClocksPerClick(0, 0), MidiError);
    EXPECT_THROW(clock.ArmPlayback(ClockGrid(12), 24, 0.02, 0, 0), MidiError);
    EXPECT_THROW(clock.SetTickIndex(0, 0, ClockGrid::Uniform(20), 24, -1, 0), MidiError);
}

TEST(ManualMidiClock, AThrowingCallbackIsLoggedAndTheClockGoesOn) {
    ManualMidiClock clock;
    PulseLog log(clock);
    clock.SetStatusPulseCallback([] { throw std::runtime_error("bus handler failed"); });
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.02, 0, 0);
    clock.ContinuousMode();
    // The callback throws after each pulse, and the count still reaches three.
    EXPECT_EQ(clock.Pulse(3), 3);
}

}  // namespace
}  // namespace ridu_midi

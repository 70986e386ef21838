#pragma once

#include "ridu_midi/clock_grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace ridu_midi {

// One MIDI clock pulse (1/24 of a quarter note of the song) handed to the output.
struct MidiClockPulse {
    uint32_t tick = 0;           // song tick the pulse plays (the clock's own count, moved by jumps)
    int clockNumber = 0;         // clocks counted from the arm point's clock number
    uint32_t ticksPerClock = 1;  // whole ticks the pulse covers (its clock on the grid, ClockGrid::TicksInClockAt)
    double clockTime = 0;        // seconds per clock at this pulse (tempo and tempo scale applied)
    double time = 0;             // ideal time of the pulse, seconds on the clock's timeline
    bool downbeat = false;       // the pulse starts a click (clockNumber is a multiple of clocks per click)
    bool conducted = false;      // the first pulse a conducted beat released
};

// Time as the output sees it while it plays a pulse: the real-time clock sleeps, the manual clock only moves
// its virtual time. Seconds on the clock's timeline.
class MidiClockTimer {
public:
    virtual double Now() const = 0;
    // Returns at once when time has passed.
    virtual void SleepUntil(double time) = 0;

protected:
    ~MidiClockTimer() = default;
};

// What a clock drives (the MidiOutput). Called on the clock's delivering thread — the real-time clock's own
// thread, or the thread that calls the manual clock — with no clock lock held, one call at a time.
class MidiClockReceiver {
public:
    virtual ~MidiClockReceiver();
    virtual void OnMidiClockPulse(const MidiClockPulse& pulse, MidiClockTimer& timer) = 0;
    // The clock stopped at a caesura scheduled with SetCaesura. waitsForConductor: it waits for ConductBeat;
    // otherwise it stays stopped until armed again.
    virtual void OnMidiClockCaesura(uint32_t tick, bool waitsForConductor) = 0;
};

// The connection between a clock and its receiver, shared by both so that either may be destroyed first:
// Detach waits for a delivery in progress on another thread and no delivery starts after it returns. A
// receiver detaches in its destructor; the clock only ever touches the link.
class MidiClockLink {
public:
    MidiClockLink() = default;
    MidiClockLink(const MidiClockLink&) = delete;
    MidiClockLink& operator=(const MidiClockLink&) = delete;

    // Replaces any receiver attached before.
    void Attach(MidiClockReceiver* receiver);
    void Detach(MidiClockReceiver* receiver);
    bool IsAttached() const;

    void DeliverPulse(const MidiClockPulse& pulse, MidiClockTimer& timer);
    void DeliverCaesura(uint32_t tick, bool waitsForConductor);

private:
    mutable std::recursive_mutex mutex_;
    MidiClockReceiver* receiver_ = nullptr;
};

// The clock that paces MIDI playback: it pulses once per MIDI clock at the song's tempo, follows jumps,
// tempo and click changes at the ticks the show control schedules them (it fills a few clocks ahead of the
// sound), stops at caesuras, and in conductor mode waits for conducted beats.
//
// Modes: disarmed (no pulses) → ArmPlayback → armed and waiting → ContinuousMode (pulses until disarmed or a
// caesura) or ConductBeat (each beat releases the pulses up to the next click boundary, at the written
// tempo; pulses a previous beat left undelivered go out at once with the beat).
//
// Scheduling (tick arguments): changes with a tick above 0 are queued in call order and applied when the
// clock's tick reaches them (a jump when it reaches its preJumpTick); queued changes survive arming, so the
// priming fill may schedule them first. Tick 0 means now: SetClockTime(t, 0) changes the rate at once and
// scales the clock times already queued by the same ratio (a tempo-scale change applies to everything ahead).
// DisarmPlayback drops the queue.
//
// Caesuras: SetCaesura queues a stop; reaching it the clock stops before the pulse at that tick, reports
// hit-caesura, and tells its receiver. Arming at the caesura's tick later resumes with the caesura's clock
// time after counting in resumeValue clicks (continuous mode; in conductor mode the next beat resumes). A
// caesura queued exactly at the tick the clock is armed at is not met (playback starts from it). In conductor
// mode a caesura right after a beat's last pulse is met one clock time later without another beat, so the next
// beat is the first after it (a beat that comes before then takes the stop at once and resumes from it).
//
// Callbacks (status pulse, hit caesura, downbeat, conductor click) run on the delivering thread with no clock
// lock held; they may call the clock. They are set before the clock runs (setting one while it delivers is
// safe, but a delivery may still use the previous one).
//
// Threads: every operation may be called from any thread. Times are seconds; ticks are song ticks.
class MidiClock {
public:
    MidiClock();
    MidiClock(const MidiClock&) = delete;
    MidiClock& operator=(const MidiClock&) = delete;
    virtual ~MidiClock();

    // The song's clock grid: each pulse covers the ticks of one clock of it.
    virtual void SetClockGrid(ClockGrid grid) = 0;
    virtual void SetClocksPerClick(int clocksPerClick, uint32_t tick) = 0;
    // secondsPerClock above 0 and finite, else MidiError.
    virtual void SetClockTime(double secondsPerClock, uint32_t tick) = 0;
    // The user's tempo scale changed: the rate of the clock playing now and every clock time already scheduled
    // (changes, jumps, a caesura's resume) are multiplied by factor (old scale ÷ new scale) at once, so each keeps
    // its own tempo. Unlike SetClockTime(t, 0) it needs no clock time of the caller's, whose position (the fill,
    // ahead of the sound) may lie past a tempo change. factor above 0 and finite, else MidiError.
    virtual void ScaleClockTime(double factor) = 0;
    // A jump: when the clock reaches preJumpTick (the tick the buffer in which the jump happens would have
    // started at) it continues at tick with these values. A run-on into the next song is scheduled the same way,
    // with the new song's start as tick.
    virtual void SetTickIndex(uint32_t tick, int clockNumber, ClockGrid grid, int clocksPerClick, double clockTime,
                              uint32_t preJumpTick) = 0;
    virtual void SetCaesura(uint32_t tick, double resumeClockTime, int resumeValue) = 0;
    virtual void ArmPlayback(ClockGrid grid, int clocksPerClick, double clockTime, uint32_t tick,
                             int clockNumber) = 0;
    virtual void DisarmPlayback() = 0;
    virtual void ContinuousMode() = 0;
    virtual void ConductBeat() = 0;
    // Called when the pulses of a conducted beat are used up and the clock waits for the next beat.
    virtual void SetConductorClickTimerCallback(std::function<void()> callback) = 0;
    // Called at each click boundary: before the pulse that starts a click, and for each count-in click.
    virtual void SetDownbeatTimerCallback(std::function<void()> callback) = 0;
    virtual bool GetPlaybackIsArmed() const = 0;

    // Called after every pulse delivered (the engine publishes "statusPulse").
    virtual void SetStatusPulseCallback(std::function<void()> callback) = 0;
    // Called when the clock stops at a caesura, with its tick (the engine publishes "hit_caesura").
    virtual void SetHitCaesuraCallback(std::function<void(uint32_t tick)> callback) = 0;
    // Seconds on the clock's timeline (the times of pulses).
    virtual double Now() const = 0;
    // Drops the queued changes, jumps and caesuras: the buffers they were scheduled for were dropped (the
    // output calls it when it seeks or primes). A caesura the clock already stopped at stays its resume point.
    virtual void ClearSchedule() = 0;

    // The link a receiver attaches to.
    std::shared_ptr<MidiClockLink> GetLink() const { return link_; }

private:
    std::shared_ptr<MidiClockLink> link_;
};

}  // namespace ridu_midi

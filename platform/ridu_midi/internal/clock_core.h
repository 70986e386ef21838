#pragma once

#include "ridu_midi/midi_clock.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ridu_midi::internal {

// What the clock does when its next deadline comes.
struct ClockStep {
    enum class Kind {
        Pulse,    // deliver pulse
        CountIn,  // a count-in clock before resuming from a caesura: no pulse (downbeat may be set)
        Caesura,  // stopped at caesuraTick
    };
    Kind kind = Kind::Pulse;
    MidiClockPulse pulse;
    bool downbeat = false;
    // Conductor mode: this pulse used up the released beat; the clock now waits for the next one.
    bool beatUsedUp = false;
    uint32_t caesuraTick = 0;
    bool waitsForConductor = false;
};

// The clock's state machine without time sources or threads: MidiClock's operations, and Step for the next
// deadline. Deadlines are integer nanoseconds on the owner's timeline: anchor + round(n × period), with the
// anchor reset at arming, starts, beats, rate changes and late re-anchors, so rounding never accumulates.
// Not synchronised: the owning clock calls it under its lock.
class ClockCore {
public:
    void SetClockGrid(ClockGrid grid);
    void SetClocksPerClick(int clocksPerClick, uint32_t tick);
    void SetClockTime(double secondsPerClock, uint32_t tick);
    void ScaleClockTime(double factor);
    void SetTickIndex(uint32_t tick, int clockNumber, ClockGrid grid, int clocksPerClick, double clockTime,
                      uint32_t preJumpTick);
    void SetCaesura(uint32_t tick, double resumeClockTime, int resumeValue);
    void Arm(ClockGrid grid, int clocksPerClick, double clockTime, uint32_t tick, int clockNumber);
    void Disarm();
    void ClearSchedule();
    void Continuous(int64_t nowNs);
    void ConductBeat(int64_t nowNs);
    bool IsArmed() const { return armed_; }

    // The next step's deadline; none while disarmed, waiting for a beat, or stopped at a caesura.
    std::optional<int64_t> NextDeadline() const;
    // Performs the step due at deadlineNs (the value NextDeadline gave).
    ClockStep Step(int64_t deadlineNs);
    // The next step is due at nowNs and the series continues from there (the clock fell far behind).
    void Reanchor(int64_t nowNs);
    // Changes whenever NextDeadline may have changed.
    uint64_t Generation() const { return generation_; }

    uint32_t GetTickIndex() const { return tick_; }
    double GetClockTime() const { return clockTime_; }
    size_t GetScheduledCount() const { return schedule_.size(); }

private:
    enum class Mode { Waiting, Continuous, Conducted, AtCaesura };
    struct Scheduled {
        enum class Kind { ClockTime, ClocksPerClick, Jump, Caesura } kind;
        uint32_t tick = 0;  // when to apply; the pre-jump tick for a jump
        double clockTime = 0;
        int value = 0;  // clocks per click, or the caesura's resume value
        uint32_t target = 0;
        int clockNumber = 0;
        ClockGrid grid;
    };
    struct Resume {
        bool valid = false;
        uint32_t tick = 0;
        double clockTime = 0;
        int value = 0;
    };

    static void CheckClockTime(double secondsPerClock);
    void SetRate_(double secondsPerClock);
    void ScaleScheduled_(double factor);
    void RestartAt_(int64_t nowNs);
    void Changed_() { ++generation_; }
    int ClocksPerClick_() const { return clocksPerClick_ > 0 ? clocksPerClick_ : 1; }
    // Whether the queue, applied from the clock's tick (following jumps), stops at a caesura before the next
    // pulse.
    bool CaesuraDue_() const;
    // A conducted beat's pulses are used up and the next step is the stop at a caesura: it is taken at the
    // next clock time, so the following beat is the first one after the caesura.
    bool StopsAfterBeat_() const { return armed_ && mode_ == Mode::Waiting && beatDone_ && CaesuraDue_(); }

    bool armed_ = false;
    Mode mode_ = Mode::Waiting;
    uint32_t tick_ = 0;
    int clockNumber_ = 0;
    ClockGrid grid_;
    int clocksPerClick_ = 24;
    double clockTime_ = 0.5 / 24;
    int64_t anchorNs_ = 0;
    int64_t n_ = 0;
    int64_t lastDeadlineNs_ = 0;
    bool hasLast_ = false;
    int budget_ = 0;
    bool beatFirstPulse_ = false;
    bool beatDone_ = false;    // waiting because a conducted beat was used up (not for the first beat)
    bool beatAtStop_ = false;  // a beat came before that stop was taken: it resumes from the caesura
    int countIn_ = 0;
    int countInDone_ = 0;
    Resume resume_;
    bool resumePending_ = false;
    std::vector<Scheduled> schedule_;
    uint64_t generation_ = 0;
};

}  // namespace ridu_midi::internal

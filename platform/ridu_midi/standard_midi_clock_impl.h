#pragma once

#include "ridu_midi/midi_clock_base.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <thread>
#include <vector>

namespace ridu_midi {

// The real-time MidiClock. Its own thread waits for absolute deadlines on the monotonic clock (anchor + n ×
// period in integer nanoseconds; the anchor is reset when the rate changes, at arming, starts, beats and
// resumes) and delivers each step there, so timing errors never add up. The thread asks for 1 ns timer slack
// and tries SCHED_FIFO (silently running without it when refused, as in most containers). A step more than
// 100 ms late (the machine stalled) re-anchors at the present instead of delivering a burst, and is counted.
//
// Lifetime: StartClock starts the thread; StopClock (and the destructor) stop and join it. Stop it before
// destroying what its receiver and callbacks use.
// Threads: every operation from any thread except StopClock from a callback of this clock.
class StandardMidiClockImpl : public MidiClockBase {
public:
    StandardMidiClockImpl();
    ~StandardMidiClockImpl() override;

    // The rate until the next arm or rate change (the same as SetClockTime(secondsPerClock, 0)).
    void SetClockTimer(double secondsPerClock);
    // Starts the clock thread; idempotent.
    void StartClock();
    // Stops the thread and waits for it; no delivery runs after it returns. Idempotent.
    void StopClock();
    bool IsClockThreadRunning() const;

    // For the benchmark and diagnostics.
    bool GetRealTimePriorityGranted() const { return realTimeGranted_; }
    uint64_t GetLateReanchorCount() const { return lateReanchors_; }
    // When the late re-anchors happened (seconds on the clock's timeline, the first kKeptReanchorTimes), so
    // that a benchmark can judge each stretch between them on its own.
    static constexpr size_t kKeptReanchorTimes = 64;
    std::vector<double> GetLateReanchorTimes() const;

protected:
    int64_t NowNs_() const override;
    void OnChanged_() override;

private:
    class Timer;
    void Run_();

    std::condition_variable wake_;
    std::thread thread_;
    bool stop_ = false;  // under StateMutex_
    std::atomic<bool> realTimeGranted_{false};
    std::atomic<uint64_t> lateReanchors_{0};
    std::vector<double> reanchorTimes_;  // under StateMutex_; capacity reserved up front
    mutable std::mutex lifecycleMutex_;
};

}  // namespace ridu_midi

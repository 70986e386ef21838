#pragma once

#include "ridu_midi/midi_clock_base.h"

#include <cstdint>

namespace ridu_midi {

// A MidiClock for tests and deterministic runs: it pulses only when told, on the calling thread, and its time
// is virtual (seconds, starting at 0). Each step moves the virtual time to that step's deadline, so pulse
// times and the times the output stamps on messages are exact. While a receiver plays a pulse, SleepUntil
// moves the virtual time forward and returns at once.
//
// Threads: Pulse and AdvanceTime deliver on the caller's thread; do not call them from inside a delivery.
class ManualMidiClock : public MidiClockBase {
public:
    ManualMidiClock();
    ~ManualMidiClock() override;

    // Delivers up to count pulses, stepping over count-in clocks; stops early when nothing is due (disarmed,
    // waiting for a beat, stopped at a caesura). Returns the pulses delivered.
    int Pulse(int count = 1);
    // Runs every step due within the next seconds of virtual time, then sets the time to the end. Returns the
    // pulses delivered.
    int AdvanceTime(double seconds);
    // Whether a step is due at some time (the clock runs).
    bool IsRunning() const;
    // The time of the last pulse delivered (its deadline, seconds; 0 before the first). Now() may be later: the
    // receiver's sleeps inside a pulse move the virtual time on.
    double GetLastPulseTime() const;

protected:
    int64_t NowNs_() const override;

private:
    // Delivers the next step if one is due at or before limitNs; returns 1 for a pulse, 0 for another step,
    // -1 when nothing is due by then.
    int StepOnce_(int64_t limitNs);

    class Timer;
    mutable std::mutex timeMutex_;
    int64_t nowNs_ = 0;
    int64_t lastPulseNs_ = 0;
};

}  // namespace ridu_midi

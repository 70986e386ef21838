/*
 * Drives the clock's state machine on virtual time, in the calling thread. Pulse and AdvanceTime
 * both loop over StepOnce_, which takes a step under the state lock, moves the time to its
 * deadline and delivers it with both locks released. Where the two locks nest, the state lock is
 * taken first.
 */
#include "ridu_midi/manual_midi_clock.h"

#include "ridu_midi/internal/clock_core.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ridu_midi {

class ManualMidiClock::Timer final : public MidiClockTimer {
public:
    explicit Timer(ManualMidiClock& clock) : clock_(clock) {}
    double Now() const override { return clock_.Now(); }
    void SleepUntil(double time) override {
        const int64_t ns = std::llround(time * 1e9);
        std::lock_guard lock(clock_.timeMutex_);
        // The maximum keeps virtual time from running backwards when the requested time has
        // already passed.
        clock_.nowNs_ = std::max(clock_.nowNs_, ns);
    }

private:
    ManualMidiClock& clock_;
};

ManualMidiClock::ManualMidiClock() = default;
ManualMidiClock::~ManualMidiClock() = default;

int64_t ManualMidiClock::NowNs_() const {
    std::lock_guard lock(timeMutex_);
    return nowNs_;
}

double ManualMidiClock::GetLastPulseTime() const {
    std::lock_guard lock(timeMutex_);
    return double(lastPulseNs_) * 1e-9;
}

bool ManualMidiClock::IsRunning() const {
    std::lock_guard lock(StateMutex_());
    return Core_().NextDeadline().has_value();
}

int ManualMidiClock::StepOnce_(int64_t limitNs) {
    internal::ClockStep step;
    // Holds a reference to the callbacks during delivery, after the state lock is gone.
    std::shared_ptr<const Callbacks> callbacks;
    {
        std::lock_guard lock(StateMutex_());
        const std::optional<int64_t> deadline = Core_().NextDeadline();
        if (!deadline || *deadline > limitNs) {
            return -1;
        }
        {
            std::lock_guard time(timeMutex_);
            nowNs_ = std::max(nowNs_, *deadline);
        }
        step = TakeStep_(*deadline, callbacks);
        if (step.kind == internal::ClockStep::Kind::Pulse) {
            std::lock_guard time(timeMutex_);
            lastPulseNs_ = *deadline;
        }
    }
    Timer timer(*this);
    Deliver_(step, callbacks.get(), timer);
    return step.kind == internal::ClockStep::Kind::Pulse ? 1 : 0;
}

int ManualMidiClock::Pulse(int count) {
    int delivered = 0;
    while (delivered < count) {
        // With no time limit, only a stopped clock ends the loop early. Steps that are not pulses
        // return 0 and do not use up count.
        const int result = StepOnce_(std::numeric_limits<int64_t>::max());
        if (result < 0) {
            break;
        }
        delivered += result;
    }
    return delivered;
}

int ManualMidiClock::AdvanceTime(double seconds) {
    // Negative seconds count as 0, so steps already due still run.
    const int64_t limit = NowNs_() + std::llround(std::max(seconds, 0.0) * 1e9);
    int delivered = 0;
    while (true) {
        const int result = StepOnce_(limit);
        if (result < 0) {
            break;
        }
        delivered += result;
    }
    std::lock_guard lock(timeMutex_);
    // A receiver's sleep may have passed the limit already; the later time stands.
    nowNs_ = std::max(nowNs_, limit);
    return delivered;
}

}  // namespace ridu_midi

/*
 * Runs a MIDI clock on its own thread, which sleeps until the core's next deadline, takes the due
 * step and delivers it to the callbacks. Run_ holds the state mutex while it works with the core
 * and releases it to wait, sleep or deliver. Changes reach the sleeping thread through wake_ and
 * the core's generation number. Starting and stopping are serialized by a separate lifecycle
 * mutex, taken before the state mutex.
 */
#include "ridu_midi/standard_midi_clock_impl.h"

#include "ridu_midi/internal/clock_core.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

namespace ridu_midi {
namespace {

// 100 ms; a step later than this moves the timeline instead of keeping its old due time.
constexpr int64_t kLateLimitNs = 100'000'000;

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The clock's timeline is CLOCK_MONOTONIC itself, so deadlines can be handed to clock_nanosleep and to
// std::chrono::steady_clock (which is CLOCK_MONOTONIC) unchanged.
void SleepUntilNs(int64_t deadlineNs) {
    timespec until{};
    until.tv_sec = time_t(deadlineNs / 1'000'000'000);
    until.tv_nsec = long(deadlineNs % 1'000'000'000);
    // The deadline is absolute, so a sleep interrupted by a signal can resume with the same value
    // and does not drift.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace

class StandardMidiClockImpl::Timer final : public MidiClockTimer {
public:
    double Now() const override { return double(MonotonicNs()) * 1e-9; }
    // Takes seconds on the same timeline as Now(); a time already past returns at once.
    void SleepUntil(double time) override {
        const int64_t deadline = std::llround(time * 1e9);
        if (deadline > MonotonicNs()) {
            SleepUntilNs(deadline);
        }
    }
};

// Reserved up front so that Run_, which stops at this many entries, does not allocate while
// recording one.
StandardMidiClockImpl::StandardMidiClockImpl() { reanchorTimes_.reserve(kKeptReanchorTimes); }

std::vector<double> StandardMidiClockImpl::GetLateReanchorTimes() const {
    std::lock_guard lock(StateMutex_());
    return reanchorTimes_;
}

// The thread must be joined first: destroying a joinable std::thread terminates the program.
StandardMidiClockImpl::~StandardMidiClockImpl() { StopClock(); }

int64_t StandardMidiClockImpl::NowNs_() const { return MonotonicNs(); }

void StandardMidiClockImpl::OnChanged_() { wake_.notify_all(); }

void StandardMidiClockImpl::SetClockTimer(double secondsPerClock) { SetClockTime(secondsPerClock, 0); }

void StandardMidiClockImpl::StartClock() {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(StateMutex_());
        // Cleared before the thread exists; left over from an earlier StopClock, it would end the
        // new loop at once.
        stop_ = false;
    }
    thread_ = std::thread([this] { Run_(); });
}

// stop_ is set under the state mutex so Run_ cannot miss it between testing its condition and
// going to sleep. That mutex is released before the join, because Run_ needs it to finish. Must
// not be called on the clock thread, which cannot join itself.
void StandardMidiClockImpl::StopClock() {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(StateMutex_());
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool StandardMidiClockImpl::IsClockThreadRunning() const {
    std::lock_guard lifecycle(lifecycleMutex_);
    return thread_.joinable();
}

void StandardMidiClockImpl::Run_() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    // If real-time scheduling is refused, the result is recorded and the loop runs under the
    // existing policy.
    realTimeGranted_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;

    Timer timer;
    std::unique_lock lock(StateMutex_());
    while (!stop_) {
        const std::optional<int64_t> deadline = Core_().NextDeadline();
        if (!deadline) {
            const uint64_t generation = Core_().Generation();
            // Without a deadline there is nothing to time, so the thread sleeps until a change or
            // a stop.
            wake_.wait(lock, [&] { return stop_ || Core_().Generation() != generation; });
            continue;
        }
        int64_t now = MonotonicNs();
        if (now < *deadline) {
            const uint64_t generation = Core_().Generation();
            const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(*deadline)};
            wake_.wait_until(lock, until, [&] { return stop_ || Core_().Generation() != generation; });
            // A new generation means the deadline may be out of date, so it is fetched again.
            if (stop_ || Core_().Generation() != generation) {
                continue;
            }
            now = MonotonicNs();
            if (now < *deadline) {
                // Woken a little early by the condition variable's own rounding: finish with an exact sleep.
                lock.unlock();
                SleepUntilNs(*deadline);
                lock.lock();
                // The state may have changed while unlocked, so the loop starts over; the
                // deadline, if unchanged, is now due.
                continue;
            }
        }
        int64_t due = *deadline;
        // A step 40 ms late keeps its original due time; one 150 ms late re-anchors the core and
        // counts as due now.
        if (now - due > kLateLimitNs) {
            Core_().Reanchor(now);
            ++lateReanchors_;
            // Keeps the first entries only; lateReanchors_ goes on counting.
            if (reanchorTimes_.size() < kKeptReanchorTimes) {
                reanchorTimes_.push_back(double(now) * 1e-9);
            }
            due = now;
        }
        // Shared ownership keeps this callback set alive during delivery, even if it is replaced
        // while the mutex is free.
        std::shared_ptr<const Callbacks> callbacks;
        const internal::ClockStep step = TakeStep_(due, callbacks);
        lock.unlock();
        Deliver_(step, callbacks.get(), timer);
        lock.lock();
    }
}

}  // namespace ridu_midi

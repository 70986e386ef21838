#pragma once

// A bare sleeper: one thread that only sleeps to absolute deadlines of a fixed period, as the real-time MIDI
// clock's thread does (CLOCK_MONOTONIC, timer slack 1 ns, SCHED_FIFO asked for), and notes how late each wake
// was and the thread's own CPU time. Run beside a timing measurement with the clock's period, it is that
// measurement's baseline from the same moments of the same machine: a loaded machine makes both worse, a
// regression only the measured one. Its deadlines are half a period after the clock's, so the two threads do
// not wake at the same instant. Given a cycle and offsets inside it instead of a period, it wakes at each
// offset of every cycle: the least a player can spend waking at a show's own hand-over times.
//
// Header-only, for the benchmark programs.

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

namespace bench_sleeper {

struct Result {
    std::vector<double> lateness;  // seconds each wake came after its deadline
    double cpuSeconds = 0;          // the thread's CPU time
    bool realTimeGranted = false;
};

class BareSleeper {
public:
    // Starts sleeping at once with the given period (seconds).
    explicit BareSleeper(double periodSeconds)
        : cycleNs_(int64_t(periodSeconds * 1e9)), offsetsNs_{cycleNs_ / 2} {
        thread_ = std::thread([this] { Run_(); });
    }
    // Starts sleeping at once, waking at each offset (seconds, ascending, each below cycleSeconds) of every
    // cycle: the wake times of a player that has something to hand over at each of them.
    BareSleeper(double cycleSeconds, const std::vector<double>& offsetsSeconds) : cycleNs_(int64_t(cycleSeconds * 1e9)) {
        for (double offset : offsetsSeconds) offsetsNs_.push_back(int64_t(offset * 1e9));
        if (offsetsNs_.empty()) offsetsNs_.push_back(cycleNs_ / 2);
        thread_ = std::thread([this] { Run_(); });
    }
    BareSleeper(const BareSleeper&) = delete;
    BareSleeper& operator=(const BareSleeper&) = delete;
    ~BareSleeper() { Stop(); }

    // Ends the thread (after its current sleep) and returns what it measured.
    Result Stop() {
        if (thread_.joinable()) {
            stop_.store(true);
            thread_.join();
        }
        return result_;
    }

private:
    static int64_t Now(clockid_t clock) {
        timespec now{};
        clock_gettime(clock, &now);
        return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    void Run_() {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
        result_.realTimeGranted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        const int64_t cpuBefore = Now(CLOCK_THREAD_CPUTIME_ID);
        result_.lateness.reserve(1 << 16);
        int64_t cycleStart = Now(CLOCK_MONOTONIC);
        size_t next = 0;
        while (!stop_.load()) {
            const int64_t deadline = cycleStart + offsetsNs_[next];
            timespec until{};
            until.tv_sec = time_t(deadline / 1'000'000'000);
            until.tv_nsec = long(deadline % 1'000'000'000);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
            const int64_t woke = Now(CLOCK_MONOTONIC);
            result_.lateness.push_back(double(woke - deadline) * 1e-9);
            if (++next == offsetsNs_.size()) {
                next = 0;
                cycleStart += cycleNs_;
            }
            // After a stall longer than 100 ms it starts again from now, as the clock re-anchors.
            if (woke - (cycleStart + offsetsNs_[next]) > 100'000'000) {
                next = 0;
                cycleStart = woke + cycleNs_ - offsetsNs_[0];
            }
        }
        result_.cpuSeconds = double(Now(CLOCK_THREAD_CPUTIME_ID) - cpuBefore) * 1e-9;
    }

    const int64_t cycleNs_;
    std::vector<int64_t> offsetsNs_;
    std::atomic<bool> stop_{false};
    Result result_;
    std::thread thread_;
};

}  // namespace bench_sleeper

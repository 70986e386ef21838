/*
 * Ramps a value over real time on a worker thread that Start launches and Cancel flags, wakes and
 * joins. Each ramp has its own Run, shared with its thread, so a thread detached from inside a
 * callback still sees its own cancel flag after a new Start. The value comes from the clock, not
 * from a step count, so late wake-ups do not stretch the ramp.
 */
#include "ridu_player_core/internal/fade_ramp.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>

namespace ridu_engine {

namespace {
constexpr auto kStep = std::chrono::milliseconds(10);
}

FadeRamp::~FadeRamp() { Cancel(); }

void FadeRamp::Start(double from, double to, double seconds, Apply apply, std::function<void()> done) {
    Cancel();
    auto run = std::make_shared<Run>();
    std::lock_guard lock(mutex_);
    run_ = run;
    thread_ = std::thread([run, from, to, seconds, apply = std::move(apply), done = std::move(done)] {
        try {
            const auto start = std::chrono::steady_clock::now();
            // A NaN, infinite, zero or negative duration becomes 0, which leaves the loop before
            // the division and goes straight to `to`.
            const double total = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
            for (;;) {
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (elapsed >= total) {
                    break;
                }
                if (apply) {
                    // From 1 to 0 over 2 s, 0.5 s in: 1 - 1 * 0.25 = 0.75.
                    apply(from + (to - from) * (elapsed / total));
                }
                std::unique_lock wait(run->mutex);
                if (run->wake.wait_for(wait, kStep, [&] { return run->cancel; })) {
                    run->finished = true;
                    return;
                }
            }
            {
                std::lock_guard check(run->mutex);
                if (run->cancel) {
                    run->finished = true;
                    return;
                }
            }
            if (apply) {
                apply(to);
            }
            // Set before done runs, so IsRunning is already false inside it.
            run->finished = true;
            if (done) {
                done();
            }
        } catch (const std::exception& e) {
            run->finished = true;
            std::cerr << "Fade failed: " << e.what() << std::endl;
        }
    });
}

void FadeRamp::Cancel() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (run_) {
            std::lock_guard runLock(run_->mutex);
            run_->cancel = true;
            run_->wake.notify_all();
        }
        if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // called from apply or done: the ramp ends when the callback returns
            return;
        }
        // Moved out and joined after mutex_ is released: a callback still running may need that
        // lock in IsRunning or Cancel.
        thread = std::move(thread_);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

bool FadeRamp::IsRunning() const {
    std::lock_guard lock(mutex_);
    return run_ && !run_->finished && !run_->cancel;
}

}  // namespace ridu_engine

#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ridu_engine {

// A gain ramp on a thread of its own: apply(value) is called every few milliseconds with the value moving
// linearly from `from` to `to` over `seconds` (real time), last with exactly `to`; then done runs once on the
// same thread. Cancel stops a ramp before its end without calling done.
//
// Threads: Start and Cancel from any thread, also from inside apply or done (then the ramp's own thread is
// not joined: it ends after the callback returns). apply and done run with no lock of this object held.
class FadeRamp {
public:
    using Apply = std::function<void(double value)>;

    FadeRamp() = default;
    FadeRamp(const FadeRamp&) = delete;
    FadeRamp& operator=(const FadeRamp&) = delete;
    ~FadeRamp();

    // Cancels a running ramp first.
    void Start(double from, double to, double seconds, Apply apply, std::function<void()> done);
    void Cancel();
    bool IsRunning() const;

private:
    struct Run {
        std::mutex mutex;
        std::condition_variable wake;
        bool cancel = false;
        std::atomic<bool> finished{false};
    };

    mutable std::mutex mutex_;
    std::thread thread_;
    std::shared_ptr<Run> run_;
};

}  // namespace ridu_engine

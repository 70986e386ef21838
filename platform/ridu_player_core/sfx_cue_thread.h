#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ridu_engine {

// Runs the sound-effect callback's calls when their tick sounds: each call waits out its delay on one thread,
// "ridu-sfx-cues", started on the first call and joined by Shutdown. Calls due at the same time run in the
// order they were given. Pending calls are dropped at Stop, seeks and song loads (DropPending). Calls run
// without any lock of this class held, so they may take their own locks; they must not call back in.
// Thread-safe.
class SfxCueThread {
public:
    SfxCueThread() = default;
    SfxCueThread(const SfxCueThread&) = delete;
    SfxCueThread& operator=(const SfxCueThread&) = delete;
    ~SfxCueThread();

    // Runs call after delayMs milliseconds. Nothing after Shutdown.
    void Schedule(unsigned delayMs, std::function<void()> call);
    // Keeps call (the buffers filled while the player does not play) until ReleaseHeld schedules it with its
    // delay, counted from then.
    void Hold(unsigned delayMs, std::function<void()> call);
    void ReleaseHeld();
    // Forgets every call not yet started, held ones too.
    void DropPending();
    // Drops what is pending and joins the thread; later calls to Schedule are ignored.
    void Shutdown();
    // How many calls wait (tests).
    size_t PendingCount() const;

private:
    using Clock = std::chrono::steady_clock;
    void Run_();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> pending_;
    std::vector<std::pair<unsigned, std::function<void()>>> held_;
    uint64_t sequence_ = 0;
    bool shutDown_ = false;
    std::thread thread_;
};

}  // namespace ridu_engine

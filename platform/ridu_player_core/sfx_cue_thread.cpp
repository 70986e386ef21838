/*
 * Runs delayed calls one at a time on a worker thread, taking them from a map sorted by due time
 * and then by a running number. One mutex guards the map, the held list and the shutdown flag.
 * Held calls get a due time only when ReleaseHeld passes them to Schedule.
 */
#include "ridu_player_core/sfx_cue_thread.h"

#include <pthread.h>

#include <exception>
#include <iostream>

namespace ridu_engine {

SfxCueThread::~SfxCueThread() { Shutdown(); }

void SfxCueThread::Schedule(unsigned delayMs, std::function<void()> call) {
    std::lock_guard lock(mutex_);
    if (shutDown_) {
        return;
    }
    pending_.emplace(std::make_pair(Clock::now() + std::chrono::milliseconds(delayMs), sequence_++), std::move(call));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run_(); });
    }
    // Wakes the worker even from a timed wait, as the new call may be due before the one waited
    // for.
    wake_.notify_all();
}

void SfxCueThread::Hold(unsigned delayMs, std::function<void()> call) {
    std::lock_guard lock(mutex_);
    if (!shutDown_) {
        held_.emplace_back(delayMs, std::move(call));
    }
}

void SfxCueThread::ReleaseHeld() {
    // Swapped out first because Schedule locks the same non-recursive mutex.
    std::vector<std::pair<unsigned, std::function<void()>>> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    for (auto& [delayMs, call] : held) {
        Schedule(delayMs, std::move(call));
    }
}

void SfxCueThread::DropPending() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    held_.clear();
}

size_t SfxCueThread::PendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size() + held_.size();
}

void SfxCueThread::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        pending_.clear();
        held_.clear();
        wake_.notify_all();
    }
    // Done without the lock, which Run_ needs to finish. The worker cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

void SfxCueThread::Run_() {
    pthread_setname_np(pthread_self(), "ridu-sfx-cues");
    std::unique_lock lock(mutex_);
    while (!shutDown_) {
        if (pending_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto first = pending_.begin();
        // A copy: the entry may go (DropPending) while this waits.
        const Clock::time_point due = first->first.first;
        if (Clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        // Taken out before unlocking, so DropPending cannot destroy a call while it runs.
        std::function<void()> call = std::move(first->second);
        pending_.erase(first);
        lock.unlock();
        try {
            call();
        } catch (const std::exception& e) {
            std::cerr << "Sound-effect cue failed: " << e.what() << std::endl;
        }
        lock.lock();
    }
}

}  // namespace ridu_engine

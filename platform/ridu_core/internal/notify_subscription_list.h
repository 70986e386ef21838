#pragma once

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace notify::internal {

// The registry under both buses: subscriptions that are called on a snapshot without holding the lock, and
// that can be removed safely while a call is in flight.
//
// Entry needs `const void* owner` and `bool removed`; `removed` and any field the caller changes after Add
// are guarded by this list's mutex (read them in Call's take step).
//
// Rules:
//   - Call runs nothing for an entry already removed; the check and the in-flight mark are one step under
//     the lock, so once Remove returns no new call of that owner starts.
//   - Remove waits until no call of the owner is in flight on another thread. It never waits for calls on its
//     own thread (a callback removing itself, or a removal from inside a nested call).
//   - The lock is never held while a callback runs, so callbacks may publish, add and remove freely.
template <class Entry>
class SubscriptionList {
public:
    void Add(std::shared_ptr<Entry> entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }

    // The live entries that pred accepts (pred runs under the lock), in the order they were added.
    template <class Pred>
    std::vector<std::shared_ptr<Entry>> Snapshot(Pred pred) const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<Entry>> out;
        for (const auto& e : entries_) {
            if (!e->removed && pred(*e)) out.push_back(e);
        }
        return out;
    }

    // take(entry) runs under the lock and returns an optional value; when the entry is live and the value is
    // present, run(value) runs without the lock while the call counts as in flight for the entry's owner.
    template <class Take, class Run>
    void Call(const std::shared_ptr<Entry>& entry, Take take, Run run) {
        std::unique_lock lock(mutex_);
        if (entry->removed) return;
        auto taken = take(*entry);
        if (!taken) return;
        const InFlight mark{entry->owner, std::this_thread::get_id()};
        inFlight_.push_back(mark);
        lock.unlock();
        struct Done {
            SubscriptionList* self;
            InFlight mark;
            ~Done() { self->Finish_(mark); }
        } done{this, mark};
        run(*taken);
    }

    // Runs change(entry) under the lock, for fields that Call's take step reads.
    template <class Change>
    void Update(Entry& entry, Change change) {
        std::lock_guard lock(mutex_);
        change(entry);
    }

    // Removes the owner's entries that pred accepts, then waits as described above. Returns how many were
    // removed.
    template <class Pred>
    size_t Remove(const void* owner, Pred pred) {
        std::unique_lock lock(mutex_);
        size_t removed = 0;
        auto keep = std::remove_if(entries_.begin(), entries_.end(), [&](const std::shared_ptr<Entry>& e) {
            if (e->owner != owner || !pred(*e)) return false;
            e->removed = true;
            ++removed;
            return true;
        });
        entries_.erase(keep, entries_.end());
        const auto self = std::this_thread::get_id();
        idle_.wait(lock, [&] {
            return std::none_of(inFlight_.begin(), inFlight_.end(),
                                [&](const InFlight& f) { return f.owner == owner && f.thread != self; });
        });
        return removed;
    }

    size_t Size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    struct InFlight {
        const void* owner;
        std::thread::id thread;
        bool operator==(const InFlight&) const = default;
    };

    void Finish_(const InFlight& mark) {
        {
            std::lock_guard lock(mutex_);
            auto it = std::find(inFlight_.begin(), inFlight_.end(), mark);
            if (it != inFlight_.end()) inFlight_.erase(it);
        }
        idle_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::vector<InFlight> inFlight_;
};

}  // namespace notify::internal

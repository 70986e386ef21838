#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace notify::internal {

// The registry under both buses: subscriptions grouped by a key (the bus name, or one group for all), called
// on a snapshot without holding the lock, and removable safely while a call is in flight.
//
// Entry needs `const void* owner` and `bool removed`; `removed` and any field the caller changes after Add
// are guarded by this list's mutex (read them in Call's take step).
//
// Storage: each key's entries are an immutable vector, replaced as a whole on Add and Remove (copy on
// write; both are rare). A snapshot is a shared pointer to that vector, so publishing allocates nothing;
// entries are shared pointers too, so a removed entry's `removed` flag stays readable by a dispatch that
// still holds it. The in-flight marks live in a vector whose capacity is kept, so steady-state calls
// allocate nothing either.
//
// Rules:
//   - Call runs nothing for an entry already removed; the check and the in-flight mark are one step under
//     the lock, so once Remove returns no new call of that owner starts.
//   - Remove waits until no call of the owner is in flight on another thread. It never waits for calls on its
//     own thread (a callback removing itself, or a removal from inside a nested call).
//   - The lock is never held while a callback runs, so callbacks may publish, add and remove freely.
template <class Entry, class Key>
class SubscriptionList {
public:
    using Entries = std::vector<std::shared_ptr<Entry>>;
    using Snapshot = std::shared_ptr<const Entries>;

    void Add(const Key& key, std::shared_ptr<Entry> entry) {
        std::lock_guard lock(mutex_);
        auto it = groups_.find(key);
        if (it == groups_.end()) it = groups_.emplace(key, nullptr).first;
        auto grown = it->second ? std::make_shared<Entries>(*it->second) : std::make_shared<Entries>();
        grown->push_back(std::move(entry));
        it->second = std::move(grown);
        ++size_;
    }

    // The entries under key as they were when called, in the order they were added (null when there are
    // none). Some may be removed by the time they are called; Call skips those. Allocates nothing: K only
    // needs to compare with Key (a std::string_view for std::string keys).
    template <class K>
    Snapshot Take(const K& key) const {
        std::lock_guard lock(mutex_);
        const auto it = groups_.find(key);
        return it == groups_.end() ? nullptr : it->second;
    }

    // take(entry) runs under the lock and returns an optional value; when the entry is live and the value is
    // present, run(value) runs without the lock while the call counts as in flight for the entry's owner.
    template <class TakeFn, class Run>
    void Call(const std::shared_ptr<Entry>& entry, TakeFn take, Run run) {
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

    // Removes the owner's entries that pred(key, entry) accepts, then waits as described above. Returns how
    // many were removed.
    template <class Pred>
    size_t Remove(const void* owner, Pred pred) {
        std::unique_lock lock(mutex_);
        size_t removed = 0;
        for (auto it = groups_.begin(); it != groups_.end();) {
            const Entries& old = *it->second;
            const auto hit = [&](const std::shared_ptr<Entry>& e) { return e->owner == owner && pred(it->first, *e); };
            if (std::none_of(old.begin(), old.end(), hit)) {
                ++it;
                continue;
            }
            auto kept = std::make_shared<Entries>();
            kept->reserve(old.size());
            for (const auto& e : old) {
                if (hit(e)) {
                    e->removed = true;
                    ++removed;
                } else {
                    kept->push_back(e);
                }
            }
            if (kept->empty()) {
                it = groups_.erase(it);
            } else {
                it->second = std::move(kept);
                ++it;
            }
        }
        size_ -= removed;
        const auto self = std::this_thread::get_id();
        idle_.wait(lock, [&] {
            return std::none_of(inFlight_.begin(), inFlight_.end(),
                                [&](const InFlight& f) { return f.owner == owner && f.thread != self; });
        });
        return removed;
    }

    size_t Size() const {
        std::lock_guard lock(mutex_);
        return size_;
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
            // The newest equal mark: with nested calls of one owner on one thread, any equal mark will do.
            auto it = std::find(inFlight_.rbegin(), inFlight_.rend(), mark);
            if (it != inFlight_.rend()) inFlight_.erase(std::next(it).base());
        }
        idle_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    // Transparent comparison, so Take finds a std::string key from a std::string_view.
    std::map<Key, Snapshot, std::less<>> groups_;
    size_t size_ = 0;
    std::vector<InFlight> inFlight_;
};

}  // namespace notify::internal

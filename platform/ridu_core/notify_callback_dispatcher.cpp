/*
 * Implements a bus on which callbacks are registered under a name and run synchronously when that
 * name is published. The subscription list does the locking, snapshots and waiting; this code adds
 * argument checks, error reporting and the state that holds the list, which is created when a
 * method first needs it.
 */
#include "ridu_core/notify_callback_dispatcher.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "ridu_core/internal/notify_subscription_list.h"

namespace notify {
namespace {

// The list's mutex guards removed. fn can be called without the lock because it stays unchanged
// and the snapshot's shared pointer keeps the entry alive.
struct CallbackEntry {
    const void* owner = nullptr;
    CallbackDispatcher::Callback fn;  // never changed after Add
    bool removed = false;
};

}  // namespace

struct CallbackDispatcher::State {
    internal::SubscriptionList<CallbackEntry, std::string> list;  // keyed by name
};

constinit CallbackDispatcher callbackDispatcher{CallbackDispatcher::ProcessWideTag{}};

CallbackDispatcher::~CallbackDispatcher() {
    if (!processWide_) delete state_.load(std::memory_order_acquire);
}

// Threads may race to create the state, but only one exchange succeeds. A loser's failed exchange
// loads the winner's pointer into state, so it deletes its own object and returns the shared one.
CallbackDispatcher::State& CallbackDispatcher::State_() const {
    State* state = state_.load(std::memory_order_acquire);
    if (state != nullptr) return *state;
    auto* fresh = new State;
    if (state_.compare_exchange_strong(state, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;  // another thread made it first
    return *state;
}

void CallbackDispatcher::AddCallback(const void* target, std::string_view name, Callback callback) {
    if (target == nullptr) throw std::invalid_argument("A bus callback needs a target.");
    if (!callback) {
        throw std::invalid_argument("A bus callback for \"" + std::string(name) + "\" has no function.");
    }
    auto entry = std::make_shared<CallbackEntry>();
    entry->owner = target;
    entry->fn = std::move(callback);
    State_().list.Add(std::string(name), std::move(entry));
}

void CallbackDispatcher::Notify(std::string_view name, void* data) {
    auto& list = State_().list;
    const auto entries = list.Take(name);
    if (!entries) return;
    for (const auto& entry : *entries) {
        // Takes a pointer instead of copying the function, which could allocate. The optional is
        // always filled, so only the removed flag can prevent the call.
        list.Call(
            entry, [](CallbackEntry& e) { return std::optional<const Callback*>(&e.fn); },
            [&](const Callback* fn) {
                try {
                    (*fn)(data);
                } catch (const std::exception& error) {
                    std::cerr << "notify: a callback for \"" << name << "\" failed: " << error.what() << std::endl;
                } catch (...) {
                    std::cerr << "notify: a callback for \"" << name << "\" failed with an unknown exception."
                              << std::endl;
                }
            });
    }
}

size_t CallbackDispatcher::RemoveCallbacksForTarget(const void* target) {
    return State_().list.Remove(target, [](const std::string&, const CallbackEntry&) { return true; });
}

size_t CallbackDispatcher::RemoveCallback(const void* target, std::string_view name) {
    // The list has already matched the owner, so the predicate compares only the name.
    return State_().list.Remove(target, [&](const std::string& key, const CallbackEntry&) { return key == name; });
}

size_t CallbackDispatcher::CallbackCount() const {
    return State_().list.Size();
}

}  // namespace notify

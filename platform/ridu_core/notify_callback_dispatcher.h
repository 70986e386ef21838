#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace notify {

// The process-wide named-callback bus: receivers register functions under a name (notify::names) for a
// target (normally `this`), publishers call Notify, and each receiver removes its functions in its destructor.
//
// Threads and guarantees:
//   - Notify runs the functions registered under the name synchronously on the publishing thread, in the
//     order they were added, before it returns. It works on a snapshot taken under a lock and holds no lock
//     while a function runs, so a function may publish again (re-entry), add, or remove.
//   - A function removed before its turn in a running Notify is skipped; functions added during a Notify run
//     from the next one on.
//   - RemoveCallbacksForTarget waits until no function of that target is running on another thread, so once
//     it returns none runs again and the target may be destroyed. It never waits for its own thread (a
//     function removing its own target, or a removal from inside a nested Notify). The caller must not hold,
//     while removing, a lock that the target's functions take, or both threads wait for ever.
//   - An exception leaving a function is caught and written to standard error with the name; the remaining
//     functions still run.
// Receivers are called on the publisher's thread (an engine thread, the MIDI input thread or the GUI thread)
// and guard their own state.
class CallbackDispatcher {
public:
    using Callback = std::function<void(void*)>;

    // A private bus (tests, or a component that wants its own).
    CallbackDispatcher() = default;
    CallbackDispatcher(const CallbackDispatcher&) = delete;
    CallbackDispatcher& operator=(const CallbackDispatcher&) = delete;
    ~CallbackDispatcher();

    // target identifies the receiver for removal and is never dereferenced; it must not be null (null
    // throws std::invalid_argument, as does an empty function).
    void AddCallback(const void* target, std::string_view name, Callback callback);
    // data is handed to every function unchanged; its type is fixed per name (notify_names.h). Allocates
    // nothing once the name's functions are registered (the MIDI clock publishes on every pulse).
    void Notify(std::string_view name, void* data = nullptr);
    // Returns how many functions were removed.
    size_t RemoveCallbacksForTarget(const void* target);
    // Removes the target's functions under one name only.
    size_t RemoveCallback(const void* target, std::string_view name);
    // How many functions are registered (all names).
    size_t CallbackCount() const;

    // The process-wide instance only: its state is made on first use and never freed.
    struct ProcessWideTag {};
    explicit constexpr CallbackDispatcher(ProcessWideTag) : processWide_(true) {}

private:
    struct State;
    State& State_() const;

    bool processWide_ = false;
    mutable std::atomic<State*> state_{nullptr};
};

// The process-wide bus. Constant-initialised and never torn down, so it works from static constructors
// and destructors too.
extern CallbackDispatcher callbackDispatcher;

}  // namespace notify

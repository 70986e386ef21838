#pragma once

#include <mutex>

namespace utilo {

// A lock that the caller already holds, handed to a callee so that it may release it around a call that can
// re-enter the caller (and must take it back before returning). Lock and Unlock are const because the
// interface is passed by const reference; they act on the referenced lock, not on this object.
//
// Used on the thread that holds the lock only.
class LockInterface {
public:
    LockInterface() = default;
    LockInterface(const LockInterface&) = delete;
    LockInterface& operator=(const LockInterface&) = delete;
    virtual ~LockInterface();

    virtual void Lock() const = 0;
    virtual void Unlock() const = 0;
};

// LockInterface over a std::unique_lock<M> owned by the caller, who must keep it alive while this reference
// is in use. Errors of the standard library (unlocking an unheld lock, locking a held one) propagate as
// std::system_error.
template <class M>
class LockReference final : public LockInterface {
public:
    explicit LockReference(std::unique_lock<M>& lock) : lock_(lock) {}

    void Lock() const override { lock_.lock(); }
    void Unlock() const override { lock_.unlock(); }

    std::unique_lock<M>& Get() const { return lock_; }

private:
    std::unique_lock<M>& lock_;
};

// Releases a held lock for the lifetime of this object and takes it back on destruction, also when an
// exception leaves the scope: the usual way to call out of a locked region.
class ScopedUnlock {
public:
    explicit ScopedUnlock(const LockInterface& lock) : lock_(lock) { lock_.Unlock(); }
    ScopedUnlock(const ScopedUnlock&) = delete;
    ScopedUnlock& operator=(const ScopedUnlock&) = delete;
    ~ScopedUnlock() { lock_.Lock(); }

private:
    const LockInterface& lock_;
};

}  // namespace utilo

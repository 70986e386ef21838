/*
 * Checks that a callee can release and retake its caller's lock through LockInterface.
 * CallOutUnlocked plays the callee, and owns_lock() of the caller's std::unique_lock shows the
 * state during and after the call.
 */
#include "utilo/lock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <system_error>

namespace {

// A callee that releases the caller's lock around a call out, as a jump does around the clock.
bool CallOutUnlocked(const utilo::LockInterface& lock, const std::unique_lock<std::recursive_mutex>& held,
                     bool fail) {
    utilo::ScopedUnlock unlocked(lock);
    if (fail) {
        throw std::runtime_error("call out failed");
    }
    // Evaluated before unlocked is destroyed, so it reports the state during the call out: false,
    // although the caller holds the lock again on return.
    return held.owns_lock();
}

TEST(LockTest, ScopedUnlockReleasesAndRetakesTheCallersLockAlsoOnThrow) {
    std::recursive_mutex mutex;
    std::unique_lock<std::recursive_mutex> held(mutex);
    const utilo::LockReference<std::recursive_mutex> reference(held);

    EXPECT_FALSE(CallOutUnlocked(reference, held, false));
    EXPECT_TRUE(held.owns_lock());

    EXPECT_THROW(CallOutUnlocked(reference, held, true), std::runtime_error);
    EXPECT_TRUE(held.owns_lock());
}

TEST(LockTest, LockErrorsOfTheStandardLibraryPropagate) {
    std::mutex mutex;
    std::unique_lock<std::mutex> held(mutex);
    const utilo::LockReference<std::mutex> reference(held);
    const utilo::LockInterface& lock = reference;
    // The unique_lock checks its own ownership state and throws without touching the mutex;
    // locking a bare std::mutex twice on one thread would be undefined.
    EXPECT_THROW(lock.Lock(), std::system_error);  // already held
    lock.Unlock();
    EXPECT_THROW(lock.Unlock(), std::system_error);  // not held
    lock.Lock();
    EXPECT_TRUE(held.owns_lock());
}

}  // namespace

/*
 * Implements the pause with std::this_thread::sleep_for, which suspends the calling thread only.
 */
#include "utilo/sleep.h"

#include <chrono>
#include <thread>

namespace utilo {

void Sleep(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace utilo

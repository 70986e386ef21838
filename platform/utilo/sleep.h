#pragma once

namespace utilo {

// Blocks the calling thread for at least ms milliseconds. Never call it on the GUI thread or to wait for
// another thread's work; it exists for short back-off loops of engine threads.
void Sleep(unsigned ms);

}  // namespace utilo

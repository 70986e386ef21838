#pragma once

namespace ridu_sec::internal {

// Initialises the cipher library once per process (version check, no secure memory, initialisation
// finished). Every entry point calls it before its first use of the library; safe from any thread. Throws
// std::runtime_error when the installed library is older than the one the program was built against.
void EnsureCipherLibrary();

}  // namespace ridu_sec::internal

#pragma once

#include <string>

namespace ridu::networking::internal {

// Whole lines to standard output or standard error, one writer at a time, so lines of concurrent file threads
// never interleave. Any thread.
void WriteStdout(const std::string& text);
void WriteStderr(const std::string& text);

}  // namespace ridu::networking::internal

#pragma once

namespace ridu::qt {

// Whether an argument after the program's name is exactly "-c" or "--console" (case-sensitive, whole
// argument). On Linux the option changes nothing: standard output and error already reach the terminal.
bool HasConsoleOption(int argc, const char* const* argv);

}  // namespace ridu::qt

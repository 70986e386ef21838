/*
 * Scans the command line for the console switch, starting past the program's name and stepping
 * over null entries.
 */
#include "console_option.h"

#include <cstring>

namespace ridu::qt {

bool HasConsoleOption(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    if (std::strcmp(argv[i], "-c") == 0 || std::strcmp(argv[i], "--console") == 0) return true;
  }
  return false;
}

}  // namespace ridu::qt

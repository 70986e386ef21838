// The OSC settings file's content: read or ignored, never thrown on.
#include <cstddef>
#include <cstdint>

#include "osc/osc_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ridu::osc::OscSettings settings;
  ridu::osc::ReadOscSettings(settings, reinterpret_cast<const char*>(data), size);
  return 0;
}

// A name from the service made safe as one file name: whatever the service sends, the result is one visible
// name that stays inside the show folder.
#include "ridu_networking_http/download_plan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t split = text.find('\0');
  const std::string name = text.substr(0, split);
  const std::string fallback = split == std::string::npos ? "c-0001" : text.substr(split + 1);
  const std::string safe = ridu::networking::SafeServerFileName(name, fallback);
  if (safe.find('/') != std::string::npos) std::abort();
  if (safe == "." || safe == "..") std::abort();
  if (!safe.empty() && safe.front() == '.') std::abort();  // a hidden file
  if (!safe.empty() && !ridu::networking::IsInsideFolder("/show", safe)) std::abort();
  (void)ridu::networking::IsReservedShowFileName(safe);
  return 0;
}

// The show folder's device file of output paths: any bytes give paths or the reader's refusal (never a crash
// or a RapidJSON assertion), and what it accepts is written back and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "sfx/output_path_devices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, CL::OutputPath> paths;
  try {
    paths = ridu::qt::ParseOutputPathDevices(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    return 0;  // the reader's refusals
  }
  std::vector<CL::OutputPath> rows;
  for (const auto& [id, path] : paths) rows.push_back(path);
  if (ridu::qt::ParseOutputPathDevices(ridu::qt::EncodeOutputPathDevices(rows)) != paths) std::abort();
  return 0;
}

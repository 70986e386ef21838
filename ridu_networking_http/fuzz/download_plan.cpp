// The download plan from a file list as the service sends it: whatever the list holds, every planned file
// stays inside the show folder and never takes a name reserved for the folder's own files.
#include "ridu_networking_http/download_plan.h"
#include "ridu_networking_http/payloads.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ridu::networking::FileInfoList list;
  try {
    ridu::networking::ParsePayload(std::string_view(reinterpret_cast<const char*>(data), size), list);
  } catch (const ridu::networking::PayloadError&) {
    return 0;
  }
  DownloadPlan plan;
  try {
    plan = GetDownloadPlan(list);
  } catch (const std::invalid_argument&) {
    return 0;  // a key that is not hex text
  }
  const std::string folder = "/nonexistent-show-folder/show";
  for (const DownloadPlanEntry& entry : plan.entries) {
    if (!ridu::networking::IsInsideFolder(folder, entry.relativePath)) std::abort();
    if (ridu::networking::IsReservedShowFileName(entry.relativePath)) std::abort();
    if (entry.size < 0 || entry.size > ridu::networking::kMaxListedFileSize) std::abort();
  }
  try {
    (void)ValidateDownloadPlan(plan, folder);  // nothing exists there: every entry stays
  } catch (const std::runtime_error&) {
    // "Unknown EType for Size Estimation." for an EType it cannot size
  }
  return 0;
}

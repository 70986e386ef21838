// Every answer parser of the web API: any text fills its record completely or is refused with PayloadError,
// and the request layer's display message takes any text.
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_networking_http/payloads.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <typename T>
void Parse(std::string_view text) {
  T out;
  try {
    ridu::networking::ParsePayload(text, out);
  } catch (const ridu::networking::PayloadError&) {
  }
}

void CheckFileSizes(std::string_view text) {
  ridu::networking::FileInfoList list;
  try {
    ridu::networking::ParsePayload(text, list);
  } catch (const ridu::networking::PayloadError&) {
    return;
  }
  for (const auto& file : list.files) {
    if (file.size < 0 || file.size > ridu::networking::kMaxListedFileSize) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFileSizes(text);
  Parse<ridu::networking::ChangelogInfoList>(text);
  Parse<ridu::networking::ChangelogFullInfo>(text);
  Parse<ridu::networking::ChangelogInfo>(text);
  Parse<ridu::networking::ShowInfo>(text);
  Parse<ridu::networking::UploadResult>(text);
  ridu::networking::NetworkApiInterface::RequestResultBase result;
  result.code = 401;
  result.SetMessage(std::string(text), false);
  (void)result.GetDisplayMessage();
  return 0;
}

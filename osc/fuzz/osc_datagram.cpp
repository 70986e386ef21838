// OSC datagrams as the server receives them: decoded or refused with std::runtime_error; a decoded message
// re-encodes and decodes to itself, and the command processor never lets anything escape. A message that may
// give way to a later one in the server's queue (it has a coalescing key) runs as exactly one call, never an
// error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "osc/osc_codec.h"
#include "osc/osc_command.h"
#include "recording_receiver.h"

namespace {

bool SameParam(const ridu::osc::OscParam& a, const ridu::osc::OscParam& b) {
  using ridu::osc::OscType;
  if (a.Type() != b.Type()) return false;
  if (a.Type() == OscType::Float32) {
    const float x = a.ToFloat32();
    const float y = b.ToFloat32();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a.ToString() == b.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ridu::osc;
  OscMessage message;
  try {
    size_t consumed = 0;
    message = ParseOscMessage(data, size, consumed);
    if (consumed > size) std::abort();
  } catch (const std::runtime_error&) {
    return 0;
  }
  const std::vector<uint8_t> bytes = EncodeOscMessage(message);
  size_t consumed = 0;
  const OscMessage again = ParseOscMessage(bytes.data(), bytes.size(), consumed);
  if (consumed != bytes.size() || again.address != message.address || again.params.size() != message.params.size()) {
    std::abort();
  }
  for (size_t i = 0; i < again.params.size(); ++i) {
    if (!SameParam(*again.params[i], *message.params[i])) std::abort();
  }
  auto record = std::make_shared<testing::CallRecord>();
  OscCommandProcessor processor(std::make_unique<testing::RecordingReceiver>(record));
  processor.Process(message);
  if (record->Lines().empty() || record->Lines().front() != "Notify()") std::abort();
  if (CoalescingKey(message)) {
    const std::vector<std::string> calls = record->Calls();
    if (calls.size() != 1 || calls.front().rfind("ReportError", 0) == 0) std::abort();
  }
  return 0;
}

// Server form to disk form as the show download does it, piece by piece while a file arrives: any bytes are
// converted or refused, and the pieces always give what the whole-file conversion gives.
//
// Input: byte 0 picks the source form, byte 1 the destination form, byte 2 the piece size; the rest is the
// downloaded file.
#include "ridu_networking_http/internal/etype_conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

const ridu::core::DataVector kSourceKey(32, 0x11);
const ridu::core::DataVector kKey1(16, 0x22);
const ridu::core::DataVector kKey2(16, 0x33);

std::optional<ridu::core::DataVector> Whole(const uint8_t* data, size_t size, const std::string& source,
                                            const std::string& destination) {
  try {
    return ridu::networking::internal::EncodeDiskForm(
        ridu::networking::internal::DecodeServerForm(data, size, source, kSourceKey, "unknown"), destination, kKey1,
        kKey2);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<ridu::core::DataVector> Pieces(const uint8_t* data, size_t size, const std::string& source,
                                             const std::string& destination, size_t piece) {
  ridu::core::DataVector out;
  try {
    ridu::networking::internal::FormConverter converter(
        source, kSourceKey, destination, kKey1, kKey2,
        [&out](const uint8_t* bytes, size_t n) { out.insert(out.end(), bytes, bytes + n); }, "unknown");
    for (size_t at = 0; at < size; at += piece) converter.Feed(data + at, std::min(piece, size - at));
    converter.Finish();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const char* const kSources[] = {"RIDU1", "NONE", "RIDU0"};
  static const char* const kDestinations[] = {"RIDU1", "RIDU0", "NONE", "OTHER"};
  const std::string source = kSources[data[0] % 3];
  const std::string destination = kDestinations[data[1] % 4];
  const size_t piece = 1 + data[2] * 97u;
  const auto whole = Whole(data + 3, size - 3, source, destination);
  const auto pieces = Pieces(data + 3, size - 3, source, destination, piece);
  if (whole.has_value() != pieces.has_value()) std::abort();
  if (whole && *whole != *pieces) std::abort();
  return 0;
}

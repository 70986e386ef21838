#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace CL::internal {

// The plain (not yet enciphered) envelope of a changelog file:
//   offset  0  "RIDUCLOG"
//   offset  8  format major, uint16 little-endian
//   offset 10  format minor, uint16 little-endian
//   offset 12  body length, uint32 little-endian
//   offset 16  SHA-256 of bytes [0, 16) followed by the body
//   offset 48  body
// The envelope itself never changes between formats, so any version can check it.
inline constexpr char kChangeLogMagic[8] = {'R', 'I', 'D', 'U', 'C', 'L', 'O', 'G'};
inline constexpr size_t kEnvelopeHeaderSize = 48;

struct Envelope {
  uint16_t formatMajor = 0;
  uint16_t formatMinor = 0;
  std::string body;
};

// std::length_error for a body of 4 GiB or more.
std::vector<uint8_t> WrapBody(uint16_t formatMajor, uint16_t formatMinor, const std::string& body);

// Checks size, magic, length and digest; ChangeLogReadError when any is wrong. Reads only within [data,
// data + size).
Envelope UnwrapBody(const uint8_t* data, size_t size);

}  // namespace CL::internal

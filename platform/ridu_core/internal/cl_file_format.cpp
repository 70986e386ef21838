/*
 * Packs a changelog body into a checksummed envelope and unpacks it again. WrapBody fills in the
 * header fields first and the digest last, because the digest covers those fields. UnwrapBody
 * checks size, magic, length and digest before it hands out any content. Format versions are
 * passed through without being judged.
 */
#include "ridu_core/internal/cl_file_format.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ridu_core/cl_errors.h"
#include "ridu_security/sha256.h"

namespace CL::internal {

namespace {

constexpr size_t kPrefixSize = 16;  // magic, versions and length: the bytes the digest covers before the body

void PutLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Shifts give the same bytes on every machine: 0x01020304 is stored as 04 03 02 01. GetLe32 starts
// from the last byte to undo this.
void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t GetLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t GetLe32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// Prefix and body are joined in a buffer of their own because the digest itself lies between them
// in the envelope, at offsets 16 to 47, and cannot cover itself.
ridu_sec::Sha256Digest DigestOf(const uint8_t* prefix, const uint8_t* body, size_t bodySize) {
  std::vector<uint8_t> covered(kPrefixSize + bodySize);
  std::memcpy(covered.data(), prefix, kPrefixSize);
  if (bodySize > 0) std::memcpy(covered.data() + kPrefixSize, body, bodySize);
  return ridu_sec::Sha256(covered.data(), covered.size());
}

}  // namespace

std::vector<uint8_t> WrapBody(uint16_t formatMajor, uint16_t formatMinor, const std::string& body) {
  // The length field has 32 bits; a larger size would be truncated by the cast below and
  // UnwrapBody would refuse the result.
  if (body.size() > UINT32_MAX) throw std::length_error("The event log is too large to be saved");
  std::vector<uint8_t> plain(kEnvelopeHeaderSize + body.size());
  std::memcpy(plain.data(), kChangeLogMagic, sizeof kChangeLogMagic);
  PutLe16(plain.data() + 8, formatMajor);
  PutLe16(plain.data() + 10, formatMinor);
  PutLe32(plain.data() + 12, static_cast<uint32_t>(body.size()));
  if (!body.empty()) std::memcpy(plain.data() + kEnvelopeHeaderSize, body.data(), body.size());
  const auto digest = DigestOf(plain.data(), plain.data() + kEnvelopeHeaderSize, body.size());
  std::copy(digest.begin(), digest.end(), plain.begin() + kPrefixSize);
  return plain;
}

Envelope UnwrapBody(const uint8_t* data, size_t size) {
  if (size == 0) throw ChangeLogReadError("The event log is empty.");
  // Has to precede every read of a header field, and keeps size - kEnvelopeHeaderSize from
  // wrapping round below.
  if (size < kEnvelopeHeaderSize) {
    throw ChangeLogReadError("The event log is cut short: it is smaller than its header.");
  }
  // Tested before length and digest, so that data deciphered with the wrong keys is reported as
  // such and not as damaged.
  if (std::memcmp(data, kChangeLogMagic, sizeof kChangeLogMagic) != 0) {
    throw ChangeLogReadError("The data is not an event log of this show, or it was enciphered with other keys.");
  }
  const uint32_t bodySize = GetLe32(data + 12);
  // With 60 bytes of data the field has to hold 60 - 48 = 12; 20 would mean a cut file, 5 extra
  // bytes.
  if (bodySize != size - kEnvelopeHeaderSize) {
    throw ChangeLogReadError(bodySize > size - kEnvelopeHeaderSize ? "The event log is cut short."
                                                                   : "The event log has extra bytes at its end.");
  }
  const uint8_t* body = data + kEnvelopeHeaderSize;
  const auto digest = DigestOf(data, body, bodySize);
  if (!std::equal(digest.begin(), digest.end(), data + kPrefixSize)) {
    throw ChangeLogReadError("The event log is damaged: its checksum does not match its content.");
  }
  Envelope envelope;
  envelope.formatMajor = GetLe16(data + 8);
  envelope.formatMinor = GetLe16(data + 10);
  envelope.body.assign(reinterpret_cast<const char*>(body), bodySize);
  return envelope;
}

}  // namespace CL::internal

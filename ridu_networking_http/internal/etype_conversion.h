#pragma once

#include "ridu_core/data_vector.h"
#include "ridu_security/cipher.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Conversion of a downloaded file from its server form to the form kept on disk.
//
// Server forms: "RIDU1" = the 5-byte header "RIDU1" followed by a RIDU1 body of content size + 16 bytes
// (deciphered by generic_decrypt with the file's key); "NONE" = the content itself.
// Disk forms: "RIDU1" = generic_encrypt(content, key1, key2) (no header, content + 16 bytes); "RIDU0" =
// generic_noinitval_encrypt(content, key1, key2) (content size); "NONE" = the content.
namespace ridu::networking::internal {

inline constexpr size_t kETypeHeaderSize = 5;
inline constexpr size_t kServerRidu1Overhead = 21;  // header + cipher prefix

// The content of a server-form file. Throws std::invalid_argument "No Key Given For decoding." for RIDU1
// without a key, std::invalid_argument(unknownSourceText) for an unknown EType, and std::runtime_error when a
// RIDU1 file is shorter than its overhead or does not start with "RIDU1" (an error page is not a show file).
ridu::core::DataVector DecodeServerForm(const uint8_t* data, size_t size, const std::string& sourceEType,
                                        const ridu_sec::Bytes& sourceKey, const std::string& unknownSourceText);

// The disk form of the content. Throws std::invalid_argument "Unknown Destination EType." for an unknown
// EType and for RIDU1 without key 1; the ciphers' own exceptions pass through.
ridu::core::DataVector EncodeDiskForm(const ridu::core::DataVector& content, const std::string& destinationEType,
                                      const ridu_sec::Bytes& key1, const ridu_sec::Bytes& key2);

// Whether the destination EType is one EncodeDiskForm knows (RIDU1 also needs a non-empty key 1).
bool IsKnownDestination(const std::string& destinationEType, const ridu_sec::Bytes& key1);

// Reads a whole file. Throws std::runtime_error naming it when it cannot be read.
ridu::core::DataVector ReadWholeFile(const std::string& path);

// Writes bytes to path through a unique temporary sibling renamed over it; throws std::runtime_error naming
// path on failure (path untouched).
void WriteFileAtomically(const std::string& path, const ridu::core::DataVector& bytes);

}  // namespace ridu::networking::internal

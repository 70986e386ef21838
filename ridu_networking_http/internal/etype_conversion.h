#pragma once

#include "ridu_core/data_vector.h"
#include "ridu_security/cipher.h"
#include "ridu_security/cipher_session.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// Converts a file from its server form to its disk form as its bytes arrive, in pieces of at most kChunkSize
// bytes, so that memory stays the same whatever the file's size (the ciphers are stream ciphers). The disk
// form goes to the sink piece by piece; the sink may throw, which ends the conversion.
//
// Throws like DecodeServerForm/EncodeDiskForm, and as early as the bytes allow: the constructor for unknown
// ETypes and missing keys; Feed as soon as the first 5 bytes of a RIDU1 source differ from "RIDU1"; Finish
// when a RIDU1 source had fewer than 21 bytes. Fed whole, the output equals EncodeDiskForm(DecodeServerForm()).
// One thread at a time.
class FormConverter {
 public:
  using Sink = std::function<void(const uint8_t* data, size_t size)>;
  static constexpr size_t kChunkSize = 64 * 1024;

  FormConverter(const std::string& sourceEType, const ridu_sec::Bytes& sourceKey, const std::string& destinationEType,
                const ridu_sec::Bytes& key1, const ridu_sec::Bytes& key2, Sink sink,
                const std::string& unknownSourceText);
  ~FormConverter();
  FormConverter(const FormConverter&) = delete;
  FormConverter& operator=(const FormConverter&) = delete;

  void Feed(const uint8_t* data, size_t size);
  void Finish();

  uint64_t Received() const { return received_; }  // server-form bytes fed
  uint64_t Written() const { return written_; }    // disk-form bytes given to the sink

 private:
  enum class Source { Ridu1, None };
  void Emit_(uint8_t* data, size_t size);

  Sink sink_;
  Source source_ = Source::None;
  std::unique_ptr<ridu_sec::CipherSession> decipher_;
  std::unique_ptr<ridu_sec::CipherSession> encipher_;
  ridu_sec::Bytes pendingPrefix_;  // RIDU1 destination: the prefix block, emitted before the first content
  ridu::core::DataVector buffer_;
  size_t headerSeen_ = 0;
  size_t prefixSeen_ = 0;
  uint64_t received_ = 0;
  uint64_t written_ = 0;
  bool finished_ = false;
};

// Reads a whole file. Throws std::runtime_error naming it when it cannot be read.
ridu::core::DataVector ReadWholeFile(const std::string& path);

// Writes bytes to path through a unique temporary sibling, flushed to the disk and renamed over it, then flushes
// the folder; throws std::runtime_error naming path on failure (path untouched).
void WriteFileAtomically(const std::string& path, const ridu::core::DataVector& bytes);

}  // namespace ridu::networking::internal

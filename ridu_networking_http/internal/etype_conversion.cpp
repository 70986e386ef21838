/*
 * Converts downloaded files from the service's form to the one kept on disk, either whole in
 * memory or piece by piece. DecodeServerForm followed by EncodeDiskForm is the whole-file path;
 * FormConverter reaches the same bytes by running cipher sessions over one reused buffer and
 * pushing the results into a sink. Feed needs the bytes in file order, and Finish must follow the
 * last of them, because only there is a too short source noticed and the prefix of an empty file
 * written.
 */
#include "ridu_networking_http/internal/etype_conversion.h"

#include "ridu_networking_http/internal/memstream.h"
#include "ridu_networking_http/internal/temp_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ridu::networking::internal {

ridu::core::DataVector DecodeServerForm(const uint8_t* data, size_t size, const std::string& sourceEType,
                                        const ridu_sec::Bytes& sourceKey, const std::string& unknownSourceText) {
  if (sourceEType == "RIDU1") {
    if (sourceKey.empty()) {
      throw std::invalid_argument("No Key Given For decoding.");
    }
    // Must come before the header comparison and the subtraction below: it guarantees five
    // readable bytes and keeps size - 21 from wrapping.
    if (size < kServerRidu1Overhead) {
      throw std::runtime_error("The downloaded file has " + std::to_string(size) +
                               " bytes: too short for an enciphered (RIDU1) file.");
    }
    if (std::memcmp(data, "RIDU1", kETypeHeaderSize) != 0) {
      throw std::runtime_error("The downloaded file is not an enciphered (RIDU1) file.");
    }
    memstream in(data + kETypeHeaderSize, size - kETypeHeaderSize);
    // For 1021 bytes the stream holds 1016, prefix included, while the length passed is that of
    // the content alone, 1000.
    return ridu_sec::generic_decrypt(in, size - kServerRidu1Overhead, sourceKey);
  }
  if (sourceEType == "NONE") {
    return ridu::core::DataVector(data, data + size);
  }
  throw std::invalid_argument(unknownSourceText);
}

// Has to accept the same cases as EncodeDiskForm, since FormConverter relies on it to refuse a
// destination before any byte is converted.
bool IsKnownDestination(const std::string& destinationEType, const ridu_sec::Bytes& key1) {
  return (destinationEType == "RIDU1" && !key1.empty()) || destinationEType == "RIDU0" || destinationEType == "NONE";
}

ridu::core::DataVector EncodeDiskForm(const ridu::core::DataVector& content, const std::string& destinationEType,
                                      const ridu_sec::Bytes& key1, const ridu_sec::Bytes& key2) {
  // RIDU1 with an empty key 1 matches none of the branches and ends in the throw at the bottom.
  if (destinationEType == "RIDU1" && !key1.empty()) {
    return ridu_sec::generic_encrypt(content.data(), content.size(), key1, key2);
  }
  if (destinationEType == "RIDU0") {
    return ridu_sec::generic_noinitval_encrypt(content.data(), content.size(), key1, key2);
  }
  if (destinationEType == "NONE") {
    return content;
  }
  throw std::invalid_argument("Unknown Destination EType.");
}

ridu::core::DataVector ReadWholeFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("Cannot read " + path + ": " + file.errorString().toStdString());
  }
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got when reading fails, so only the error state tells a partial
  // read from a complete one.
  if (file.error() != QFileDevice::NoError) {
    throw std::runtime_error("Cannot read " + path + ": " + file.errorString().toStdString());
  }
  return ridu::core::DataVector(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
}

void WriteFileAtomically(const std::string& path, const ridu::core::DataVector& bytes) {
  TempFile temp(path);
  if (!temp.Open()) {
    throw std::runtime_error("Failed to open file for write: " + path + ": " + temp.ErrorString());
  }
  if (!temp.Write(bytes.data(), bytes.size())) {
    throw std::runtime_error("Failed to write " + path + ": " + temp.ErrorString());
  }
  // Commit is the last step, so a failed open or write throws before path is replaced.
  if (!temp.Commit()) {
    throw std::runtime_error("Failed to write " + path + ": " + temp.ErrorString());
  }
}

FormConverter::FormConverter(const std::string& sourceEType, const ridu_sec::Bytes& sourceKey,
                             const std::string& destinationEType, const ridu_sec::Bytes& key1,
                             const ridu_sec::Bytes& key2, Sink sink, const std::string& unknownSourceText)
    : sink_(std::move(sink)) {
  if (sourceEType == "RIDU1") {
    if (sourceKey.empty()) {
      throw std::invalid_argument("No Key Given For decoding.");
    }
    source_ = Source::Ridu1;
    decipher_ = std::make_unique<ridu_sec::CipherSession>(sourceKey, ridu_sec::Bytes{},
                                                          ridu_sec::CipherSession::Direction::Decipher);
  } else if (sourceEType == "NONE") {
    source_ = Source::None;
  } else {
    throw std::invalid_argument(unknownSourceText);
  }
  if (!IsKnownDestination(destinationEType, key1)) {
    throw std::invalid_argument("Unknown Destination EType.");
  }
  // The two enciphered forms use key2 differently: RIDU1 puts it into the prefix block and leaves
  // the session without it, RIDU0 hands it to the session and writes no prefix.
  if (destinationEType == "RIDU1") {
    encipher_ = std::make_unique<ridu_sec::CipherSession>(key1, ridu_sec::Bytes{},
                                                          ridu_sec::CipherSession::Direction::Encipher);
    pendingPrefix_ = ridu_sec::IvPrefix(key2);
  } else if (destinationEType == "RIDU0") {
    encipher_ = std::make_unique<ridu_sec::CipherSession>(key1, key2, ridu_sec::CipherSession::Direction::Encipher);
  }
  buffer_.reserve(kChunkSize);
}

FormConverter::~FormConverter() = default;

// Enciphers in place, so data must point into the converter's own buffer and never at the caller's
// bytes.
void FormConverter::Emit_(uint8_t* data, size_t n) {
  if (!pendingPrefix_.empty()) {
    ridu_sec::Bytes prefix;
    // Emptying the member first makes the prefix go out once. It has to pass through the cipher
    // before any content, because the stream cipher's state moves on with each byte.
    prefix.swap(pendingPrefix_);
    encipher_->Apply(prefix.data(), prefix.size());
    sink_(prefix.data(), prefix.size());
    written_ += prefix.size();
  }
  // Reached from Finish, and from Feed when a piece held nothing but the source's prefix.
  if (n == 0) {
    return;
  }
  if (encipher_) {
    encipher_->Apply(data, n);
  }
  sink_(data, n);
  written_ += n;
}

void FormConverter::Feed(const uint8_t* data, size_t n) {
  if (finished_) {
    throw std::logic_error("The conversion has already finished.");
  }
  received_ += n;
  while (n > 0) {
    if (source_ == Source::Ridu1 && headerSeen_ < kETypeHeaderSize) {
      const size_t take = std::min(n, kETypeHeaderSize - headerSeen_);
      // The header may arrive split: after "RI", headerSeen_ is 2 and the next bytes are compared
      // with "DU1".
      if (std::memcmp(data, &"RIDU1"[headerSeen_], take) != 0) {
        throw std::runtime_error("The downloaded file is not an enciphered (RIDU1) file.");
      }
      headerSeen_ += take;
      data += take;
      n -= take;
      continue;
    }
    const size_t take = std::min(n, kChunkSize);
    // The ciphers overwrite their input, and the caller's data is const, so each chunk is copied
    // first.
    buffer_.assign(data, data + take);
    data += take;
    n -= take;
    uint8_t* piece = buffer_.data();
    size_t size = take;
    if (decipher_) {
      decipher_->Apply(piece, size);
      // The first 16 deciphered bytes are the prefix, not content. They are deciphered to advance
      // the cipher, then skipped: with pieces of 10 bytes after the header, the first is dropped
      // whole and the second loses 6 and passes on 4.
      if (prefixSeen_ < ridu_sec::kCipherBlockSize) {
        const size_t skip = std::min(size, ridu_sec::kCipherBlockSize - prefixSeen_);
        prefixSeen_ += skip;
        piece += skip;
        size -= skip;
      }
    }
    Emit_(piece, size);
  }
}

void FormConverter::Finish() {
  if (finished_) {
    return;
  }
  // Output may already have reached the sink by now: a 10-byte RIDU1 source with a RIDU1
  // destination has sent its prefix. The caller has to discard it when this throws.
  if (source_ == Source::Ridu1 && received_ < kServerRidu1Overhead) {
    throw std::runtime_error("The downloaded file has " + std::to_string(received_) +
                             " bytes: too short for an enciphered (RIDU1) file.");
  }
  Emit_(nullptr, 0);  // a RIDU1 disk form of empty content is its prefix alone
  finished_ = true;
}

}  // namespace ridu::networking::internal

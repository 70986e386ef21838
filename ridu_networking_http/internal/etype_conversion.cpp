#include "ridu_networking_http/internal/etype_conversion.h"

#include "ridu_networking_http/internal/memstream.h"
#include "ridu_networking_http/internal/temp_file.h"

#include <QFile>

#include <cstring>
#include <stdexcept>

namespace ridu::networking::internal {

ridu::core::DataVector DecodeServerForm(const uint8_t* data, size_t size, const std::string& sourceEType,
                                        const ridu_sec::Bytes& sourceKey, const std::string& unknownSourceText) {
  if (sourceEType == "RIDU1") {
    if (sourceKey.empty()) {
      throw std::invalid_argument("No Key Given For decoding.");
    }
    if (size < kServerRidu1Overhead) {
      throw std::runtime_error("The downloaded file has " + std::to_string(size) +
                               " bytes: too short for an enciphered (RIDU1) file.");
    }
    if (std::memcmp(data, "RIDU1", kETypeHeaderSize) != 0) {
      throw std::runtime_error("The downloaded file is not an enciphered (RIDU1) file.");
    }
    memstream in(data + kETypeHeaderSize, size - kETypeHeaderSize);
    return ridu_sec::generic_decrypt(in, size - kServerRidu1Overhead, sourceKey);
  }
  if (sourceEType == "NONE") {
    return ridu::core::DataVector(data, data + size);
  }
  throw std::invalid_argument(unknownSourceText);
}

bool IsKnownDestination(const std::string& destinationEType, const ridu_sec::Bytes& key1) {
  return (destinationEType == "RIDU1" && !key1.empty()) || destinationEType == "RIDU0" || destinationEType == "NONE";
}

ridu::core::DataVector EncodeDiskForm(const ridu::core::DataVector& content, const std::string& destinationEType,
                                      const ridu_sec::Bytes& key1, const ridu_sec::Bytes& key2) {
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
  if (file.error() != QFileDevice::NoError) {
    throw std::runtime_error("Cannot read " + path + ": " + file.errorString().toStdString());
  }
  return ridu::core::DataVector(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
}

void WriteFileAtomically(const std::string& path, const ridu::core::DataVector& bytes) {
  TempFile temp(path);
  if (!temp.Open()) {
    throw std::runtime_error("Failed to open file for write: " + path + ": " + temp.ErrorString().toStdString());
  }
  if (!temp.Write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))) {
    throw std::runtime_error("Failed to write " + path + ": " + temp.ErrorString().toStdString());
  }
  if (!temp.Commit()) {
    throw std::runtime_error("Failed to write " + path + ".");
  }
}

}  // namespace ridu::networking::internal

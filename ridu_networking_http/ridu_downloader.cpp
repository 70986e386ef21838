#include "ridu_networking_http/ridu_downloader.h"

#include "ridu_networking_http/internal/etype_conversion.h"
#include "ridu_networking_http/internal/temp_file.h"
#include "ridu_networking_http/synchronous_downloader.h"

#include <filesystem>
#include <stdexcept>

namespace ridu::networking {

RIDUDownloader::RIDUDownloader() = default;
RIDUDownloader::~RIDUDownloader() = default;
RIDUDownloader::RIDUDownloader(RIDUDownloader&&) noexcept = default;
RIDUDownloader& RIDUDownloader::operator=(RIDUDownloader&&) noexcept = default;

namespace {

ridu_sec::Bytes ToBytes(const uint8_t* data, size_t size) {
  return data != nullptr && size > 0 ? ridu_sec::Bytes(data, data + size) : ridu_sec::Bytes();
}

// Removes a file when the scope ends, whatever happened.
struct RemoveOnExit {
  std::string path;
  ~RemoveOnExit() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

}  // namespace

void RIDUDownloader::Download(const std::string& url, const std::string& path, const std::string& sourceEType,
                              const uint8_t* sourceKey, size_t sourceKeyLength, const std::string& destinationEType,
                              const uint8_t* key1, size_t key1Length, const uint8_t* key2, size_t key2Length) {
  const ridu_sec::Bytes source = ToBytes(sourceKey, sourceKeyLength);
  const ridu_sec::Bytes k1 = ToBytes(key1, key1Length);
  const ridu_sec::Bytes k2 = ToBytes(key2, key2Length);
  if (sourceEType != "RIDU1" && sourceEType != "NONE") {
    throw std::invalid_argument("Unknown EType on source" + sourceEType);
  }
  if (sourceEType == "RIDU1" && source.empty()) {
    throw std::invalid_argument("No Key Given For decoding.");
  }
  if (!internal::IsKnownDestination(destinationEType, k1)) {
    throw std::invalid_argument("Unknown Destination EType.");
  }

  // The transfer lands under its own unique name; only the converted result is renamed onto path.
  const RemoveOnExit downloaded{internal::UniqueTempName(path)};
  SynchronousDownloader transfer;
  auto progress = std::make_unique<ProgressCallback>(path);
  progress->verbosity = 0;
  if (!transfer.Download(url, downloaded.path, std::move(progress))) {
    throw std::runtime_error(transfer.GetFailureText());
  }
  if (sourceEType == "NONE" && destinationEType == "NONE") {
    std::error_code ec;
    std::filesystem::rename(downloaded.path, path, ec);
    if (ec) {
      throw std::runtime_error("Failed to open file for write: " + path + ": " + ec.message());
    }
    return;
  }
  const ridu::core::DataVector raw = internal::ReadWholeFile(downloaded.path);
  const ridu::core::DataVector content =
      internal::DecodeServerForm(raw.data(), raw.size(), sourceEType, source, "Unknown EType on source" + sourceEType);
  internal::WriteFileAtomically(path, internal::EncodeDiskForm(content, destinationEType, k1, k2));
}

}  // namespace ridu::networking

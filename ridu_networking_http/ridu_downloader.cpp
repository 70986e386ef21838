/*
 * Fetches one URL into a local file, turning the served form into the disk form block by block.
 * Download checks its arguments, then chains three parts: Transfer hands each received block to
 * onData, which counts it and feeds the FormConverter, whose output callback writes to the
 * TempFile. Errors raised inside that chain come back in the transfer result and are thrown again
 * here. The target is replaced by the last step, Commit.
 */
#include "ridu_networking_http/ridu_downloader.h"

#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/internal/etype_conversion.h"
#include "ridu_networking_http/internal/file_transfer.h"
#include "ridu_networking_http/internal/http_common.h"
#include "ridu_networking_http/internal/temp_file.h"

#include <QNetworkAccessManager>

#include <filesystem>
#include <stdexcept>

namespace ridu::networking {

RIDUDownloader::RIDUDownloader() = default;
RIDUDownloader::~RIDUDownloader() = default;
RIDUDownloader::RIDUDownloader(RIDUDownloader&&) noexcept = default;
RIDUDownloader& RIDUDownloader::operator=(RIDUDownloader&&) noexcept = default;

namespace {

// Gives an empty vector for a null pointer or a zero length, so the checks in Download can treat
// both as "no key" with a single empty() test.
ridu_sec::Bytes ToBytes(const uint8_t* data, size_t size) {
  return data != nullptr && size > 0 ? ridu_sec::Bytes(data, data + size) : ridu_sec::Bytes();
}

}  // namespace

void RIDUDownloader::Download(const std::string& url, const std::string& path, const std::string& sourceEType,
                              const uint8_t* sourceKey, size_t sourceKeyLength, const std::string& destinationEType,
                              const uint8_t* key1, size_t key1Length, const uint8_t* key2, size_t key2Length) {
  const ridu_sec::Bytes source = ToBytes(sourceKey, sourceKeyLength);
  const ridu_sec::Bytes k1 = ToBytes(key1, key1Length);
  const ridu_sec::Bytes k2 = ToBytes(key2, key2Length);
  // The argument checks run before the temporary file is opened, so a rejected call touches
  // neither the disk nor the network.
  if (sourceEType != "RIDU1" && sourceEType != "NONE") {
    throw std::invalid_argument("Unknown EType on source" + sourceEType);
  }
  if (sourceEType == "RIDU1" && source.empty()) {
    throw std::invalid_argument("No Key Given For decoding.");
  }
  if (!internal::IsKnownDestination(destinationEType, k1)) {
    throw std::invalid_argument("Unknown Destination EType.");
  }

  // The file is converted as it arrives into a temporary file beside path, which replaces path only when the
  // transfer and the conversion both completed.
  internal::RequireApplication("A file download");
  const std::string subject = std::filesystem::path(path).filename().string();
  internal::TempFile temp(path);
  // Opened before the transfer starts, so a target that cannot be written fails without fetching
  // anything.
  if (!temp.Open()) {
    throw std::runtime_error("Failed to open file for write: " + path + ": " + temp.ErrorString());
  }
  // The output callback holds temp and path by reference, so both must outlive the converter.
  internal::FormConverter converter(sourceEType, source, destinationEType, k1, k2,
                                    [&](const uint8_t* data, size_t size) {
                                      if (!temp.Write(data, size)) {
                                        throw std::runtime_error("Failed to open file for write: " + path + ": " +
                                                                 temp.ErrorString());
                                      }
                                    },
                                    "Unknown EType on source" + sourceEType);
  internal::TransferRequest request;
  request.url = url;
  request.subject = subject;
  request.inactivityMs = GetDownloadInactivityTimeout();
  // No size is known in advance here, hence 0.
  request.deadlineMs = DownloadDeadlineFor(0);
  uint64_t received = 0;
  request.onData = [&](const uint8_t* data, size_t size) {
    // Counted before Feed, so the block that crosses the cap is never converted. With a cap of
    // 100, blocks of 60 and 40 pass; 60 and 50 make 110 and throw at the second block.
    received += size;
    if (maxBytes_ > 0 && received > static_cast<uint64_t>(maxBytes_)) {
      throw std::runtime_error(subject + ": the download passes its cap of " + std::to_string(maxBytes_) + " bytes.");
    }
    converter.Feed(data, size);
  };
  QNetworkAccessManager manager;
  const internal::TransferResult result = internal::Transfer(manager, request);
  // Rethrowing the stored exception keeps its type and text, such as the cap message above.
  if (result.kind == internal::TransferResult::Kind::Data) {
    std::rethrow_exception(result.dataError);
  }
  if (result.kind != internal::TransferResult::Kind::Ok) {
    throw std::runtime_error(ProgressCallback::FailureText(result.code, result.message));
  }
  // Must come before Commit: if the conversion turns out to be incomplete, the exception leaves
  // while path still has its old content.
  converter.Finish();
  if (!temp.Commit()) {
    throw std::runtime_error("Failed to open file for write: " + path + ": " + temp.ErrorString());
  }
}

}  // namespace ridu::networking

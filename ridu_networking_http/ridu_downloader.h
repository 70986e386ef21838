#pragma once

#include "ridu_networking_http/progress_callback.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ridu::networking {

// Downloads one file and converts it from its server EType ("RIDU1" or "NONE") to the disk EType ("RIDU1",
// "RIDU0" or "NONE"), e.g. a changelog fetched from the link of GetChangelogLinkByVersion.
//
// `path` changes only when everything succeeded; it then holds the converted file, written whole through a
// temporary file. Threads: as SynchronousDownloader.
class RIDUDownloader {
 public:
  RIDUDownloader();
  ~RIDUDownloader();
  RIDUDownloader(RIDUDownloader&&) noexcept;
  RIDUDownloader& operator=(RIDUDownloader&&) noexcept;
  RIDUDownloader(const RIDUDownloader&) = delete;
  RIDUDownloader& operator=(const RIDUDownloader&) = delete;

  // Throws, leaving path untouched:
  //   std::invalid_argument "Unknown Destination EType." (also RIDU1 without key 1), "Unknown EType on source"
  //   + the source EType, "No Key Given For decoding." (RIDU1 without source key) — before any transfer;
  //   std::runtime_error with the failure text ("Download failed with code ...") when the transfer failed;
  //   std::runtime_error for a RIDU1 download that is too short or has no "RIDU1" header;
  //   std::runtime_error "Failed to open file for write: ..." when path cannot be written;
  //   std::runtime_error "<file>: the download passes its cap of <n> bytes." as soon as more than SetMaxBytes'
  //   bytes arrived (the transfer is aborted there).
  void Download(const std::string& url, const std::string& path, const std::string& sourceEType,
                const uint8_t* sourceKey, size_t sourceKeyLength, const std::string& destinationEType,
                const uint8_t* key1, size_t key1Length, const uint8_t* key2, size_t key2Length);

  // The most bytes (as served, before the conversion) a download may bring; 0, the default: no cap. For
  // files whose size no list gives, e.g. changelogs.
  void SetMaxBytes(int64_t bytes) { maxBytes_ = bytes; }

 private:
  std::unique_ptr<ProgressCallback> callback_;
  int64_t maxBytes_ = 0;
};

}  // namespace ridu::networking

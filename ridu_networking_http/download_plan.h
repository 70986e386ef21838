#pragma once

#include "ridu_core/data_vector.h"
#include "ridu_networking_http/payloads.h"

#include <cstdint>
#include <string>
#include <vector>

// Which files of a show to fetch, where each goes in the show folder and how it is converted.
struct DownloadPlanEntry {
  std::string fileType;      // the service's "file_type": "SONG", "SHOWDATA", "SCORE", "ARTWORK", "LOG", ...
  std::string relativePath;  // inside the show folder; one safe name, under "data/" for songs
  std::string cloudId;
  int64_t created = 0;  // seconds since 1970-01-01 UTC
  int64_t size = 0;     // bytes of the server copy
  int32_t majorVersion = 0;
  int32_t minorVersion = 0;
  ridu::core::DataVector key;  // source key
  std::string sourceEType;
  std::string link;
  std::string destinationEType;
  int32_t key1Selector = 0;  // 0 none, 1 the first key of the show's key material
  int32_t key2Selector = 0;  // 0 none, 1 the third key, 2 the second key, 3 sixteen fresh random bytes
  std::string checksum;      // the service's "checksum" of the server copy
  std::string checksumType;  // the service's "checksum_type"; "SHA256" makes the download check the checksum

  bool operator==(const DownloadPlanEntry&) const = default;
};

struct DownloadPlan {
  std::vector<DownloadPlanEntry> entries;

  bool operator==(const DownloadPlan&) const = default;
};

// One entry per file of the list, in order, except files whose name is reserved for the show folder's own files
// (IsReservedShowFileName): each of those is left out with one line on standard error. Throws
// std::invalid_argument for a key that is not hex text; every exception is also written to standard error.
DownloadPlan GetDownloadPlan(const ridu::networking::FileInfoList& list);

// The entries whose file under showFolder is missing, empty, of another size than the conversion gives, or
// last modified before the server's creation time. Throws std::runtime_error "Unknown EType for Size
// Estimation." for an EType it cannot size, and std::filesystem::filesystem_error / utilo::IoError for file
// system failures. Callers at start-up treat any throw as a failed check.
DownloadPlan ValidateDownloadPlan(const DownloadPlan& plan, std::string showFolder);

namespace ridu::networking {

// A name from the service made safe as one file name inside the show folder: its leading dots are stripped
// (no hidden file, no "." or ".."), then ridu::ForceAllowed; the fallback, stripped the same way, when nothing
// is left of the name ("_" when nothing is left of either). Never contains a separator, never starts with a
// dot.
std::string SafeServerFileName(const std::string& name, const std::string& fallback);

// True for a file name that a download must never write: the record's key file "show.key", the info files of
// the show folder ("sd_local_info", "sd_server_info", "dr_local_info", "dr_server_info"), the records file and
// any name ending in ".tmp" (the download's own temporaries, removed at every tidying). `relativePath` is
// judged by its last component.
bool IsReservedShowFileName(const std::string& relativePath);

// True when `relativePath` joined to `folder` stays inside `folder` after normalisation (no "..", no absolute
// path, not the folder itself).
bool IsInsideFolder(const std::string& folder, const std::string& relativePath);

}  // namespace ridu::networking

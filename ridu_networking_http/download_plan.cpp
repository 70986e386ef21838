/*
 * Turns the service's file list into a plan of what to fetch, under which name and in which disk
 * form, and narrows such a plan to the files whose local copy is not current. GetDownloadPlan
 * settles each name first, drops reserved ones, then lets a rule per file type choose the
 * destination form and key selectors. ValidateDownloadPlan reads no file content: it predicts the
 * size on disk from the overheads of both forms and compares that and the modification time with
 * the local file.
 */
#include "ridu_networking_http/download_plan.h"

#include "ridu_core/core_helpers.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/internal/console.h"
#include "utilo/path.h"

#include <filesystem>
#include <stdexcept>

namespace ridu::networking {

namespace {

// Leading dots would hide the file from a listing (and "." and ".." name folders).
std::string WithoutLeadingDots(const std::string& name) {
  const size_t first = name.find_first_not_of('.');
  // An empty name or one made of dots alone comes back empty, which is what makes
  // SafeServerFileName turn to its fallback.
  return first == std::string::npos ? std::string() : name.substr(first);
}

}  // namespace

std::string SafeServerFileName(const std::string& name, const std::string& fallback) {
  const std::string visible = WithoutLeadingDots(name);
  return ridu::ForceAllowed(visible.empty() ? WithoutLeadingDots(fallback) : visible);
}

bool IsReservedShowFileName(const std::string& relativePath) {
  // Only the last component counts, so "data/show.key" is as reserved as "show.key".
  const std::string name = std::filesystem::path(relativePath).filename().string();
  for (const char* reserved : {ShowRecordStore::kKeyFileName, ShowRecordStore::kRecordsFileName, "sd_local_info",
                               "sd_server_info", "dr_local_info", "dr_server_info"}) {
    if (name == reserved) {
      return true;
    }
  }
  // The length test keeps the unsigned subtraction from wrapping on names shorter than four
  // characters.
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

bool IsInsideFolder(const std::string& folder, const std::string& relativePath) {
  const std::filesystem::path relative(relativePath);
  // Joining a rooted path with "/" would replace the folder instead of extending it, so such paths
  // are refused before the join.
  if (relativePath.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    return false;
  }
  const std::filesystem::path base = std::filesystem::path(folder).lexically_normal();
  const std::filesystem::path target = (std::filesystem::path(folder) / relative).lexically_normal();
  // Purely lexical, so the folder need not exist. With folder "/show", "a/../../x" normalises to
  // "/x", which is "../x" from the folder and is refused; "data/../b" gives "b" and passes.
  const std::filesystem::path inside = target.lexically_relative(base);
  if (inside.empty() || inside == ".") {
    return false;
  }
  return *inside.begin() != "..";
}

}  // namespace ridu::networking

namespace {

struct TypeRule {
  const char* destinationEType;
  int32_t key1Selector;
  int32_t key2Selector;
};

// Types not listed, such as a new one from the service, get RIDU1 with selectors 1 and 2. SCORE
// and SONG use selector 3, so their second key is fresh random bytes.
TypeRule RuleFor(const std::string& type) {
  if (type == "LOG") return {"RIDU0", 1, 1};
  if (type == "ARTWORK") return {"NONE", 0, 0};
  if (type == "SHOWDATA") return {"RIDU0", 1, 2};
  if (type == "SCORE") return {"RIDU1", 1, 3};
  if (type == "SONG") return {"RIDU1", 1, 3};
  return {"RIDU1", 1, 2};
}

// Bytes the server copy has beyond its content: for RIDU1 the 5-byte header plus the 16-byte
// cipher prefix.
int64_t SourceOverhead(const std::string& etype) {
  if (etype == "NONE" || etype == "RIDU0") return 0;
  if (etype == "RIDU1") return 21;
  throw std::runtime_error("Unknown EType for Size Estimation.");
}

// The RIDU1 disk form has no header, so just the 16-byte prefix is added.
int64_t DestinationOverhead(const std::string& etype) {
  if (etype == "NONE" || etype == "RIDU0") return 0;
  if (etype == "RIDU1") return 16;
  throw std::runtime_error("Unknown EType for Size Estimation.");
}

}  // namespace

DownloadPlan GetDownloadPlan(const ridu::networking::FileInfoList& list) {
  try {
    using ridu::ForceAllowed;
    const std::string showStem = ForceAllowed(list.customer_name) + "-" + ForceAllowed(list.show_name) + "-" +
                                 ForceAllowed(list.license_id);
    DownloadPlan plan;
    plan.entries.reserve(list.files.size());
    for (const ridu::networking::FileInfo& file : list.files) {
      DownloadPlanEntry entry;
      entry.fileType = file.file_type;
      entry.cloudId = file.cloud_id;
      entry.created = file.original_file_created;
      entry.size = file.size;
      entry.majorVersion = file.major_version;
      entry.minorVersion = file.minor_version;
      // One key that is not hex text throws here and ends the whole plan, not just this entry.
      entry.key = ridu::core::convertHexToVecDV(file.key);
      entry.sourceEType = file.etype;
      entry.link = file.link;

      std::string name;
      if (file.file_type == "SHOWDATA") {
        name = showStem + ".showdata";
      } else if (file.file_type == "SCORE") {
        name = showStem + ".score";
      } else if (file.file_type == "ARTWORK") {
        name = "AlbumArtwork.jpg";
      } else {
        // The service's name is one file name inside the show folder, nothing more.
        name = ridu::networking::SafeServerFileName(file.recommended_filename, file.cloud_id);
      }
      entry.relativePath = file.file_type == "SONG" ? utilo::path::Join("data", name) : name;
      if (ridu::networking::IsReservedShowFileName(entry.relativePath)) {
        ridu::networking::internal::WriteStderr("Leaving out the file \"" + entry.relativePath + "\" (" +
                                                file.cloud_id + "): the name is reserved for the show's own files.\n");
        continue;
      }
      entry.checksum = file.checksum;
      entry.checksumType = file.checksum_type;

      const TypeRule rule = RuleFor(file.file_type);
      entry.destinationEType = rule.destinationEType;
      entry.key1Selector = rule.key1Selector;
      entry.key2Selector = rule.key2Selector;
      plan.entries.push_back(std::move(entry));
    }
    return plan;
  } catch (const std::exception& e) {
    ridu::networking::internal::WriteStderr(std::string(e.what()) + "\n");
    // Rethrows the same object, so callers can still catch std::invalid_argument by its type.
    throw;
  }
}

DownloadPlan ValidateDownloadPlan(const DownloadPlan& plan, std::string showFolder) {
  DownloadPlan result;
  for (const DownloadPlanEntry& entry : plan.entries) {
    const std::string local = utilo::path::Join(showFolder, entry.relativePath);
    // Tested before any size is estimated, so an unknown EType throws only for a file that already
    // exists locally.
    if (!std::filesystem::exists(local)) {
      result.entries.push_back(entry);
      continue;
    }
    if (entry.size < 0 || entry.size > ridu::networking::kMaxListedFileSize) {
      result.entries.push_back(entry);  // a hand-made size; the download refuses it with a clear text
      continue;
    }
    // A RIDU1 server copy of 1021 bytes holds 1000 bytes of content: 1016 are expected on disk as
    // RIDU1, 1000 as RIDU0 or NONE.
    const int64_t expected = entry.size + DestinationOverhead(entry.destinationEType) - SourceOverhead(entry.sourceEType);
    const auto actual = static_cast<int64_t>(std::filesystem::file_size(local));
    // An empty local file is fetched again even when 0 bytes are expected. A modification time
    // equal to the creation time counts as current.
    if (actual == 0 || actual != expected || ridu::GetFileLastModifiedTime(local) < entry.created) {
      result.entries.push_back(entry);
    }
  }
  return result;
}

#pragma once

#include "ridu_core/show_record.h"
#include "ridu_networking_http/download_callbacks.h"
#include "ridu_networking_http/download_plan.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ridu_download {

using ridu::networking::DownloadCallbacks;

// A show download failed: the text is meant for the user.
class DownloadException : public std::exception {
 public:
  explicit DownloadException(std::string message);
  ~DownloadException() override;
  const char* what() const noexcept override;

 private:
  std::string message_;
};

// One file's download, run on its own thread. `done` and `error` are written by that thread only and read
// after it was joined.
class DownloadThread {
 public:
  // Fetches link into a temporary file, converts it from sourceEType to destinationEType and renames the
  // result onto path. Never throws: every failure (transfer, conversion, file system, anything else) ends
  // with done false and the reason in error, also written to standard error.
  void Run(std::string name, std::string link, std::string path, std::string sourceEType,
           ridu::core::DataVector sourceKey, std::string destinationEType, ridu::core::DataVector key1,
           ridu::core::DataVector key2, std::shared_ptr<DownloadCallbacks> callbacks);

  bool done = false;
  std::string error;

 private:
  void Run_(const std::string& name, const std::string& link, const std::string& path,
            const std::string& sourceEType, const ridu::core::DataVector& sourceKey,
            const std::string& destinationEType, const ridu::core::DataVector& key1,
            const ridu::core::DataVector& key2, const std::shared_ptr<DownloadCallbacks>& callbacks);
};

using DownloadThreads = std::vector<std::pair<std::thread, std::unique_ptr<DownloadThread>>>;

// Copies every argument and starts one file's thread, appended to threads. Returns at once; a thread that
// cannot be started throws std::system_error.
void DownloadFile(DownloadThreads& threads, const char* name, const char* link, const char* path,
                  const char* sourceEType, const uint8_t* sourceKey, size_t sourceKeyLength,
                  const char* destinationEType, uint8_t* key1, size_t key1Length, uint8_t* key2, size_t key2Length,
                  std::shared_ptr<DownloadCallbacks> callbacks);

// Joins every thread in order. When one failed, throws DownloadException with the error of the first failed
// thread in vector order, after all were joined; otherwise empties the vector.
void WaitForAllThreads(DownloadThreads& threads);

// Removes the info files "sd_local_info", "sd_server_info", "dr_local_info", "dr_server_info" (regular files
// only) and every "*.tmp" below the show folder. File system failures throw std::filesystem::filesystem_error.
void RemoveExtraFiles(const std::string& showFolder);

// Brings a whole show folder up to date from the web service, blocking the calling thread. The files are
// fetched by up to 16 workers at once, each keeping its connection between files; no worker outlives the call.
// Each file is converted to its disk form as it arrives into a temporary file beside its target; only when
// every file has arrived and passed its checks (listed size, SHA-256 when listed) do they replace their old
// copies, all at once, so a failed or cancelled download leaves every old file as it was and no temporary.
// The plan is checked before any folder is made: paths inside the show folder, names not reserved for the
// folder's own files, sizes in range, key selectors.
//
// dataRoot: folder holding the product folders; empty for the writable generic data location.
// plan: the files to fetch, normally the validated plan of the start-up check (the show must then be the
// store's current show); null to fetch the file list and plan it here.
// cancel: may be null; read after the show information arrived and then every 100 ms while files are fetched
// (the running transfers are aborted). A cancelled call returns an empty record and never saves the store.
// The record saved takes the fields the service leaves empty (the director code) from the stored record.
// Returns the stored record of the show. Throws DownloadException for failures of the service and of files,
// std::runtime_error and others for local failures; every exception is written to standard error first.
ShowRecord PerformShowDownload(const ShowCredentials& credentials, std::shared_ptr<DownloadCallbacks> callbacks,
                               std::atomic<bool>* cancel, std::string dataRoot, CredentialType productType,
                               DownloadPlan* plan);

// The most file threads a show download runs at once.
inline constexpr size_t kMaxFileThreads = 16;

}  // namespace ridu_download

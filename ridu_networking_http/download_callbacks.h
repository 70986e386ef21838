#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ridu::networking {

// How a download talks to the program. Made by the program with std::make_shared and shared by every file
// thread of a show download, so it lives as long as the last of them.
//
// Threads: statusCallback and totalSizeCallback run on the thread that called PerformShowDownload;
// failureCallback and progressCallback run on the file threads, up to 16 at once and without any lock of the
// library held: the program's functions must be safe to call concurrently. An empty member is skipped.
struct DownloadCallbacks {
  std::function<void(std::string text)> statusCallback;
  // "Download failed with code <status or network code>: <text>"
  std::function<void(std::string text)> failureCallback;
  // name: the file's target path; received and total in bytes (called only while total > 0)
  std::function<void(std::string name, uint64_t received, uint64_t total)> progressCallback;
  // The sum of the server sizes of the files to fetch, in bytes; once per show download. 64 bits on Linux.
  std::function<void(long total)> totalSizeCallback;
  // Never called by the library: reserved for the program.
  std::function<void(std::string text)> errorCallback;
};

// What a window that shows a show download implements; the program's DownloadCallbacks call into it. The
// library never calls it. Both functions may run on several threads at once.
class IReportProgressCallback {
 public:
  virtual void ReportStatus(std::string text) = 0;
  virtual void ReportProgress(std::string file, uint64_t received, uint64_t total) = 0;

 protected:
  ~IReportProgressCallback() = default;  // never deleted through this interface
};

}  // namespace ridu::networking

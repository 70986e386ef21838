#pragma once

#include "ridu_networking_http/download_callbacks.h"

#include <cstdint>
#include <locale>
#include <memory>
#include <mutex>
#include <string>

namespace ridu::networking {

struct DownloadMetrics {
  uint64_t callbacks = 0;      // progress reports so far
  uint64_t totalDownload = 0;  // bytes received, as of the latest report
  // Seconds since 1970-01-01 UTC, millisecond resolution.
  double start = 0;
  double end = 0;
  double duration = 0;
};

// Counts and times one transfer and forwards progress and failures to the program's DownloadCallbacks.
// Copies share the metrics, the lock and the callbacks of their source.
//
// Threads: a transfer reports from the thread that runs it; GetMetrics may be called from any thread. The
// program's callbacks are called outside the metrics lock.
class ProgressCallback {
 public:
  // Groups of three digits separated by ",".
  class comma_numpunct : public std::numpunct<char> {
   protected:
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\03"; }
  };

  explicit ProgressCallback(const std::string& name);
  ProgressCallback(const ProgressCallback& other) = default;
  ProgressCallback& operator=(const ProgressCallback& other) = default;

  virtual void DownloadFailed(int code, const std::string& message);
  virtual ~ProgressCallback();
  virtual void DownloadComplete();

  // One progress report: dltotal and dlnow in bytes. Returns 0.
  double operator()(long dltotal, long dlnow, long ultotal, long ulnow);

  DownloadMetrics GetMetrics() const;
  void SetGuiCallback(std::shared_ptr<DownloadCallbacks> callbacks);

  // The failure text: "Download failed with code <code>: <message>".
  static std::string FailureText(int code, const std::string& message);
  // The summary line DownloadComplete writes (ends in "\n"), grouped with comma_numpunct; 0 Mbps when the
  // duration is 0.
  static std::string FormatCompletionLine(const std::string& name, const DownloadMetrics& metrics);

  const std::string& GetName() const { return name; }

  std::string name;
  int verbosity = 1;  // 0: silent; 1: summary and failure lines; above 2: a line per report

 protected:
  virtual void DataCallback_(long dltotal, long dlnow, long ultotal, long ulnow);

  std::shared_ptr<DownloadMetrics> metrics;
  std::shared_ptr<std::mutex> lock;
  std::shared_ptr<DownloadCallbacks> callbacks;
};

}  // namespace ridu::networking

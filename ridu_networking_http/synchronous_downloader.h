#pragma once

#include "ridu_networking_http/progress_callback.h"

#include <memory>
#include <string>

namespace ridu::networking {

// Fetches one http or https URL into one file, blocking the calling thread in a local event loop.
//
// The body is streamed to a unique sibling "<path>.<random>.tmp" and renamed onto `path` only when the answer
// is complete with status 200, no transfer error and no time-out; on any failure `path` is untouched and the
// temporary file is removed. The whole transfer is bounded by GetDownloadTimeout() (300 s by default).
//
// Threads: any thread (a plain std::thread too), provided a QCoreApplication exists (else std::logic_error).
// Progress and failure reach the callback on the calling thread.
class SynchronousDownloader {
 public:
  SynchronousDownloader();
  ~SynchronousDownloader();
  SynchronousDownloader(SynchronousDownloader&&) noexcept;
  SynchronousDownloader& operator=(SynchronousDownloader&&) noexcept;
  SynchronousDownloader(const SynchronousDownloader&) = delete;
  SynchronousDownloader& operator=(const SynchronousDownloader&) = delete;

  // True when `path` now holds the complete body. A failure is reported through the callback's
  // DownloadFailed(code, text) and kept for GetFailureCode / GetFailureText:
  //   time-out: (0, "Timeout Error"); status other than 200: (status, "HTTP Response not success");
  //   transfer error with status 200 (truncated, reset): (Qt error code, Qt's text); no status and no
  //   error: (0, "HTTP Response not success"); unusable link: (0, ...); temporary file: (0, "Failed to open
  //   output file") or (0, "Failed to write output file").
  bool Download(const std::string& url, const std::string& path, std::unique_ptr<ProgressCallback> callback);

  int GetFailureCode() const { return failureCode_; }
  const std::string& GetFailureText() const { return failureText_; }
  // Where the last failure came from: the network without an HTTP answer (refused, closed, timed out), an
  // HTTP answer (a status other than 200, or a 200 cut short), or this machine (link, temporary file).
  enum class FailureKind { None, Network, Http, Local };
  FailureKind GetFailureKind() const { return failureKind_; }

 private:
  void Fail_(FailureKind kind, int code, const std::string& message);

  std::unique_ptr<ProgressCallback> callback_;
  int failureCode_ = 0;
  std::string failureText_;
  FailureKind failureKind_ = FailureKind::None;
};

}  // namespace ridu::networking

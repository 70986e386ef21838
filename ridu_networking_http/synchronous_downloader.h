#pragma once

#include "ridu_networking_http/progress_callback.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ridu::networking {

// Fetches one http or https URL into one file, blocking the calling thread in a local event loop.
//
// The body is streamed to a unique sibling "<path>.<random>.tmp", flushed to the disk and renamed onto `path`
// only when the answer is complete with status 200, no transfer error and no time-out; on any failure `path`
// is untouched and the temporary file is removed. A transfer fails when no byte arrives for
// GetDownloadInactivityTimeout() or when it is not complete after DownloadDeadlineFor(listed size).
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
  //   Failure messages name the file and say what happened, e.g. (0, "Timeout Error. kept: no data for 30 s.").
  bool Download(const std::string& url, const std::string& path, std::unique_ptr<ProgressCallback> callback);

  // What the file list says of the file. With a size above 0 the transfer is aborted as soon as more bytes
  // arrive and fails when fewer did; with a SHA-256 (hex) the bytes must have it.
  struct Expected {
    int64_t size = 0;
    std::string sha256;
    std::string subject;  // the file's name in messages; empty: the file name of path
  };
  bool Download(const std::string& url, const std::string& path, std::unique_ptr<ProgressCallback> callback,
                const Expected& expected);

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

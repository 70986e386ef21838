/*
 * Downloads one URL to a file in a fixed order: check the link, open a temporary file, stream the
 * body into it, then commit it onto the target path. A path that returns false goes through Fail_
 * first, so the getters and the callback describe the same failure. The commit comes after the
 * transfer has ended as Ok, which keeps a partial body away from the target.
 */
#include "ridu_networking_http/synchronous_downloader.h"

#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/internal/http_common.h"
#include "ridu_networking_http/internal/file_transfer.h"
#include "ridu_networking_http/internal/temp_file.h"

#include <QNetworkAccessManager>

#include <filesystem>
#include <stdexcept>

namespace ridu::networking {

SynchronousDownloader::SynchronousDownloader() = default;
SynchronousDownloader::~SynchronousDownloader() = default;
SynchronousDownloader::SynchronousDownloader(SynchronousDownloader&&) noexcept = default;
SynchronousDownloader& SynchronousDownloader::operator=(SynchronousDownloader&&) noexcept = default;

// Stores the failure before telling the callback, so it is kept even when there is no callback.
// The stored text is already formatted by FailureText, while the callback gets the bare code and
// message.
void SynchronousDownloader::Fail_(FailureKind kind, int code, const std::string& message) {
  failureKind_ = kind;
  failureCode_ = code;
  failureText_ = ProgressCallback::FailureText(code, message);
  if (callback_) {
    callback_->DownloadFailed(code, message);
  }
}

bool SynchronousDownloader::Download(const std::string& url, const std::string& path,
                                     std::unique_ptr<ProgressCallback> callback) {
  return Download(url, path, std::move(callback), Expected{});
}

bool SynchronousDownloader::Download(const std::string& url, const std::string& path,
                                     std::unique_ptr<ProgressCallback> callback, const Expected& expected) {
  internal::RequireApplication("A file download");
  callback_ = std::move(callback);
  // A reused object must not show the failure of an earlier call after a success.
  failureCode_ = 0;
  failureText_.clear();
  failureKind_ = FailureKind::None;
  const std::string subject =
      expected.subject.empty() ? std::filesystem::path(path).filename().string() : expected.subject;

  const QUrl qurl(QString::fromStdString(url), QUrl::TolerantMode);
  if (!internal::IsHttpUrl(qurl)) {
    Fail_(FailureKind::Local, 0, "The link is not an http or https address: " + url);
    return false;
  }
  if (internal::IsReservedInvalidHost(qurl)) {
    Fail_(FailureKind::Network, 0, "Host " + qurl.host().toStdString() + " not found. " + subject +
                                       ": the server's name was not found.");
    return false;
  }

  // Opened before the transfer, so a folder that cannot be written fails without a request to the
  // server.
  internal::TempFile temp(path);
  if (!temp.Open()) {
    Fail_(FailureKind::Local, 0, "Failed to open output file");
    return false;
  }
  std::string writeError;
  internal::TransferRequest request;
  request.url = url;
  request.subject = subject;
  request.listedSize = expected.size;
  request.sha256 = expected.sha256;
  request.inactivityMs = GetDownloadInactivityTimeout();
  request.deadlineMs = DownloadDeadlineFor(expected.size);
  request.progress = callback_.get();
  // The callback returns nothing, so a failed write leaves it by throwing. The Data case below
  // takes its text from temp again.
  request.onData = [&](const uint8_t* data, size_t size) {
    if (!temp.Write(data, size)) {
      throw std::runtime_error(temp.ErrorString());
    }
  };
  QNetworkAccessManager manager;
  const internal::TransferResult result = internal::Transfer(manager, request);
  using Kind = internal::TransferResult::Kind;
  switch (result.kind) {
    case Kind::Ok: break;
    case Kind::Network: Fail_(FailureKind::Network, result.code, result.message); return false;
    // In these three kinds the server did answer, so they count as Http even when the status was
    // 200 and only the size or checksum was wrong.
    case Kind::Http:
    case Kind::Size:
    case Kind::Checksum: Fail_(FailureKind::Http, result.code, result.message); return false;
    case Kind::Cancelled: Fail_(FailureKind::Local, 0, result.message); return false;
    case Kind::Data:
      Fail_(FailureKind::Local, 0, "Failed to write output file. " + subject + ": " + temp.ErrorString() + ".");
      return false;
  }
  if (!temp.Commit()) {
    Fail_(FailureKind::Local, 0, "Failed to write output file. " + subject + ": " + temp.ErrorString() + ".");
    return false;
  }
  if (callback_) {
    callback_->DownloadComplete();
  }
  return true;
}

}  // namespace ridu::networking

#include "ridu_networking_http/synchronous_downloader.h"

#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/internal/http_common.h"
#include "ridu_networking_http/internal/temp_file.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace ridu::networking {

SynchronousDownloader::SynchronousDownloader() = default;
SynchronousDownloader::~SynchronousDownloader() = default;
SynchronousDownloader::SynchronousDownloader(SynchronousDownloader&&) noexcept = default;
SynchronousDownloader& SynchronousDownloader::operator=(SynchronousDownloader&&) noexcept = default;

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
  internal::RequireApplication("A file download");
  callback_ = std::move(callback);
  failureCode_ = 0;
  failureText_.clear();
  failureKind_ = FailureKind::None;

  const QUrl qurl(QString::fromStdString(url), QUrl::TolerantMode);
  if (!internal::IsHttpUrl(qurl)) {
    Fail_(FailureKind::Local, 0, "The link is not an http or https address: " + url);
    return false;
  }
  if (internal::IsReservedInvalidHost(qurl)) {
    Fail_(FailureKind::Network, 0, "Host " + qurl.host().toStdString() + " not found");
    return false;
  }

  internal::TempFile temp(path);
  if (!temp.Open()) {
    Fail_(FailureKind::Local, 0, "Failed to open output file");
    return false;
  }

  // The loop first: on a plain std::thread, a timer started before any event loop exists never fires.
  QEventLoop loop;
  QNetworkAccessManager manager;
  QNetworkRequest request(qurl);
  // Progress totals and sizes are those of the file itself, never of a compressed transfer.
  request.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* reply = manager.get(request);

  bool timedOut = false;
  bool writeFailed = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    if (writeFailed) {
      return;
    }
    const QByteArray chunk = reply->readAll();
    if (!temp.Write(chunk.constData(), chunk.size())) {
      writeFailed = true;
      reply->abort();
    }
  });
  if (callback_) {
    ProgressCallback* progress = callback_.get();
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [progress](qint64 received, qint64 total) {
      if (total > 0) {
        (*progress)(static_cast<long>(total), static_cast<long>(received), 0, 0);
      }
    });
  }
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(GetDownloadTimeout());
  if (!reply->isFinished()) {
    loop.exec();
  }
  timer.stop();

  if (!timedOut && !writeFailed && reply->error() == QNetworkReply::NoError) {
    const QByteArray rest = reply->readAll();
    if (!rest.isEmpty() && !temp.Write(rest.constData(), rest.size())) {
      writeFailed = true;
    }
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  const std::string errorText = reply->errorString().toStdString();
  delete reply;
  const FailureKind transferKind = status.isValid() ? FailureKind::Http : FailureKind::Network;

  if (timedOut) {
    temp.Discard();
    Fail_(transferKind, 0, "Timeout Error");
    return false;
  }
  if (writeFailed) {
    temp.Discard();
    Fail_(FailureKind::Local, 0, "Failed to write output file");
    return false;
  }
  if (status.isValid() && status.toInt() != 200) {
    temp.Discard();
    Fail_(FailureKind::Http, status.toInt(), "HTTP Response not success");
    return false;
  }
  if (error != QNetworkReply::NoError) {
    temp.Discard();
    Fail_(transferKind, static_cast<int>(error), errorText);
    return false;
  }
  if (!status.isValid()) {
    temp.Discard();
    Fail_(FailureKind::Network, 0, "HTTP Response not success");
    return false;
  }
  if (!temp.Commit()) {
    Fail_(FailureKind::Local, 0, "Failed to write output file");
    return false;
  }
  if (callback_) {
    callback_->DownloadComplete();
  }
  return true;
}

}  // namespace ridu::networking

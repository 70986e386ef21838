/*
 * Downloads one file over HTTP and reports the outcome as a value, blocking the caller until the
 * end. Transfer checks the address, tries the caller's plain connection if there is one, and
 * otherwise drives a network reply in a local event loop. Body pieces pass through
 * TransferBody::Take, which counts and hashes them and hands them to onData. The first reason to
 * stop is remembered in one shared variable and aborts the reply. ConcludeTransfer then turns that
 * reason, the status, the error and the byte count into the final kind and message.
 */
#include "ridu_networking_http/internal/file_transfer.h"

#include "ridu_networking_http/internal/http_common.h"
#include "ridu_networking_http/internal/plain_http.h"
#include "ridu_networking_http/internal/transfer_ending.h"
#include "ridu_networking_http/progress_callback.h"
#include "ridu_security/sha256.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>

namespace ridu::networking::internal {
namespace {

// The reply keeps at most this much unread: the body goes to onData as it arrives.
constexpr qint64 kReadBufferBytes = 256 * 1024;
constexpr int kCancelPollMs = 100;

// Takes an int because TransferEnding carries the error as a plain number. Codes without a case of
// their own get the general wording.
std::string PlainNetworkWords(int code) {
  switch (static_cast<QNetworkReply::NetworkError>(code)) {
    case QNetworkReply::ConnectionRefusedError: return "the server could not be reached";
    case QNetworkReply::RemoteHostClosedError: return "the server closed the connection";
    case QNetworkReply::HostNotFoundError: return "the server's name was not found";
    case QNetworkReply::TimeoutError: return "the connection timed out";
    case QNetworkReply::SslHandshakeFailedError: return "the secure connection could not be set up";
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return "the network is not available";
    case QNetworkReply::ProtocolFailure: return "the server's answer could not be read";
    default: return "the transfer failed";
  }
}

}  // namespace

// The hasher exists only when a checksum is listed, so a null hasher_ is what tells Take and
// ChecksumDiffers to skip the check.
TransferBody::TransferBody(const TransferRequest& request, TransferResult& result)
    : request_(request), result_(result) {
  if (!request.sha256.empty()) hasher_ = std::make_unique<ridu_sec::Sha256Hasher>();
}

TransferBody::~TransferBody() = default;

TransferStop TransferBody::Take(const uint8_t* data, size_t size) {
  // Checked before hashing and storing, so a piece that crosses the listed size is dropped whole.
  // With 100 bytes listed and 90 received, a piece of 20 gives 110 and is refused while received
  // stays 90; a piece of 10 passes.
  if (request_.listedSize > 0 && static_cast<int64_t>(result_.received + size) > request_.listedSize) {
    return TransferStop::TooLarge;
  }
  // Take runs inside Qt signal handlers, and an exception must not travel through Qt's event loop.
  // It is kept in the result instead, and the failed piece is not counted as received.
  try {
    if (hasher_) hasher_->Add(data, size);
    if (request_.onData) request_.onData(data, size);
  } catch (...) {
    result_.dataError = std::current_exception();
    return TransferStop::Data;
  }
  result_.received += size;
  return TransferStop::None;
}

// Both sides are in lower case when compared, so a checksum listed in upper-case hex still
// matches.
bool TransferBody::ChecksumDiffers() {
  if (!hasher_) return false;
  const ridu_sec::Sha256Digest digest = hasher_->Finish();
  return HexText(digest.data(), digest.size()) != Lower(request_.sha256);
}

// The order of the checks decides which failure is reported when several apply: the stop reason,
// the status, the network error, a missing status, the size, and last the checksum. A result that
// passes them all is returned as it came in, with its initial kind Ok.
TransferResult ConcludeTransfer(const TransferRequest& request, TransferResult result, const TransferEnding& ending,
                                TransferBody& body) {
  const std::string& subject = request.subject;
  const bool sizeKnown = request.listedSize > 0;
  auto fail = [&](TransferResult::Kind kind, int code, const std::string& message) {
    result.kind = kind;
    result.code = code;
    result.message = message;
    return result;
  };
  // A time-out or broken connection counts as Http once a status has arrived, and as Network
  // before that.
  const TransferResult::Kind transferKind = ending.hasStatus ? TransferResult::Kind::Http : TransferResult::Kind::Network;
  // The stop reason goes first because aborting a reply also leaves an error in it, which would
  // otherwise hide why the transfer was aborted.
  switch (ending.stop) {
    case TransferStop::Cancelled: return fail(TransferResult::Kind::Cancelled, 0, "Cancelled. " + subject + ": cancelled.");
    case TransferStop::Data: return fail(TransferResult::Kind::Data, 0, subject + ": the file could not be stored.");
    case TransferStop::Idle:
      return fail(transferKind, 0, "Timeout Error. " + subject + ": no data for " + SecondsText(request.inactivityMs) + ".");
    case TransferStop::Deadline:
      return fail(transferKind, 0,
                  "Timeout Error. " + subject + ": not complete after " + SecondsText(request.deadlineMs) + ".");
    case TransferStop::TooLarge:
      return fail(TransferResult::Kind::Size, 0,
                  subject + ": the file is larger than the " + std::to_string(request.listedSize) + " bytes listed.");
    case TransferStop::None: break;
  }
  // Must precede the error check: Qt also sets an error for answers such as 404, and the caller
  // should get code 404 with the server's reason, not Qt's own number.
  if (ending.hasStatus && ending.status != 200) {
    std::string words = subject + ": the server answered with status " + std::to_string(ending.status);
    if (!ending.reason.empty()) words += " (" + ending.reason + ")";
    return fail(TransferResult::Kind::Http, ending.status, "HTTP Response not success. " + words + ".");
  }
  if (ending.error != QNetworkReply::NoError) {
    std::string words = subject + ": " + PlainNetworkWords(ending.error);
    // The byte counts appear only when they tell something, e.g. "after 40 of 100 bytes"; an
    // unknown size or an empty body leaves them out.
    if (sizeKnown && result.received > 0) {
      words += " after " + std::to_string(result.received) + " of " + std::to_string(request.listedSize) + " bytes";
    }
    return fail(transferKind, ending.error, ending.errorText + ". " + words + ".");
  }
  if (!ending.hasStatus) {
    return fail(TransferResult::Kind::Network, 0, "HTTP Response not success. " + subject + ": the server gave no status.");
  }
  // Only a shortfall can get here, since Take has already stopped a body larger than listed.
  if (sizeKnown && static_cast<int64_t>(result.received) != request.listedSize) {
    return fail(TransferResult::Kind::Size, 0,
                subject + ": the file is smaller than listed (" + std::to_string(result.received) + " of " +
                    std::to_string(request.listedSize) + " bytes).");
  }
  if (body.ChecksumDiffers()) {
    return fail(TransferResult::Kind::Checksum, 0, subject + ": the file's SHA-256 checksum is not the one listed.");
  }
  return result;
}

// Each byte gives two digits, the high four bits first: 0xa7 becomes "a7" and 0x05 becomes "05".
std::string HexText(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 0x0f]);
  }
  return text;
}

TransferResult Transfer(QNetworkAccessManager& manager, const TransferRequest& request) {
  TransferResult result;
  const std::string& subject = request.subject;
  auto fail = [&](TransferResult::Kind kind, int code, const std::string& message) {
    result.kind = kind;
    result.code = code;
    result.message = message;
    return result;
  };

  const QUrl url(QString::fromStdString(request.url), QUrl::TolerantMode);
  if (!IsHttpUrl(url)) {
    return fail(TransferResult::Kind::Network, 0, "The link is not an http or https address: " + request.url);
  }
  if (IsReservedInvalidHost(url)) {
    return fail(TransferResult::Kind::Network, 0, "Host " + url.host().toStdString() + " not found. " + subject +
                                                      ": the server's name was not found.");
  }

  // On a redirect the plain result is discarded and the code below starts again from the request's
  // own URL, with its own result still untouched.
  if (request.connection != nullptr) {
    bool redirected = false;
    TransferResult plain = TransferOverPlainConnection(*request.connection, url, request, redirected);
    if (!redirected) return plain;
    // The network access manager follows redirects as its policy says; the file comes through it.
  }

  // The loop first: on a plain std::thread, a timer started before any event loop exists never fires.
  QEventLoop loop;
  QNetworkRequest networkRequest(url);
  // Sizes and checksums are those of the file itself, never of a compressed transfer.
  networkRequest.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* reply = manager.get(networkRequest);
  // Once this buffer is full, Qt stops reading from the socket, so the handlers below must keep
  // draining it or the transfer stalls.
  reply->setReadBufferSize(kReadBufferBytes);

  using Stop = TransferStop;
  Stop stop = Stop::None;
  const bool sizeKnown = request.listedSize > 0;
  // The body counts received bytes directly into result, which is why the progress of the transfer
  // can be read from result further down.
  TransferBody body(request, result);
  int status = 0;

  // The two limits differ: idle restarts whenever data arrives, deadline runs once from the start.
  // With 30 s and 300 s, a server sending one byte every 20 s never trips idle but is cut off at
  // 300 s.
  QTimer idle;
  idle.setSingleShot(true);
  QTimer deadline;
  deadline.setSingleShot(true);
  QTimer poll;
  auto abortWith = [&](Stop why) {
    // The first reason wins. It is set before abort(), because abort() can emit finished at once
    // and handlers that run then must already see it.
    if (stop == Stop::None) {
      stop = why;
      reply->abort();
    }
  };
  QObject::connect(&idle, &QTimer::timeout, &loop, [&] { abortWith(Stop::Idle); });
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { abortWith(Stop::Deadline); });
  // Atomic flags send no signal, so they are polled by a timer while the loop runs.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if ((request.cancel != nullptr && request.cancel->load()) || (request.stop != nullptr && request.stop->load())) {
      abortWith(Stop::Cancelled);
    }
  });
  auto readStatus = [&] {
    const QVariant value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    status = value.isValid() ? value.toInt() : 0;
  };
  auto consume = [&] {
    // After a stop, bytes still in the reply must not reach onData.
    if (stop != Stop::None) return;
    readStatus();
    if (status != 200) {
      // Reading the page away also keeps the limited buffer from filling, which would keep the
      // reply from finishing.
      reply->readAll();  // an error page is never the file
      return;
    }
    char buffer[64 * 1024];
    while (stop == Stop::None) {
      const qint64 n = reply->read(buffer, sizeof buffer);
      if (n <= 0) break;
      const Stop why = body.Take(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n));
      if (why != Stop::None) {
        abortWith(why);
        break;
      }
    }
  };
  // An announced length above the listed one ends the transfer before its body is stored. A
  // smaller one is left to the size check at the end.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    idle.start(request.inactivityMs);
    readStatus();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (status == 200 && sizeKnown && length.isValid() && length.toLongLong() > request.listedSize) {
      abortWith(Stop::TooLarge);
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    idle.start(request.inactivityMs);
    consume();
  });
  if (request.progress != nullptr) {
    ProgressCallback* progress = request.progress;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [progress](qint64 received, qint64 total) {
      // The total is negative while the length is unknown, and such reports are skipped. The
      // callback takes the total before the received bytes.
      if (total > 0) {
        (*progress)(static_cast<long>(total), static_cast<long>(received), 0, 0);
      }
    });
  }
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Started before any answer, so connecting and waiting for the head count as inactivity too.
  idle.start(request.inactivityMs);
  // QTimer takes an int, so a longer deadline is capped: 3000000000 ms becomes 2147483647 ms,
  // about 24.8 days.
  deadline.start(static_cast<int>(std::min<int64_t>(request.deadlineMs, std::numeric_limits<int>::max())));
  if (request.cancel != nullptr || request.stop != nullptr) poll.start(kCancelPollMs);
  // A quit() sent before exec() is lost, so entering the loop with a finished reply would leave no
  // finished signal to end it.
  if (!reply->isFinished()) {
    loop.exec();
  }
  idle.stop();
  deadline.stop();
  poll.stop();
  // Picks up bytes that were still buffered when the reply finished.
  if (stop == Stop::None && reply->error() == QNetworkReply::NoError) {
    consume();
  }
  readStatus();
  const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  QNetworkReply::NetworkError error = reply->error();
  std::string errorText = reply->errorString().toStdString();
  const QVariant answerLength = reply->header(QNetworkRequest::ContentLengthHeader);
  // Everything needed has been copied out by now. The deletion is direct because deleteLater()
  // relies on an event loop, which a plain worker thread may not run again.
  delete reply;
  // A 200 answer whose connection closed before the body reached its Content-Length was cut short. Depending on
  // whether the close is seen before or after the last bytes were read, the reply ends with
  // RemoteHostClosedError or without any error; both are reported as the former, so one fault reads one way.
  if (stop == Stop::None && status == 200 && error == QNetworkReply::NoError && answerLength.isValid() &&
      static_cast<qint64>(result.received) < answerLength.toLongLong()) {
    // For example, 600 bytes of a Content-Length of 1000 end here, and ConcludeTransfer reports a
    // closed connection before it compares the listed size.
    error = QNetworkReply::RemoteHostClosedError;
    errorText = "Connection closed";
  }

  TransferEnding ending;
  ending.stop = stop;
  ending.hasStatus = statusValue.isValid();
  ending.status = status;
  ending.reason = reason.toStdString();
  ending.error = static_cast<int>(error);
  ending.errorText = errorText;
  // Moving result is fine although body refers to it: ConcludeTransfer asks body only for the
  // checksum, which does not use the result.
  return ConcludeTransfer(request, std::move(result), ending, body);
}

}  // namespace ridu::networking::internal

/*
 * Stateless helpers that check the running application and addresses, sort Qt error codes and
 * build the texts used in messages. They keep nothing between calls.
 */
#include "ridu_networking_http/internal/http_common.h"

#include <QCoreApplication>
#include <QNetworkReply>

#include <cctype>
#include <cstdio>

#include <stdexcept>

namespace ridu::networking::internal {

void RequireApplication(const char* what) {
  if (QCoreApplication::instance() == nullptr) {
    throw std::logic_error(std::string(what) + " needs a QCoreApplication: create one before using the web API client.");
  }
}

// One trailing dot is dropped first, so "Host.Invalid." matches. "notinvalid" does not, because
// the dot before the label is part of the test.
bool IsReservedInvalidHost(const QUrl& url) {
  QString host = url.host().toLower();
  if (host.endsWith(QLatin1Char('.'))) {
    host.chop(1);
  }
  return host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
}

bool IsHttpUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// 0, meaning no error, is outside the range, and so are Qt's codes for HTTP statuses, such as 203
// for a 404 answer.
bool IsNetworkLayerError(int qtErrorCode) {
  return qtErrorCode >= 1 && qtErrorCode <= 99;
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char may hold for bytes above 127,
  // hence the cast to unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string SecondsText(int64_t milliseconds) {
  // Whole seconds are shown without decimals: 30000 gives "30 s" and 1500 gives "1.5 s".
  if (milliseconds % 1000 == 0) {
    return std::to_string(milliseconds / 1000) + " s";
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

std::string NetworkFailureWords(int qtErrorCode, const std::string& qtText) {
  std::string words;
  switch (static_cast<QNetworkReply::NetworkError>(qtErrorCode)) {
    case QNetworkReply::ConnectionRefusedError: words = "the service could not be reached"; break;
    case QNetworkReply::RemoteHostClosedError: words = "the server closed the connection"; break;
    case QNetworkReply::HostNotFoundError: words = "the server's name was not found"; break;
    case QNetworkReply::TimeoutError: words = "the connection timed out"; break;
    case QNetworkReply::OperationCanceledError: words = "the transfer was stopped"; break;
    case QNetworkReply::SslHandshakeFailedError: words = "the secure connection could not be set up"; break;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: words = "the network is not available"; break;
    // Unlisted codes share this general wording, and Qt's own text, when present, adds the detail.
    default: words = "the transfer failed"; break;
  }
  if (!qtText.empty()) {
    words += " (" + qtText + ")";
  }
  return words;
}

}  // namespace ridu::networking::internal

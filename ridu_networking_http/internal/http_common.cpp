#include "ridu_networking_http/internal/http_common.h"

#include <QCoreApplication>

#include <stdexcept>

namespace ridu::networking::internal {

void RequireApplication(const char* what) {
  if (QCoreApplication::instance() == nullptr) {
    throw std::logic_error(std::string(what) + " needs a QCoreApplication: create one before using the web API client.");
  }
}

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

bool IsNetworkLayerError(int qtErrorCode) {
  return qtErrorCode >= 1 && qtErrorCode <= 99;
}

}  // namespace ridu::networking::internal

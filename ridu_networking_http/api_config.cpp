#include "ridu_networking_http/api_config.h"

#include <QUrl>

#include <mutex>

namespace ridu::networking {
namespace {

struct Config {
  std::mutex mutex;
  std::string baseUrl = RIDU_WEB_API_BASE_URL;
  std::string gatewayUrl = RIDU_WEB_API_GATEWAY_URL;
  int requestTimeoutMs = 30000;
  int downloadTimeoutMs = 300000;
};

Config& config() {
  static Config instance;
  return instance;
}

}  // namespace

std::string GetApiBaseUrl() {
  std::lock_guard lock(config().mutex);
  return config().baseUrl;
}

void SetApiBaseUrl(const std::string& url) {
  std::lock_guard lock(config().mutex);
  config().baseUrl = url;
}

std::string GetApiGatewayUrl() {
  std::lock_guard lock(config().mutex);
  return config().gatewayUrl;
}

void SetApiGatewayUrl(const std::string& url) {
  std::lock_guard lock(config().mutex);
  config().gatewayUrl = url;
}

int GetRequestTimeout() {
  std::lock_guard lock(config().mutex);
  return config().requestTimeoutMs;
}

void SetRequestTimeout(int milliseconds) {
  std::lock_guard lock(config().mutex);
  config().requestTimeoutMs = milliseconds;
}

int GetDownloadTimeout() {
  std::lock_guard lock(config().mutex);
  return config().downloadTimeoutMs;
}

void SetDownloadTimeout(int milliseconds) {
  std::lock_guard lock(config().mutex);
  config().downloadTimeoutMs = milliseconds;
}

std::optional<std::string> NormalizeApiBaseUrl(std::string_view text) {
  std::string candidate(text);
  if (!candidate.empty() && candidate.back() == '/') {
    candidate.pop_back();
  }
  const QUrl url(QString::fromStdString(candidate), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) {
    return std::nullopt;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    return std::nullopt;
  }
  if (url.hasQuery() || url.hasFragment()) {
    return std::nullopt;
  }
  return candidate;
}

}  // namespace ridu::networking

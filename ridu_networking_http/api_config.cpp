/*
 * Keeps the web API client's addresses and time-outs in one mutex-guarded object, works out
 * download deadlines and checks configured base addresses. Getters copy a value out under the lock
 * and setters replace it, so a change affects later reads only. The setters store what they are
 * given, so a configured address has to go through NormalizeApiBaseUrl before it is set.
 */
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
  int downloadInactivityMs = 30000;
};

// Built on first use, which C++ makes thread-safe, so it also works during static initialisation.
// Callers must lock the mutex before touching the other fields.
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

int GetDownloadInactivityTimeout() {
  std::lock_guard lock(config().mutex);
  return config().downloadInactivityMs;
}

void SetDownloadInactivityTimeout(int milliseconds) {
  std::lock_guard lock(config().mutex);
  config().downloadInactivityMs = milliseconds;
}

// Takes the lock through GetDownloadTimeout, so it must not be called with the mutex held, as
// std::mutex is not recursive. Whole seconds are added: with the default base, 1,000,000 bytes /
// 16384 gives 61, so the result is 300000 + 61000 = 361000 ms.
int64_t DownloadDeadlineFor(int64_t listedSize) {
  const int64_t base = GetDownloadTimeout();
  if (listedSize <= 0) {
    return base;
  }
  // listedSize is at most 2^62 (the payload parser refuses more), so this cannot overflow.
  return base + listedSize / kSlowestDownloadRate * 1000;
}

namespace {

// True when the authority of an absolute URL text ("scheme://authority/...") ends in ":" with no port after it.
bool HasEmptyPort(std::string_view text) {
  const size_t start = text.find("://");
  if (start == std::string_view::npos) {
    return false;
  }
  const std::string_view rest = text.substr(start + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  return !authority.empty() && authority.back() == ':';
}

}  // namespace

std::optional<std::string> NormalizeApiBaseUrl(std::string_view text) {
  std::string candidate(text);
  while (!candidate.empty() && candidate.back() == '/') {
    candidate.pop_back();
  }
  if (HasEmptyPort(candidate)) {
    return std::nullopt;
  }
  // StrictMode rejects malformed text instead of repairing it, which matters because the text
  // itself is returned, not the parsed URL.
  const QUrl url(QString::fromStdString(candidate), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) {
    return std::nullopt;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    return std::nullopt;
  }
  // A path appended to an address with a query or fragment would end up inside that part.
  if (url.hasQuery() || url.hasFragment()) {
    return std::nullopt;
  }
  return candidate;
}

}  // namespace ridu::networking

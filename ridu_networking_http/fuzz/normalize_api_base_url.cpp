// The configured web API address: any text is refused or gives an http(s) address with a host, without a
// trailing "/" and without an empty port, that normalises to itself.
#include "ridu_networking_http/api_config.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto normal = ridu::networking::NormalizeApiBaseUrl(text);
  if (!normal) return 0;
  if (normal->empty() || normal->back() == '/') std::abort();
  if (ridu::networking::NormalizeApiBaseUrl(*normal) != normal) std::abort();
  const QUrl url(QString::fromStdString(*normal), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) std::abort();
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) std::abort();
  return 0;
}

/*
 * Reads and writes the listen settings as JSON, with rapidjson for reading and Qt's JSON classes
 * for writing. Loading takes a bounded number of bytes and passes them to ReadOscSettings, which
 * checks the document and its version before it assigns either field, so a rejected file leaves
 * the caller's values in place.
 */
#include "osc/osc_settings.h"

#include <QtCore/QByteArray>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string_view>

#include "utilo/atomic_file.h"

namespace ridu::osc {

namespace {

constexpr qint64 kMaxFileSize = 64 * 1024;

// Gives 0 for whatever is not a whole number in int range: 9000.5 and the text "9000" both read 0.
// A whole number such as 70000 is returned as it is, since the port range is not checked here.
int ReadPort(const rapidjson::Value& value) {
  if (value.IsInt()) return value.GetInt();
  // A whole number written as a double ("9000.0") counts as that number, as a JSON reader of ints takes it.
  if (value.IsDouble()) {
    const double number = value.GetDouble();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined behaviour.
    if (std::isfinite(number) && number == std::trunc(number) && number >= std::numeric_limits<int>::min() &&
        number <= std::numeric_limits<int>::max()) {
      return static_cast<int>(number);
    }
  }
  return 0;
}

}  // namespace

void ReadOscSettings(OscSettings& settings, const char* data, size_t size) {
  rapidjson::Document document;
  // The iterative parser keeps its state on the heap, so deeply nested input cannot exhaust the
  // call stack.
  document.Parse<rapidjson::kParseIterativeFlag>(data, size);
  if (document.HasParseError() || !document.IsObject()) return;
  const auto version = document.FindMember("version");
  if (version == document.MemberEnd() || !version->value.IsString() ||
      std::string_view(version->value.GetString(), version->value.GetStringLength()) != "1.0") {
    return;
  }
  const auto enabled = document.FindMember("oscEnabled");
  const auto port = document.FindMember("oscListenPort");
  settings.oscEnabled = enabled != document.MemberEnd() && enabled->value.IsBool() && enabled->value.GetBool();
  settings.oscListenPort = port != document.MemberEnd() ? ReadPort(port->value) : 0;
}

void LoadOscSettings(OscSettings& settings, const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning() << "Failed to open osc settings file.";
    return;
  }
  // Asking for one byte beyond the limit tells a file of exactly 65536 bytes, which is accepted,
  // from a longer one.
  const QByteArray bytes = file.read(kMaxFileSize + 1);
  file.close();
  if (bytes.size() > kMaxFileSize) {
    qWarning() << "The osc settings file is too large to be read.";
    return;
  }
  ReadOscSettings(settings, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void SaveOscSettings(const OscSettings& settings, const std::string& path) {
  QJsonObject object;
  object.insert("version", "1.0");
  object.insert("oscEnabled", settings.oscEnabled);
  object.insert("oscListenPort", settings.oscListenPort);
  const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);

  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // A bare file name has an empty parent path and needs no folder. The error_code overloads keep a
  // file system error from throwing here, so the write below is still tried and reports the
  // failure.
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) std::cerr << "Failed to create path for saving osc settings.\n";
  }
  utilo::WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace ridu::osc

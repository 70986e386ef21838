/*
 * Finds the sound-effect manifest, a JSON file, and turns it into the (name, id) pairs that one
 * window lists. The path from LocateSfxCatalogue goes to ReadSfxCatalogue, which checks that the
 * file opens and is not too large, then passes its bytes to ReadSfxCatalogueBytes, where the
 * reader value decides which arrays are required and how they are joined. A failure travels as an
 * exception to the caller, which hands it with the path to ReportSfxCatalogueFailure. The set of
 * lines already printed is the one piece of state kept between calls.
 */
#include "sfx/sfx_catalogue.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <set>
#include <stdexcept>

namespace ridu::qt {

namespace {

// DescribeSfxCatalogueFailure compares an exception's text with this constant to tell a missing
// catalogue from a broken one, so the throw and the comparison must share it.
const char* const kCannotOpen = "Cannot open the manifest file";

// The counts only size the list; a hostile count must not reserve gigabytes.
constexpr int kMaxReserve = 4096;
// The catalogue is a few kilobytes; anything far larger is refused as unreadable.
constexpr qint64 kMaxCatalogueBytes = 16 * 1024 * 1024;

struct Entry {
  QString name;
  QString id;
};

// Adds behind the entries already there, so the order of the calls is the order of the list. A
// missing key arrives as an empty array and adds nothing.
void Append(const QJsonArray& array, std::vector<Entry>& entries) {
  for (const QJsonValue& value : array) {
    const QJsonObject object = value.toObject();  // not an object: empty, so both fields are empty text
    entries.push_back({object.value("name").toString(), object.value("id").toString()});
  }
}

}  // namespace

std::string SfxCatalogueIn(const QString& location) {
  QString folder = location;
  // The longer word goes first: the shorter one also matches inside it and would leave a stray "2"
  // in the path.
  folder.remove(QStringLiteral("drossick2"), Qt::CaseInsensitive);
  folder.remove(QStringLiteral("Drossick"), Qt::CaseInsensitive);
  return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("ridu_data/sfx/manifest.json"))).toStdString();
}

std::string LocateSfxCatalogue() {
  const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  return locations.size() < 2 ? std::string() : SfxCatalogueIn(locations.at(1));
}

std::vector<std::pair<std::string, std::string>> ReadSfxCatalogue(CatalogueReader reader, const std::string& path) {
  QFile file(QString::fromStdString(path));
  // An empty path, which LocateSfxCatalogue gives when there is no second location, ends in the
  // same failure as a file that does not open.
  if (path.empty() || !file.open(QIODevice::ReadOnly)) throw std::runtime_error(kCannotOpen);
  // Checked before readAll, so an oversized file is not loaded into memory; exactly 16 MiB still
  // passes.
  if (file.size() > kMaxCatalogueBytes) throw std::runtime_error("Error parsing sound effects manifest");
  return ReadSfxCatalogueBytes(reader, file.readAll());
}

std::string DescribeSfxCatalogueFailure(const std::string& path, const std::exception& failure) {
  const std::string where = path.empty() ? std::string("no shared data folder to look in")
                                         : "\"" + path + "\" cannot be read";
  if (std::string(failure.what()) == kCannotOpen) {
    return "Sound effects: no effect library (" + where + "); the show opens without sound effects.";
  }
  return "Sound effects: the effect library \"" + path + "\" cannot be used (" + failure.what() +
         "); the show opens without sound effects.";
}

void ReportSfxCatalogueFailure(const std::string& path, const std::exception& failure) {
  static std::mutex mutex;
  static std::set<std::string> told;
  const std::string line = DescribeSfxCatalogueFailure(path, failure);
  // The lock covers the set and the write, so lines from two threads neither mix nor appear twice.
  std::lock_guard<std::mutex> lock(mutex);
  if (told.insert(line).second) std::cerr << line << std::endl;
}

std::vector<std::pair<std::string, std::string>> ReadSfxCatalogueBytes(CatalogueReader reader,
                                                                       const QByteArray& bytes) {
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  if (document.isNull()) throw std::runtime_error("Error parsing sound effects manifest");
  const QJsonObject root = document.object();  // an array root reads as an object without keys
  if (!root.contains("metadata")) throw std::runtime_error("No metadata available for sound effects");
  const QJsonObject metadata = root.value("metadata").toObject();
  const int count = metadata.value("count").toInt(0);
  const int ambientCount = metadata.value("ambientCount").toInt(0);

  std::vector<Entry> entries;
  // Each count is clamped before the sum, so a negative one gives 0 and the sum stays at 8192 or
  // less. The counts do not limit the list: with a count of 10 and 12 entries, 12 are read.
  entries.reserve(static_cast<size_t>(std::clamp(count, 0, kMaxReserve) + std::clamp(ambientCount, 0, kMaxReserve)));
  switch (reader) {
    case CatalogueReader::Manager:
      if (!root.contains("ambient") || !root.contains("sfx")) throw std::runtime_error("No ambient effects available");
      Append(root.value("ambient").toArray(), entries);
      Append(root.value("sfx").toArray(), entries);
      // Entries with equal names keep the order of the two Append calls, ambient before primary.
      std::stable_sort(entries.begin(), entries.end(),
                       [](const Entry& a, const Entry& b) { return QString::compare(a.name, b.name) < 0; });
      // Inserted after the sort, which would otherwise move this row in among the effect names.
      entries.insert(entries.begin(), Entry{QStringLiteral("View All Instances"), QString()});
      break;
    case CatalogueReader::InstanceDialog:
    case CatalogueReader::PrimaryTool:
      if (!root.contains("sfx")) throw std::runtime_error("No sound effects available");
      Append(root.value("sfx").toArray(), entries);
      // Optional here: without an "ambient" key nothing is added and nothing is thrown.
      Append(root.value("ambient").toArray(), entries);
      break;
    case CatalogueReader::AmbientTool:
      if (!root.contains("ambient")) throw std::runtime_error("No ambient effects available");
      Append(root.value("ambient").toArray(), entries);
      break;
  }
  std::vector<std::pair<std::string, std::string>> result;
  result.reserve(entries.size());
  for (const Entry& entry : entries) result.emplace_back(entry.name.toStdString(), entry.id.toStdString());
  return result;
}

}  // namespace ridu::qt

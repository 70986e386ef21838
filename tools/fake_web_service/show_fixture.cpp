/*
 * Builds the shows a fake web service hands out, from generated bytes or from a show folder on
 * disk. Both ways fill a file's content and etype first and then call BuildServerForm, which
 * derives the served bytes; changing the content later leaves serverForm stale until it is called
 * again. The folder way reads show.key before anything else, because the files on disk are
 * deciphered with its keys. ExportServerForms writes the finished forms out as they are.
 */
#include "fake_web_service/show_fixture.h"

#include "ridu_core/core_helpers.h"
#include "ridu_core/show_record.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ridu::fake {
namespace fs = std::filesystem;

void BuildServerForm(FixtureFile& file) {
  if (file.etype == "RIDU1") {
    // The new key is stored in the file itself, since whoever receives the served bytes needs it
    // to decipher them.
    if (file.key.empty()) {
      file.key = ridu_sec::GenerateRandomVector(32);
    }
    // The 16 random bytes are drawn on each call, so a synthetic show with a fixed seed repeats
    // its keys and contents but not its RIDU1 server forms.
    const ridu_sec::Bytes body = ridu_sec::generic_encrypt(file.content.data(), file.content.size(), file.key,
                                                           ridu_sec::GenerateRandomVector(16));
    file.serverForm = QByteArray("RIDU1") + QByteArray(reinterpret_cast<const char*>(body.data()),
                                                       static_cast<qsizetype>(body.size()));
  } else {
    file.serverForm = QByteArray(reinterpret_cast<const char*>(file.content.data()),
                                 static_cast<qsizetype>(file.content.size()));
  }
}

ridu::core::DataVector SyntheticBytes(size_t size, uint32_t seed) {
  ridu::core::DataVector bytes(size);
  // An xorshift state of zero would yield only zeros. The 32-bit seed alters just the low half of
  // the constant, so the state starts nonzero for any seed.
  uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
  for (size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

ShowFixture MakeSyntheticShow(const SyntheticShowOptions& options) {
  ShowFixture show;
  int counter = 0;
  auto add = [&](const std::string& type, std::optional<std::string> name, const std::string& etype, size_t size) {
    FixtureFile file;
    char id[16];
    std::snprintf(id, sizeof id, "c-%04d", ++counter);
    file.cloudId = id;
    file.fileType = type;
    file.recommendedFilename = std::move(name);
    file.etype = etype;
    // The counter was already raised for the id, so id and seeds share one number: with seed 1,
    // file c-0003 gets key seed 7922 and content seed 104732.
    file.key = etype == "RIDU1" ? SyntheticBytes(32, options.seed * 7919u + static_cast<uint32_t>(counter))
                                : ridu::core::DataVector();
    file.content = SyntheticBytes(size, options.seed * 104729u + static_cast<uint32_t>(counter));
    BuildServerForm(file);
    show.files.push_back(std::move(file));
  };
  // The order of these calls fixes the ids. By default the songs take c-0001 to c-0003 and the log
  // c-0007; leaving out the score moves the artwork from c-0006 to c-0005 and so changes its
  // content too.
  for (int i = 1; i <= options.songs; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d.song", i);
    add("SONG", std::string(name), "RIDU1", options.songSize);
  }
  if (options.showData) add("SHOWDATA", std::string("show.showdata"), "RIDU1", options.otherSize);
  if (options.score) add("SCORE", std::string("show.score"), "RIDU1", options.otherSize);
  if (options.artwork) add("ARTWORK", std::string("cover.jpg"), "NONE", options.otherSize);
  if (options.log) add("LOG", std::string("Demo-1.0.logdata"), "RIDU1", options.otherSize);
  return show;
}

namespace {

ridu::core::DataVector ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Cannot read " + path.string() + ".");
  }
  return ridu::core::DataVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ridu::core::DataVector DecipherDiskRidu1(const ridu::core::DataVector& disk, const ridu_sec::Bytes& key,
                                         const fs::path& path) {
  // Without this check the unsigned subtraction below would wrap round to a huge size.
  if (disk.size() < 16) {
    throw std::runtime_error(path.string() + " is too short for an enciphered file.");
  }
  std::istringstream in(std::string(disk.begin(), disk.end()));
  // The size leaves out the 16 bytes that precede the cipher text: a 1016-byte file passes 1000.
  // Unlike the server form, the disk form has no "RIDU1" header to skip.
  return ridu_sec::generic_decrypt(in, disk.size() - 16, key);
}

}  // namespace

namespace {

// The record of the show in folder, from the records file of the folder's parent (the product folder).
std::optional<ShowRecord> RecordOfFolder(const fs::path& root) {
  const fs::path parent = root.parent_path();
  if (!fs::exists(parent / ShowRecordStore::kRecordsFileName)) return std::nullopt;
  try {
    const ShowRecordStore store(parent.string());
    for (const ShowRecord& record : store.GetRecords()) {
      // Compares path text only, with "." and ".." resolved; a symbolic link to the same folder
      // does not match.
      if (fs::path(store.GetShowFolderForRecord(record)).lexically_normal() == root.lexically_normal()) {
        return record;
      }
    }
  } catch (const std::exception&) {
    // An unreadable records file names nothing.
  }
  return std::nullopt;
}

// "<name>-<major>.<minor>.logdata": the version; else 1.0.
std::pair<int, int> LogVersion(const std::string& name) {
  int major = 1, minor = 0;
  const size_t dash = name.rfind('-');
  // Searching from the last "-" allows hyphens in the name: "My-Show-2.3" gives 2 and 3. Both
  // numbers must parse; "Demo-4" has already set major to 4 here, hence the literal 1.0 below.
  if (dash != std::string::npos && std::sscanf(name.c_str() + dash + 1, "%d.%d", &major, &minor) == 2) {
    return {major, minor};
  }
  return {1, 0};
}

}  // namespace

ShowFixture LoadShowFolder(const std::string& folder, ShowFixture names, const ShowIdentity& identity) {
  const fs::path root = fs::absolute(fs::path(folder)).lexically_normal();
  // A trailing slash leaves an empty filename. It is dropped because RecordOfFolder would
  // otherwise take the show folder itself as the parent.
  const fs::path cleanRoot = root.filename().empty() ? root.parent_path() : root;
  const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file((cleanRoot / "show.key").string());
  ShowFixture show = std::move(names);
  // Only the names of the given fixture are used, as fallbacks; its files are discarded.
  show.files.clear();
  bool named = false;
  if (const std::optional<ShowRecord> record = RecordOfFolder(cleanRoot)) {
    show.customerName = record->GetCustomerName();
    show.showName = record->GetShowName();
    show.licenseId = record->GetIdentifier();
    show.licenseType = std::to_string(static_cast<int>(record->GetCredentialType()));
    named = true;
  }

  std::vector<fs::path> paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(cleanRoot)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  if (fs::is_directory(cleanRoot / "data")) {
    for (const fs::directory_entry& entry : fs::directory_iterator(cleanRoot / "data")) {
      if (entry.is_regular_file()) paths.push_back(entry.path());
    }
  }
  // Directory iteration has no fixed order; sorting gives an unchanged folder the same cloud ids
  // on each load.
  std::sort(paths.begin(), paths.end());

  int counter = 0;
  for (const fs::path& path : paths) {
    const std::string name = path.filename().string();
    const std::string extension = path.extension().string();
    if (name == "show.key" || name == "show_records.json" || extension == ".tmp" || name.ends_with("_info")) {
      continue;
    }
    const bool inData = path.parent_path().filename() == "data";
    if (!inData && extension != ".showdata" && extension != ".score" && extension != ".logdata" &&
        name != "AlbumArtwork.jpg") {
      std::fprintf(stderr, "Not served (no file type of the service fits it): %s\n", path.string().c_str());
      // Skipped before the counter rises, so the ids have no gaps.
      continue;
    }
    const ridu::core::DataVector disk = ReadFile(path);
    FixtureFile file;
    file.recommendedFilename = name;
    // Tested before the extensions, so a file in "data" is a SONG whatever its ending.
    if (path.parent_path().filename() == "data") {
      file.fileType = "SONG";
      file.content = DecipherDiskRidu1(disk, keys.first, path);
    } else if (extension == ".showdata") {
      file.fileType = "SHOWDATA";
      file.content = ridu_sec::generic_noinitval_decrypt(disk.data(), disk.size(), keys.first, keys.second);
      const std::string stem = path.stem().string();
      const size_t first = stem.find('-');
      const size_t second = first == std::string::npos ? std::string::npos : stem.find('-', first + 1);
      // Exactly two hyphens are required: "Troupe-Demo-77" gives "Troupe", "Demo" and "77". With a
      // third, as in an identifier "L-1001", the split would be ambiguous and the names stay as
      // they were.
      if (!named && second != std::string::npos && stem.find('-', second + 1) == std::string::npos) {
        show.customerName = stem.substr(0, first);
        show.showName = stem.substr(first + 1, second - first - 1);
        show.licenseId = stem.substr(second + 1);
      }
    } else if (extension == ".score") {
      file.fileType = "SCORE";
      file.content = DecipherDiskRidu1(disk, keys.first, path);
    } else if (name == "AlbumArtwork.jpg") {
      file.fileType = "ARTWORK";
      file.etype = "NONE";
      file.content = disk;
    } else {
      file.fileType = "LOG";
      file.content = ridu_sec::generic_noinitval_decrypt(disk.data(), disk.size(), keys.first, keys.third);
      std::tie(file.major, file.minor) = LogVersion(path.stem().string());
    }
    char id[16];
    std::snprintf(id, sizeof id, "c-%04d", ++counter);
    file.cloudId = id;
    // The key is still empty here, so each RIDU1 file gets a fresh one instead of the show's own
    // keys.
    BuildServerForm(file);
    show.files.push_back(std::move(file));
  }
  // Applied last to win over both the record and the file name; an empty string means not given.
  if (!identity.customerName.empty()) show.customerName = identity.customerName;
  if (!identity.licenseId.empty()) show.licenseId = identity.licenseId;
  show.logKey1 = keys.first;
  show.logKey3 = keys.third;
  return show;
}

void WriteWebApiBaseUrlSetting(const std::string& iniFile, const std::string& baseUrl) {
  QSettings settings(QString::fromStdString(iniFile), QSettings::IniFormat);
  settings.setValue("Network/webApiBaseUrl", QString::fromStdString(baseUrl));
  // QSettings may hold the value in memory until sync, so the status is checked only after it.
  settings.sync();
  if (settings.status() != QSettings::NoError) throw std::runtime_error("Cannot write " + iniFile + ".");
}

void ExportServerForms(const ShowFixture& show, const std::string& folder) {
  fs::create_directories(folder);
  for (const FixtureFile& file : show.files) {
    QFile out(QString::fromStdString((fs::path(folder) / file.cloudId).string()));
    // A short write counts as a failure; files exported before it stay in the folder.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.serverForm) != file.serverForm.size()) {
      throw std::runtime_error("Cannot write " + out.fileName().toStdString() + ".");
    }
  }
}

}  // namespace ridu::fake

#pragma once

#include "ridu_core/data_vector.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The show a fake web service hands out: its names and its files in server form.
namespace ridu::fake {

struct FixtureFile {
  std::string cloudId;
  std::string fileType;  // "SONG", "SHOWDATA", "SCORE", "ARTWORK", "LOG", ...
  // nullopt: sent as JSON null.
  std::optional<std::string> recommendedFilename;
  std::string etype = "RIDU1";  // EType of the server form: "RIDU1" or "NONE"
  ridu::core::DataVector key;   // the file's key (32 bytes for RIDU1, may be empty for NONE)
  ridu::core::DataVector content;  // what the file holds once deciphered
  QByteArray serverForm;           // the bytes served: "RIDU1" + cipher body, or the content for NONE
  int64_t created = 1700000000;    // seconds since 1970-01-01 UTC
  int64_t uploaded = 1700000100;
  int32_t major = 1;
  int32_t minor = 0;
  std::string linkOverride;  // when set, the link sent instead of the fake's own
  std::optional<int64_t> listedSize;  // when set, the size the file list gives instead of the served size
  std::optional<std::string> listedChecksum;  // when set, the SHA-256 (hex) the file list gives
};

struct ShowFixture {
  std::string customerName = "Lakeside Players";
  std::string showName = "Demo Show";
  std::string licenseId = "L-1001";
  std::string licenseType = "2";
  std::vector<FixtureFile> files;
  // The show's first and third keys, the ones its changelogs are kept under on disk, when the service knows
  // them (LoadShowFolder reads them from the folder's key file). An uploaded changelog is deciphered with them
  // before it is stored, so that it downloads back as the same log; without them it is stored as sent.
  ridu::core::DataVector logKey1;
  ridu::core::DataVector logKey3;
};

// Sets file.serverForm from file.content: for "RIDU1" "RIDU1" + ridu_sec::generic_encrypt(content, key,
// 16 random bytes), so that generic_decrypt(after the header, size - 21, key) gives the content back; for
// "NONE" the content unchanged. A RIDU1 file without a key gets a fresh 32-byte key.
void BuildServerForm(FixtureFile& file);

// Deterministic pseudo-random bytes (a given seed always gives the same bytes).
ridu::core::DataVector SyntheticBytes(size_t size, uint32_t seed);

struct SyntheticShowOptions {
  int songs = 3;
  size_t songSize = 40000;
  size_t otherSize = 5000;
  bool showData = true;
  bool score = true;
  bool artwork = true;
  bool log = true;
  uint32_t seed = 1;
};

// A show made here: songs "01.song", "02.song", ... (SONG), a SHOWDATA, a SCORE, an ARTWORK (NONE) and a
// LOG "Demo-1.0.logdata", every file with its own key and synthetic content; cloud ids "c-0001", ...
ShowFixture MakeSyntheticShow(const SyntheticShowOptions& options = {});

// Who a served show is, when given: these replace what the folder says.
struct ShowIdentity {
  std::string customerName;
  std::string licenseId;
};

// A show folder laid out as a download lays it out (songs under "data/", "<customer>-<show>-<id>.showdata"
// and ".score", "AlbumArtwork.jpg", logs "<name>-<major>.<minor>.logdata" at the top level, the key file
// "show.key"), turned back into server form through ridu_security with the folder's keys. Files at the top
// level that no file type of the service fits (a show manifest, plain MIDI files) are not served; each is
// named on standard error.
// Who the show is: the record of the folder in the records file of its parent folder (so a show the program
// keeps, the demo show too, is served as itself); else the ".showdata" file's name when it splits into three
// parts at "-"; else the given fixture names. `identity` overrides the customer and the identifier.
// Throws std::runtime_error naming what it cannot read.
ShowFixture LoadShowFolder(const std::string& folder, ShowFixture names = {}, const ShowIdentity& identity = {});

// Sets key "Network/webApiBaseUrl" of the INI file `iniFile` (QSettings) to baseUrl, keeping its other keys;
// creates the file when it does not exist. Throws std::runtime_error when it cannot be written.
void WriteWebApiBaseUrlSetting(const std::string& iniFile, const std::string& baseUrl);

// Writes each file's server form to folder/<cloud id> (for a static file server).
void ExportServerForms(const ShowFixture& show, const std::string& folder);

}  // namespace ridu::fake

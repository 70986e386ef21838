#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effekto/sfx_type.h"

namespace ridu::sfx {

// The engine's view of the effect library's table of contents, "ridu_data/sfx/manifest.json" in the
// machine's shared data folder: for each effect id its display name, type and file. The file is JSON:
//   {"metadata": {...}, "sfx": [entry...], "ambient": [entry...]}
// with entries {"id": text, "name": text, "file": text}. "sfx" entries are primary, "ambient" ones ambient.
// "file" is relative to the manifest's folder; an absolute one, or one that leaves the folder, gives the
// entry no path. Entries that are not objects or have no text id are left out; a repeated id keeps its first
// entry. A missing or unreadable file, or bad JSON, gives an empty manifest (error() says why).
//
// Cheap to construct: the parsed contents are shared per (path, size, modification time), so a refresh may
// construct one each time. Immutable after construction; any thread.
class SfxManifest {
 public:
  struct Entry {
    std::string id;
    std::string name;
    std::optional<std::string> path;  // absolute file path
    ridu::audio::SfxType type = ridu::audio::SfxType::Primary;
  };

  // The library's manifest (LocateManifest()).
  SfxManifest();
  // The manifest file at manifestPath.
  explicit SfxManifest(const std::string& manifestPath);
  // A manifest parsed from text; files resolve against folder. Never throws for any input.
  static SfxManifest FromJson(std::string_view json, const std::string& folder);

  // Where the library's manifest lies: the second generic data location with every "drossick2", then every
  // "Drossick" removed (case ignored), joined with "ridu_data/sfx/manifest.json". Empty when the platform
  // gives fewer than two locations. Needs no QCoreApplication.
  static std::string LocateManifest();

  bool HasEffectId(const std::string& effectId) const;
  std::optional<std::string> path(const std::string& effectId) const;
  std::optional<std::string> displayName(const std::string& effectId) const;
  std::optional<ridu::audio::SfxType> type(const std::string& effectId) const;

  // Every entry: the primary ones in file order, then the ambient ones.
  const std::vector<Entry>& entries() const;
  // The entries of one type, in file order.
  std::vector<Entry> entries(ridu::audio::SfxType type) const;

  const std::string& manifestPath() const { return manifestPath_; }
  // Empty when the manifest was read; otherwise why it is empty.
  const std::string& error() const;

  struct Contents;

 private:
  SfxManifest(std::string manifestPath, std::shared_ptr<const Contents> contents);
  const Entry* Find_(const std::string& effectId) const;

  std::string manifestPath_;
  std::shared_ptr<const Contents> contents_;
};

}  // namespace ridu::sfx

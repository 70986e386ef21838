/*
 * Turns the effect library's JSON table of contents into a Contents block that is not changed once
 * built, and answers lookups by effect id from it. The path constructor goes through Load, which
 * compares the file's size and modification time with a process-wide cache and calls Parse only on
 * a miss; FromJson calls Parse directly and bypasses the cache. A failure becomes a Contents with
 * an error text and no entries. Load and Parse return a non-null block either way, so the lookups
 * use contents_ without a check.
 */
#include "effekto/sfx_manifest.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <unordered_map>

#include "effekto/internal/json.h"

namespace ridu::sfx {

namespace fs = std::filesystem;

struct SfxManifest::Contents {
  std::vector<Entry> entries;
  // Holds an index into entries rather than a pointer, because entries may move in memory while
  // the vector grows. Each id here has exactly one entry.
  std::unordered_map<std::string, size_t> byId;
  std::string error;
};

namespace {

// A manifest larger than this is refused: the library's table of contents is a few kilobytes.
constexpr std::uintmax_t kMaxManifestBytes = 16u * 1024u * 1024u;

// Joins folder and the entry's "file" by text alone, without touching the disk, so a result does
// not mean that the file exists.
std::optional<std::string> ResolveFile(const effekto_json::Value& entry, const std::string& folder) {
  const auto file = entry.FindMember("file");
  if (file == entry.MemberEnd() || !file->value.IsString() || folder.empty()) return std::nullopt;
  const fs::path relative = fs::path(std::string(file->value.GetString(), file->value.GetStringLength()));
  // is_absolute() alone is not enough on Windows: "C:a.wav" has only a root name and "\a.wav" only
  // a root directory, yet joining either one could replace part of folder.
  if (relative.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    return std::nullopt;
  }
  // Normalizing moves any surplus ".." to the front, so testing the first component is enough:
  // "a/../../b" becomes "../b" and is refused, while "a/../b" becomes "b" and is kept.
  const fs::path normal = relative.lexically_normal();
  if (normal.empty() || *normal.begin() == "..") return std::nullopt;
  return (fs::path(folder) / normal).string();
}

// Appends the usable elements of one top-level array. A missing key or a value that is not an
// array adds nothing and is not an error.
void AddEntries(const effekto_json::Value& root, const char* key, ridu::audio::SfxType type,
                const std::string& folder, SfxManifest::Contents& contents) {
  const auto array = root.FindMember(key);
  if (array == root.MemberEnd() || !array->value.IsArray()) return;
  for (const effekto_json::Value& element : array->value.GetArray()) {
    if (!element.IsObject()) continue;
    const auto id = element.FindMember("id");
    if (id == element.MemberEnd() || !id->value.IsString()) continue;
    SfxManifest::Entry entry;
    entry.id.assign(id->value.GetString(), id->value.GetStringLength());
    // byId is shared by both arrays, so an id already taken by a "sfx" entry also shuts out a
    // later "ambient" one and stays primary.
    if (contents.byId.count(entry.id) != 0) continue;
    const auto name = element.FindMember("name");
    if (name != element.MemberEnd() && name->value.IsString()) {
      entry.name.assign(name->value.GetString(), name->value.GetStringLength());
    }
    entry.path = ResolveFile(element, folder);
    entry.type = type;
    // Runs before the push_back: size() is then the index the entry is about to get (0 for the
    // first), and entry.id has not been moved away yet.
    contents.byId.emplace(entry.id, contents.entries.size());
    contents.entries.push_back(std::move(entry));
  }
}

std::shared_ptr<const SfxManifest::Contents> Parse(std::string_view json, const std::string& folder) {
  auto contents = std::make_shared<SfxManifest::Contents>();
  try {
    effekto_json::Document document;
    // The iterative parser keeps its nesting state off the call stack, so deeply nested input
    // cannot overflow it.
    document.Parse<effekto_json::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError()) {
      contents->error = std::string("bad JSON: ") + effekto_json::GetParseError_En(document.GetParseError());
    } else if (!document.IsObject()) {
      contents->error = "the root is not an object";
    } else {
      // The primary array must come first: this sets both the order of entries and which type wins
      // for a repeated id.
      AddEntries(document, "sfx", ridu::audio::SfxType::Primary, folder, *contents);
      AddEntries(document, "ambient", ridu::audio::SfxType::Ambient, folder, *contents);
    }
  } catch (const std::exception& e) {
    // The exception may arrive halfway through an array, so the partial table is dropped to keep
    // the rule that an error text means no entries.
    contents->entries.clear();
    contents->byId.clear();
    contents->error = e.what();
  }
  return contents;
}

struct CacheKey {
  std::uintmax_t size;
  fs::file_time_type modified;
};

std::shared_ptr<const SfxManifest::Contents> Load(const std::string& manifestPath) {
  static std::mutex mutex;
  // One slot per path: a changed file replaces the slot, while manifests built earlier keep the
  // old contents alive through their own shared_ptr.
  static std::map<std::string, std::pair<CacheKey, std::shared_ptr<const SfxManifest::Contents>>> cache;

  auto failed = [](std::string why) {
    auto contents = std::make_shared<SfxManifest::Contents>();
    contents->error = std::move(why);
    return std::shared_ptr<const SfxManifest::Contents>(std::move(contents));
  };
  if (manifestPath.empty()) return failed("no library location");
  std::error_code error;
  // Size and time are taken before the file is read. If it is rewritten in between, the result is
  // stored under the old stamp, and a later call that sees a different stamp reads it again.
  // Failures up to here are neither cached nor logged.
  const std::uintmax_t size = fs::file_size(manifestPath, error);
  if (error) return failed("cannot open " + manifestPath);
  const fs::file_time_type modified = fs::last_write_time(manifestPath, error);
  if (error) return failed("cannot open " + manifestPath);

  // Held through the read and the parse, so threads asking for the same unchanged file parse it
  // once and the others get the cached block.
  std::lock_guard lock(mutex);
  if (const auto found = cache.find(manifestPath);
      found != cache.end() && found->second.first.size == size && found->second.first.modified == modified) {
    return found->second.second;
  }
  std::shared_ptr<const SfxManifest::Contents> contents;
  if (size > kMaxManifestBytes) {
    contents = failed("the file is too large");
  } else {
    std::ifstream in(manifestPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file passes and is reported by Parse as
    // bad JSON.
    if (!in) {
      contents = failed("cannot read " + manifestPath);
    } else {
      contents = Parse(text.str(), fs::path(manifestPath).parent_path().string());
    }
  }
  if (!contents->error.empty()) {
    std::cerr << "Sound-effect library " << manifestPath << ": " << contents->error << "." << std::endl;
  }
  // Failed results are cached too, so a broken file is logged once per size and time rather than
  // at every construction.
  cache[manifestPath] = {CacheKey{size, modified}, contents};
  return contents;
}

}  // namespace

SfxManifest::SfxManifest() : SfxManifest(LocateManifest()) {}

SfxManifest::SfxManifest(const std::string& manifestPath) : SfxManifest(manifestPath, Load(manifestPath)) {}

SfxManifest::SfxManifest(std::string manifestPath, std::shared_ptr<const Contents> contents)
    : manifestPath_(std::move(manifestPath)), contents_(std::move(contents)) {}

SfxManifest SfxManifest::FromJson(std::string_view json, const std::string& folder) {
  return SfxManifest(std::string(), Parse(json, folder));
}

std::string SfxManifest::LocateManifest() {
  const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  if (locations.size() < 2) return {};
  QString folder = locations.at(1);
  // The longer name has to go first: removing "Drossick" first would turn "/usr/share/Drossick2"
  // into "/usr/share/2".
  folder.remove(QStringLiteral("drossick2"), Qt::CaseInsensitive);
  folder.remove(QStringLiteral("Drossick"), Qt::CaseInsensitive);
  return (fs::path(folder.toStdString()) / "ridu_data" / "sfx" / "manifest.json").string();
}

const SfxManifest::Entry* SfxManifest::Find_(const std::string& effectId) const {
  const auto found = contents_->byId.find(effectId);
  return found == contents_->byId.end() ? nullptr : &contents_->entries[found->second];
}

bool SfxManifest::HasEffectId(const std::string& effectId) const { return Find_(effectId) != nullptr; }

// Gives nothing both for an unknown id and for a known one without a usable file; HasEffectId
// tells the two apart.
std::optional<std::string> SfxManifest::path(const std::string& effectId) const {
  const Entry* entry = Find_(effectId);
  return entry != nullptr ? entry->path : std::nullopt;
}

// A known effect without a text name gives an empty string, not nullopt.
std::optional<std::string> SfxManifest::displayName(const std::string& effectId) const {
  const Entry* entry = Find_(effectId);
  return entry != nullptr ? std::optional<std::string>(entry->name) : std::nullopt;
}

std::optional<ridu::audio::SfxType> SfxManifest::type(const std::string& effectId) const {
  const Entry* entry = Find_(effectId);
  return entry != nullptr ? std::optional<ridu::audio::SfxType>(entry->type) : std::nullopt;
}

const std::vector<SfxManifest::Entry>& SfxManifest::entries() const { return contents_->entries; }

std::vector<SfxManifest::Entry> SfxManifest::entries(ridu::audio::SfxType type) const {
  std::vector<Entry> result;
  for (const Entry& entry : contents_->entries) {
    if (entry.type == type) result.push_back(entry);
  }
  return result;
}

const std::string& SfxManifest::error() const { return contents_->error; }

}  // namespace ridu::sfx

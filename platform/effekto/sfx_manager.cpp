/*
 * Keeps a table of effect players and turns requests on their ids into voices of the shared
 * engine. Adding a player retains its file there until the destructor releases it. Play records
 * the voice handles the engine returns, and stopping hands them back with the instance's fade-out.
 * One mutex guards the table, which still works without an engine.
 */
#include "effekto/sfx_manager.h"

#include <algorithm>
#include <stdexcept>

#include "effekto/internal/engine.h"
#include "effekto/sfx_manifest.h"

namespace ridu::audio {

namespace {

// An entry without a path stays in the list, with an empty text as its path.
sfx::SfxVector ListOf(const ridu::sfx::SfxManifest& manifest, SfxType type) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const ridu::sfx::SfxManifest::Entry& entry : manifest.entries(type)) {
    entries.emplace_back(entry.id, entry.path.value_or(std::string()));
  }
  return sfx::SfxVector(std::move(entries));
}

}  // namespace

SfxManager::SfxManager() : SfxManager(ridu::sfx::SfxManifest::LocateManifest()) {}

// The engine is fetched once, so a manager built without one stays silent for its whole life.
SfxManager::SfxManager(const std::string& manifestPath) : engine_(internal::Engine::Current()) {
  const ridu::sfx::SfxManifest manifest(manifestPath);
  ambient_ = ListOf(manifest, SfxType::Ambient);
  primary_ = ListOf(manifest, SfxType::Primary);
}

SfxManager::~SfxManager() {
  std::lock_guard lock(mutex_);
  for (auto& [id, player] : players_) {
    StopPlayer_(player);
    if (engine_) engine_->ReleaseFile(player.dto.effectPath());
  }
}

int SfxManager::AddPlayer(sfx::SfxDto dto) {
  std::lock_guard lock(mutex_);
  for (auto& [id, player] : players_) {
    if (player.dto.eventId() == dto.eventId()) {
      // An unchanged path keeps the retain the player already holds. A changed one retains the new
      // file and releases the old, leaving one retain per player.
      if (engine_ && player.dto.effectPath() != dto.effectPath()) {
        engine_->RetainFile(dto.effectPath());
        engine_->ReleaseFile(player.dto.effectPath());
      }
      player.dto = std::move(dto);
      return id;
    }
  }
  const int id = nextId_++;
  // The path is read before dto is moved from; after the move, only player.dto holds the texts.
  if (engine_) engine_->RetainFile(dto.effectPath());
  Player& player = players_[id];
  player.dto = std::move(dto);
  player.output = internal::Engine::InternPath(player.dto.outputPath());
  return id;
}

void SfxManager::Play(int id, int offsetMs) {
  std::lock_guard lock(mutex_);
  const auto found = players_.find(id);
  if (found == players_.end() || !engine_) return;
  Player& player = found->second;
  // Ended voices are dropped first: otherwise an ambient player whose voice ended by itself would
  // still look as if it sounded, and could not start again.
  std::erase_if(player.voices, [this](uint64_t voice) { return !engine_->IsVoiceActive(voice); });
  if (player.dto.type() == SfxType::Ambient && !player.voices.empty()) return;
  if (const uint64_t voice = engine_->StartVoice(player.dto, player.output, offsetMs); voice != 0) {
    player.voices.push_back(voice);
  }
}

void SfxManager::Stop(int id, int) {
  std::lock_guard lock(mutex_);
  const auto found = players_.find(id);
  if (found == players_.end()) return;
  StopPlayer_(found->second);
}

// The caller must hold mutex_. The handles are forgotten at once, while the voices may still be
// fading, so IsPlaying turns false immediately and an ambient Play during the fade asks for a new
// voice.
void SfxManager::StopPlayer_(Player& player) {
  if (player.voices.empty()) return;
  if (engine_) {
    for (uint64_t voice : player.voices) engine_->StopVoice(voice, player.dto.fadeOut());
  }
  player.voices.clear();
}

// The number reaches the engine with the next Play; nothing is sent for voices already started.
void SfxManager::SetPlayerOutputPath(int id, int output) {
  std::lock_guard lock(mutex_);
  const auto found = players_.find(id);
  if (found != players_.end()) found->second.output = output;
}

int SfxManager::GetPathIdType(const ridu::core::DataVector& pathId) {
  return internal::Engine::InternPath(std::string(pathId.begin(), pathId.end()));
}

void SfxManager::ForEachPlayer(const std::function<void(int)>& f) {
  std::vector<int> ids;
  {
    std::lock_guard lock(mutex_);
    ids.reserve(players_.size());
    for (const auto& [id, player] : players_) ids.push_back(id);
  }
  // f may call this manager's locking methods, which would deadlock on the non-recursive mutex if
  // it were still held.
  for (int id : ids) f(id);
}

sfx::SfxDto SfxManager::GetSfxDto(int id) const {
  std::lock_guard lock(mutex_);
  const auto found = players_.find(id);
  if (found == players_.end()) throw std::out_of_range("No sound-effect player " + std::to_string(id) + ".");
  return found->second.dto;
}

bool SfxManager::HasPlayer(int id) const {
  std::lock_guard lock(mutex_);
  return players_.count(id) != 0;
}

int SfxManager::FindPlayer(const std::string& eventId) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, player] : players_) {
    if (player.dto.eventId() == eventId) return id;
  }
  return -1;
}

bool SfxManager::IsPlaying(int id) const {
  std::lock_guard lock(mutex_);
  const auto found = players_.find(id);
  if (found == players_.end() || !engine_) return false;
  const std::vector<uint64_t>& voices = found->second.voices;
  // Handles of ended voices may still be listed here, so the engine is asked about each until one
  // is active.
  return std::any_of(voices.begin(), voices.end(), [this](uint64_t voice) { return engine_->IsVoiceActive(voice); });
}

void SfxManager::StopAllEffects() {
  std::lock_guard lock(mutex_);
  for (auto& [id, player] : players_) StopPlayer_(player);
}

void SfxManager::StopAmbientEffects() {
  std::lock_guard lock(mutex_);
  for (auto& [id, player] : players_) {
    if (player.dto.type() == SfxType::Ambient) StopPlayer_(player);
  }
}

void SfxManager::StopPrimaryEffects() {
  std::lock_guard lock(mutex_);
  for (auto& [id, player] : players_) {
    if (player.dto.type() != SfxType::Ambient) StopPlayer_(player);
  }
}

void SfxManager::StopLoopingPrimaryEffects() {
  std::lock_guard lock(mutex_);
  for (auto& [id, player] : players_) {
    // Repeats of -1 qualify; 0 or 3 do not, as those voices end by themselves.
    if (player.dto.type() != SfxType::Ambient && player.dto.repeats() < 0) StopPlayer_(player);
  }
}

}  // namespace ridu::audio

/*
 * Keeps the playable effects as const entries keyed by event id and replaces the whole table at
 * once. Rebuild and Set fill a map of their own without the lock and hand it to SetEntries, so a
 * reader sees either the old table or the new one, not a mixture. Entries already handed out stay
 * valid after a swap because they are shared.
 */
#include "effekto/sfx_repository.h"

#include "effekto/sfx_manifest.h"
#include "ridu_core/cl_active_changelog.h"

namespace ridu::audio {

SfxRepository::~SfxRepository() = default;

std::shared_ptr<const sfx::SfxDto> SfxRepository::Find(const std::string& eventId) const {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(eventId);
  return found != entries_.end() ? found->second : nullptr;
}

std::vector<std::shared_ptr<const sfx::SfxDto>> SfxRepository::Entries() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<const sfx::SfxDto>> entries;
  entries.reserve(entries_.size());
  for (const auto& [eventId, dto] : entries_) entries.push_back(dto);
  return entries;
}

void SfxRepository::SetEntries(std::map<std::string, std::shared_ptr<const sfx::SfxDto>> entries) {
  std::lock_guard lock(mutex_);
  // Swapping leaves the old table in the parameter, which is destroyed after the lock is released,
  // so readers do not wait while it is freed.
  entries_.swap(entries);
}

ChangeLogSfxRepository::ChangeLogSfxRepository(std::string manifestPath) : manifestPath_(std::move(manifestPath)) {}

ChangeLogSfxRepository::~ChangeLogSfxRepository() = default;

void ChangeLogSfxRepository::Rebuild() {
  // Constructed anew for each rebuild, so a manifest file changed since the last one is picked up.
  const ridu::sfx::SfxManifest manifest = manifestPath_.empty() ? ridu::sfx::SfxManifest() : ridu::sfx::SfxManifest(manifestPath_);
  const std::shared_ptr<const CL::ChangeLog> changeLog = ActiveChangeLogShared::Get();
  std::map<std::string, std::shared_ptr<const sfx::SfxDto>> entries;

  auto add = [&](const cmn::RiduEvent& event, const std::string& song) {
    const CL::SfxProperties& properties = event.sfx_properties();
    const std::optional<std::string> path = manifest.path(properties.effectId);
    // An event skipped for want of a file does not claim its id, so a later event with the same id
    // can still be added.
    if (!path || entries.count(event.EventId()) != 0) return;
    auto builder = sfx::SfxDto::builder();
    builder.name(properties.name)
        .outputPath(properties.outputPath)
        .effectId(properties.effectId)
        .effectPath(*path)
        .type(manifest.type(properties.effectId).value_or(SfxType::Primary))
        .effectIdIndex(properties.effectIdIndex)
        .repeats(properties.repeats)
        .fadeIn(properties.fadeIn)
        .fadeOut(properties.fadeOut)
        .volume(properties.volume)
        .reverb(properties.reverb)
        .pan(properties.pan)
        .eventId(event.EventId());
    // Only ambient events get an interval, naming the song and the span in which they are active.
    if (event.code() == codes::kSfxAmbient) builder.addActiveInterval({song, event.start(), event.end()});
    entries.emplace(event.EventId(), std::make_shared<const sfx::SfxDto>(builder.build()));
  };

  // Added before the songs, so a show instance wins over a song's event with the same id.
  for (const std::unique_ptr<CL::Sfx>& instance : changeLog->GetSoundEffects()) {
    if (instance) add(*instance, {});
  }
  for (const auto& [song, log] : changeLog->GetSongLogs()) {
    for (const auto& cue : log.GetSfxs()) add(*cue, song);
    for (const auto& ambient : log.GetSfxAmbients()) add(*ambient, song);
  }
  SetEntries(std::move(entries));
}

FixedSfxRepository::FixedSfxRepository(std::vector<sfx::SfxDto> entries) { Set(std::move(entries)); }

FixedSfxRepository::~FixedSfxRepository() = default;

void FixedSfxRepository::Rebuild() {}

void FixedSfxRepository::Set(std::vector<sfx::SfxDto> entries) {
  std::map<std::string, std::shared_ptr<const sfx::SfxDto>> table;
  for (sfx::SfxDto& entry : entries) {
    // Copied out first because the order in which emplace's arguments are evaluated is not fixed,
    // and the entry might be moved from before its id was read. For a repeated id, emplace keeps
    // the first entry.
    const std::string eventId = entry.eventId();
    table.emplace(eventId, std::make_shared<const sfx::SfxDto>(std::move(entry)));
  }
  SetEntries(std::move(table));
}

}  // namespace ridu::audio

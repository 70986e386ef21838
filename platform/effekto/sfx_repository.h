#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effekto/sfx_dto.h"

namespace ridu::audio {

// The table of the effects the engine can play by event id. Rebuilt on the GUI thread; read from any thread
// (every member is thread-safe). The engine owns the one it plays from.
class SfxRepository {
 public:
  SfxRepository() = default;
  SfxRepository(const SfxRepository&) = delete;
  SfxRepository& operator=(const SfxRepository&) = delete;
  virtual ~SfxRepository();

  // Reads the table again from its source. GUI thread.
  virtual void Rebuild() = 0;
  // The entry of an event id; null when there is none.
  std::shared_ptr<const sfx::SfxDto> Find(const std::string& eventId) const;
  // Every entry, in event id order.
  std::vector<std::shared_ptr<const sfx::SfxDto>> Entries() const;

 protected:
  // Replaces the table (for Rebuild).
  void SetEntries(std::map<std::string, std::shared_ptr<const sfx::SfxDto>> entries);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const sfx::SfxDto>> entries_;
};

// The effects of the active changelog (ActiveChangeLogShared): the show's instances, then the cues and
// ambient effects of every song; a repeated event id keeps its first entry. Files, types and whether an
// effect exists come from the library's manifest (ridu::sfx::SfxManifest); an event whose effect the library
// lacks, or has without a file, is left out.
class ChangeLogSfxRepository : public SfxRepository {
 public:
  // manifestPath empty: the library's manifest.
  explicit ChangeLogSfxRepository(std::string manifestPath = {});
  ~ChangeLogSfxRepository() override;

  void Rebuild() override;

 private:
  std::string manifestPath_;
};

// A repository over a fixed list, for tests and benchmarks. Rebuild keeps the list.
class FixedSfxRepository : public SfxRepository {
 public:
  explicit FixedSfxRepository(std::vector<sfx::SfxDto> entries);
  ~FixedSfxRepository() override;

  void Rebuild() override;
  void Set(std::vector<sfx::SfxDto> entries);
};

}  // namespace ridu::audio

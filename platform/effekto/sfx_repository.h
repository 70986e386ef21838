#pragma once

namespace ridu::audio {

// The store of sound effects a player controller plays from. Owned by the application object for the
// whole run; the controller only borrows it. GUI thread only.
class SfxRepository {
 public:
  SfxRepository() = default;
  SfxRepository(const SfxRepository&) = delete;
  SfxRepository& operator=(const SfxRepository&) = delete;
  virtual ~SfxRepository();
};

// The repository of the effects that a show's changelog names.
class ChangeLogSfxRepository : public SfxRepository {
 public:
  ChangeLogSfxRepository() = default;
  ~ChangeLogSfxRepository() override;
};

}  // namespace ridu::audio

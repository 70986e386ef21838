#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effekto/sfx_dto.h"
#include "effekto/sfx_vector.h"
#include "ridu_core/data_vector.h"

namespace ridu::audio {

namespace internal {
class Engine;
}

// A table of effect players numbered with int ids, for the player engine's sound-effect cues. Each player
// holds one instance (SfxDto) and plays it on the process-wide engine (silently nothing without one).
//
// A player plays while one of its voices sounds. Primary players start a new voice at every Play. Ambient
// players are level-triggered: Play on a sounding one and Stop on a stopped one do nothing, so a caller may
// repeat them at every buffer; an ambient Play whose voice did not start (its file still loading, a voice a
// refresh halted) starts it at a later Play, at that Play's offset. Adding an instance whose event id a player
// already has replaces that player's instance and returns its id. A Play that does not sound is reported by
// the engine (one line on standard error per event id).
//
// Thread-safe: called from the player engine's threads and the GUI thread; one mutex, never held while the
// caller is called back (ForEachPlayer copies the ids first).
class SfxManager {
 public:
  // Over the library's manifest.
  SfxManager();
  // Over the manifest file at manifestPath (tests).
  explicit SfxManager(const std::string& manifestPath);
  SfxManager(const SfxManager&) = delete;
  SfxManager& operator=(const SfxManager&) = delete;
  // Stops every voice of its players.
  ~SfxManager();

  int AddPlayer(sfx::SfxDto dto);
  // offsetMs: where a voice that loops for ever begins, in milliseconds from its file's start (a bed that starts
  // late passes how long it should have sounded, and joins where a bed started on time would be); other voices
  // begin at the start.
  void Play(int id, int offsetMs);
  // The second argument is unused (0).
  void Stop(int id, int);
  // Routes the player to an output number of GetPathIdType (0: the main device).
  void SetPlayerOutputPath(int id, int output);
  // The output number of an output path id given as bytes; 0 for no bytes. The same id always gives the same
  // number in this process.
  int GetPathIdType(const ridu::core::DataVector& pathId);
  // Calls f once per player id, in id order, without the lock held.
  void ForEachPlayer(const std::function<void(int)>& f);
  // A copy of the player's instance; std::out_of_range for an unknown id.
  sfx::SfxDto GetSfxDto(int id) const;
  bool HasPlayer(int id) const;
  // The id of the player with this event id; -1 when none.
  int FindPlayer(const std::string& eventId) const;
  // The library's ambient effects, (effect id, file path).
  const sfx::SfxVector& GetAmbientList() const { return ambient_; }
  // The library's primary effects, (effect id, file path).
  const sfx::SfxVector& GetPrimaryList() const { return primary_; }

  // Each fades its players' voices out over the instance's fade-out.
  void StopAllEffects();
  void StopAmbientEffects();
  void StopPrimaryEffects();
  // Only the primary players that loop (repeats -1); the others play on until they end by themselves.
  void StopLoopingPrimaryEffects();

  // Whether one of the player's voices sounds now (started and neither ended nor stopped).
  bool IsPlaying(int id) const;

 private:
  struct Player {
    sfx::SfxDto dto;
    int output = 0;
    std::vector<uint64_t> voices;  // started and not stopped; some may have ended since
  };
  void StopPlayer_(Player& player);

  std::shared_ptr<internal::Engine> engine_;
  sfx::SfxVector ambient_;
  sfx::SfxVector primary_;
  mutable std::mutex mutex_;
  std::map<int, Player> players_;
  int nextId_ = 1;
};

}  // namespace ridu::audio

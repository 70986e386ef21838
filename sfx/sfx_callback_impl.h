#pragma once

#include <QtCore/QObject>

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "effekto/sfx_dto.h"
#include "effekto/sfx_manager.h"
#include "ridu_player_core/callbacks.h"

namespace ridu {

// The bridge from the player engine's sound-effect cues to the sound-effects engine: a table of effect
// players (one SfxManager) that ambient effects are added to at every song load, cues play when their tick
// sounds, and ambient effects switch on and off as playback moves through their songs.
//
// Called on the player engine's threads (its cue thread, the control thread of a load); thread-safe through
// the manager's lock, with a small lock of its own for the set of effect ids already reported missing. Never
// calls back into the player.
class SfxCallbackImpl : public QObject, public SfxCallback {
  Q_OBJECT

 public:
  // Over the library's manifest; manifestPath names another one (tests).
  explicit SfxCallbackImpl(const std::string& manifestPath = {}, QObject* parent = nullptr);
  // Stops every effect it started.
  ~SfxCallbackImpl() override;

  void StopAllEffects() override;
  void StopAmbientEffects() override;
  void StopPrimaryEffects() override;
  void StopLoopingPrimaryEffects() override;
  // Plays every player whose event id is the event's.
  void TriggerSfx(CL::SfxAmbient& event) override;
  // Plays the cue's player, made from the cue's record (or refreshed when the record changed) first. A cue
  // whose effect the library lacks is skipped with one line on standard error.
  void TriggerSfx(CL::Sfx& event) override;
  // A looping player for the ambient effect over [start, end) of the song (read once under its lock),
  // routed to its output path and stopped until ProcessAmbientEvents switches it on. An effect id that the
  // library's ambient list lacks is skipped with one line on standard error.
  void AddAmbientPlayer(CL::SfxAmbient& event, LockedText& song) override;
  // Every ambient player plays while its interval of song overlaps [from, to], else stops.
  void ProcessAmbientEvents(unsigned from, unsigned to, std::string song) override;

  audio::SfxManager& Manager() { return *manager_; }

 private:
  // The file of an effect id: the primary list first, then the ambient one; empty when neither has it.
  std::string PathOf_(const std::string& effectId) const;
  // Whether this is the first time the id is reported missing.
  bool FirstReport_(const std::string& key);

  std::unique_ptr<audio::SfxManager> manager_;
  std::mutex reportedMutex_;
  std::set<std::string> reported_;
};

}  // namespace ridu

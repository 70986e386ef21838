#pragma once

#include <QtCore/QObject>

#include <chrono>
#include <functional>
#include <map>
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
// An ambient player keeps the time its span began to sound (the first ProcessAmbientEvents that found it
// inside its span since it last stopped): a bed whose voice starts later (its file was still loading, a refresh
// halted it) joins its loop where a bed started on time would be now.
//
// Called on the player engine's threads (its cue thread, the control thread of a load); thread-safe through
// the manager's lock, with small locks of its own for the set of effect ids already reported missing and for
// the spans' start times. Never calls back into the player.
class SfxCallbackImpl : public QObject, public SfxCallback {
  Q_OBJECT

 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Over the library's manifest; manifestPath names another one (tests). clock: the steady clock unless given
  // (tests).
  explicit SfxCallbackImpl(const std::string& manifestPath = {}, QObject* parent = nullptr, Clock clock = {});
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
  // Every ambient player plays while its interval of song overlaps [from, to], else stops. One that starts now
  // begins as far into its loop as its span has sounded.
  void ProcessAmbientEvents(unsigned from, unsigned to, std::string song) override;

  audio::SfxManager& Manager() { return *manager_; }

 private:
  // The file of an effect id: the primary list first, then the ambient one; empty when neither has it.
  std::string PathOf_(const std::string& effectId) const;
  // Whether this is the first time the id is reported missing.
  bool FirstReport_(const std::string& key);
  // Milliseconds since the player's span began to sound, its start set to now when it had none.
  int SpanMs_(int id, std::chrono::steady_clock::time_point now);
  // The player's span no longer sounds (id -1: every player's).
  void EndSpan_(int id);

  std::unique_ptr<audio::SfxManager> manager_;
  Clock clock_;
  std::mutex reportedMutex_;
  std::set<std::string> reported_;
  std::mutex spansMutex_;
  std::map<int, std::chrono::steady_clock::time_point> spanSince_;
};

}  // namespace ridu

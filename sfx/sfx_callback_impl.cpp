/*
 * Turns the player's cues into calls on one table of effect players. A song load adds ambient
 * players in a stopped state, and ProcessAmbientEvents then plays or stops each by the current
 * tick range; a cue finds or adds its own player and plays it from the start. Span start times and
 * the reports already made are shared between threads, each behind its own mutex.
 */
#include "sfx/sfx_callback_impl.h"

#include <algorithm>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "effekto/sfx_manifest.h"
#include "ridu_core/ridu_event.h"

namespace ridu {

namespace {

// Returns the builder unbuilt because the callers differ in the rest: a cue takes repeats and
// fades from its record, an ambient effect sets fixed ones and adds its interval.
audio::sfx::SfxDto::Builder FromRecord(const CL::SfxProperties& properties, const std::string& eventId,
                                       const std::string& path, audio::SfxType type) {
  auto builder = audio::sfx::SfxDto::builder();
  builder.name(properties.name)
      .outputPath(properties.outputPath)
      .effectId(properties.effectId)
      .effectPath(path)
      .type(type)
      .effectIdIndex(properties.effectIdIndex)
      .volume(properties.volume)
      .reverb(properties.reverb)
      .pan(properties.pan)
      .eventId(eventId);
  return builder;
}

ridu::core::DataVector Bytes(const std::string& text) { return ridu::core::DataVector(text.begin(), text.end()); }

}  // namespace

SfxCallbackImpl::SfxCallbackImpl(const std::string& manifestPath, QObject* parent, Clock clock)
    : QObject(parent),
      manager_(manifestPath.empty() ? std::make_unique<audio::SfxManager>()
                                    : std::make_unique<audio::SfxManager>(manifestPath)),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

SfxCallbackImpl::~SfxCallbackImpl() { StopAllEffects(); }

void SfxCallbackImpl::StopAllEffects() {
  // Forgetting the spans makes a bed that is switched on again start at offset 0 instead of
  // joining its old loop.
  EndSpan_(-1);
  manager_->StopAllEffects();
}

void SfxCallbackImpl::StopAmbientEffects() {
  EndSpan_(-1);
  manager_->StopAmbientEffects();
}

// Only ambient players have spans, so stopping primary ones leaves spanSince_ alone.
void SfxCallbackImpl::StopPrimaryEffects() { manager_->StopPrimaryEffects(); }

void SfxCallbackImpl::StopLoopingPrimaryEffects() { manager_->StopLoopingPrimaryEffects(); }

void SfxCallbackImpl::TriggerSfx(CL::SfxAmbient& event) {
  const std::string& eventId = event.EventId();
  manager_->ForEachPlayer([&](int id) {
    // Caught per player, so an id that has vanished does not keep the others from playing.
    try {
      if (manager_->GetSfxDto(id).eventId() == eventId) manager_->Play(id, 0);
    } catch (const std::out_of_range&) {
      // Removed meanwhile.
    }
  });
}

void SfxCallbackImpl::TriggerSfx(CL::Sfx& event) {
  const CL::SfxProperties& properties = event.sfx_properties();
  const std::string path = PathOf_(properties.effectId);
  if (path.empty()) {
    // The key is the event, not the effect: two cues that name the same absent effect print one
    // line each.
    if (FirstReport_("cue " + event.EventId())) {
      std::cerr << "Sound-effect cue " << event.EventId() << ": the effect \"" << properties.effectId
                << "\" is not in the library; it is skipped." << std::endl;
    }
    return;
  }
  audio::sfx::SfxDto dto = FromRecord(properties, event.EventId(), path, audio::SfxType::Primary)
                               .repeats(properties.repeats)
                               .fadeIn(properties.fadeIn)
                               .fadeOut(properties.fadeOut)
                               .build();
  // The player is reused while its stored settings equal the record's. After a change, such as a
  // new volume, it is added and routed again before it plays.
  int id = manager_->FindPlayer(event.EventId());
  bool differs = id < 0;
  if (!differs) {
    try {
      differs = !(manager_->GetSfxDto(id) == dto);
    } catch (const std::out_of_range&) {
      // The player went away between the lookup and the read, so it is added as if new.
      differs = true;
    }
  }
  if (differs) {
    id = manager_->AddPlayer(dto);
    manager_->SetPlayerOutputPath(id, manager_->GetPathIdType(Bytes(properties.outputPath)));
  }
  manager_->Play(id, 0);
}

void SfxCallbackImpl::AddAmbientPlayer(CL::SfxAmbient& event, LockedText& song) {
  const std::string songNumber = song.Read();
  const CL::SfxProperties& properties = event.sfx_properties();
  const audio::sfx::SfxVector& ambient = manager_->GetAmbientList();
  // Only the ambient list is searched here, unlike PathOf_: an effect found just in the primary
  // list is skipped.
  const int index = ambient.Find(properties.effectId.c_str());
  if (index < 0 || ambient.GetPath(index).empty()) {
    if (FirstReport_("ambient " + songNumber + " " + event.EventId())) {
      std::cerr << "Ambient sound effect " << event.EventId() << ": the effect \"" << properties.effectId
                << "\" is not in the library's ambient effects; it is skipped." << std::endl;
    }
    return;
  }
  // An ambient effect is a bed that sounds for the whole of its span: it loops, whatever the record says.
  const audio::sfx::SfxDto dto = FromRecord(properties, event.EventId(), ambient.GetPath(index), audio::SfxType::Ambient)
                                     .repeats(-1)
                                     .fadeIn(0)
                                     .fadeOut(0)
                                     .addActiveInterval({songNumber, event.start(), event.end()})
                                     .build();
  const int id = manager_->AddPlayer(dto);
  manager_->SetPlayerOutputPath(id, manager_->GetPathIdType(Bytes(properties.outputPath)));
  // Clears any start time left under this id, so the bed's first span counts from zero.
  EndSpan_(id);
  manager_->Stop(id, 0);
}

void SfxCallbackImpl::ProcessAmbientEvents(unsigned from, unsigned to, std::string song) {
  // One reading for the whole pass, so beds whose spans begin together get the same start time.
  const std::chrono::steady_clock::time_point now = clock_();
  manager_->ForEachPlayer([&](int id) {
    try {
      const audio::sfx::SfxDto dto = manager_->GetSfxDto(id);
      // Cue players are given no interval, so without this return a pass could stop a cue that is
      // still sounding.
      if (dto.type() == audio::SfxType::Primary) return;
      if (dto.isActiveInterval(song, from, to)) {
        // Called on every pass inside the interval: the first passes 0, one 2500 ms later passes
        // 2500.
        manager_->Play(id, SpanMs_(id, now));
      } else {
        EndSpan_(id);
        manager_->Stop(id, 0);
      }
    } catch (const std::out_of_range&) {
      // Removed meanwhile.
    }
  });
}

std::string SfxCallbackImpl::PathOf_(const std::string& effectId) const {
  for (const audio::sfx::SfxVector* list : {&manager_->GetPrimaryList(), &manager_->GetAmbientList()}) {
    // The first list that knows the id decides, even if its path is empty.
    if (const int index = list->Find(effectId.c_str()); index >= 0) return list->GetPath(index);
  }
  return {};
}

int SfxCallbackImpl::SpanMs_(int id, std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(spansMutex_);
  // emplace leaves an existing start untouched and returns it, so one call both opens a span and
  // reads it.
  const auto since = spanSince_.emplace(id, now).first->second;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
  // A start stored by another thread after this caller read the clock would give a negative time,
  // which becomes 0; the upper bound keeps the cast to int in range.
  return static_cast<int>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

void SfxCallbackImpl::EndSpan_(int id) {
  std::lock_guard lock(spansMutex_);
  if (id < 0) {
    spanSince_.clear();
  } else {
    spanSince_.erase(id);
  }
}

bool SfxCallbackImpl::FirstReport_(const std::string& key) {
  std::lock_guard lock(reportedMutex_);
  // Testing and marking in one insert under the lock lets just one thread report a key; keys last
  // as long as this object.
  return reported_.insert(key).second;
}

}  // namespace ridu

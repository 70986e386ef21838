#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effekto/sfx_type.h"

namespace ridu::audio::sfx {

// The span of a song in which an ambient effect plays: ticks [start, end) of the song numbered song.
struct SongInterval {
  SongInterval() = default;
  SongInterval(std::string song, unsigned start, unsigned end);

  std::string song;
  unsigned start = 0;
  unsigned end = 0;

  bool operator==(const SongInterval&) const = default;
};

// One sound-effect instance as the engine plays it: which library effect (id and file), how (level, pan,
// fades, repeats), where (output path id) and, for ambient effects, when. A value type; built with builder().
//
// Units: volume is a linear gain (1 = unchanged); pan and reverb are fractions 0..1 (pan 0.5 = centre; reverb
// is stored and shown, not rendered); fadeIn and fadeOut are milliseconds; repeats -1 loops for ever, 0 plays
// once, n plays n more times. Texts are UTF-8.
class SfxDto {
 public:
  class Builder;

  SfxDto() = default;
  static Builder builder();

  const std::string& name() const { return name_; }
  const std::string& outputPath() const { return outputPath_; }
  const std::string& effectId() const { return effectId_; }
  const std::string& effectPath() const { return effectPath_; }
  const std::vector<SongInterval>& activeIntervals() const { return activeIntervals_; }
  SfxType type() const { return type_; }
  int effectIdIndex() const { return effectIdIndex_; }
  int repeats() const { return repeats_; }
  uint16_t fadeIn() const { return fadeIn_; }
  uint16_t fadeOut() const { return fadeOut_; }
  float volume() const { return volume_; }
  float reverb() const { return reverb_; }
  float pan() const { return pan_; }
  const std::string& eventId() const { return eventId_; }

  // Whether one of the intervals of song overlaps the ticks [from, to]: start <= to and from < end.
  bool isActiveInterval(const std::string& song, unsigned from, unsigned to) const;

  bool operator==(const SfxDto&) const = default;

 private:
  std::string name_;
  std::string outputPath_;
  std::string effectId_;
  std::string effectPath_;
  std::vector<SongInterval> activeIntervals_;
  SfxType type_ = SfxType::Primary;
  int effectIdIndex_ = 0;
  int repeats_ = 0;
  uint16_t fadeIn_ = 0;
  uint16_t fadeOut_ = 0;
  float volume_ = 1.0f;
  float reverb_ = 0.0f;
  float pan_ = 0.5f;
  std::string eventId_;
};

// Sets the fields one by one; build() returns the instance (the builder can be reused).
class SfxDto::Builder {
 public:
  Builder& name(std::string value);
  Builder& outputPath(std::string value);
  Builder& effectId(std::string value);
  Builder& effectPath(std::string value);
  Builder& activeIntervals(std::vector<SongInterval> value);
  Builder& addActiveInterval(SongInterval value);
  Builder& type(SfxType value);
  Builder& effectIdIndex(int value);
  Builder& repeats(int value);
  Builder& fadeIn(uint16_t milliseconds);
  Builder& fadeOut(uint16_t milliseconds);
  Builder& volume(float gain);
  Builder& reverb(float fraction);
  Builder& pan(float fraction);
  Builder& eventId(std::string value);

  SfxDto build() const { return dto_; }

 private:
  SfxDto dto_;
};

}  // namespace ridu::audio::sfx

/*
 * Builds sound-effect instances field by field and tells whether an instance is due within a
 * stretch of a song. The setters write straight into the one instance the builder holds and return
 * the builder, so calls chain in any order. Values are stored as given, without clamping or
 * checks.
 */
#include "effekto/sfx_dto.h"

#include <utility>

namespace ridu::audio::sfx {

SongInterval::SongInterval(std::string song, unsigned start, unsigned end)
    : song(std::move(song)), start(start), end(end) {}

SfxDto::Builder SfxDto::builder() { return Builder(); }

// The intervals exclude their end tick but the queried range includes its last one. With an
// interval from 100 to 200, the query 50 to 100 matches (100 <= 100) and 199 to 250 matches, while
// 200 to 250 does not (200 < 200 fails).
bool SfxDto::isActiveInterval(const std::string& song, unsigned from, unsigned to) const {
  for (const SongInterval& interval : activeIntervals_) {
    if (interval.song == song && interval.start <= to && from < interval.end) return true;
  }
  return false;
}

SfxDto::Builder& SfxDto::Builder::name(std::string value) {
  dto_.name_ = std::move(value);
  return *this;
}
SfxDto::Builder& SfxDto::Builder::outputPath(std::string value) {
  dto_.outputPath_ = std::move(value);
  return *this;
}
SfxDto::Builder& SfxDto::Builder::effectId(std::string value) {
  dto_.effectId_ = std::move(value);
  return *this;
}
SfxDto::Builder& SfxDto::Builder::effectPath(std::string value) {
  dto_.effectPath_ = std::move(value);
  return *this;
}
// Replaces the whole list, including intervals appended earlier.
SfxDto::Builder& SfxDto::Builder::activeIntervals(std::vector<SongInterval> value) {
  dto_.activeIntervals_ = std::move(value);
  return *this;
}
// Appends without sorting or merging; isActiveInterval tests the intervals one by one, so order
// and overlaps do not matter.
SfxDto::Builder& SfxDto::Builder::addActiveInterval(SongInterval value) {
  dto_.activeIntervals_.push_back(std::move(value));
  return *this;
}
SfxDto::Builder& SfxDto::Builder::type(SfxType value) {
  dto_.type_ = value;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::effectIdIndex(int value) {
  dto_.effectIdIndex_ = value;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::repeats(int value) {
  dto_.repeats_ = value;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::fadeIn(uint16_t milliseconds) {
  dto_.fadeIn_ = milliseconds;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::fadeOut(uint16_t milliseconds) {
  dto_.fadeOut_ = milliseconds;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::volume(float gain) {
  dto_.volume_ = gain;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::reverb(float fraction) {
  dto_.reverb_ = fraction;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::pan(float fraction) {
  dto_.pan_ = fraction;
  return *this;
}
SfxDto::Builder& SfxDto::Builder::eventId(std::string value) {
  dto_.eventId_ = std::move(value);
  return *this;
}

}  // namespace ridu::audio::sfx

/*
 * Answers song bounds and bar-and-beat lookups from a map keyed by song; SetSong guarantees the
 * beat order that the binary search in GetBarBeatAt relies on.
 */
#include "ridu_core/cl_song_geometry.h"

#include <algorithm>
#include <stdexcept>

namespace CL {

SongGeometryProvider::~SongGeometryProvider() = default;

void SongGeometryTable::SetSong(const std::string& song, SongBounds bounds, std::vector<Beat> beats) {
  // Checked before storing, so a refused list leaves the song's earlier entry in place. Ticks 0,
  // 480, 480 pass; 0, 960, 480 throw.
  for (size_t i = 1; i < beats.size(); ++i) {
    if (beats[i].tick < beats[i - 1].tick) {
      throw std::invalid_argument("The beats of song " + song + " are not in ascending tick order");
    }
  }
  songs_[song] = Song{bounds, std::move(beats)};
}

void SongGeometryTable::RemoveSong(const std::string& song) { songs_.erase(song); }

std::optional<SongBounds> SongGeometryTable::GetSongBounds(const std::string& song) const {
  auto it = songs_.find(song);
  if (it == songs_.end()) return std::nullopt;
  return it->second.bounds;
}

std::optional<BarBeatLabel> SongGeometryTable::GetBarBeatAt(const std::string& song, uint32_t tick) const {
  auto it = songs_.find(song);
  if (it == songs_.end()) return std::nullopt;
  const auto& beats = it->second.beats;
  // Finds the first beat after the tick, so its predecessor is the wanted one: with beats at 0,
  // 480 and 960, tick 500 stops at 960 and yields 480.
  auto after = std::upper_bound(beats.begin(), beats.end(), tick,
                                [](uint32_t t, const Beat& beat) { return t < beat.tick; });
  // Also covers a song without beats, where std::prev would step before the start.
  if (after == beats.begin()) return std::nullopt;
  const Beat& at = *std::prev(after);
  return BarBeatLabel{at.bar, at.beat};
}

}  // namespace CL

/*
 * Holds the timeline's arithmetic apart from any QML item: ticks to pixels and back, the audio
 * areas, which labels fit, the limits of a drag, and the lines of the bar ruler. The functions
 * keep no state between calls, apart from a constant colour table. BarLinesOf() lists bars and
 * beats with their ticks, while ThinLabels() works on lines that already have positions and
 * expects them from left to right.
 */
#include "editing/timeline_geometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ridu::qt::timeline {

// A click left of the song gives 0, one past its end gives the length: x = 40 is tick 1000, or 900
// in a song of 900. The inner max keeps the upper bound from falling below 0, which std::clamp
// does not allow.
uint32_t ClickTick(int x, int songLength) {
  const int64_t tick = static_cast<int64_t>(std::max(x, 0)) * static_cast<int64_t>(kTicksPerPixel);
  return static_cast<uint32_t>(std::clamp<int64_t>(tick, 0, std::max(songLength, 0)));
}

int PlayheadBasePos(int64_t tick) {
  // Rounds down, also below zero: tick 0 gives -8 / 25 = -0.32 and so -1, where a plain cast would
  // give 0.
  return static_cast<int>(std::floor(static_cast<double>(tick - 8) / kTicksPerPixel));
}

// Fills either the fade area or the out area. Length 1000 and audio end 1500 with the fade on give
// a fade at 40, 20 wide; audio end 750 gives an out area at 30, 10 wide. Audio that outlasts the
// song with the fade off leaves the out width at 0.
AudioAreas ComputeAudioAreas(uint32_t songLength, uint32_t audioEnd, uint32_t startTick, bool showAudioFade) {
  AudioAreas areas;
  const int64_t length = songLength;
  const int64_t end = audioEnd;
  if (showAudioFade && end >= length) {
    areas.fadePos = length / kTicksPerPixel;
    areas.fadeWidth = (end - length) / kTicksPerPixel;
  } else {
    areas.outPos = end / kTicksPerPixel;
    areas.outWidth = std::max<int64_t>(length - end, 0) / kTicksPerPixel;
  }
  areas.inPos = 0;
  areas.inWidth = startTick / kTicksPerPixel;
  return areas;
}

// One pass from left to right that compares each line with the last one shown. The first line is
// always shown, having no neighbour before it.
void ThinLabels(std::vector<ThinLine>& lines, double viewScale) {
  constexpr double kLabelGap = 20.0;
  int lastShown = -1;
  std::vector<size_t> barBeats;
  bool beatHidden = false;
  const auto show = [&](size_t i) {
    lines[i].showLabel = true;
    lines[i].visible = true;
  };
  // A hidden bar loses its whole line; a beat loses its label and keeps the line from scale 1.0
  // up.
  const auto hide = [&](size_t i) {
    if (lines[i].isBar) {
      lines[i].visible = false;
    } else {
      lines[i].showLabel = false;
      beatHidden = true;
      lines[i].visible = viewScale >= 1.0;
    }
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    ThinLine& line = lines[i];
    if (line.isBar) {
      // At each bar the beats collected since the previous one get a common label state, so a
      // single hidden beat takes the labels of the others with it.
      for (size_t beat : barBeats) lines[beat].showLabel = !beatHidden;
      barBeats.clear();
      beatHidden = false;
    } else {
      barBeats.push_back(i);
    }
    if (lastShown < 0) {
      show(i);
      lastShown = static_cast<int>(i);
      continue;
    }
    const ThinLine& last = lines[static_cast<size_t>(lastShown)];
    // Two bars need a gap of 20, other pairs 4. After a bar at 0 with labelRight 10, a bar at 30
    // collides (10 + 20 >= 30), while a beat at 30 fits.
    const double gap = kLabelGap / ((last.isBar && line.isBar) ? 1.0 : 5.0);
    const bool collides = last.x + last.labelRight + gap >= line.x;
    if (!collides) {
      show(i);
      // The final line and a bar that meets a beat win their place, and the line shown before
      // gives way.
      lastShown = static_cast<int>(i);
    } else if (i + 1 == lines.size() || (line.isBar && !last.isBar)) {
      show(i);
      hide(static_cast<size_t>(lastShown));
      lastShown = static_cast<int>(i);
    } else {
      hide(i);
    }
  }
}

// Each label needs more than 10 free before the next item: with x 0 and width 40, a neighbour at
// 50 hides it and one at 51 does not. The last item has no neighbour and takes lastShown.
std::vector<bool> MarkerLabelsShown(const std::vector<LabelItem>& items, bool lastShown) {
  std::vector<bool> shown(items.size(), lastShown);
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    shown[i] = items[i].x + items[i].labelWidth + 10.0 < items[i + 1].x;
  }
  return shown;
}

std::pair<uint32_t, uint32_t> ClampDrag(int64_t start, int64_t end, bool paired, int64_t storedLength, int64_t first,
                                        int64_t last, bool adjustLeft, bool adjustRight) {
  // A plain move takes the stored length, so an end rounded to pixels cannot change it.
  if (paired && !adjustLeft && !adjustRight) end = start + storedLength;
  const int64_t len = paired ? end - start : 0;
  // Both ends are limited so that a moved region keeps its length: with length 200 in 0 to 1000,
  // start 900 becomes 800 to 1000 and start -100 becomes 0 to 200. When an edge is dragged, the
  // opposite end drops that length limit and stays put: adjustLeft with -100 to 200 gives 0 to
  // 200, not 0 to 300.
  const int64_t newEnd = std::min(std::max(end, adjustLeft ? int64_t{0} : first + len), last);
  const int64_t newStart = std::min(std::max(start, first), last - (adjustRight ? 0 : len));
  const auto toTick = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)); };
  return {toTick(newStart), toTick(paired ? newEnd : 0)};
}

std::vector<BarLine> BarLinesOf(const BarsBeatsEventSequence& barsBeats, uint32_t songLength) {
  std::vector<BarLine> lines;
  for (const auto& [key, bar] : barsBeats.GetBarsByTick()) {
    // This key holds beats that belong to no bar, so no bar line is made and beat 0 counts too. In
    // a normal bar, beat 0 is the bar line itself.
    const bool pickup = key == BarsBeatsEventSequence::kNoBar;
    if (!pickup) {
      if (bar.tick >= songLength) continue;
      lines.push_back({bar.barNumber, bar.tick, true, false});
    }
    for (size_t i = pickup ? 0 : 1; i < bar.GetBeatCount(); ++i) {
      const std::string& label = bar.beats[i];
      const uint32_t tick = bar.GetBeatTick(label);
      if (tick < songLength) lines.push_back({label, tick, false, false});
    }
  }
  // Closes the list at the song's end, even when there are no bars. Lines at or after that tick
  // were left out above, so nothing doubles it.
  lines.push_back({std::string(), songLength, true, true});
  return lines;
}

const char* RegionColor(int regionType) {
  static const std::map<int, const char*> kColors = {
      {0, "#DC143C"}, {1, "#6e3493"}, {2, "#DAA520"}, {3, "#00BFFF"},
      {4, "#0d6d97"}, {5, "#FFFF00"}, {6, "#3da893"}, {8, "#FF66CC"},
  };
  const auto found = kColors.find(regionType);
  // Types without an entry, such as 7, get the grey. The result points to a string literal, so
  // callers may keep it.
  return found == kColors.end() ? "#cccccc" : found->second;
}

}  // namespace ridu::qt::timeline

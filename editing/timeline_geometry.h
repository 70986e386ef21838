#pragma once

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "editing/bars_beats_event_sequence.h"

namespace ridu::qt::timeline {

// The timeline's arithmetic, free of Qt so that it can be tested alone. Positions: ticks are MIDI ticks of the
// song; unscaled pixels are ticks / 25.0; drawn pixels are unscaled pixels × the view scale.

inline constexpr double kTicksPerPixel = 25.0;

// The tick a click at unscaled x asks for, before snapping to a bar or beat: x × 25 within 0 .. songLength
// (x in the 30-pixel padding before the song is negative and gives 0).
uint32_t ClickTick(int x, int songLength);

// The playhead's unscaled position for a tick: (tick − 8) / 25, rounded down; may be negative (the line sits
// 8 ticks early).
int PlayheadBasePos(int64_t tick);

// The shaded audio areas of the bar region, in unscaled pixels.
struct AudioAreas {
  double fadePos = 0, fadeWidth = 0;
  double outPos = 0, outWidth = 0;
  double inPos = 0, inWidth = 0;
};
// With showAudioFade and audio ending at or after the song's end: a fade area from the song's end to the audio's
// end. Otherwise a lead-out area from the audio's end to the song's end (empty when the audio ends later). The
// lead-in area covers 0 .. startTick.
AudioAreas ComputeAudioAreas(uint32_t songLength, uint32_t audioEnd, uint32_t startTick, bool showAudioFade);

// One bar or beat line for label thinning: drawn x, the right edge of its label relative to x, whether it is a
// bar line; visible and showLabel are written.
struct ThinLine {
  double x = 0;
  double labelRight = 0;
  bool isBar = false;
  bool visible = true;
  bool showLabel = true;
};
// Thins the labels of lines in song order so that none collide (label gap 20 pixels between two bar lines, 4
// otherwise). The last line and a bar line meeting a shown beat line always win over the line before;
// hidden bar lines vanish; hidden beats lose their label and stay visible only at a scale of 1.0 or more; the
// beats of a bar show their labels only when none of them had to give way.
void ThinLabels(std::vector<ThinLine>& lines, double viewScale);

// Marker rows: label i is shown when its right edge (x + labelWidth, drawn pixels) plus 10 lies before the
// next item's x; the last keeps its state (nullopt-free: returned as its current value, given in lastShown).
struct LabelItem {
  double x = 0;
  double labelWidth = 0;
};
std::vector<bool> MarkerLabelsShown(const std::vector<LabelItem>& items, bool lastShown);

// Where a dragged event lands: within first .. last (the song's start tick and length), keeping its length
// unless the drag adjusts that side. A move (neither side adjusted) keeps storedLength, the event's own length
// in ticks, rather than end - start: the item's width is whole pixels, and a short event is drawn wider than
// it is. A point kind has length 0. Signed arithmetic, results clamped at 0.
std::pair<uint32_t, uint32_t> ClampDrag(int64_t start, int64_t end, bool paired, int64_t storedLength, int64_t first,
                                        int64_t last, bool adjustLeft, bool adjustRight);

// The lines of the bars-and-beats row in song order: a bar line for each bar before songLength, then its
// beats after the first; beats before the first bar line (a pickup) are beat lines only, with no bar line;
// last, the end line at songLength (a double bar with no label).
struct BarLine {
  std::string label;
  uint32_t tick = 0;
  bool isBar = false;
  bool isEnd = false;
};
std::vector<BarLine> BarLinesOf(const BarsBeatsEventSequence& barsBeats, uint32_t songLength);

// Colour text of a region type (0 cut, 1 skip, 2 repeat, 3 vamp, 4 tempo scale, 5 transposition, 6 click,
// 8 ambient sound effect); "#cccccc" for any other.
const char* RegionColor(int regionType);

}  // namespace ridu::qt::timeline

#include "editing/timeline_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ridu::qt::timeline;

TEST(TimelineGeometryTest, ClickTickIsClampedToTheSong) {
  struct Row { int x; int length; uint32_t tick; };
  for (const Row& row : std::vector<Row>{{100, 2000, 2000}, {10, 2000, 250}, {-5, 2000, 0}, {0, 0, 0},
                                         {2147483647, 100000, 100000}}) {
    EXPECT_EQ(ClickTick(row.x, row.length), row.tick) << row.x;
  }
}

TEST(TimelineGeometryTest, PlayheadSitsEightTicksEarlyAndMayBeNegative) {
  EXPECT_EQ(PlayheadBasePos(258), 10);
  EXPECT_LT(PlayheadBasePos(3), 0);
  EXPECT_EQ(PlayheadBasePos(8), 0);
}

TEST(TimelineGeometryTest, AudioAreas) {
  // Fade shown, audio 960 ticks past the end: a fade area from the end, no lead-out.
  AudioAreas fade = ComputeAudioAreas(9600, 10560, 480, true);
  EXPECT_DOUBLE_EQ(fade.fadePos, 384.0);
  EXPECT_DOUBLE_EQ(fade.fadeWidth, 38.4);
  EXPECT_EQ(static_cast<int>(fade.fadeWidth), 38);
  EXPECT_DOUBLE_EQ(fade.outWidth, 0.0);
  EXPECT_DOUBLE_EQ(fade.inWidth, 19.2);
  // Same song without the fade: an empty lead-out area (never negative).
  AudioAreas noFade = ComputeAudioAreas(9600, 10560, 0, false);
  EXPECT_DOUBLE_EQ(noFade.fadeWidth, 0.0);
  EXPECT_DOUBLE_EQ(noFade.outWidth, 0.0);
  // Audio ending before the song: a lead-out area from the audio's end.
  AudioAreas leadOut = ComputeAudioAreas(9600, 9100, 0, true);
  EXPECT_DOUBLE_EQ(leadOut.outPos, 364.0);
  EXPECT_DOUBLE_EQ(leadOut.outWidth, 20.0);
  EXPECT_DOUBLE_EQ(leadOut.fadeWidth, 0.0);
}

ThinLine Line(double x, double labelRight, bool isBar) { return ThinLine{x, labelRight, isBar, true, true}; }

TEST(TimelineGeometryTest, CollidingBarLinesThinAndTheEndLineWins) {
  // Two bars 10 pixels apart, the first label 15 wide: the second goes.
  std::vector<ThinLine> lines = {Line(0, 15, true), Line(10, 15, true), Line(500, 0, true)};
  ThinLabels(lines, 1.0);
  EXPECT_TRUE(lines[0].visible);
  EXPECT_FALSE(lines[1].visible);
  EXPECT_TRUE(lines[2].visible);
  // When the second is the song's end line, the first goes instead.
  std::vector<ThinLine> withEnd = {Line(0, 15, true), Line(10, 0, true)};
  ThinLabels(withEnd, 1.0);
  EXPECT_FALSE(withEnd[0].visible);
  EXPECT_TRUE(withEnd[1].visible);
}

TEST(TimelineGeometryTest, HiddenBeatsStayAsLinesFromScaleOneAndTheirBarsBeatsLoseLabels) {
  // Bar at 0, beats at 30 and 35 (the second collides with the first: gap 4), next bar far away.
  for (double scale : {0.9, 1.0}) {
    std::vector<ThinLine> lines = {Line(0, 10, true), Line(30, 3, false), Line(35, 3, false),
                                   Line(200, 10, true), Line(400, 0, true)};
    ThinLabels(lines, scale);
    EXPECT_FALSE(lines[2].showLabel);
    EXPECT_EQ(lines[2].visible, scale >= 1.0) << scale;
    // One beat of the bar gave way: none of its beats shows its label.
    EXPECT_FALSE(lines[1].showLabel);
    EXPECT_TRUE(lines[1].visible);
    EXPECT_TRUE(lines[3].visible);
  }
}

TEST(TimelineGeometryTest, BarLineBeatsACollidingBeatLabel) {
  std::vector<ThinLine> lines = {Line(0, 5, true), Line(20, 10, false), Line(31, 5, true), Line(300, 0, true)};
  ThinLabels(lines, 2.0);
  EXPECT_TRUE(lines[2].visible);
  EXPECT_TRUE(lines[2].showLabel);
  EXPECT_FALSE(lines[1].showLabel);
  EXPECT_TRUE(lines[1].visible);  // a beat line stays at scale 2
}

TEST(TimelineGeometryTest, MarkerLabelsAreDecidedWithinTheirRow) {
  const std::vector<LabelItem> row = {{0, 30}, {35, 30}, {100, 30}};
  EXPECT_EQ(MarkerLabelsShown(row, true), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(MarkerLabelsShown(row, false), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(MarkerLabelsShown({}, true).empty());
}

TEST(TimelineGeometryTest, DragStaysWithinTheSongAndAMoveKeepsTheLength) {
  struct Row {
    int64_t start, end;
    bool paired, left, right;
    uint32_t wantStart, wantEnd;
  };
  // Song from 480 to 9600.
  // The events are 1000 ticks long.
  const std::vector<Row> rows = {
      {1000, 2000, true, false, false, 1000, 2000},   // inside
      {-500, 500, true, false, false, 480, 1480},     // before the start: keeps its length
      {9000, 10000, true, false, false, 8600, 9600},  // past the end: keeps its length
      {9000, 10000, true, false, true, 9000, 9600},   // right handle past the end: shortened
      {-100, 2000, true, true, false, 480, 2000},     // left handle before the start
      {1000, 2100, true, false, false, 1000, 2000},   // a move keeps the stored length, not the drawn one
      {1000, 1975, true, false, true, 1000, 1975},    // a resize takes the dragged edge
      {9599, 9700, false, false, false, 9599, 0},     // a caesura may sit in the song's last ticks
      {-10, 0, false, false, false, 480, 0},
  };
  for (const Row& r : rows) {
    const auto [start, end] = ClampDrag(r.start, r.end, r.paired, r.paired ? 1000 : 0, 480, 9600, r.left, r.right);
    EXPECT_EQ(start, r.wantStart) << r.start << " " << r.end;
    EXPECT_EQ(end, r.wantEnd) << r.start << " " << r.end;
  }
}

TEST(TimelineGeometryTest, RegionColours) {
  EXPECT_STREQ(RegionColor(0), "#DC143C");
  EXPECT_STREQ(RegionColor(6), "#3da893");
  EXPECT_STREQ(RegionColor(8), "#FF66CC");
  EXPECT_STREQ(RegionColor(7), "#cccccc");
  EXPECT_STREQ(RegionColor(-1), "#cccccc");
}

TL::TimelineSequence<TL::BarsBeats> Sequence(const std::vector<std::tuple<uint32_t, std::string, uint32_t>>& e) {
  TL::TimelineSequence<TL::BarsBeats> out;
  for (const auto& [tick, bar, beat] : e) out.push_back(TL::BarsBeats(tick, bar, beat));
  return out;
}

TEST(TimelineGeometryTest, PickupBeatsDrawNoUnknownBarLine) {
  // A pickup beat 4 of bar "0" at tick 0, then bar 1 at 480 with two beats, bar 2 at 1440 (the song's end).
  ridu::qt::BarsBeatsEventSequence sequence(Sequence({{0, "0", 4}, {480, "1", 1}, {960, "1", 2}, {1440, "2", 1}}));
  const std::vector<BarLine> lines = BarLinesOf(sequence, 1440);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_FALSE(lines[0].isBar);
  EXPECT_EQ(lines[0].label, "4");
  EXPECT_EQ(lines[0].tick, 0u);
  EXPECT_TRUE(lines[1].isBar);
  EXPECT_EQ(lines[1].label, "1");
  EXPECT_FALSE(lines[2].isBar);
  EXPECT_EQ(lines[2].label, "2");
  // The bar at the song's length has no line; the end line stands there.
  EXPECT_TRUE(lines[3].isEnd);
  EXPECT_EQ(lines[3].tick, 1440u);
  for (const BarLine& line : lines) EXPECT_NE(line.label, "Unk");
}

}  // namespace

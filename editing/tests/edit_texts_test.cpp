/*
 * Compares the short texts shown for events, cues and event types with fixed strings. Each table
 * row pairs an input with its expected text, and one test also captures what is written to
 * std::cerr.
 */
#include "editing/edit_texts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using ridu::qt::DescribeOscCue;
using ridu::qt::EventCountText;

TEST(EditTextsTest, CountTexts) {
  struct Row {
    cmn::RiduEvent event;
    std::string text;
  };
  CL::SfxProperties sfx;
  sfx.name = "Door Slam";
  // Vamp and Repeat store the extra passes, so the text adds one: 500 becomes "plays 501×". A Vamp
  // of 0 has no end and shows the infinity sign. Tempo is rounded to a whole percent, so 1.125, or
  // 112.5%, gives 113%.
  const std::vector<Row> rows = {
      {CL::Vamp(0, 480, "V1", 0), "\u221E"},
      {CL::Repeat(0, 480, "R1", 2), "plays 3\u00D7"},  // two extra passes
      {CL::Vamp(0, 480, "V1", 1), "plays 2\u00D7"},
      {CL::Repeat(0, 480, "R1", 500), "plays 501\u00D7"},
      {CL::Transpose(0, 480, "T1", 0), "+0"},
      {CL::Transpose(0, 480, "T1", -3), "-3"},
      {CL::Transpose(0, 480, "T1", 2), "+2"},
      {CL::TempoScale(0, 480, "TS1", 1.125), "113%"},
      {CL::TempoScale(0, 480, "TS1", 0.5), "50%"},
      {CL::TempoScale(0, 480, "TS1", 0.95), "95%"},
      {CL::Sfx(0, "FX1", sfx), "Door Slam"},
      {CL::Osc(0, "OSC1", CL::OscProperties("/ridu/volume 0.5", "net")), "Volume Change"},
      {CL::Cut(0, 480, "C1", 0), ""},
      {CL::Marker(0, "A", "M1"), ""},
  };
  // The code is cast because a uint8_t would be printed as a character.
  for (const Row& row : rows) EXPECT_EQ(EventCountText(row.event), row.text) << int(row.event.code());
}

TEST(EditTextsTest, OscCueDescriptions) {
  // The action word matches in either case, as STOP shows, but the /ridu prefix must be lower
  // case. Unrecognised messages come back trimmed.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"/ridu/sfx/door1/play", "\u25B6 door1"},
      {"  /ridu/sfx/door1/STOP  ", "\u23F9 door1"},
      {"/ridu/sfx/door1/fadeto 0.5", "Fade door1"},
      {"/ridu/sfx/abc/pause", "Pause abc"},
      {"/ridu/volume 0.2", "Volume Change"},
      {"/ridu/fadeto 3 0.5", "Fade To..."},
      {"/RIDU/volume", "/RIDU/volume"},
      {" /other/thing ", "/other/thing"},
  };
  for (const auto& [message, text] : rows) EXPECT_EQ(DescribeOscCue(message), text) << message;
}

TEST(EditTextsTest, SoundEffectCueWithoutClosingSlashIsTrimmedAndReported) {
  std::ostringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  const std::string text = DescribeOscCue("  /ridu/sfx/abc  ");
  // Restored before the checks, so that std::cerr doesn't keep pointing at a local buffer.
  std::cerr.rdbuf(old);
  EXPECT_EQ(text, "/ridu/sfx/abc");
  EXPECT_EQ(captured.str(), "Invalid format: Unable to find the ending '/'\n");
}

TEST(EditTextsTest, TypeNames) {
  EXPECT_EQ(ridu::qt::EventTypeName(codes::kFermata), "Skip");
  EXPECT_EQ(ridu::qt::EventTypeName(codes::kTempoScale), "TempoScale");
  EXPECT_EQ(ridu::qt::EventTypeName(codes::kSfxAmbient), "Ambient Sfx");
  EXPECT_EQ(ridu::qt::EventTypeName(1), "");
}

}  // namespace

/*
 * Compares the edit-name map with a complete expected copy, then checks every byte value against
 * that map. The bars-and-beats code has a name but must not count as storable.
 */
#include "ridu_core/codes.h"

#include <gtest/gtest.h>

#include "ridu_core/tl_bars_beats.h"

namespace {

TEST(CodesTest, EditNamesOfEveryKindAndOfBarsAndBeats) {
  const std::map<uint8_t, std::string> expected = {
      {64, "Vamp"},   {65, "Repeat"},     {66, "Cut"},         {67, "Transpose"}, {68, "TempoScale"},
      {69, "Marker"}, {76, "Click"},      {77, "Fermata"},     {78, "Caesura"},   {81, "Sfx"},
      {82, "Ambient Sfx"}, {83, "OSC"},   {TL::BarsBeats::evt_code, "BarsBeats"},
  };
  EXPECT_EQ(codes::editNameByRiduEventCode, expected);
}

TEST(CodesTest, StorableCodesAreTheTwelveKinds) {
  int storable = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    const bool isKind = codes::editNameByRiduEventCode.count(static_cast<uint8_t>(code)) != 0 &&
                        code != TL::BarsBeats::evt_code;
    EXPECT_EQ(codes::IsChangeLogEventCode(static_cast<uint8_t>(code)), isKind) << code;
    storable += isKind;
  }
  EXPECT_EQ(storable, 12);
}

}  // namespace

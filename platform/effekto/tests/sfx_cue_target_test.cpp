/*
 * Checks that controllers made before or after the installation all reach the one installed
 * target, and that play answers 0 when there is none.
 */
#include <gtest/gtest.h>

#include <memory>

#include "effekto/sfx_player_controller.h"
#include "recording_sfx_cue_target.h"

using ridu::audio::SfxPlayerController;
using ridu::audio::testing::RecordingSfxCueTarget;

TEST(SfxPlayerController, HandlesReachTheInstalledTargetOnly) {
  SfxPlayerController handle;
  EXPECT_EQ(handle.play("S1"), 0u);
  handle.stop("S1");
  handle.stop();

  auto target = std::make_shared<RecordingSfxCueTarget>(std::map<std::string, uint64_t>{{"S1", 7}});
  SfxPlayerController::InstallCueTarget(target);
  EXPECT_EQ(SfxPlayerController().play("S1"), 7u);
  EXPECT_EQ(handle.play("S2"), 0u);
  handle.stop("S1");
  handle.stop();
  EXPECT_EQ(target->Calls(), (std::vector<std::string>{"Play S1", "Play S2", "Stop S1", "StopAll"}));

  SfxPlayerController::InstallCueTarget(nullptr);
  EXPECT_EQ(handle.play("S1"), 0u);
  // The test still holds its own pointer to the target; four logged calls prove the last play
  // never reached it.
  EXPECT_EQ(target->Calls().size(), 4u);
  EXPECT_EQ(handle.Repository(), nullptr);
}

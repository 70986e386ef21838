#include "engine_fixture.h"

namespace engine_test {
namespace {

TEST_F(EngineTest, SmokePlaysTheFirstSong) {
    TestInterface& iface = Open();
    EXPECT_EQ(iface.GetCurrentSongNumber(), "1");
    iface.Play();
    const std::vector<uint32_t> ticks = Advance(200);
    ASSERT_EQ(ticks.size(), 200u);
    EXPECT_TRUE(Jumps(ticks).empty()) << testing::PrintToString(Jumps(ticks));
    iface.Stop();
    EXPECT_GT(rig_.recording->GetSize(), 100u);
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

}  // namespace
}  // namespace engine_test

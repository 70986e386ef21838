#include <functional>
#include <map>

#include "pallado_fixture.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_player_core/player.h"

namespace pallado_test {
namespace {

using Kind = notify::EventKind;

struct FlowCase {
    const char* name;
    const char* song;
    uint32_t seekTick;
    int pulses;
    std::function<void(ridu::Pallado2Interface&, int pulse, uint32_t shown)> during;
    std::vector<std::string> jumps;
    PlayerState endState;
    const char* endSong;
};

class Flows : public PalladoTest, public ::testing::WithParamInterface<FlowCase> {};

// Song 1: a pickup of 480 ticks, then bars of 1920; bar 5 at 8160, bar 9 at 15840, the end at 31200.
// Song 2: 4/4 bars 1-8 from 0, 3/4 bars from bar 9 at 15360 (1440 each): bar 13 at 21120, bar 15 at 24000.
// Song 3: 6/8 bars of 1440 from bar 0: bar 9 at 12960, bar 11 at 15840.
TEST_P(Flows, PlayAsTheChangelogSays) {
    const FlowCase& c = GetParam();
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong(c.song);
    iface.Seek(c.seekTick);
    iface.Play();
    const std::vector<uint32_t> shown = AdvanceEach(c.pulses, [&](int pulse, uint32_t tick) {
        if (c.during) {
            c.during(iface, pulse, tick);
        }
    });
    EXPECT_EQ(Jumps(shown), c.jumps);
    EXPECT_EQ(iface.GetPalladoPlayer().GetState(), c.endState);
    EXPECT_EQ(iface.GetCurrentSongNumber(), c.endSong);
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

INSTANTIATE_TEST_SUITE_P(
    DemoShow, Flows,
    ::testing::Values(
        FlowCase{"RepeatPlaysTwiceThenRunsOnIntoTheNextSong", "1", 0, 2150, nullptr,
                 {"15840>8160", "31200>0", "3840>0"}, Playing, "2"},
        FlowCase{"VampLoopsUntilTheUserExits", "2", 0, 700,
                 [](ridu::Pallado2Interface& iface, int pulse, uint32_t) {
                     if (pulse == 3 * 192 + 50) {
                         iface.FlowControlExit();
                     }
                 },
                 {"3840>0", "3840>0", "3840>0"}, Playing, "2"},
        FlowCase{"ContinueInsideAVampExitsIt", "2", 0, 500,
                 [](ridu::Pallado2Interface& iface, int pulse, uint32_t) {
                     if (pulse == 192 + 20) {
                         iface.Continue();
                     }
                 },
                 {"3840>0"}, Playing, "2"},
        FlowCase{"CaesuraStopsPlaybackPaused", "2", 13440, 500, nullptr, {}, Paused, "2"},
        FlowCase{"CutJumpsOverItsBars", "2", 19680, 200, nullptr, {"21120>24000"}, Playing, "2"},
        FlowCase{"SkipJumpsOverItsBars", "3", 11520, 200, nullptr, {"12960>15840"}, Playing, "3"},
        FlowCase{"LastSongEndsStopped", "4", 7680, 200, nullptr, {}, Stopped, "4"}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallado_test

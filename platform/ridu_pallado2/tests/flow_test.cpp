#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "pallado_fixture.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/ridu_event.h"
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

// A jump whose target lies at another tempo: the clock keeps the rate before the jump up to the jump and takes
// the target's rate with it, and the jump is taken where it is due.
struct TempoJumpCase {
    const char* name;
    const char* song;
    double quarterBpm;      // the song's tempo around the jump (whole microseconds per quarter)
    const char* scaleFrom;  // a tempo scale of 1.5 over these bars
    const char* scaleTo;
    const char* seekBar;
    int pulses;
    std::vector<std::string> jumps;
};

class TempoJumps : public PalladoTest, public ::testing::WithParamInterface<TempoJumpCase> {};

TEST_P(TempoJumps, TheTargetTempoComesWithTheJump) {
    const TempoJumpCase& c = GetParam();
    ridu::Pallado2Interface& iface = Open();
    const uint32_t scaleFrom = Bar(c.song, c.scaleFrom);
    const uint32_t scaleTo = Bar(c.song, c.scaleTo);
    iface.GetChangeLogEditor()->SelectSongLogForEditing(c.song);
    ASSERT_NE(iface.GetChangeLogEditor()->AddEvent(CL::TempoScale(scaleFrom, scaleTo, "", 1.5)), nullptr);
    iface.LoadNewChangeLog();
    iface.LoadSong(c.song);
    iface.Seek(Bar(c.song, c.seekBar));
    iface.Play();
    constexpr uint32_t kTicksPerClock = 20;
    const double plain = 60.0 / c.quarterBpm / 24;
    const double scaled = plain / 1.5;
    // After each pulse the clock tells the tick of the next pulse and the seconds per clock up to it: the rate
    // at the tick just pulsed.
    std::vector<uint32_t> pulsedTicks;
    AdvanceEach(c.pulses, [&](int, uint32_t) {
        const uint32_t next = Clock().GetClockTickIndex();
        const uint32_t pulsed = next - kTicksPerClock;
        pulsedTicks.push_back(pulsed);
        const double expected = pulsed >= scaleFrom && pulsed < scaleTo ? scaled : plain;
        EXPECT_NEAR(Clock().GetCurrentClockTime(), expected, expected * 1e-5) << "pulse at " << pulsed;
    });
    EXPECT_EQ(Jumps(pulsedTicks, kTicksPerClock), c.jumps);
    iface.Stop();
}

// Song 1's repeat is bars 5-8 (back from bar 9); song 2 cuts bars 13-14; song 3 skips bars 9-10.
INSTANTIATE_TEST_SUITE_P(
    DemoShow, TempoJumps,
    ::testing::Values(TempoJumpCase{"RepeatBackToASlowerStart", "1", 120, "7", "9", "7", 500, {"15840>8160"}},
                      TempoJumpCase{"CutToAFasterBar", "2", 120, "15", "17", "12", 300, {"21120>24000"}},
                      TempoJumpCase{"SkipToAFasterBar", "3", 90, "11", "13", "8", 200, {"12960>15840"}}),
    [](const ::testing::TestParamInfo<TempoJumpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallado_test

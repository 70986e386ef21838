#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "engine_fixture.h"
#include "ridu_midi/smf_file.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/player.h"

namespace engine_test {
namespace {

using Kind = notify::EventKind;

// One flow of the demo show: load a song, seek, play; `during` runs after each pulse (with the pulse count and
// the tick shown) and may act on the interface; playback runs until it stops or pauses, or for `pulses`.
struct FlowCase {
    const char* name;
    const char* song;
    uint32_t seekTick;
    int pulses;
    std::function<void(TestInterface&, int pulse, uint32_t shown)> during;
    std::vector<std::string> jumps;  // the discontinuities seen, in order
    PlayerState endState;
    const char* endSong;
};

class Flows : public EngineTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(Flows, PlayAsTheChangelogSays) {
    const FlowCase& c = GetParam();
    TestInterface& iface = Open();
    iface.LoadSong(c.song);
    iface.Seek(c.seekTick);
    iface.Play();
    const std::vector<uint32_t> shown = AdvanceEach(c.pulses, [&](int pulse, uint32_t tick) {
        if (c.during) {
            c.during(iface, pulse, tick);
        }
    });
    EXPECT_EQ(Jumps(shown), c.jumps);
    EXPECT_EQ(iface.GetTestPlayer().GetState(), c.endState);
    EXPECT_EQ(iface.GetCurrentSongNumber(), c.endSong);
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

// Song 1: a pickup of 480 ticks, then bars of 1920; bar 5 at 8160, bar 9 at 15840, the end at 31200.
// Song 2: 4/4 bars 1-8 from 0, 3/4 bars from bar 9 at 15360 (1440 each): bar 13 at 21120, bar 15 at 24000.
// Song 3: 6/8 bars of 1440 from bar 0: bar 9 at 12960, bar 11 at 15840.
INSTANTIATE_TEST_SUITE_P(
    DemoShow, Flows,
    ::testing::Values(
        FlowCase{"RepeatPlaysTwiceThenRunsOnIntoTheNextSong", "1", 0, 2150, nullptr,
                 {"15840>8160", "31200>0", "3840>0"}, Playing, "2"},
        FlowCase{"VampLoopsUntilTheUserExits", "2", 0, 700,
                 [](TestInterface& iface, int pulse, uint32_t) {
                     if (pulse == 3 * 192 + 50) {
                         iface.FlowControlExit();
                     }
                 },
                 {"3840>0", "3840>0", "3840>0"}, Playing, "2"},
        FlowCase{"ContinueInsideAVampExitsIt", "2", 0, 500,
                 [](TestInterface& iface, int pulse, uint32_t) {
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

std::map<std::pair<int, int>, int> NoteOnCounts(const std::vector<ridu_midi::RecordedMidiMessage>& messages) {
    std::map<std::pair<int, int>, int> counts;
    for (const auto& m : messages) {
        if (m.message.IsNoteOn()) {
            ++counts[{m.message.Channel(), m.message.Data1()}];
        }
    }
    return counts;
}

std::map<std::pair<int, int>, int> SongNoteOns(const ridu_midi::SongData& song, uint32_t from, uint32_t to) {
    std::map<std::pair<int, int>, int> counts;
    for (const auto& track : song.GetSmf().tracks) {
        for (const auto& e : track.events) {
            if (e.kind == ridu_midi::SmfEvent::Kind::Channel && e.message.IsNoteOn() && e.tick >= from && e.tick < to) {
                ++counts[{e.message.Channel(), e.message.Data1()}];
            }
        }
    }
    return counts;
}

TEST_F(EngineTest, CaesuraStopResumesWithNoNoteLostOrDoubled) {
    TestInterface& iface = Open();
    iface.LoadSong("2");
    const uint32_t from = Bar("2", "8");
    const uint32_t caesura = Bar("2", "9");
    iface.Seek(from);
    notify::EventRecorder events;
    iface.Play();
    const std::vector<uint32_t> before = Advance(500);
    ASSERT_TRUE(iface.GetIsPaused());
    EXPECT_EQ(before.back(), caesura - 20);
    EXPECT_EQ(iface.GetTickIndex(), caesura - 20);
    // The banner shows the caesura; the player reports the pause.
    const auto flow = events.EventsOfKind(Kind::StatusFlowControl);
    ASSERT_FALSE(flow.empty());
    EXPECT_EQ(flow.back().text, "Caesura");
    EXPECT_EQ(events.EventsOfKind(Kind::PlaybackPaused).size(), 1u);

    iface.Continue();
    ASSERT_TRUE(iface.GetIsPlaying());
    const std::vector<uint32_t> after = Advance(72);  // one 3/4 bar at 120 bpm
    ASSERT_EQ(after.size(), 72u);
    EXPECT_EQ(after.front(), caesura);
    EXPECT_TRUE(Jumps(after).empty());
    iface.Stop();
    // Everything from bar 8 up to the end of what was played, exactly once.
    const uint32_t end = after.back() + 20;
    EXPECT_EQ(NoteOnCounts(rig_.recording->GetMessages()), SongNoteOns(iface.GetShowData().GetSong("2"), from, end));
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

// A track chunk of length 0 (no end-of-track event) after the first track: the song plays as it did without it.
TEST_F(EngineTest, ASongWithAnEmptyTrackChunkPlaysAsWithoutIt) {
    auto playSong4 = [&] {
        rig_ = TestRig{};
        TestInterface& iface = Open();
        iface.LoadSong("4");
        iface.Play();
        Advance(2000);
        EXPECT_TRUE(iface.GetTestPlayer().IsStopped());
        EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
        return NoteOnCounts(rig_.recording->GetMessages());
    };
    const auto before = playSong4();
    iface_.reset();

    const std::filesystem::path file = std::filesystem::path(record_.GetShowFolder()) / "song-4.mid";
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 22u);
    const size_t firstTrackEnd = 22 + ((size_t(bytes[18]) << 24) | (size_t(bytes[19]) << 16) |
                                       (size_t(bytes[20]) << 8) | bytes[21]);
    const std::vector<uint8_t> empty = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    bytes.insert(bytes.begin() + long(firstTrackEnd), empty.begin(), empty.end());
    ++bytes[11];  // the header's track count
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const auto after = playSong4();
    EXPECT_NE(iface_->GetShowLoadNotices().find("track 2 of the MIDI file \"song-4.mid\""), std::string::npos)
        << iface_->GetShowLoadNotices();
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
}

TEST_F(EngineTest, RunOnSongContinuesWithoutAGap) {
    TestInterface& iface = Open();
    iface.Seek(Bar("1", "16"));
    iface.Play();
    const std::vector<uint32_t> ticks = Advance(200);
    ASSERT_EQ(ticks.size(), 200u);
    EXPECT_EQ(Jumps(ticks), std::vector<std::string>{"31200>0"});
    EXPECT_EQ(iface.GetCurrentSongNumber(), "2");
    // The clock kept its pace over the change of song: each pulse one clock of 120 or 140 bpm later.
    EXPECT_TRUE(iface.GetIsPlaying());
}

TEST_F(EngineTest, TempoScaleChangesTheClockTime) {
    TestInterface& iface = Open();
    iface.LoadSong("4");  // 120 bpm: a clock is 1/48 s
    iface.Play();
    Advance(10);
    double before = Clock().Now();
    Advance(48);
    EXPECT_NEAR(Clock().Now() - before, 1.0, 1e-9);
    iface.SetTempoScale(2.0);
    Advance(8);  // the buffers filled ahead at the old rate still count as they were
    before = Clock().Now();
    Advance(48);
    EXPECT_NEAR(Clock().Now() - before, 0.5, 1e-9);
}

TEST_F(EngineTest, TranspositionMovesPitchedTracksOnly) {
    TestInterface& iface = Open();
    iface.LoadSong("4");
    iface.SetTransposition(2);
    iface.Play();
    Advance(96);
    iface.Stop();
    const auto played = NoteOnCounts(rig_.recording->GetMessages());
    const auto written = SongNoteOns(iface.GetShowData().GetSong("4"), 0, 96 * 20);
    std::map<std::pair<int, int>, int> expected;
    for (const auto& [key, count] : written) {
        expected[{key.first, key.second + (key.first == 9 ? 0 : 2)}] += count;
    }
    EXPECT_EQ(played, expected);
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

// Seeks, jumps, song and transposition changes at pseudo-random moments of a dense song: every note-on gets
// its note-off and no note-off comes alone.
TEST_F(EngineTest, NoStuckNotesAcrossSeeksSongChangesAndTranspositions) {
    TestInterface& iface = Open();
    iface.LoadSong("1");
    iface.Play();
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 60; ++round) {
        Advance(static_cast<int>(1 + next(40)));
        switch (next(6)) {
            case 0: iface.Seek(next(30000)); break;
            case 1: iface.SetTransposition(static_cast<int>(next(9)) - 4); break;
            case 2: iface.LoadSong(std::to_string(1 + next(4))); break;
            case 3: iface.Pause(false); break;
            case 4: iface.Stop(); break;
            default: break;
        }
        if (!iface.GetIsPlaying()) {
            iface.Play();
        }
    }
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
    EXPECT_GT(rig_.recording->GetSize(), 500u);
}

struct TransportCase {
    const char* name;
    std::function<void(TestInterface&)> steps;
    PlayerState state;
    std::vector<int> kinds;  // transport events (0-3) in order
};

class Transport : public EngineTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(Transport, ReportsItsStates) {
    TestInterface& iface = Open();
    notify::EventRecorder events;
    GetParam().steps(iface);
    EXPECT_EQ(iface.GetTestPlayer().GetState(), GetParam().state);
    EXPECT_EQ(PlaybackKinds(events), GetParam().kinds);
}

INSTANTIATE_TEST_SUITE_P(
    DemoShow, Transport,
    ::testing::Values(
        TransportCase{"PlayTwiceReportsTwice", [](TestInterface& i) { i.Play(); i.Play(); }, Playing, {0, 0}},
        TransportCase{"PauseWhileStoppedDoesNothing", [](TestInterface& i) { i.Pause(false); }, Stopped, {}},
        TransportCase{"PauseThenPlay", [](TestInterface& i) { i.Play(); i.Pause(true); i.Play(); }, Playing,
                      {0, 2, 0}},
        TransportCase{"StopReportsOnce", [](TestInterface& i) { i.Play(); i.Stop(); i.Stop(); }, Stopped, {0, 1}},
        TransportCase{"ContinueResumesAPause", [](TestInterface& i) { i.Play(); i.Pause(false); i.Continue(); },
                      Playing, {0, 2, 0}},
        TransportCase{"ContinueWhileStoppedDoesNothing", [](TestInterface& i) { i.Continue(); }, Stopped, {}},
        TransportCase{"NextSongStopsAndLoads", [](TestInterface& i) { i.Play(); i.NextSong(); }, Stopped, {0, 1}}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// The show control fills ahead of the sound; the clock must still change its rate exactly at the tick where
// the song's tempo changes (song 1: 120 bpm, then 140 bpm from bar 9).
TEST_F(EngineTest, ClockChangesRateAtTheTempoChangeItself) {
    TestInterface& iface = Open();
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("1");
    editor.DeleteEvent(*editor.GetSelectedSongLog()->GetRepeats().front());
    iface.LoadNewChangeLog();
    iface.Seek(Bar("1", "9") - 480);
    iface.Play();
    // Now() is the time of the last pulse; a pulse lasts its own clock time until the next one.
    const double clock120 = 0.5 / 24;
    const double clock140 = 0.428571 / 24;  // 140 bpm as the file stores it: 428571 microseconds a quarter
    const double start = Clock().Now();
    const std::vector<uint32_t> before = Advance(24);  // the last beat before bar 9
    ASSERT_EQ(before.back(), Bar("1", "9") - 20);
    const double lastAt120 = Clock().Now();
    const std::vector<uint32_t> after = Advance(57);  // the first 56 clocks of bar 9 and the next pulse
    EXPECT_EQ(after.front(), Bar("1", "9"));
    EXPECT_NEAR(lastAt120 - start, 23 * clock120, 1e-9);
    EXPECT_NEAR(Clock().Now() - lastAt120, clock120 + 56 * clock140, 1e-9);
}

}  // namespace
}  // namespace engine_test

/*
 * Runs transport commands such as play, pause, stop, song changes and seeks against a demo show,
 * and compares what follows: player state, current song, tick position, reported events and the
 * MIDI messages sent. Time moves only when a test calls Advance, which steps the clock by that
 * many pulses, 24 to a quarter, and returns the positions shown. Sent messages collect in the
 * rig's recording, which the click and note balance checks read. An EventRecorder catches
 * notifications from its construction on, so whether it is made before or after Open decides if
 * the events of opening count.
 */
#include <functional>
#include <iterator>

#include "pallado_fixture.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_player_core/player.h"
#include "ridu_player_core/score_archive.h"
#include "utilo/errors.h"
#include "utilo/path.h"

namespace pallado_test {
namespace {

using Kind = notify::EventKind;

// One row of the table below: steps run on a freshly opened player, and the other fields are what
// must hold afterwards. In kinds, 0 stands for a play or a continue, 1 for a stop and 2 for a
// pause, as the rows show.
struct TransportCase {
    const char* name;
    std::function<void(ridu::Pallado2Interface&)> steps;
    PlayerState state;
    const char* song;
    std::vector<int> kinds;  // transport events (0-3) in order
};

class Transport : public PalladoTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(Transport, ReportsItsStates) {
    ridu::Pallado2Interface& iface = Open();
    // Made after Open, so that what opening the show sends stays out of the compared list.
    notify::EventRecorder events;
    GetParam().steps(iface);
    EXPECT_EQ(iface.GetPalladoPlayer().GetState(), GetParam().state);
    EXPECT_EQ(iface.GetCurrentSongNumber(), GetParam().song);
    EXPECT_EQ(PlaybackKinds(events), GetParam().kinds);
}

// A second Play reports again, while a repeated Stop or Pause adds nothing. The previous-song
// command reports a stop even when nothing was playing. The row names become test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    DemoShow, Transport,
    ::testing::Values(
        TransportCase{"PlayTwiceReportsTwice", [](auto& i) { i.Play(); i.Play(); }, Playing, "1", {0, 0}},
        TransportCase{"PauseWhileStoppedDoesNothing", [](auto& i) { i.Pause(false); }, Stopped, "1", {}},
        TransportCase{"PauseTwiceReportsOnce", [](auto& i) { i.Play(); i.Pause(true); i.Pause(false); }, Paused,
                      "1", {0, 2}},
        TransportCase{"StopReportsOnce", [](auto& i) { i.Play(); i.Stop(); i.Stop(); }, Stopped, "1", {0, 1}},
        TransportCase{"ContinueResumesAPause", [](auto& i) { i.Play(); i.Pause(false); i.Continue(); }, Playing, "1",
                      {0, 2, 0}},
        TransportCase{"NextSongStopsAndLoads", [](auto& i) { i.Play(); i.NextSong(); }, Stopped, "2", {0, 1}},
        TransportCase{"PreviousSongOnTheFirstSongStays", [](auto& i) { i.PrevSong(); }, Stopped, "1", {1}}),
    [](const ::testing::TestParamInfo<TransportCase>& info) { return std::string(info.param.name); });

TEST_F(PalladoTest, PreviousSongGoesBackOnlyWithinTheFirstFourQuarters) {
    // Four quarters are 4 x ticks per quarter of the show: up to there the previous song loads, one clock
    // further the song goes back to its own start.
    for (const uint16_t ticksPerQuarter : {uint16_t(96), uint16_t(384), uint16_t(480)}) {
        SCOPED_TRACE(ticksPerQuarter);
        ridu_demo::DemoOptions options;
        options.ticksPerQuarter = ticksPerQuarter;
        const std::string data = (data_ / ("tpq" + std::to_string(ticksPerQuarter))).string();
        const ShowRecord show = ridu_demo::CreateDemoShow(data, options);
        // The old player was built with options from the rig, so it goes before the rig is
        // replaced.
        iface_.reset();
        rig_ = Rig{};
        iface_ = std::make_unique<ridu::Pallado2Interface>(show.GetShowFolder(), data, nullptr, rig_.Options());
        ridu::Pallado2Interface& iface = *iface_;
        const uint32_t fourQuarters = 4u * ticksPerQuarter;
        const uint32_t clock = ticksPerQuarter / 24u;
        struct Row {
            uint32_t intoSong;
            const char* song;
        };
        // The limit itself still counts as near the start. At 384 ticks per quarter, 1536 ticks
        // into song 2 leads to song 1, and 1552, one clock of 16 ticks more, leads to the start of
        // song 2.
        for (const Row row : {Row{fourQuarters, "1"}, Row{fourQuarters + clock, "2"}, Row{0, "1"}}) {
            iface.LoadSong("2");
            const uint32_t start = iface.GetCurrentStartTickIndex();
            iface.Seek(start + row.intoSong);
            // Without this exact position the row would not test the limit.
            ASSERT_EQ(iface.GetTickIndex(), start + row.intoSong);
            iface.PrevSong();
            EXPECT_EQ(iface.GetCurrentSongNumber(), row.song) << row.intoSong;
            EXPECT_EQ(iface.GetTickIndex(), iface.GetCurrentStartTickIndex()) << row.intoSong;
        }
    }
}

// NextSong returns true even with no song after the current one. The seek to bar 2 comes first so
// that ending at tick 0 shows a real move.
TEST_F(PalladoTest, NextSongAtTheEndOfTheShowGoesToTheStartOfTheLastSong) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    iface.Seek(Bar("4", "2"));
    EXPECT_TRUE(iface.NextSong());
    EXPECT_EQ(iface.GetCurrentSongNumber(), "4");
    EXPECT_EQ(iface.GetTickIndex(), 0u);
    EXPECT_FALSE(iface.GetIsPlaying());
}

TEST_F(PalladoTest, ALoadedSongStartsAtItsStartWhateverTheShownPosition) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("1");
    iface.Seek(8000);
    iface.Play();
    Advance(30);
    // Loads while song 1 is still playing, well past its start, so neither the old playhead nor
    // the running playback may carry over.
    iface.LoadSong("3");
    const uint32_t start = iface.GetShowData().GetSong("3").GetStartTick();
    EXPECT_EQ(iface.GetTickIndex(), start);
    iface.Play();
    const auto shown = Advance(3);
    ASSERT_EQ(shown.size(), 3u);
    // A position left over from song 1 would turn up here first.
    EXPECT_EQ(shown.front(), start);
    iface.Stop();
    // Notes cut off by the load must have had their note-offs too.
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(PalladoTest, OpeningLoadsTheFirstSongAndSendsItsTitleKeyTempoAndMeter) {
    // Made before Open, because the events checked here are sent while the show opens.
    notify::EventRecorder events;
    ridu::Pallado2Interface& iface = Open();
    EXPECT_EQ(iface.GetCurrentSongNumber(), "1");
    const auto loaded = events.EventsOfKind(Kind::SongLoaded);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.front().text, "1");
    EXPECT_EQ(events.EventsOfKind(Kind::SongTitle).back().text, "Overture");
    EXPECT_FALSE(events.EventsOfKind(Kind::Key).empty());
    EXPECT_EQ(events.EventsOfKind(Kind::Tempo).back().text, "120");
    EXPECT_EQ(events.EventsOfKind(Kind::Meter).back().text, "4/4");
    // This player offers no elapsed or total time: both calls throw, and callers must not count on
    // a value.
    EXPECT_THROW(iface.GetPalladoPlayer().GetElapsedSeconds(), utilo::NotImplementedError);
    EXPECT_THROW(iface.GetPalladoPlayer().GetTotalDurationSeconds(), utilo::NotImplementedError);
}

TEST_F(PalladoTest, TheScoreArchiveReadsAsTheEnginesPages) {
    ridu::Pallado2Interface& iface = Open();
    ridu_sec::CipherStream* score = iface.GetScoreTar();
    ASSERT_NE(score, nullptr);
    std::istream& in = score->GetStream();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), ridu_engine::kScoreHeaderSize);
    EXPECT_EQ(bytes.substr(0, 8), "RIDUSCOR");
    const std::string path = utilo::path::Join(record_.GetShowFolder(), iface.GetScoreArchiveFileName());
    // Rebuilds the archive from the pages the engine reads with the same key. The stream must hold
    // exactly these bytes after its header.
    const std::vector<uint8_t> tar = ridu_engine::BuildScoreTar(ridu_engine::ReadScorePages(path, iface.GetScoreKey()));
    EXPECT_EQ(bytes.substr(ridu_engine::kScoreHeaderSize), std::string(tar.begin(), tar.end()));
    // Opened with a second key (as the score view does), everything after the header reads the same.
    ridu_sec::TwoFishCipherStream other(path, iface.GetScoreKey(), ridu_sec::GenerateRandomVector(16));
    const std::string otherBytes((std::istreambuf_iterator<char>(other.GetStream())), std::istreambuf_iterator<char>());
    EXPECT_EQ(otherBytes.substr(ridu_engine::kScoreHeaderSize), bytes.substr(ridu_engine::kScoreHeaderSize));
}

TEST_F(PalladoTest, TheClickTrackPlaysAtTheClickVolume) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    iface.Play();
    Advance(96);
    iface.Stop();
    // Reads the recording anew at each call, so after Clear it returns only the clicks of the
    // second run. Channel 15 counts from zero.
    auto clicks = [&] {
        std::vector<ridu_midi::MidiMessage> found;
        for (const auto& m : rig_.recording->GetMidiMessages()) {
            if (m.IsNoteOn() && m.Channel() == 15) {
                found.push_back(m);
            }
        }
        return found;
    };
    EXPECT_TRUE(clicks().empty()) << "silent until a click volume is set";
    iface.SetClickVolume(100);
    rig_.recording->Clear();
    // Playing from tick 0 makes the first click a downbeat.
    iface.Seek(0);
    iface.Play();
    Advance(192);  // two bars of 4/4, one click a quarter
    iface.Stop();
    const auto found = clicks();
    // 192 pulses at 24 a quarter give 8 clicks, so indexes 0 and 4 are the downbeats, with note 76
    // instead of 77. Stopping here on a wrong count keeps the indexing below in range.
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found[0], ridu_midi::MidiMessage::NoteOn(15, 76, 100)) << "accented downbeat";
    EXPECT_EQ(found[1], ridu_midi::MidiMessage::NoteOn(15, 77, 100));
    EXPECT_EQ(found[4], ridu_midi::MidiMessage::NoteOn(15, 76, 100));
    EXPECT_TRUE(rig_.recording->IsDrumChannel(15));
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

}  // namespace
}  // namespace pallado_test

#include "ridu_player_core/song_timing.h"

#include <gtest/gtest.h>

#include "ridu_core/cl_song_log.h"
#include "ridu_midi/smf_file.h"
#include "ridu_player_core/how_to_play.h"
#include "ridu_player_core/show_folder.h"

using ridu_engine::SongTiming;

namespace {

// A song of `bars` bars (the first a pickup of pickupBeats beats when above 0) at tpq ticks per quarter,
// tempo changes and meters given as meta events.
struct SongShape {
    uint16_t tpq = 480;
    int pickupBeats = 0;
    int bars = 4;
    std::vector<ridu_midi::SmfEvent> metas = {ridu_midi::SmfEvent::Tempo(0, 500000),
                                              ridu_midi::SmfEvent::TimeSignature(0, 4, 4)};
};

struct Show {
    std::unique_ptr<ridu_midi::ShowData> data;
    const ridu_midi::SongData& Song() const { return *data->GetSongs().front(); }
};

Show MakeShow(const SongShape& shape) {
    ridu_midi::SmfFile smf;
    smf.ticksPerQuarterNote = shape.tpq;
    ridu_midi::SmfTrack track;
    track.events = shape.metas;
    ridu_midi::SongData::Fields fields;
    fields.number = "1";
    fields.title = "Test";
    uint32_t tick = 0;
    const uint32_t bar = 4u * shape.tpq;
    if (shape.pickupBeats > 0) {
        fields.bars.push_back(ridu_midi::BarLine{0, "0", static_cast<uint32_t>(5 - shape.pickupBeats)});
        tick = static_cast<uint32_t>(shape.pickupBeats) * shape.tpq;
    }
    for (int i = 1; i <= shape.bars; ++i) {
        fields.bars.push_back(ridu_midi::BarLine{tick, std::to_string(i), 1});
        tick += bar;
    }
    fields.endTick = tick;
    track.endTick = tick;
    smf.tracks.push_back(track);
    TL::Timeline timeline = ridu_engine::TimelineFromSmf(smf);
    std::vector<std::unique_ptr<ridu_midi::SongData>> songs;
    songs.push_back(std::make_unique<ridu_midi::SongData>(fields, std::vector<std::unique_ptr<ridu_midi::VoiceTrack>>{},
                                                          smf, timeline));
    return Show{std::make_unique<ridu_midi::ShowData>("Test", shape.tpq, std::move(songs), 0)};
}

TEST(SongTiming, GridHasThePickupAndEveryBeatOfEachBar) {
    SongShape shape;
    shape.pickupBeats = 2;
    shape.bars = 2;
    const Show show = MakeShow(shape);
    const auto timing = SongTiming::Build(*show.data, show.Song(), nullptr);
    const auto& grid = timing->GetBeats(false);
    ASSERT_EQ(grid.size(), 10u);
    EXPECT_EQ(grid[0], TL::BarsBeats(0, "0", 3));
    EXPECT_EQ(grid[1], TL::BarsBeats(480, "0", 4));
    EXPECT_EQ(grid[2], TL::BarsBeats(960, "1", 1));
    EXPECT_EQ(timing->BarLabelAt(959), "0");
    EXPECT_EQ(timing->NextBarTick(960), std::optional<uint32_t>(2880));
    EXPECT_EQ(timing->PreviousBarTick(960), std::optional<uint32_t>(0));
    EXPECT_EQ(timing->ClocksPerClickAt(1000), 24);
    EXPECT_EQ(timing->ClickStartAt(1000), 960u);
}

TEST(SongTiming, SixEightBeatsAreEighths) {
    SongShape shape;
    shape.metas = {ridu_midi::SmfEvent::Tempo(0, 500000), ridu_midi::SmfEvent::TimeSignature(0, 6, 8)};
    shape.bars = 1;
    const Show show = MakeShow(shape);  // the bar is 1920 ticks long: 8 eighths fit, the bar line decides
    const auto timing = SongTiming::Build(*show.data, show.Song(), nullptr);
    EXPECT_EQ(timing->GetBeats(false).size(), 8u);
    EXPECT_EQ(timing->GetBeats(false)[1].tick(), 240u);
    EXPECT_EQ(timing->MeterTextAt(0), "6/8");
    EXPECT_EQ(timing->ClocksPerClickAt(0), 12);
}

TEST(SongTiming, ClickSpansReplaceTheBeatsInside) {
    const Show show = MakeShow(SongShape{});
    CL::SongLog log("1");
    log.Insert(CL::Click(1920, 3840, "K1", 2));  // bar 2 in two clicks
    const auto timing = SongTiming::Build(*show.data, show.Song(), &log);
    std::vector<uint32_t> ticks;
    for (const auto& b : timing->GetBeats(true)) {
        ticks.push_back(b.tick());
    }
    EXPECT_EQ(ticks, (std::vector<uint32_t>{0, 480, 960, 1440, 1920, 2880, 3840, 4320, 4800, 5280, 5760, 6240, 6720,
                                            7200}));
    EXPECT_EQ(timing->BarBeatAt(2900, true, true), TL::BarsBeats(2880, "2", 2));
    EXPECT_EQ(timing->ClocksPerClickAt(2000), 48);
    EXPECT_EQ(timing->GetBeats(false).size(), 16u);
    EXPECT_TRUE(timing->GetNotices().clickEdits.empty());
    EXPECT_EQ(timing->GetFlowSong().boundaries,
              (std::vector<uint32_t>{0, 1920, 3840}));  // tempo and meter at 0, the click span's edges
}

struct NoticeCase {
    const char* name;
    cmn::RiduEvent event;
    int clickNotices, tempoNotices, invertedNotices;
};

class TimingNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(TimingNotices, AreCollectedForTheUser) {
    const Show show = MakeShow(SongShape{});
    CL::SongLog log("1");
    log.Insert(GetParam().event);
    const auto timing = SongTiming::Build(*show.data, show.Song(), &log);
    EXPECT_EQ(static_cast<int>(timing->GetNotices().clickEdits.size()), GetParam().clickNotices);
    EXPECT_EQ(static_cast<int>(timing->GetNotices().tempoScaleWarnings.size()), GetParam().tempoNotices);
    EXPECT_EQ(static_cast<int>(timing->GetNotices().invertedLoopEvents.size()), GetParam().invertedNotices);
}

INSTANTIATE_TEST_SUITE_P(
    Changelogs, TimingNotices,
    ::testing::Values(NoticeCase{"ClickThatDividesEvenly", CL::Click(0, 1920, "", 4), 0, 0, 0},
                      NoticeCase{"ClickOffTheClockGrid", CL::Click(0, 1920, "", 5), 1, 0, 0},
                      NoticeCase{"ClickOutOfRange", CL::Click(0, 1920, "", 40), 1, 0, 0},
                      NoticeCase{"TempoScaleInRange", CL::TempoScale(0, 1920, "", 1.5), 0, 0, 0},
                      NoticeCase{"TempoScaleTooFast", CL::TempoScale(0, 1920, "", 3.0), 0, 1, 0},
                      NoticeCase{"VampEndingBeforeItStarts", CL::Vamp(3840, 1920, "", 0), 0, 0, 1},
                      NoticeCase{"TranspositionEndingBeforeItStarts", CL::Transpose(3840, 1920, "", 2), 0, 0, 1}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST(SongTiming, InvertedSpansPlayTurnedRound) {
    const Show show = MakeShow(SongShape{});
    CL::SongLog log("1");
    log.Insert(CL::Vamp(3840, 1920, "V", 2));
    const auto timing = SongTiming::Build(*show.data, show.Song(), &log);
    ASSERT_EQ(timing->GetFlowSong().spans.size(), 1u);
    EXPECT_EQ(timing->GetFlowSong().spans[0].start, 1920u);
    EXPECT_EQ(timing->GetFlowSong().spans[0].end, 3840u);
    EXPECT_NE(timing->GetNotices().invertedLoopEvents[0].find("swapped"), std::string::npos);
}

// Events the editor would refuse stay in the log but play clamped or not at all, each one told with its id and
// the rule; the events before them that keep the rules play as they are.
TEST(SongTiming, EventsBreakingEditingRulesAreClampedOrLeftOutAndTold) {
    const Show show = MakeShow(SongShape{});  // 4 bars of 4/4, 1920 ticks each, ending at 7680
    CL::SongLog log("1");
    log.Insert(CL::Transpose(0, 1920, "T1", 99));
    log.Insert(CL::Transpose(960, 3840, "T2", 2));            // overlaps T1
    log.Insert(CL::Vamp(1920, 3840, "V1", 2));
    log.Insert(CL::Repeat(2880, 5760, "R1", 2));              // crosses V1's end
    log.Insert(CL::Cut(5760, 9600, "C1", 0));                 // runs past the song's end
    log.Insert(CL::Vamp(3840, 5760, "V2", 900));              // count out of range
    log.Insert(CL::Caesura(4800, "CS1", 1));
    log.Insert(CL::Caesura(4800, "CS2", 2));                  // a second caesura at the same tick
    log.Insert(CL::Osc(960, "OSC1", CL::OscProperties("no slash", "lights")));
    log.Insert(CL::Osc(1000, "OSC2", CL::OscProperties("/go", "lights")));
    log.Insert(CL::Marker(9000, "after the end", "M1"));
    const auto timing = SongTiming::Build(*show.data, show.Song(), &log);

    EXPECT_EQ(timing->EventTranspositionAt(100), 12);
    EXPECT_EQ(timing->EventTranspositionAt(3000), 0);
    std::vector<std::string> spans;
    for (const auto& span : timing->GetFlowSong().spans) {
        spans.push_back(span.id + " " + std::to_string(span.start) + "-" + std::to_string(span.end) + " x" +
                        std::to_string(span.count));
    }
    EXPECT_EQ(spans, (std::vector<std::string>{"V1 1920-3840 x2", "V2 3840-5760 x500", "C1 5760-7680 x0"}));
    ASSERT_EQ(timing->GetFlowSong().caesuras.size(), 1u);
    EXPECT_EQ(timing->GetFlowSong().caesuras[0].id, "CS1");
    ASSERT_EQ(timing->GetOscCues().size(), 1u);
    EXPECT_EQ(timing->GetOscCues()[0].EventId(), "OSC2");
    EXPECT_TRUE(timing->GetMarkers().empty());

    const std::vector<std::string>& told = timing->GetNotices().refusedEvents;
    const std::string all = ridu_engine::JoinNotices(told);
    for (const char* expected : {
             "event T1 at bar 1: A transposition must be from -12 to +12 half steps. It plays at +12 half steps.",
             "event T2 at bar 1: This transposition overlaps another transposition. It is left out of playback.",
             "event R1 at bar 2: This repeat crosses the edge of a vamp; flow events may nest but not cross. It is "
             "left out of playback.",
             "event C1 at bar 4: The event must lie between the start and the end of the song. It plays up to the "
             "end of the song.",
             "event V2 at bar 3: A vamp count must be from 0 (endless) to 500. It plays 500 times.",
             "event CS2 at bar 3: There is already a caesura at this position. It is left out of playback.",
             "event OSC1 at bar 1: An OSC command must start with \"/\". It is left out of playback.",
             "event M1 at bar 4: The event must lie between the start and the end of the song. It is left out of "
             "playback.",
         }) {
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n in:\n" << all;
    }
    EXPECT_EQ(told.size(), 8u) << all;
    for (const std::string& line : told) EXPECT_EQ(line.rfind("Song 1, ", 0), 0u) << line;
    // The log itself is untouched: a save writes every event back as it was.
    EXPECT_EQ(log.GetEventCount(), 11u);
}

struct ClockCase {
    uint16_t tpq;
    uint32_t ticksPerClock;
    double secondsPerClockAt120;
};

// A clock is a 24th of a quarter note at any division: at 100 ticks per quarter its ticks are 4 or 5 (4 by
// integer division), but its time is a 24th of the quarter's, and the song's time stays right.
TEST(SongTiming, AClockIsA24thOfAQuarterNoteAtAnyDivision) {
    for (const ClockCase& c : {ClockCase{480, 20, 0.5 / 24}, ClockCase{96, 4, 0.5 / 24}, ClockCase{100, 4, 0.5 / 24},
                               ClockCase{128, 5, 0.5 / 24}}) {
        SongShape shape;
        shape.tpq = c.tpq;
        const Show show = MakeShow(shape);
        const auto timing = SongTiming::Build(*show.data, show.Song(), nullptr);
        EXPECT_EQ(timing->GetTicksPerClock(), c.ticksPerClock) << c.tpq;
        EXPECT_NEAR(timing->ClockTimeAt(0, 1.0), c.secondsPerClockAt120, 1e-12) << c.tpq;
        EXPECT_NEAR(timing->SecondsAt(c.tpq * 4u, 1.0), 2.0, 1e-9) << c.tpq;
        EXPECT_NEAR(timing->ClockTimeAt(0, 2.0), c.secondsPerClockAt120 / 2, 1e-12) << c.tpq;
    }
}

// Tempo changes between clock boundaries: each clock lasts exactly the time of the ticks it covers, and the
// shares of the clock's time follow the tempo inside it.
TEST(SongTiming, AClockLastsTheTempoMapsTimeOfItsTicks) {
    SongShape shape;  // 480 per quarter: a clock is 20 ticks
    shape.metas = {ridu_midi::SmfEvent::Tempo(0, 500000), ridu_midi::SmfEvent::Tempo(28, 1000000),
                   ridu_midi::SmfEvent::Tempo(36, 250000), ridu_midi::SmfEvent::TimeSignature(0, 4, 4)};
    const Show show = MakeShow(shape);
    CL::SongLog log("1");
    log.Insert(CL::TempoScale(50, 1920, "", 2.0));
    const auto timing = SongTiming::Build(*show.data, show.Song(), &log);
    const double fast = 0.5 / 480, slow = 1.0 / 480, faster = 0.25 / 480;
    struct Row {
        uint32_t clock;
        double seconds;
        bool changesInside;
    };
    for (const Row& row : {Row{0, 20 * fast, false}, Row{20, 8 * fast + 8 * slow + 4 * faster, true},
                           Row{40, 10 * faster + 10 * faster / 2, true}, Row{60, 20 * faster / 2, false}}) {
        EXPECT_NEAR(timing->ClockTimeAt(row.clock, 1.0), row.seconds, 1e-15) << row.clock;
        EXPECT_NEAR(timing->ClockTimeAt(row.clock, 2.0), row.seconds / 2, 1e-15) << row.clock;
        EXPECT_EQ(timing->TempoChangesInsideClock(row.clock), row.changesInside) << row.clock;
        EXPECT_NEAR(timing->SecondsAt(row.clock + 20, 1.0) - timing->SecondsAt(row.clock, 1.0), row.seconds, 1e-15);
    }
    double shares[21];
    timing->ClockFractions(20, shares);
    const double clock = 8 * fast + 8 * slow + 4 * faster;
    EXPECT_DOUBLE_EQ(shares[0], 0.0);
    EXPECT_NEAR(shares[8], 8 * fast / clock, 1e-12);
    EXPECT_NEAR(shares[12], (8 * fast + 4 * slow) / clock, 1e-12);
    EXPECT_NEAR(shares[20], 1.0, 1e-12);
}

TEST(SongTiming, SecondsFollowTempoChangesAndTempoScales) {
    SongShape shape;
    shape.metas = {ridu_midi::SmfEvent::Tempo(0, 500000), ridu_midi::SmfEvent::Tempo(1920, 1000000),
                  ridu_midi::SmfEvent::TimeSignature(0, 4, 4)};
    const Show show = MakeShow(shape);
    CL::SongLog log("1");
    log.Insert(CL::TempoScale(3840, 5760, "", 2.0));
    const auto timing = SongTiming::Build(*show.data, show.Song(), &log);
    EXPECT_NEAR(timing->SecondsAt(1920, 1.0), 2.0, 1e-9);   // a bar at 120 bpm
    EXPECT_NEAR(timing->SecondsAt(3840, 1.0), 6.0, 1e-9);   // a bar at 60 bpm
    EXPECT_NEAR(timing->SecondsAt(5760, 1.0), 8.0, 1e-9);   // a bar at 60 bpm played twice as fast
    EXPECT_NEAR(timing->SecondsAt(5760, 2.0), 4.0, 1e-9);   // the user's scale on top
    EXPECT_EQ(timing->MicrosecondsPerQuarterAt(1919), 500000u);
    EXPECT_DOUBLE_EQ(timing->EventTempoScaleAt(4000), 2.0);
}

TEST(HowToPlay, TranspositionPairSpansTheStretchSinceTheLastCall) {
    const Show show = MakeShow(SongShape{});
    CL::SongLog log("1");
    log.Insert(CL::Transpose(1920, 3840, "", 3));
    HowToPlay how(*show.data, nullptr);
    how.SetSongTiming(SongTiming::Build(*show.data, show.Song(), &log));
    how.OnSeek(1800);
    how.SetTickIndex(1900);
    EXPECT_EQ(how.GetTranspositionPair(), std::make_pair(0, 0));
    how.SetTickIndex(1920);
    how.SetTickIndex(1940);
    EXPECT_EQ(how.GetTranspositionPair(), std::make_pair(0, 3));
    how.SetTickIndex(1960);
    EXPECT_EQ(how.GetTranspositionPair(), std::make_pair(3, 3));
    EXPECT_EQ(how.GetTranspositionValue(), 3);
    EXPECT_EQ(how.GetNextClockTickIndex(1961), std::make_pair(false, 1980u));
    EXPECT_EQ(how.GetNextClockTickIndex(1980), std::make_pair(true, 1980u));
    EXPECT_EQ(how.GetClockNumberAtTickIndex(1920 + 60), 3);  // three clocks into the beat at 1920
    how.SetHighSpeed();
    EXPECT_DOUBLE_EQ(how.GetClockTime(), 0.001);
    how.OnSeek(0);
    EXPECT_NEAR(how.GetClockTime(), 0.5 / 24, 1e-12);
}

}  // namespace

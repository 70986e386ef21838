#include "ridu_player_core/song_timing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ridu_core/cl_editor.h"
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
             "event V2 at bar 3: A vamp count must be from 0 (endless) to 500. It plays 501\u00D7.",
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

// What playback makes of a song's flow, transpositions, tempo scales, clicks, caesuras and cues, as text.
std::vector<std::string> Played(const SongTiming& timing) {
    std::vector<std::string> played;
    for (const auto& span : timing.GetFlowSong().spans) {
        played.push_back("flow " + span.id + " " + std::to_string(span.start) + "-" + std::to_string(span.end) + " x" +
                         std::to_string(span.count));
    }
    for (const auto& c : timing.GetFlowSong().caesuras) played.push_back("caesura " + c.id + " " + std::to_string(c.tick));
    for (uint32_t tick = 0; tick < 7680; tick += 240) {
        played.push_back(std::to_string(tick) + ": " + std::to_string(timing.EventTranspositionAt(tick)) + " " +
                         std::to_string(timing.EventTempoScaleAt(tick)) + " " +
                         std::to_string(timing.ClocksPerClickAt(tick)));
    }
    for (const auto& cue : timing.GetOscCues()) played.push_back("osc " + cue.EventId());
    for (const auto& cue : timing.GetSfxCues()) {
        played.push_back("sfx " + cue.EventId() + " " + std::to_string(cue.sfx_properties().volume));
    }
    for (const auto& cue : timing.GetAmbientCues()) played.push_back("ambient " + cue.EventId());
    for (const auto& m : timing.GetMarkers()) played.push_back("marker " + m.id);
    return played;
}

// The editable log is made to hold what plays: each rule-breaking event as playback takes it, or not at all.
// The notices stay those of the log as it was, nothing else in the log changes, playback is the same from
// either log, and a mended log (as a save writes it) mends to itself.
TEST(SongTiming, AMendedLogHoldsWhatPlays) {
    const Show show = MakeShow(SongShape{});  // 4 bars of 4/4, 1920 ticks each, ending at 7680
    CL::SfxProperties quiet;
    quiet.effectId = "door";
    quiet.volume = -2.0f;  // below 0: brought into range
    CL::SfxProperties none;
    CL::SongLog log("1");
    log.Insert(CL::Transpose(0, 1920, "T1", 99));              // clamped to +12
    log.Insert(CL::Transpose(960, 3840, "T2", 2));             // overlaps T1: left out
    log.Insert(CL::Vamp(1920, 3840, "V1", 2));
    log.Insert(CL::Repeat(2880, 5760, "R1", 2));               // crosses V1's end: left out
    log.Insert(CL::Cut(5760, 9600, "C1", 0));                  // runs past the end: cut there
    log.Insert(CL::Vamp(7680, 6720, "V3", 1));                 // reversed: turned round
    log.Insert(CL::Vamp(3840, 5760, "V2", 900));               // count clamped to 500
    log.Insert(CL::Fermata(960, 960, "S1", 0));                // no length: left out
    log.Insert(CL::TempoScale(0, 1920, "TS1", 3.0));           // 200%
    log.Insert(CL::TempoScale(960, 2880, "TS2", 1.5));         // overlaps TS1: left out
    log.Insert(CL::Click(1920, 3840, "K1", 40));               // 32 clicks
    log.Insert(CL::Caesura(4800, "CS1", 1));
    log.Insert(CL::Caesura(4800, "CS2", 2));                   // a second caesura at the tick: left out
    log.Insert(CL::Osc(960, "OSC1", CL::OscProperties("no slash", "lights")));  // left out
    log.Insert(CL::Osc(1000, "OSC2", CL::OscProperties("/go", "lights")));
    log.Insert(CL::Sfx(1200, "FX1", quiet));                   // volume brought to 0
    log.Insert(CL::Sfx(1300, "FX2", none));                    // no effect: left out
    log.Insert(CL::Marker(9000, "after the end", "M1"));       // left out
    log.Insert(CL::Marker(100, "fine", "M2"));
    const CL::SongLog original = log;
    const auto raw = SongTiming::Build(*show.data, show.Song(), &original);

    const ridu_engine::TimingNotices notices = ridu_engine::MendSongLogForEditing(*show.data, show.Song(), log);

    std::vector<std::string> kept;
    for (const cmn::RiduEvent* e : log.GetAllEvents()) {
        kept.push_back(e->EventId() + " " + std::to_string(e->start()) + "-" + std::to_string(e->end()) + " " +
                       std::to_string(e->int_value()) + " " + std::to_string(e->float_value()));
    }
    EXPECT_EQ(kept, (std::vector<std::string>{
                        "T1 0-1920 12 0.000000", "TS1 0-1920 0 2.000000", "M2 100-0 0 0.000000",
                        "OSC2 1000-0 0 0.000000", "FX1 1200-0 0 0.000000", "V1 1920-3840 2 0.000000",
                        "K1 1920-3840 32 0.000000", "V2 3840-5760 500 0.000000", "CS1 4800-0 1 0.000000",
                        "C1 5760-7680 0 0.000000", "V3 6720-7680 1 0.000000"}))
        << ridu_engine::JoinNotices(notices.refusedEvents);
    EXPECT_EQ(log.FindById("FX1").at(0)->sfx_properties().volume, 0.0f);
    EXPECT_TRUE(CL::FindRuleBreaks(log, CL::SongBounds{0, 7680}).empty());

    // The notices are the raw log's.
    EXPECT_EQ(notices.tempoScaleWarnings, raw->GetNotices().tempoScaleWarnings);
    EXPECT_EQ(notices.clickEdits, raw->GetNotices().clickEdits);
    EXPECT_EQ(notices.invertedLoopEvents, raw->GetNotices().invertedLoopEvents);
    EXPECT_EQ(notices.refusedEvents, raw->GetNotices().refusedEvents);
    const std::string refused = ridu_engine::JoinNotices(notices.refusedEvents);
    for (const char* told : {"event TS2 at bar 1: This tempo scale overlaps another tempo scale. It is left out of "
                             "playback.",
                             "event S1 at bar 1: The end must come after the start. It is left out of playback."}) {
        EXPECT_NE(refused.find(told), std::string::npos) << told << "\n in:\n" << refused;
    }

    // What plays is the same from either log.
    const auto mended = SongTiming::Build(*show.data, show.Song(), &log);
    EXPECT_EQ(Played(*mended), Played(*raw));
    EXPECT_TRUE(mended->GetNotices().refusedEvents.empty());
    EXPECT_TRUE(mended->GetNotices().tempoScaleWarnings.empty());

    // A clean log is left alone.
    const CL::SongLog clean = log;
    const ridu_engine::TimingNotices again = ridu_engine::MendSongLogForEditing(*show.data, show.Song(), log);
    EXPECT_TRUE(log == clean);
    EXPECT_TRUE(again.refusedEvents.empty() && again.tempoScaleWarnings.empty() &&
                again.invertedLoopEvents.empty());
}

// An event that breaks a second rule once playback's fix is applied (a clamped value that also overlaps, a
// reversed ambient effect) is left out too, with one more line naming that rule.
TEST(SongTiming, AnEventStillBreakingARuleAfterItsFixIsLeftOut) {
    const Show show = MakeShow(SongShape{});
    CL::SfxProperties effect;
    effect.effectId = "rain";
    CL::SongLog log("1");
    log.Insert(CL::Transpose(1000, 2000, "T4", 1));
    log.Insert(CL::Transpose(1500, 2500, "T3", -40));      // its value, and it overlaps T4
    log.Insert(CL::SfxAmbient(3000, 2000, "AMB1", effect));  // playback does not turn it round
    const ridu_engine::TimingNotices notices = ridu_engine::MendSongLogForEditing(*show.data, show.Song(), log);
    ASSERT_EQ(log.GetEventCount(), 1u);
    EXPECT_EQ(log.GetAllEvents().front()->EventId(), "T4");
    const std::string refused = ridu_engine::JoinNotices(notices.refusedEvents);
    for (const char* told : {"Song 1, event T3 at bar 1: This transposition overlaps another transposition. It is "
                             "left out of playback.",
                             "Song 1, event AMB1 at bar 2: The end must come after the start. It is left out of "
                             "playback."}) {
        EXPECT_NE(refused.find(told), std::string::npos) << told << "\n in:\n" << refused;
    }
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

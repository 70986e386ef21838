/*
 * Plays the demo songs on the rig's manual clock and checks position, time and notes. Advance
 * moves the clock by a number of pulses and returns the ticks shown, Jumps lists the breaks in
 * such a series, and Balance tells whether each note-on got its note-off. Expected notes come from
 * the song data itself, by way of SongNoteOns and TempoMapSeconds. Balance is checked after
 * playback has stopped, since notes still sounding before that have no note-off yet.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "pallado_fixture.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_midi/smf_file.h"
#include "ridu_player_core/player.h"

namespace pallado_test {
namespace {

using Kind = notify::EventKind;
using Counts = std::map<std::pair<int, int>, int>;

// Keyed by channel and note number, without times. Two results are equal when the same notes were
// struck equally often, whatever the order.
Counts NoteOnCounts(const std::vector<ridu_midi::RecordedMidiMessage>& messages) {
    Counts counts;
    for (const auto& m : messages) {
        if (m.message.IsNoteOn()) {
            ++counts[{m.message.Channel(), m.message.Data1()}];
        }
    }
    return counts;
}

// The song's note-ons in [from, to) on the channels that are not muted.
Counts SongNoteOns(const ridu_midi::SongData& song, uint32_t from, uint32_t to, const std::set<int>& muted) {
    Counts counts;
    for (const auto& track : song.GetSmf().tracks) {
        for (const auto& e : track.events) {
            // The end is exclusive, so a note at tick `to` belongs to the next range and isn't
            // counted twice when ranges meet.
            if (e.kind == ridu_midi::SmfEvent::Kind::Channel && e.message.IsNoteOn() && e.tick >= from &&
                e.tick < to && muted.count(e.message.Channel()) == 0) {
                ++counts[{e.message.Channel(), e.message.Data1()}];
            }
        }
    }
    return counts;
}

constexpr int kVocal = 3;

TEST_F(PalladoTest, CaesuraStopsPausedAndResumesWithNoNoteLostOrDoubled) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    const uint32_t from = Bar("2", "8");
    const uint32_t caesura = Bar("2", "9");
    iface.Seek(from);
    notify::EventRecorder events;
    iface.Play();
    // Far more pulses than bar 8 has; the list ends early because playback pauses.
    const std::vector<uint32_t> before = Advance(500);
    ASSERT_TRUE(iface.GetIsPaused());
    // A pulse covers 20 ticks, so the last one shown is one step before the caesura, whose own
    // tick waits for the resume.
    EXPECT_EQ(before.back(), caesura - 20);
    const auto flow = events.EventsOfKind(Kind::StatusFlowControl);
    ASSERT_FALSE(flow.empty());
    EXPECT_EQ(flow.back().text, "Caesura");
    EXPECT_EQ(events.EventsOfKind(Kind::PlaybackPaused).size(), 1u);
    EXPECT_EQ(Clock().Pulse(1), 0) << "the clock stays stopped while paused";

    iface.Play();
    ASSERT_TRUE(iface.GetIsPlaying());
    const std::vector<uint32_t> after = Advance(72);
    ASSERT_EQ(after.size(), 72u);
    EXPECT_EQ(after.front(), caesura);
    EXPECT_TRUE(Jumps(after).empty());
    iface.Stop();
    // The last pulse covers the 20 ticks from its own on. 72 pulses from the caesura reach caesura
    // + 1420, so the range ends at caesura + 1440.
    const uint32_t end = after.back() + 20;
    // The recording has not been cleared, so it spans both sides of the pause. Equal counts mean
    // that no note near the caesura was dropped, or struck again on resuming.
    EXPECT_EQ(NoteOnCounts(rig_.recording->GetMessages()),
              SongNoteOns(iface.GetShowData().GetSong("2"), from, end, {kVocal}));
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(PalladoTest, ResumingAfterACaesuraCountsInItsClicks) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "9") - 100);
    iface.Play();
    Advance(50);
    ASSERT_TRUE(iface.GetIsPaused());
    // Taken while paused, so the difference below measures the resume alone.
    const double stoppedAt = Clock().Now();
    iface.Play();
    // The count-in passes without a shown pulse: this one Advance covers it and returns the first
    // pulse after the caesura.
    ASSERT_EQ(Advance(1).size(), 1u);
    // One click of count-in (a quarter at 120 bpm: 0.5 s) before the first pulse after the caesura.
    EXPECT_NEAR(Clock().Now() - stoppedAt, 0.5, 1e-6);
}

TEST_F(PalladoTest, RunOnSongFollowsWithoutAGap) {
    ridu::Pallado2Interface& iface = Open();
    iface.Seek(Bar("1", "16"));
    iface.Play();
    std::vector<double> times;
    std::vector<uint32_t> ticks;
    // One pulse at a time, so that the clock can be read at each of them.
    for (int i = 0; i < 200; ++i) {
        const auto one = Advance(1);
        ASSERT_EQ(one.size(), 1u) << "pulse " << i;
        ticks.push_back(one.front());
        times.push_back(Clock().Now());
    }
    // The single break is the step from song 1's last pulse at 31200 to tick 0 of song 2.
    EXPECT_EQ(Jumps(ticks), std::vector<std::string>{"31200>0"});
    EXPECT_EQ(iface.GetCurrentSongNumber(), "2");
    // Seconds per MIDI clock at 24 clocks a quarter: about 0.0179 at 140 bpm and 0.025 at 100 bpm.
    const double clockAt140 = 60.0 / 140 / 24;
    const double clockAt100 = 60.0 / 100 / 24;
    for (size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        // Each step must lie between the two tempos' clock lengths. A pulse missing at the change
        // of song would make a step of at least 0.0357 s, well over the upper limit.
        EXPECT_GE(gap, clockAt140 - 1e-6) << "pulse " << i;
        EXPECT_LE(gap, clockAt100 + 1e-6) << "pulse " << i;
    }
    // Song 2 plays at its own tempo once it has begun.
    EXPECT_NEAR(times.back() - times[times.size() - 2], clockAt100, 1e-6);
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(PalladoTest, TheSongsLastNotesEndAndPlayAfterTheEndStartsAgain) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    const uint32_t end = iface.GetShowData().GetSong("4").GetPlaybackEndTick();
    // 400 ticks are 20 pulses, so the 100 below run past the end and the song stops by itself.
    iface.Seek(end - 400);
    notify::EventRecorder events;
    iface.Play();
    Advance(100);
    EXPECT_TRUE(iface.IsStopped());
    EXPECT_EQ(events.EventsOfKind(Kind::PlaybackStopped).size(), 1u);
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();

    iface.Play();
    const auto again = Advance(3);
    ASSERT_EQ(again.size(), 3u);
    // Play after the end goes back to the current start position instead of staying at the end.
    EXPECT_EQ(again.front(), iface.GetCurrentStartTickIndex());
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

// Seconds from tick 0 to tick by the song's own tempo events (500,000 µs per quarter before the first).
double TempoMapSeconds(const ridu_midi::SmfFile& smf, uint32_t tick) {
    // Tempo events are gathered from all tracks, because the file may hold them in any one.
    std::vector<std::pair<uint32_t, uint32_t>> tempos;
    for (const auto& track : smf.tracks) {
        for (const auto& e : track.events) {
            if (e.kind == ridu_midi::SmfEvent::Kind::Meta && e.metaType == ridu_midi::smf_meta::kTempo &&
                e.data.size() == 3) {
                // The three bytes are microseconds per quarter, highest byte first: 07 A1 20 gives
                // 500,000.
                tempos.emplace_back(e.tick, (uint32_t(e.data[0]) << 16) | (uint32_t(e.data[1]) << 8) | e.data[2]);
            }
        }
    }
    // Stable, so of several tempos at one tick the last one in file order takes effect: the
    // earlier ones last 0 ticks and add no time.
    std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    double seconds = 0;
    uint32_t at = 0;
    uint32_t perQuarter = 500000;
    for (const auto& [t, value] : tempos) {
        // The list is sorted, so no later entry matters either; a tempo at the tick itself affects
        // just the time after it.
        if (t >= tick) {
            break;
        }
        // Adds the stretch played at the old tempo before changing over. With 480 ticks per
        // quarter, 480 ticks at 500,000 make 0.5 s.
        seconds += double(t - at) * perQuarter / 1e6 / smf.ticksPerQuarterNote;
        at = t;
        perQuarter = value;
    }
    return seconds + double(tick - at) * perQuarter / 1e6 / smf.ticksPerQuarterNote;
}

// The last bar of song 4 slows down with tempo events between the MIDI clocks, and the piano rolls its chords
// in steps that also fall between clocks: every note still starts at its time on the tempo map.
TEST_F(PalladoTest, EveryNotePlaysAtItsTempoMapTimeThroughARitardando) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    const ridu_midi::SongData& song = iface.GetShowData().GetSong("4");
    const ridu_midi::SmfFile& smf = song.GetSmf();
    const uint32_t from = Bar("4", "4");
    const uint32_t end = song.GetPlaybackEndTick();
    std::map<std::pair<int, int>, std::vector<double>> expected;  // by channel and note, in time order
    size_t offClock = 0;
    for (const auto& track : smf.tracks) {
        for (const auto& e : track.events) {
            if (e.kind == ridu_midi::SmfEvent::Kind::Channel && e.message.IsNoteOn() && e.tick >= from &&
                e.tick < end && e.message.Channel() != kVocal) {
                // Times count from bar 4, where playback starts, so the tempo events before it
                // cancel out.
                expected[{e.message.Channel(), e.message.Data1()}].push_back(TempoMapSeconds(smf, e.tick) -
                                                                              TempoMapSeconds(smf, from));
                offClock += e.tick % 20 != 0 ? 1 : 0;
            } else if (e.kind == ridu_midi::SmfEvent::Kind::Meta && e.metaType == ridu_midi::smf_meta::kTempo &&
                       e.tick > from) {
                offClock += e.tick % 20 != 0 ? 1 : 0;
            }
        }
    }
    // Without enough events off the 20-tick grid, a player that rounds notes to the clock would
    // pass as well.
    ASSERT_GT(offClock, 20u) << "the fixture needs events between clocks";
    for (auto& [key, times] : expected) {
        // Several tracks may strike the same note on one channel, so times gathered track by track
        // are put in order first.
        std::sort(times.begin(), times.end());
    }

    iface.Seek(from);
    const double start = Clock().Now();
    iface.Play();
    Advance(1000);
    ASSERT_TRUE(iface.IsStopped());
    double worst = 0;
    size_t checked = 0;
    double firstPulse = -1;
    for (const auto& m : rig_.recording->GetMessages()) {
        if (!m.message.IsNoteOn()) {
            continue;
        }
        // For a key that is not expected, operator[] creates an empty list, which the next check
        // reports.
        auto& queue = expected[{m.message.Channel(), m.message.Data1()}];
        ASSERT_FALSE(queue.empty()) << "an unexpected note " << int(m.message.Data1());
        // The first note fixes which clock time corresponds to bar 4, so a delay before the first
        // pulse doesn't count as an error. The other notes are measured against it.
        if (firstPulse < 0) {
            firstPulse = m.time - queue.front();
            EXPECT_GE(firstPulse, start);
        }
        worst = std::max(worst, std::fabs(m.time - firstPulse - queue.front()));
        // Taken off once matched, so the n-th strike of a note is compared with its n-th expected
        // time, and what is left at the end did not play.
        queue.erase(queue.begin());
        ++checked;
    }
    for (const auto& [key, times] : expected) {
        EXPECT_TRUE(times.empty()) << "note " << key.second << " on channel " << key.first << " did not play";
    }
    EXPECT_GT(checked, 20u);
    RecordProperty("largest_error_ns", std::to_string(std::lround(worst * 1e9)));
    EXPECT_LT(worst, 1e-6) << "the largest distance from the tempo map's time, seconds";
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(PalladoTest, SeekWhilePlayingPlaysTheNewPositionAtOnce) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    iface.Play();
    Advance(30);
    // Marks where the messages after the seek begin, including those that Seek itself sends.
    const size_t sentBefore = rig_.recording->GetSize();
    iface.Seek(Bar("4", "3"));
    const auto shown = Advance(5);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.front(), Bar("4", "3"));
    EXPECT_TRUE(Jumps(shown).empty());
    // Every note struck after the seek belongs to bar 3 or later.
    const auto messages = rig_.recording->GetMessages();
    const Counts early = SongNoteOns(iface.GetShowData().GetSong("4"), 0, Bar("4", "3"), {});
    // The 5 pulses below cover 5 * 20 = 100 ticks from bar 3, so a note struck after the seek must
    // be among these.
    const Counts late = SongNoteOns(iface.GetShowData().GetSong("4"), Bar("4", "3"), Bar("4", "3") + 100, {kVocal});
    std::vector<ridu_midi::RecordedMidiMessage> afterSeek(messages.begin() + static_cast<long>(sentBefore),
                                                          messages.end());
    for (const auto& [key, count] : NoteOnCounts(afterSeek)) {
        EXPECT_TRUE(late.count(key)) << "channel " << key.first << " note " << key.second;
    }
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(PalladoTest, StopThenPlayStartsFromTheShownPositionWithFreshBuffers) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    iface.Play();
    const auto first = Advance(40);
    iface.Stop();
    const uint32_t stoppedAt = iface.GetTickIndex();
    EXPECT_EQ(stoppedAt, first.back());
    iface.Play();
    const auto second = Advance(10);
    ASSERT_EQ(second.size(), 10u);
    // The last pulse shown before the stop is shown again; playback doesn't go on 20 ticks later.
    EXPECT_EQ(second.front(), stoppedAt);
    EXPECT_TRUE(Jumps(second).empty());
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(PalladoTest, SeekingOntoACaesuraWhilePlayingPausesThere) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "5"));
    iface.Play();
    Advance(10);
    // Created after the first pulses, so the one pause counted below comes from the seek.
    notify::EventRecorder events;
    iface.Seek(Bar("2", "9"));
    // No pulse is needed in between: the seek itself has to pause on landing at the caesura.
    EXPECT_TRUE(iface.GetIsPaused());
    EXPECT_EQ(events.EventsOfKind(Kind::PlaybackPaused).size(), 1u);
    iface.Play();
    const auto shown = Advance(10);
    ASSERT_EQ(shown.size(), 10u);
    // Play goes on from the caesura and doesn't pause at it a second time.
    EXPECT_EQ(shown.front(), Bar("2", "9"));
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

// Random seeks, jumps, song changes, transpositions, mutes, solos and program changes while playing: every
// note-on gets its note-off and no note-off comes alone.
TEST_F(PalladoTest, NoStuckNotesWhateverTheUserDoes) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("1");
    iface.Play();
    // A fixed seed gives the same series of actions in each run, so a failure can be repeated.
    uint32_t seed = 4242;
    // A linear congruential generator that relies on unsigned overflow wrapping. The low 8 bits
    // are dropped because they repeat after short periods. The result lies in 0 to n - 1, and n
    // must not be 0.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const std::vector<uint16_t> tracks = {0, 1, 2, 3, 9};
    for (int round = 0; round < 80; ++round) {
        Advance(static_cast<int>(1 + next(40)));
        const uint16_t track = tracks[next(static_cast<uint32_t>(tracks.size()))];
        switch (next(10)) {
            case 0: iface.Seek(next(30000)); break;
            // Gives -4 to 4. The cast comes before the subtraction, since in unsigned arithmetic 0
            // - 4 would wrap to a huge number.
            case 1: iface.SetTransposition(static_cast<int>(next(9)) - 4); break;
            case 2: iface.LoadSong(std::to_string(1 + next(4))); break;
            case 3: iface.Pause(false); break;
            case 4: iface.Stop(); break;
            case 5: iface.SetTrackIsMuted(track, !iface.GetTrackIsMuted(track)); break;
            case 6: iface.SetTrackProgramId(track, static_cast<uint8_t>(next(128))); break;
            case 7: iface.NextSong(); break;
            case 8: iface.PrevSong(); break;
            default: iface.FlowControlExit(); break;
        }
        // Pauses, stops, caesuras and song ends all leave the player standing, so it is started
        // again for the next action to meet running playback.
        if (!iface.GetIsPlaying()) {
            iface.Play();
        }
    }
    // Stopping must end the notes still sounding; until then the balance would be open.
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
    // A player that sent almost nothing would be balanced too, so a minimum number of messages is
    // required.
    EXPECT_GT(rig_.recording->GetSize(), 500u);
}

}  // namespace
}  // namespace pallado_test

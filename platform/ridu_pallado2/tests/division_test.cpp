// Songs whose ticks per quarter 24 does not divide (128, 100) play as exactly as those it divides (480, 96):
// the clock pulses 24 times per quarter note, a conducted beat releases one quarter, and a cut on a bar line
// jumps on the bar line.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "demo_show/demo_show.h"
#include "pallado_fixture.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/ridu_event.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_player_core/show_manifest.h"
#include "utilo/path.h"

namespace pallado_test {
namespace {

using ridu_midi::MidiMessage;
using ridu_midi::SmfEvent;

constexpr int kBars = 8;
constexpr uint8_t kQuarterNote = 60;  // channel 0, on every quarter note
// Bar 1 has no such note, so the values run from 82 for bar 2 to 88 for bar 8, clear of
// kQuarterNote on the same channel.
constexpr uint8_t kBeforeBar = 80;    // channel 0, one tick before each bar line: 80 + the bar it leads into
// Seven ticks fall between two clock pulses at the four tested divisions, for example between 4
// and 8 at 96, so this note shows whether timing finer than a pulse is kept.
constexpr uint8_t kOffGrid = 40;      // channel 1, seven ticks after every quarter note

// A one-song show at tpq ticks per quarter: 4/4 at 120 bpm, 8 bars, bar b at 4 × tpq × (b - 1).
ShowRecord CreateShow(const std::string& dataFolder, uint16_t tpq) {
    ridu_demo::DemoOptions options;
    // Starts without edits, so the bars play straight through unless a test adds its own event.
    options.withChangelog = false;
    const ShowRecord record = ridu_demo::CreateDemoShow(dataFolder, options);
    const std::string folder = record.GetShowFolder();
    const uint32_t bar = 4u * tpq;
    const uint32_t end = kBars * bar;

    ridu_midi::SmfFile smf;
    smf.ticksPerQuarterNote = tpq;
    ridu_midi::SmfTrack conductor;
    conductor.events = {SmfEvent::Tempo(0, 500000), SmfEvent::TimeSignature(0, 4, 4)};
    conductor.endTick = end;
    ridu_midi::SmfTrack piano;
    ridu_midi::SmfTrack bass;
    piano.events.push_back(SmfEvent::Channel(0, MidiMessage::ProgramChange(0, 0)));
    bass.events.push_back(SmfEvent::Channel(0, MidiMessage::ProgramChange(1, 32)));
    for (uint32_t quarter = 0; quarter < 4u * kBars; ++quarter) {
        const uint32_t tick = quarter * tpq;
        // Bar 1 is left out, which also keeps tick - 1 from wrapping below zero. At tpq 100,
        // quarter 8 gives note 83 at tick 799 and its note-off on the bar line at 800.
        if (quarter % 4 == 0 && quarter > 0) {
            const uint8_t note = uint8_t(kBeforeBar + quarter / 4 + 1);
            piano.events.push_back(SmfEvent::Channel(tick - 1, MidiMessage::NoteOn(0, note, 90)));
            piano.events.push_back(SmfEvent::Channel(tick, MidiMessage::NoteOff(0, note)));
        }
        piano.events.push_back(SmfEvent::Channel(tick, MidiMessage::NoteOn(0, kQuarterNote, 90)));
        piano.events.push_back(SmfEvent::Channel(tick + tpq / 4, MidiMessage::NoteOff(0, kQuarterNote)));
        bass.events.push_back(SmfEvent::Channel(tick + 7, MidiMessage::NoteOn(1, kOffGrid, 90)));
        bass.events.push_back(SmfEvent::Channel(tick + 10, MidiMessage::NoteOff(1, kOffGrid)));
    }
    piano.endTick = end;
    bass.endTick = end;
    smf.tracks = {conductor, piano, bass};
    ridu_midi::WriteSmfFile(utilo::path::Join(folder, "division.mid"), smf);

    ridu_engine::ManifestSong song;
    song.number = "1";
    song.title = "Division";
    song.midiFile = "division.mid";
    song.endTick = end;
    for (int b = 0; b < kBars; ++b) {
        // Bar names count from 1 while b counts from 0: at tpq 128, b = 2 makes bar "3" at tick
        // 1024, the same tick as BarTick(3).
        song.bars.push_back(ridu_midi::BarLine{uint32_t(b) * bar, std::to_string(b + 1), 1});
    }
    song.pages.push_back(ridu_midi::PageStart{1, 0});
    song.tracks = {ridu_engine::ManifestTrack{0, "Piano", 0}, ridu_engine::ManifestTrack{1, "Bass", 32}};
    ridu_engine::ShowManifest manifest = ridu_demo::DemoManifest();
    manifest.ticksPerQuarter = tpq;
    manifest.songs = {song};
    // Replaces the demo show's manifest. The stream is a temporary, so it is flushed and closed at
    // the end of this statement, before a player opens the folder.
    std::ofstream(utilo::path::Join(folder, ridu_engine::kManifestFileName), std::ios::binary | std::ios::trunc)
        << ridu_engine::WriteShowManifest(manifest);
    return record;
}

class Division : public PalladoTest, public ::testing::WithParamInterface<uint16_t> {
protected:
    uint16_t Tpq() const { return GetParam(); }
    uint32_t BarTick(int bar) const { return uint32_t(bar - 1) * 4u * Tpq(); }
    ridu::Pallado2Interface& OpenDivision() {
        const std::string data = (data_ / "division").string();
        const ShowRecord show = CreateShow(data, Tpq());
        // The player goes before the rig it was built from is replaced; the new rig then gives the
        // recording a fresh start.
        iface_.reset();
        rig_ = Rig{};
        iface_ = std::make_unique<ridu::Pallado2Interface>(show.GetShowFolder(), data, nullptr, rig_.Options());
        return *iface_;
    }
    // The note-ons sent: (channel, note) -> hand-over times in seconds.
    std::map<std::pair<int, int>, std::vector<double>> NoteOns() const {
        std::map<std::pair<int, int>, std::vector<double>> times;
        for (const auto& m : rig_.recording->GetMessages()) {
            if (m.message.IsNoteOn()) {
                times[{m.message.Channel(), m.message.Data1()}].push_back(m.time);
            }
        }
        return times;
    }
};

TEST_P(Division, TheClockPulses24TimesAQuarterAndEveryNoteIsOnTime) {
    ridu::Pallado2Interface& iface = OpenDivision();
    iface.Play();
    const double clockTime = 0.5 / 24;
    std::vector<uint32_t> shown;
    // Twelve quarters, or three bars. UpdateOnce() follows each pulse so that GetTickIndex() reads
    // the position of that pulse.
    for (int pulse = 0; pulse < 24 * 12; ++pulse) {
        ASSERT_EQ(Clock().Pulse(1), 1);
        EXPECT_NEAR(Clock().GetCurrentClockTime(), clockTime, 1e-12) << "pulse " << pulse;
        iface.UpdateOnce();
        shown.push_back(iface.GetTickIndex());
    }
    iface.Stop();
    // Each quarter note is 24 pulses on, whatever the division.
    for (uint32_t quarter = 0; quarter < 12; ++quarter) {
        EXPECT_EQ(shown[quarter * 24], quarter * Tpq()) << quarter;
    }
    // Every note at its tick's time from the first one: 0.5 s per quarter note.
    const auto noteOns = NoteOns();
    // Only differences between hand-over times are compared, counted from the first quarter note,
    // which is at tick 0.
    const double origin = noteOns.at({0, kQuarterNote}).front();
    const double perTick = 0.5 / Tpq();
    ASSERT_GE(noteOns.at({0, kQuarterNote}).size(), 12u);
    for (size_t q = 0; q < 12; ++q) {
        EXPECT_NEAR(noteOns.at({0, kQuarterNote})[q] - origin, q * Tpq() * perTick, 1e-9) << q;
        EXPECT_NEAR(noteOns.at({1, kOffGrid})[q] - origin, (q * Tpq() + 7) * perTick, 1e-9) << q;
    }
    for (int bar = 2; bar <= 3; ++bar) {
        const auto& before = noteOns.at({0, kBeforeBar + bar});
        ASSERT_EQ(before.size(), 1u);
        // At tpq 100 a tick lasts 0.005 s, so the note before bar 2, at tick 399, is due 1.995 s
        // after the origin, between two pulses.
        EXPECT_NEAR(before.front() - origin, (BarTick(bar) - 1) * perTick, 1e-9) << bar;
    }
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_P(Division, AConductedBeatReleasesOneQuarterNote) {
    ridu::Pallado2Interface& iface = OpenDivision();
    const ridu_midi::MidiEndPoint source = rig_.input->AddSource("Conductor");
    iface.SetMidiSource(0);
    iface.LearnMidiCommand(Interface::kCommandConductBeat);
    auto beat = [&] { rig_.input->Inject(source, MidiMessage::NoteOn(0, 60, 100)); };
    // Teaches the command; the beats that release pulses come after Play().
    beat();
    iface.Play();
    for (uint32_t quarter = 0; quarter < 6; ++quarter) {
        beat();
        std::vector<uint32_t> shown;
        // The bound of 100 ends the loop if the clock fails to wait; a single beat should give 24.
        while (shown.size() < 100 && Clock().Pulse(1) == 1) {
            iface.UpdateOnce();
            shown.push_back(iface.GetTickIndex());
        }
        ASSERT_EQ(shown.size(), 24u) << "beat " << quarter;
        EXPECT_EQ(shown.front(), quarter * Tpq()) << "beat " << quarter;
    }
    iface.Stop();
}

TEST_P(Division, ACutOnBarLinesJumpsOnTheBarLines) {
    ridu::Pallado2Interface& iface = OpenDivision();
    iface.GetChangeLogEditor()->SelectSongLogForEditing("1");
    // The event goes into the log selected above, and LoadNewChangeLog() brings it to the player
    // before the seek and Play().
    ASSERT_NE(iface.GetChangeLogEditor()->AddEvent(CL::Cut(BarTick(3), BarTick(5), "", 0)), nullptr);
    iface.LoadNewChangeLog();
    iface.Seek(BarTick(2));
    iface.Play();
    std::vector<uint32_t> shown;
    // Eight quarters: the four of bar 2, then the four of bar 5, as bars 3 and 4 are cut.
    for (int pulse = 0; pulse < 24 * 8; ++pulse) {
        ASSERT_EQ(Clock().Pulse(1), 1);
        iface.UpdateOnce();
        shown.push_back(iface.GetTickIndex());
    }
    iface.Stop();
    // Bar 2 plays to its end, then bar 5 from its first tick.
    std::vector<uint32_t> jumps;
    for (size_t i = 1; i < shown.size(); ++i) {
        // Ticks are whole numbers, so at tpq 100 the normal steps vary between 4 and 5; the added
        // 1 allows for that. A step back is tested on its own, so the unsigned difference is taken
        // only when it cannot wrap.
        if (shown[i] < shown[i - 1] || shown[i] - shown[i - 1] > Tpq() / 24 + 1) {
            jumps.push_back(shown[i - 1]);
            jumps.push_back(shown[i]);
        }
    }
    // At tpq 96 the last pulse before bar 3, at 768, is 764, and bar 5 starts at 1536, so the list
    // is 764, 1536.
    EXPECT_EQ(jumps, (std::vector<uint32_t>{ridu_midi::ClockGrid(Tpq()).RoundDown(BarTick(3) - 1), BarTick(5)}));
    const auto noteOns = NoteOns();
    // count() on the map is 1 once the note has been sent at all, however often that was.
    EXPECT_EQ(noteOns.count({0, kBeforeBar + 3}), 1u) << "the note one tick before the cut plays";
    EXPECT_EQ(noteOns.count({0, kBeforeBar + 4}), 0u) << "the cut bars do not";
    EXPECT_EQ(noteOns.count({0, kBeforeBar + 5}), 0u) << "nor the note one tick before the cut's target";
    EXPECT_EQ(noteOns.count({0, kBeforeBar + 6}), 1u);
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

// One pulse is 20 ticks at 480 and 4 at 96, but 5 1/3 at 128 and 4 1/6 at 100. The last argument
// ends each test's name with the division instead of an index.
INSTANTIATE_TEST_SUITE_P(TicksPerQuarter, Division,
                         ::testing::Values(uint16_t(480), uint16_t(96), uint16_t(128), uint16_t(100)),
                         [](const ::testing::TestParamInfo<uint16_t>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace pallado_test

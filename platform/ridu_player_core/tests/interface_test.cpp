/*
 * Runs the whole player against a generated demo show, with a manual clock and a recording output
 * in place of real devices. A test opens the interface, gives it commands, moves the clock with
 * Advance and then checks positions, recorded messages, notifications or files on disk. In the
 * demo songs a quarter note has 480 ticks and a clock is 20 ticks, so a 4/4 bar lasts 96 clocks.
 * Fades, sound effect cues and the display's polling run on threads of their own, so those tests
 * wait on conditions or deadlines. Notification callbacks and the show directory are shared by the
 * whole process, which is why tests remove their callbacks and some check that a failed open
 * leaves none.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "engine_fixture.h"
#include "ridu_player_core/sfx_cue_thread.h"
#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_errors.h"
#include "ridu_core/directories.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/fake_midi_input.h"
#include "ridu_player_core/changelog_files.h"
#include "ridu_player_core/gui_update.h"
#include "ridu_player_core/status_names.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/song_order.h"
#include "ridu_security/cipher.h"
#include "ridu_security/sha256.h"
#include "ridu_security/show_key_file.h"

namespace engine_test {
namespace {

using Kind = notify::EventKind;

// Keeps the events' order, so comparing the result checks their number, texts and order at once.
std::vector<std::string> Texts(const std::vector<notify::RecordedEvent>& events) {
    std::vector<std::string> texts;
    for (const auto& e : events) {
        texts.push_back(e.text);
    }
    return texts;
}

// Song 1 has a pickup of one beat and sixteen 4/4 bars: 480 + 16 * 1920 = 31200 ticks and 1 + 16 *
// 4 = 65 beats. No song is loaded first, so the queries without a song number also show that a
// freshly opened player stands in song 1.
TEST_F(EngineTest, SongQueriesAnswerFromTheShowAndItsChangelog) {
    TestInterface& iface = Open();
    const auto names = iface.GetSongNamesBySongNumber();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.at("2"), "Opening Number");
    EXPECT_EQ(iface.GetSongLength("1"), 31200);
    EXPECT_EQ(iface.GetSongStartTickIndex("3"), 1440);
    EXPECT_EQ(iface.GetSongAudioStartTick("1"), 0u);
    // The audio may end before the song does, but not before its last beat, which starts at 30720.
    EXPECT_LE(iface.GetSongAudioEndTick("1"), 31200u);
    EXPECT_GT(iface.GetSongAudioEndTick("1"), 30720u);
    EXPECT_EQ(iface.GetAttacca("1"), 1);
    EXPECT_EQ(iface.GetAttacca("2"), 0);
    EXPECT_EQ(iface.GetMinStartTickIndex(), 0u);
    EXPECT_THROW(iface.GetSongLength("9"), std::out_of_range);

    // A number with a leading zero is accepted and mapped to the show's own spelling, which the
    // other queries use.
    EXPECT_TRUE(iface.SongExists("01"));
    EXPECT_EQ(iface.GetActualSongNumber("01"), "1");
    EXPECT_EQ(iface.GetActualSongNumber("3"), "3");
    EXPECT_FALSE(iface.SongExists("9"));
    EXPECT_THROW(iface.GetActualSongNumber("9"), std::out_of_range);

    // Bars and beats: the pickup's one beat is beat 4; a 4/4 bar has four.
    const auto beats = iface.GetBarsBeats("1", false);
    ASSERT_EQ(beats.size(), 65u);
    EXPECT_EQ(beats[0], TL::BarsBeats(0, "0", 4));
    EXPECT_EQ(beats[2], TL::BarsBeats(960, "1", 2));
    // Eight bars of four beats and eight of three.
    EXPECT_EQ(iface.GetBarsBeats("2").size(), 8u * 4 + 8u * 3);

    struct Row {
        uint32_t tick;
        bool atOrBefore;
        TL::BarsBeats expected;
    };
    // Without atOrBefore the nearest beat wins: 500 goes back to 480, 900 goes on to 960. With it,
    // 959 still belongs to the beat at 480, although 960 is one tick away. A tick past the end
    // gives the last beat.
    for (const Row& row : {Row{500, false, TL::BarsBeats(480, "1", 1)}, Row{900, false, TL::BarsBeats(960, "1", 2)},
                           Row{959, true, TL::BarsBeats(480, "1", 1)}, Row{0, false, TL::BarsBeats(0, "0", 4)},
                           Row{40000, false, TL::BarsBeats(30720, "16", 4)}}) {
        EXPECT_EQ(iface.GetBarBeatByTick(row.tick, true, row.atOrBefore), row.expected) << row.tick;
    }
    EXPECT_EQ(iface.GetBarBeatLeftByTick(959), TL::BarsBeats(480, "1", 1));
    EXPECT_EQ(iface.GetBarString(2500), "2");
    // The shift must stay short of the next beat: 960 - 480 - 1 = 479. The last beat has no beat
    // after it, and the answer is 0.
    EXPECT_EQ(iface.GetAvailableShiftAfterBarBeat(480, true), 479u);
    EXPECT_EQ(iface.GetAvailableShiftAfterBarBeat(30720, true), 0u);
    EXPECT_EQ(iface.GetClickValues(480, 2400), (std::vector<int>{1, 2, 3, 4, 6, 8, 12, 16, 24, 32}));
    // A range whose end lies before its start gives no values rather than an error.
    EXPECT_TRUE(iface.GetClickValues(2400, 480).empty());
    EXPECT_EQ(iface.GetTimeline().GetTempos().size(), 2u);

    const auto markers = iface.GetMarkers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->value(), "A");
    EXPECT_EQ(markers[1]->start(), Bar("1", "9"));

    using Page = std::pair<std::string, uint32_t>;
    // Page numbers run through the whole show, not per song: song 1 holds pages 1 and 2, the
    // second from bar 9, and song 2 begins on page 3. Pages 0 and 8 lie just outside the range and
    // throw.
    EXPECT_EQ(iface.LookupPage(1), Page("1", 0));
    EXPECT_EQ(iface.LookupPage(2), Page("1", Bar("1", "9")));
    EXPECT_EQ(iface.LookupPage(3), Page("2", 0));
    EXPECT_EQ(iface.LookupPage(7), Page("4", 0));
    EXPECT_THROW(iface.LookupPage(0), std::out_of_range);
    EXPECT_THROW(iface.LookupPage(8), std::out_of_range);
}

TEST_F(EngineTest, ChangelogNetworksPathsAndKeysAreReachable) {
    TestInterface& iface = Open();
    ASSERT_NE(iface.GetChangeLogEditor(), nullptr);
    EXPECT_EQ(iface.GetLogVersion(), "1.0");
    EXPECT_EQ(iface.GetChangelogFilename(), ridu_demo::kDemoChangelogFileName);
    EXPECT_EQ(iface.GetTempoScaleWarnings(), "");
    EXPECT_EQ(iface.GetModifiedClickEditLog(), "");
    EXPECT_EQ(iface.GetInvertedLoopEventDescription(), "");
    EXPECT_EQ(iface.GetInvertedLoopEventCount(), 0);

    const auto panel = iface.GetChangeLogPanelEvents();  // song 1: the repeat and the bell cue; markers are left out
    ASSERT_EQ(panel.size(), 2u);
    EXPECT_EQ(panel[0]->code(), codes::kRepeat);
    // The editor works on a selected song, which is set apart from the song the player has loaded;
    // GetSongLog is checked only after this selection.
    iface.GetChangeLogEditor()->SelectSongLogForEditing("2");
    ASSERT_NE(iface.GetSongLog(), nullptr);
    EXPECT_EQ(iface.GetSongLog()->GetVamps().size(), 1u);
    EXPECT_EQ(iface.GetChangeLogSoundEffects().size(), 2u);  // the knock and the bell

    ASSERT_EQ(iface.GetNetworks().size(), 1u);
    EXPECT_EQ(iface.GetNetwork(ridu_demo::kDemoNetworkId).IpAddress(), "127.0.0.1");
    EXPECT_THROW(iface.GetNetwork("nowhere"), std::out_of_range);
    const size_t demoPaths = iface.GetOutputPathMap().size();
    EXPECT_EQ(demoPaths, 2u);  // "Stage Left" and "Lobby"
    const CL::OutputPath stage("p1", "Stage left", "", "");
    iface.onAddOutputhPath(stage);
    // The same id again replaces the entry instead of adding one, so the map grows by one in all.
    // The removal below then works by id too, since the object passed still has the old name.
    iface.onAddOutputhPath(CL::OutputPath("p1", "Stage right", "", ""));
    ASSERT_EQ(iface.GetOutputPathMap().size(), demoPaths + 1);
    EXPECT_EQ(iface.GetOutputPathMap().at("p1").name, "Stage right");
    iface.onRemoveOutputhPath(stage);
    EXPECT_EQ(iface.GetOutputPathMap().size(), demoPaths);

    // The key file is read again here, independently of the player, to compare what the player
    // hands out with what is on disk.
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record_.GetKeyFilePath());
    EXPECT_EQ(iface.GetScoreKey(), keys.first);
    EXPECT_EQ(iface.GetScoreArchiveFileName(), ridu_demo::kDemoScoreArchiveName);
    EXPECT_EQ(iface.GetShowDirectory(), std::filesystem::path(record_.GetShowFolder()));
    const std::string code = ridu_demo::kDemoDirectorCode;  // the demo record has one
    EXPECT_EQ(iface.GetDirectorData(), ridu::core::DataVector(code.begin(), code.end()));
    EXPECT_EQ(iface.GetScoreTar(), nullptr);
}

// Saves two versions, closes the player and opens it again, so the marker can only come back from
// the file. Switching to the demo's own changelog afterwards takes the marker away without another
// LoadSong.
TEST_F(EngineTest, SavedChangelogIsTheNewestAtTheNextOpen) {
    {
        TestInterface& iface = Open();
        iface.GetChangeLogEditor()->SelectSongLogForEditing("4");
        iface.GetChangeLogEditor()->AddEvent(CL::Marker(Bar("4", "2"), "Bow", ""));
        EXPECT_EQ(iface.SaveChangelog(1, 1), "changes-1.1.logdata");
        EXPECT_EQ(iface.GetLogVersion(), "1.1");
        EXPECT_EQ(iface.SaveChangelog(1, 10), "changes-1.10.logdata");
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(record_.GetShowFolder()) / "changes-1.10.logdata"));
        // Closing the first player here makes the next open start from what was written to the
        // folder.
        iface_.reset();
    }
    TestInterface& again = Open();
    EXPECT_EQ(again.GetChangelogFilename(), "changes-1.10.logdata");  // 1.10 after 1.9 and 1.1, by number
    EXPECT_EQ(again.GetLogVersion(), "1.10");
    // GetMarkers answers for the loaded song, and the marker was added to song 4.
    again.LoadSong("4");
    ASSERT_EQ(again.GetMarkers().size(), 1u);
    EXPECT_EQ(again.GetMarkers()[0]->value(), "Bow");

    again.SetChangelogFilename(ridu_demo::kDemoChangelogFileName);
    EXPECT_EQ(again.GetLogVersion(), "1.0");
    EXPECT_TRUE(again.GetMarkers().empty());
}

// Attacca 2 takes a song out of the running order in both directions: from 2 the next song is 4,
// and from 4 the previous one is 2. No changelog reload is needed for this. NextSong returns false
// when there was a song to go to and true at the end of the show.
TEST_F(EngineTest, AttaccaEditsSteerSongNavigationAtOnce) {
    TestInterface& iface = Open();
    iface.LoadSong("2");
    iface.SetAttacca("3", 2);  // skipped
    EXPECT_EQ(iface.GetAttacca("3"), 2);
    EXPECT_FALSE(iface.NextSong());
    EXPECT_EQ(iface.GetCurrentSongNumber(), "4");
    iface.PrevSong();
    EXPECT_EQ(iface.GetCurrentSongNumber(), "2");
    // The last song: NextSong reports the end of the show and goes to tick 0.
    iface.LoadSong("4");
    iface.Seek(Bar("4", "2"));
    EXPECT_TRUE(iface.NextSong());
    EXPECT_EQ(iface.GetCurrentSongNumber(), "4");
    EXPECT_EQ(iface.GetTickIndex(), 0u);
}

// One bar into song 2, at tick 1920, the command still goes to the song before. One clock later,
// at 1940, it only returns to the start of song 2. In the first song there is nothing before, so
// it stays there.
TEST_F(EngineTest, PreviousSongGoesBackOnlyNearTheStart) {
    TestInterface& iface = Open();
    struct Row {
        uint32_t offset;
        const char* song;
        uint32_t tick;
    };
    for (const Row& row : {Row{1920, "1", 0}, Row{1940, "2", 0}}) {
        iface.LoadSong("2");
        iface.Seek(row.offset);
        iface.PrevSong();
        EXPECT_EQ(iface.GetCurrentSongNumber(), row.song) << row.offset;
        EXPECT_EQ(iface.GetTickIndex(), row.tick) << row.offset;
    }
    iface.LoadSong("1");
    iface.PrevSong();
    EXPECT_EQ(iface.GetCurrentSongNumber(), "1");
}

TEST_F(EngineTest, PositionCommandsFollowBarsAndMarkers) {
    TestInterface& iface = Open();
    EXPECT_TRUE(iface.SeekToBar("9"));
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "9"));
    EXPECT_TRUE(iface.SeekToBar("05"));
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "5"));
    // A bar that does not exist is answered with false, and the position stays where it was.
    EXPECT_FALSE(iface.SeekToBar("99"));
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "5"));

    iface.SeekLeft();  // marker A
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "1"));
    iface.SeekLeft();  // no marker before: the song's start
    EXPECT_EQ(iface.GetTickIndex(), 0u);
    iface.SeekRight();
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "1"));
    iface.SeekRight();
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "9"));
    iface.SeekRight();  // none after: no seek
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "9"));

    iface.SeekToNextMeasure();
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "10"));
    // From inside a bar the command first goes to that bar's own start, as here from 500 ticks
    // into bar 10; from a bar line it goes to the bar before.
    iface.Seek(Bar("1", "10") + 500);
    iface.SeekToPreviousMeasure();
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "10"));
    iface.SeekToPreviousMeasure();
    EXPECT_EQ(iface.GetTickIndex(), Bar("1", "9"));

    iface.LoadSongAtTime("3", Bar("3", "4"));
    EXPECT_EQ(iface.GetCurrentSongNumber(), "3");
    EXPECT_EQ(iface.GetTickIndex(), Bar("3", "4"));
    EXPECT_EQ(iface.GetCurrentStartTickIndex(), 1440u);
    // The failed load must not disturb the loaded song, which the next line checks.
    EXPECT_THROW(iface.LoadSong("9"), std::out_of_range);
    EXPECT_EQ(iface.GetCurrentSongNumber(), "3");
}

// The volume is one value seen through several scales. -6 dB is 10^(-6/20) = 0.501187 on the
// default scale, and the full linear volume of 1.0 reads as 127 on the MIDI scale.
TEST_F(EngineTest, VolumeDeviceAndCommandTables) {
    TestInterface& iface = Open();
    iface.SetVolume(0.5);
    EXPECT_DOUBLE_EQ(iface.GetVolume(), 0.5);
    iface.SetVolume(-6.0, ridu_audio::VolumeType::Decibels);
    EXPECT_NEAR(iface.GetVolume(), 0.501187, 1e-6);
    EXPECT_NEAR(iface.GetVolume(ridu_audio::VolumeType::Decibels), -6.0, 1e-9);
    iface.SetVolume(1.0, ridu_audio::VolumeType::Linear);
    EXPECT_DOUBLE_EQ(iface.GetVolume(ridu_audio::VolumeType::Midi), 127.0);
    iface.SetOutputDeviceUid("pulse:headphones");
    EXPECT_EQ(iface.GetOutputDeviceUid(), "pulse:headphones");

    const auto commands = iface.GetCommandNames();
    ASSERT_EQ(commands.size(), 7u);
    EXPECT_EQ(commands.at(6), "Conduct Beat");
    EXPECT_EQ(iface.GetAllowedCommandStatuses(), (std::vector<int>{0x80, 0x90, 0xB0, 0xC0}));
    // The look-up uses at(), so a status allowed for commands but absent from the name table fails
    // the test by throwing.
    for (int status : iface.GetAllowedCommandStatuses()) {
        EXPECT_FALSE(std_midi::sb::status_names.at(status).empty());
    }
}

// The recorder is created after the open, so it holds only what the load and the later commands
// send. The first block checks the statuses of a loaded song, the second those after a seek, the
// third those after a change of tempo scale and transposition.
TEST_F(EngineTest, StatusEventsDescribeThePositionShown) {
    TestInterface& iface = Open();
    notify::EventRecorder events;
    iface.LoadSong("1");
    iface.UpdateOnce();
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::SongLoaded)), std::vector<std::string>{"1"});
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::SongTitle)), std::vector<std::string>{"Overture"});
    // The pickup counts as bar 0, and its single beat is the fourth of the bar.
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::BarBeat)), std::vector<std::string>{"0000:04"});
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::Key)), std::vector<std::string>{"C"});
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::Tempo)), std::vector<std::string>{"120"});
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::Meter)), std::vector<std::string>{"4/4"});
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::TempoScale)), std::vector<std::string>{"1.00"});
    ASSERT_EQ(events.EventsOfKind(Kind::PageNum).size(), 1u);
    EXPECT_EQ(events.EventsOfKind(Kind::PageNum)[0].value, 1);

    events.Clear();
    iface.Seek(Bar("1", "9"));  // marker B, page 2, 140 bpm in G
    // EventsOfKind loses the order between different kinds, so the kinds are collected from the
    // full list to see which event came first.
    const auto kinds = [&] {
        std::vector<int> k;
        for (const auto& e : events.Events()) {
            k.push_back(e.kind);
        }
        return k;
    }();
    EXPECT_EQ(events.EventsOfKind(Kind::Playhead).at(0).value, static_cast<int>(Bar("1", "9")));
    EXPECT_EQ(events.EventsOfKind(Kind::Marker).at(0).value, static_cast<int>(Bar("1", "9")));
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::BarBeat)), std::vector<std::string>{"0009:01"});
    EXPECT_EQ(events.EventsOfKind(Kind::PageNum).at(0).value, 2);
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::Key)), std::vector<std::string>{"G"});
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::Tempo)), std::vector<std::string>{"140"});
    // Playhead first, then markers, then the statuses.
    EXPECT_EQ(kinds.front(), static_cast<int>(Kind::Playhead));

    events.Clear();
    iface.SetTempoScale(1.5);
    iface.SetTransposition(-3);
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::TempoScale)), std::vector<std::string>{"1.50"});
    // The tempo shown includes the scale: 140 * 1.5 = 210.
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::Tempo)), std::vector<std::string>{"210"});
    ASSERT_EQ(events.EventsOfKind(Kind::Transposition).size(), 1u);
    EXPECT_EQ(events.EventsOfKind(Kind::Transposition)[0].value, -3);
}

TEST_F(EngineTest, StatusTextsGoOutOncePerChangeOfTheirText) {
    TestInterface& iface = Open();
    notify::EventRecorder events;
    iface.LoadSong("1");  // 120 bpm
    iface.UpdateOnce();

    // A tempo scale that moves the value but not its two-decimal text (or the rounded tempo) sends nothing.
    struct Row {
        double scale;
        std::vector<std::string> tempoScale;
        std::vector<std::string> tempo;
    };
    // The scale is compared as text with two decimals, the tempo as a whole number. 1.004 gives
    // "1.00" and 120.48, shown as 120, so nothing is sent. 1.006 gives "1.01" and 120.72, shown as
    // 121, so both go out. The same 1.006 again sends nothing. The rows build on each other and
    // must keep their order.
    const Row rows[] = {
        {1.001, {}, {}},
        {1.004, {}, {}},
        {1.006, {"1.01"}, {"121"}},
        {1.006, {}, {}},
        {1.5, {"1.50"}, {"180"}},
        {1.0, {"1.00"}, {"120"}},
    };
    for (const Row& row : rows) {
        events.Clear();
        iface.SetTempoScale(row.scale);
        iface.UpdateOnce();
        EXPECT_EQ(Texts(events.EventsOfKind(Kind::TempoScale)), row.tempoScale) << row.scale;
        EXPECT_EQ(Texts(events.EventsOfKind(Kind::Tempo)), row.tempo) << row.scale;
    }

    // Playing, the display is polled at every clock: each beat's text goes out once, the rest never again.
    events.Clear();
    iface.Play();
    // 120 clocks are 2400 ticks, exactly up to bar 2, whose text is not yet due. The pickup's
    // "0000:04" went out before the recorder was cleared, so only the four beats of bar 1 remain.
    Advance(24 * 5);  // the pickup beat and bar 1
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::BarBeat)),
              (std::vector<std::string>{"0001:01", "0001:02", "0001:03", "0001:04"}));
    EXPECT_TRUE(events.EventsOfKind(Kind::TempoScale).empty());
    EXPECT_TRUE(events.EventsOfKind(Kind::Tempo).empty());
    EXPECT_TRUE(events.EventsOfKind(Kind::Meter).empty());

    // After a reset every status goes out again, unchanged or not.
    events.Clear();
    // Reset makes the updater forget what it last sent; without it UpdateOnce would stay silent
    // here, as nothing has changed since the last poll.
    iface.GetTestPlayer().GetGuiUpdate().Reset();
    iface.UpdateOnce();
    EXPECT_EQ(events.EventsOfKind(Kind::BarBeat).size(), 1u);
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::TempoScale)), std::vector<std::string>{"1.00"});
    EXPECT_EQ(Texts(events.EventsOfKind(Kind::Tempo)), std::vector<std::string>{"120"});
}

// The display polls many times after the marker is passed, yet one event is expected. 60 clocks
// cover 1200 ticks, beyond marker A at 480 and far from marker B at bar 9.
TEST_F(EngineTest, MarkersPassedWhilePlayingAreReportedOnceEach) {
    TestInterface& iface = Open();
    notify::EventRecorder events;
    iface.Play();
    Advance(60);  // past bar 1 (marker A at 480) and into bar 2
    const auto markers = events.EventsOfKind(Kind::Marker);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(markers[0].value), Bar("1", "1"));
}

// The vamp of song 2 runs from 0 to 3840, so after 20 clocks, at about tick 400, playback is
// inside it. Asking for the exit turns the vamp display off within the next 10 clocks, long before
// the end of the vamp is reached.
TEST_F(EngineTest, VampStatusAndExitAreShown) {
    TestInterface& iface = Open();
    notify::EventRecorder events;
    iface.LoadSong("2");
    iface.Play();
    Advance(20);
    EXPECT_EQ(events.EventsOfKind(Kind::VampOn).size(), 1u);
    const auto flow = events.EventsOfKind(Kind::StatusFlowControl);
    // Several flow texts may have gone out since the load; the last one is what the display shows.
    ASSERT_FALSE(flow.empty());
    EXPECT_EQ(flow.back().text, "Vamp");
    iface.FlowControlExit();
    Advance(10);
    EXPECT_EQ(events.EventsOfKind(Kind::VampOff).size(), 1u);
}

// Follows a command from learning to use: a source is connected, a message is learned for Play,
// another is set by hand for Stop, and injected messages then drive the player. Inject delivers on
// the calling thread, so the effects can be checked right after it. It also covers cancelled
// learning, a lost source and the reload of the commands by a second player.
TEST_F(EngineTest, LearnedMidiCommandsDriveThePlayer) {
    TestInterface& iface = Open();
    // The rig holds the input through its general interface; the cast is needed to add sources and
    // inject messages.
    auto* input = dynamic_cast<ridu_midi::FakeMidiInput*>(rig_.input);
    ASSERT_NE(input, nullptr);
    const ridu_midi::MidiEndPoint pad = input->AddSource("Foot pedal");
    EXPECT_FALSE(iface.HasMidiSource());
    EXPECT_FALSE(iface.GetHasConductBeat());
    ASSERT_EQ(iface.GetMidiSources().size(), 1u);
    iface.SetMidiSource(0);
    EXPECT_TRUE(iface.HasMidiSource());
    EXPECT_EQ(iface.GetConnectedSourceIndex(), 0);

    std::atomic<int> learned{0};
    int target = 0;
    // The address of a local serves only as an identity for removing the callback later. The
    // callback refers to a local counter, so it has to be removed before the test returns.
    notify::callbackDispatcher.AddCallback(&target, notify::names::midiCommandLearned, [&](void*) { ++learned; });
    notify::EventRecorder events;
    // Only one command can be learning at a time: the second request cancels the first and reports
    // the cancelled command by its number.
    iface.LearnMidiCommand(Interface::kCommandStop);
    iface.LearnMidiCommand(Interface::kCommandPlay);  // cancels the first
    EXPECT_FALSE(iface.IsMidiCommandLearning(Interface::kCommandStop));
    EXPECT_TRUE(iface.IsMidiCommandLearning(Interface::kCommandPlay));
    ASSERT_EQ(events.EventsOfKind(Kind::MIDICommandCanceled).size(), 1u);
    EXPECT_EQ(events.EventsOfKind(Kind::MIDICommandCanceled)[0].value, Interface::kCommandStop);

    input->Inject(pad, ridu_midi::MidiMessage::NoteOn(1, 60, 100));
    EXPECT_EQ(learned.load(), 1);
    ASSERT_EQ(events.EventsOfKind(Kind::LearnedMIDICommand).size(), 1u);
    // The value packs the status byte with its channel above the first data byte: note 60 on
    // channel 1 gives 0x91 and 0x3C, so 0x913C. The learned command below keeps the same status
    // split into kind 0x90 and channel 1.
    EXPECT_EQ(events.EventsOfKind(Kind::LearnedMIDICommand)[0].value, (0 << 16) | (0x91 << 8) | 60);
    EXPECT_EQ(iface.GetLearnedCommands().at(Interface::kCommandPlay),
              (ridu_midi::LearnedCommand{0x90, 1, 60}));

    // The learned message now plays; a command set by hand stops.
    iface.SetMidiCommand(Interface::kCommandStop, 0xB0, 0, 64);
    // The velocity differs from the learned message's 100, and the command still fires: only kind,
    // channel and note number are bound.
    input->Inject(pad, ridu_midi::MidiMessage::NoteOn(1, 60, 90));
    EXPECT_TRUE(iface.GetIsPlaying());
    EXPECT_EQ(events.EventsOfKind(Kind::MidiNotification).size(), 1u);
    input->Inject(pad, ridu_midi::MidiMessage::ControlChange(0, 64, 127));
    EXPECT_TRUE(iface.IsStopped());

    iface.SetMidiCommand(Interface::kCommandConductBeat, 0x90, 9, 36);
    // True only now that both a source is connected and a message is bound to the beat command.
    // Losing the source further down makes it false again, although the binding remains.
    EXPECT_TRUE(iface.GetHasConductBeat());
    // Learning that is cancelled binds nothing: the next message does its own command, and the cancelled
    // command is reported once.
    iface.LearnMidiCommand(Interface::kCommandNextSong);
    iface.CancelMidiCommandLearning();
    EXPECT_FALSE(iface.IsMidiCommandLearning(Interface::kCommandNextSong));
    ASSERT_EQ(events.EventsOfKind(Kind::MIDICommandCanceled).size(), 2u);
    EXPECT_EQ(events.EventsOfKind(Kind::MIDICommandCanceled)[1].value, Interface::kCommandNextSong);
    // A second cancel finds nothing in progress and sends no further event, so the count stays at
    // 2.
    iface.CancelMidiCommandLearning();
    EXPECT_EQ(events.EventsOfKind(Kind::MIDICommandCanceled).size(), 2u);
    input->Inject(pad, ridu_midi::MidiMessage::NoteOn(1, 60, 90));
    EXPECT_EQ(iface.GetLearnedCommands().count(Interface::kCommandNextSong), 0u);
    EXPECT_EQ(events.EventsOfKind(Kind::LearnedMIDICommand).size(), 1u);
    EXPECT_TRUE(iface.GetIsPlaying());
    iface.Stop();

    iface.SetMidiSource(7);  // no such source: disconnected, no error
    EXPECT_FALSE(iface.HasMidiSource());
    EXPECT_FALSE(iface.GetHasConductBeat());
    notify::callbackDispatcher.RemoveCallbacksForTarget(&target);

    // The commands outlive the player object.
    iface_.reset();
    TestInterface& again = Open();
    // Play, Stop and Conduct Beat; the cancelled Next Song was never bound.
    EXPECT_EQ(again.GetLearnedCommands().size(), 3u);
}

// A fade of zero seconds ends at once but still reports through its callback, from a thread other
// than the caller's. The callback stops playback itself, so Stop must not wait for the fade thread
// it is running on.
TEST_F(EngineTest, FadeCallsDoneOnceOffTheCallersThread) {
    TestInterface& iface = Open();
    iface.Play();
    std::atomic<int> calls{0};
    std::thread::id doneThread;
    std::mutex mutex;
    std::condition_variable cv;
    notify::EventRecorder events;
    iface.Fade(
        [&] {
            // The lock is held until Stop has returned. The waiting test checks the count under
            // the same lock, so once it goes on, playback has already been stopped and doneThread
            // is set.
            std::lock_guard lock(mutex);
            doneThread = std::this_thread::get_id();
            ++calls;
            iface.Stop();  // a fade to stop: Stop from inside done
            cv.notify_all();
        },
        0.0f);
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return calls.load() > 0; });
    }
    EXPECT_EQ(calls.load(), 1);
    EXPECT_NE(doneThread, std::this_thread::get_id());
    EXPECT_TRUE(iface.GetIsFaded());
    EXPECT_TRUE(iface.IsStopped());
    EXPECT_EQ(events.EventsOfKind(Kind::PlaybackFading).size(), 1u);
    // The volume is sent in thousandths: 0 after the fade, 1000 once the cancel has restored it.
    EXPECT_EQ(events.EventsOfKind(Kind::StatusVolume).back().value, 0);
    iface.CancelFade();
    EXPECT_FALSE(iface.GetIsFaded());
    EXPECT_EQ(events.EventsOfKind(Kind::StatusVolume).back().value, 1000);
}

// First a ramp of 60 seconds, long enough to be cancelled well before its end, so the callback
// must not run. Then a fade to 0.25 whose own callback cancels it; the volume reached stays as it
// is.
TEST_F(EngineTest, CancelFadeStopsARampWithoutItsDone) {
    TestInterface& iface = Open();
    std::atomic<int> calls{0};
    iface.Fade([&] { ++calls; }, 60.0f);
    iface.CancelFade();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_FALSE(iface.GetIsFaded());

    // CancelFade from inside a fade-to's done must not wait for its own thread.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    iface.FadeTo(
        [&] {
            iface.CancelFade();
            std::lock_guard lock(mutex);
            done = true;
            cv.notify_all();
        },
        0.0f, 0.25f);
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
    EXPECT_DOUBLE_EQ(iface.GetVolume(), 0.25);
}

// A cue can reach the callback in two ways: it is enqueued at a load, to be held for the next
// Play, or executed with a delay while playback runs. The recorder keeps the two apart, so each
// step can say which way its cue must take.
TEST_F(EngineTest, OscCuesAreHeldAtLoadAndSentAsPlaybackReachesThem) {
    struct Recorder : ridu::PlayerOscCallback {
        // Cues can come from the playback side while the test is running, so both lists are filled
        // under the lock.
        std::mutex mutex;
        std::vector<std::pair<std::string, unsigned>> executed, enqueued;
        uint16_t port = 0;
        void ExecuteEvent(const CL::Osc& cue, unsigned delay) override {
            std::lock_guard lock(mutex);
            executed.emplace_back(cue.osc_properties().Message(), delay);
        }
        void EnqueueEvent(const CL::Osc& cue, unsigned delay) override {
            std::lock_guard lock(mutex);
            enqueued.emplace_back(cue.osc_properties().Message(), delay);
        }
        void SetDefaultPort(uint16_t p) override { port = p; }
    };
    auto osc = std::make_shared<Recorder>();
    TestInterface& iface = Open();
    iface.SetOscCallback(osc);
    iface.SetOscControlDefaultPort(53001);
    EXPECT_EQ(osc->port, 53001);

    iface.LoadSong("3");  // its cue sits in the lead-in
    ASSERT_EQ(osc->enqueued.size(), 1u);
    EXPECT_EQ(osc->enqueued[0].first, "/lights/preset 3");

    // Back to the song's start from the middle of it, stopped or playing: the load's start cue is held again,
    // once, for the next Play; a plain seek to the start does not hold the lead-in's cue.
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        iface.Seek(Bar("3", "7"));
        if (playing) {
            iface.Play();
            Advance(2);
        }
        iface.Stop();
        osc->enqueued.clear();
        iface.Seek(iface.GetCurrentStartTickIndex());
        EXPECT_TRUE(osc->enqueued.empty());
        iface.Seek(Bar("3", "7"));
        iface.SeekToSongStart();
        EXPECT_EQ(iface.GetTickIndex(), iface.GetCurrentStartTickIndex());
        ASSERT_EQ(osc->enqueued.size(), 1u);
        EXPECT_EQ(osc->enqueued[0].first, "/lights/preset 3");
    }
    osc->enqueued.clear();

    iface.LoadSong("2");  // a cue at bar 2: sent while playing, with the time until it sounds
    iface.Play();
    // 110 clocks go past bar 2 but not to the vamp's end at 3840 ticks, or 192 clocks, so the cue
    // is met just once.
    Advance(110);  // bar 2 is 96 clocks in
    ASSERT_EQ(osc->executed.size(), 1u);
    EXPECT_EQ(osc->executed[0].first, "/lights/cue 2");
    EXPECT_LE(osc->executed[0].second, 100u);  // at most the prefill ahead of the sound (4 clocks at 100 bpm)

    // With the processing off, the same stretch is played again from the start and passes the same
    // cue; the count must stay at 1.
    iface.DoOscProcessing(false);
    iface.Seek(0);
    Advance(110);
    EXPECT_EQ(osc->executed.size(), 1u);
}

// The 97th clock falls on the downbeat of bar 2. This gives two accents, on the first beats of
// both bars, and three plain clicks on beats 2 to 4. Song 4 has no pickup, so the count starts on
// a downbeat.
TEST_F(EngineTest, ClickTrackPlaysTheBeatOnItsOwnChannel) {
    TestInterface& iface = Open();
    iface.GetTestPlayer().SetClickVolume(100);
    iface.LoadSong("4");
    iface.Play();
    Advance(97);  // one 4/4 bar (96 clocks) and the next downbeat
    iface.Stop();
    int accents = 0;
    int clicks = 0;
    for (const auto& m : rig_.recording->GetMessages()) {
        // Channels count from 0 here, so 15 is the last of the sixteen. Note 76 marks the accent;
        // other notes on this channel are plain clicks.
        if (m.message.IsNoteOn() && m.message.Channel() == 15) {
            (m.message.Data1() == 76 ? accents : clicks)++;
        }
    }
    EXPECT_EQ(accents, 2);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(rig_.recording->IsDrumChannel(15));
}

// Both reports pass a pointer to a double, whose value is copied inside the callback. The target
// is compared exactly, while the measured tempo gets a small tolerance because it is worked out
// from the clock's times.
TEST_F(EngineTest, TempoReportsFollowTheClock) {
    TestInterface& iface = Open();
    std::vector<double> target, actual;
    int owner = 0;
    notify::callbackDispatcher.AddCallback(&owner, notify::names::reportTargetTempo,
                                           [&](void* bpm) { target.push_back(*static_cast<double*>(bpm)); });
    notify::callbackDispatcher.AddCallback(&owner, notify::names::reportActualTempo,
                                           [&](void* bpm) { actual.push_back(*static_cast<double*>(bpm)); });
    iface.LoadSong("4");
    iface.Play();
    Advance(60);
    // The callbacks write into local vectors, so they are removed before the results are read and
    // before the test returns.
    notify::callbackDispatcher.RemoveCallbacksForTarget(&owner);
    ASSERT_FALSE(target.empty());
    EXPECT_DOUBLE_EQ(target.back(), 120.0);
    ASSERT_FALSE(actual.empty());
    EXPECT_NEAR(actual.back(), 120.0, 0.01);
}

// Shutdown must be repeatable, must turn a later Play into a call without effect, and must leave
// things so that a new player can open the same show. The second round proves the last point, and
// the player after the loop is destroyed while still playing.
TEST_F(EngineTest, ShutdownTwiceThenDestroyAndOpenAgain) {
    for (int round = 0; round < 2; ++round) {
        TestInterface& iface = Open();
        iface.Play();
        Advance(30);
        iface.Shutdown();
        iface.Shutdown();
        EXPECT_TRUE(iface.IsShutDown());
        iface.Play();  // nothing touches the output after the shutdown
        EXPECT_FALSE(iface.GetIsPlaying());
        iface_.reset();
    }
    TestInterface& last = Open();  // destroyed without Shutdown at tear-down
    last.Play();
    Advance(10);
}

// Two players share one process and its notification dispatcher, so each seek must move only its
// own player. The second is destroyed first, and the remaining one must go on working. Its rig is
// declared before it and so outlives it.
TEST_F(EngineTest, TwoPlayersAliveAtOnceKeepTheirOwnGuiUpdaters) {
    TestInterface& first = Open();
    TestRig otherRig;
    auto second = std::make_unique<TestInterface>(record_.GetShowFolder(), data_.string(), otherRig.Options());
    second->LoadSongAtTime("2", 3840);
    first.Seek(1920);
    EXPECT_EQ(first.GetTickIndex(), 1920u);
    EXPECT_EQ(second->GetTickIndex(), 3840u);
    second.reset();
    first.Seek(960);
    EXPECT_EQ(first.GetTickIndex(), 960u);
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// Rewrites the demo changelog as version fileName with another file format (major, minor), keeping it valid.
void WriteChangelogWithFormat(const ShowRecord& record, const std::string& fileName, uint16_t major, uint16_t minor) {
    // The file is deciphered, changed and enciphered again with the show's own keys, so the reader
    // gets as far as the format numbers.
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record.GetKeyFilePath());
    const std::filesystem::path folder = record.GetShowFolder();
    std::ifstream in(folder / ridu_demo::kDemoChangelogFileName, std::ios::binary);
    const std::vector<uint8_t> enciphered((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> plain =
        ridu_sec::generic_noinitval_decrypt(enciphered.data(), enciphered.size(), keys.first, keys.third);
    // A file this short has no room for the header the edits below rely on. The failed assertion
    // leaves only this helper, not the calling test.
    ASSERT_GT(plain.size(), 48u);
    // Both numbers are stored as 16 bits with the low byte first, major at 8 and minor at 10: a
    // major of 258 would be written as 2, 1.
    plain[8] = static_cast<uint8_t>(major);
    plain[9] = static_cast<uint8_t>(major >> 8);
    plain[10] = static_cast<uint8_t>(minor);
    plain[11] = static_cast<uint8_t>(minor >> 8);
    // The checksum occupies bytes 16 to 47 and covers everything else: the first 16 bytes, which
    // hold the format numbers, and all from byte 48 on. It has to be computed again after the
    // change, or the file would be refused as damaged and the format check would never be reached.
    std::vector<uint8_t> covered(plain.begin(), plain.begin() + 16);
    covered.insert(covered.end(), plain.begin() + 48, plain.end());
    const auto digest = ridu_sec::Sha256(covered.data(), covered.size());
    std::copy(digest.begin(), digest.end(), plain.begin() + 16);
    const std::vector<uint8_t> out =
        ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), keys.first, keys.third);
    std::ofstream file(folder / fileName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

TEST_F(EngineTest, StartOpensTheFileTheVersionScansCallNewest) {
    // Copies of the demo log under other names: a number that does not fit a byte is not a version (the
    // engine never writes one), and a tie of versions goes to the greater name.
    const std::filesystem::path folder = record_.GetShowFolder();
    // All copies hold the same demo log, so only their names can decide: a-300.1 has no version,
    // and the other two tie at 1.5, where b is the greater name.
    for (const char* name : {"a-300.1.logdata", "a-1.5.logdata", "b-1.5.logdata"}) {
        std::filesystem::copy_file(folder / ridu_demo::kDemoChangelogFileName, folder / name);
    }
    EXPECT_EQ(Open().GetChangelogFilename(), "b-1.5.logdata");
    EXPECT_EQ(ridu_engine::NewestChangelogFile(folder.string()), "b-1.5.logdata");
}

// A greater major format number makes the open throw instead of falling back to the older demo
// log. The callback count and the show directory are taken before and compared after, because a
// failed constructor must undo what it had already registered in these shared objects.
TEST_F(EngineTest, ChangelogOfANewerProgramIsRefusedAndLeavesNothingBehind) {
    WriteChangelogWithFormat(record_, "changes-2.0.logdata", CL::ChangeLog::kFormatMajor + 1, 0);
    const size_t callbacks = notify::callbackDispatcher.CallbackCount();
    // The directory is cleared first, since one left by an earlier player would hide a change made
    // by the failed open.
    directories.SetShowDirectory("");
    EXPECT_THROW(Open(), CL::ChangeLogVersionError);
    EXPECT_EQ(notify::callbackDispatcher.CallbackCount(), callbacks);
    EXPECT_EQ(directories.GetShowDirectory(), "");
}

// Damaged newest changelogs (cut, flipped, empty, foreign) are passed over for the next older readable one;
// they stay on disk as they were, and the failure names them and the file in use.
TEST_F(EngineTest, DamagedNewestChangelogsArePassedOverForTheNextOlderOne) {
    const std::filesystem::path folder = record_.GetShowFolder();
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    std::string good;
    {
        std::ifstream in(folder / ridu_demo::kDemoChangelogFileName, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string flipped = good;
    // Changes one bit and keeps the length, so only a check of the content can find the damage;
    // the copy for 1.6 lacks its last byte, and the one for 1.5 is empty.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    write("changes-1.4.logdata", flipped);
    write("changes-1.5.logdata", "");
    write("changes-1.6.logdata", good.substr(0, good.size() - 1));
    {
        TestInterface& iface = Open();
        EXPECT_EQ(iface.GetChangelogFilename(), ridu_demo::kDemoChangelogFileName);
        const std::string failure = iface.GetChangelogLoadFailure();
        // The search goes down through 1.6, 1.5 and 1.4 before 1.0 can be read, and the message
        // must name each file it passed over.
        for (const char* name : {"changes-1.6.logdata", "changes-1.5.logdata", "changes-1.4.logdata"}) {
            EXPECT_NE(failure.find(name), std::string::npos) << failure;
        }
        EXPECT_NE(failure.find("with the edits of \"changes-1.0.logdata\""), std::string::npos) << failure;
        EXPECT_FALSE(iface.GetMarkers().empty());  // the demo log's markers are there
        iface_.reset();
    }
    // Reads 1.4 back and compares it byte for byte with what was written: opening the show neither
    // repaired nor removed it.
    std::ifstream in(folder / "changes-1.4.logdata", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), flipped);

    // With no readable log at all, the show opens without edits.
    std::filesystem::remove(folder / ridu_demo::kDemoChangelogFileName);
    TestInterface& iface = Open();
    EXPECT_EQ(iface.GetChangelogFilename(), "");
    EXPECT_NE(iface.GetChangelogLoadFailure().find("without edits"), std::string::npos);
    EXPECT_TRUE(iface.GetMarkers().empty());
}

TEST_F(EngineTest, AReadableNewestChangelogReportsNoFailure) {
    EXPECT_EQ(Open().GetChangelogLoadFailure(), "");
}

// A greater minor number, unlike a greater major one, still opens and plays. Saving throws.
TEST_F(EngineTest, ChangelogOfANewerMinorFormatPlaysButIsReadOnly) {
    WriteChangelogWithFormat(record_, "changes-2.0.logdata", CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor + 1);
    TestInterface& iface = Open();
    EXPECT_EQ(iface.GetChangelogFilename(), "changes-2.0.logdata");
    EXPECT_TRUE(iface.GetChangeLogEditor()->ChangelogIsReadOnly());
    EXPECT_THROW(iface.SaveChangelog(2, 1), CL::ChangeLogVersionError);
    iface.LoadSong("2");
    iface.Play();
    // 400 clocks are 8000 ticks, so the vamp's end at 3840 is reached and jumps back unless the
    // changelog was ignored.
    EXPECT_FALSE(Jumps(Advance(400)).empty());  // the vamp of the changelog plays
}

// The score archive is removed, so the open fails part of the way, and callbacks registered up to
// then must be gone again.
TEST_F(EngineTest, ABrokenShowFolderLeavesNoSubscriptionBehind) {
    std::filesystem::remove(std::filesystem::path(record_.GetShowFolder()) / ridu_demo::kDemoScoreArchiveName);
    const size_t callbacks = notify::callbackDispatcher.CallbackCount();
    EXPECT_THROW(Open(), ridu_engine::ShowLoadError);
    EXPECT_EQ(notify::callbackDispatcher.CallbackCount(), callbacks);
}

// The published changelog has a log and an attacca value for each of the four songs, including
// those the user never edited. Song 4 shows the difference: it has the value 0 there and no value
// in the editor's own changelog.
TEST_F(EngineTest, OpeningPublishesEverySongAndTheShowFolder) {
    TestInterface& iface = Open();
    EXPECT_EQ(directories.GetShowDirectory(), record_.GetShowFolder());
    const auto active = ActiveChangeLogShared::Get();
    ASSERT_EQ(active->GetSongLogs().size(), 4u);
    EXPECT_EQ(active->GetSongLog("1")->GetAttacca(), std::optional<uint8_t>(1));
    EXPECT_EQ(active->GetSongLog("4")->GetAttacca(), std::optional<uint8_t>(0));
    // The editor's changelog is not touched: what it saves holds only the edits.
    EXPECT_FALSE(iface.GetChangeLogEditor()->GetAttacca("4").has_value());
}

// Writes a changelog with one event of each kind that the load has to report, opens it and
// compares three things: the notices, the events the editor then holds and the unchanged file.
// Saving and opening the new version must give the same events and no notices.
TEST_F(EngineTest, NoticesOfAFixedChangelogReachTheInterface) {
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record_.GetKeyFilePath());
    CL::ChangeLog log;
    log.SetVersion({1, 5});
    CL::SongLog& song = log.GetOrCreateSongLog("4");
    // Start and end are the wrong way round on purpose: from bar 3 to bar 2. The load swaps them
    // and counts one inverted loop event.
    song.Insert(CL::Vamp(Bar("4", "3"), Bar("4", "2"), "V1", 0));
    // A scale of 5.0 is reported as 500% and is held as 2.0 after the load.
    song.Insert(CL::TempoScale(0, Bar("4", "2"), "T1", 5.0));
    song.Insert(CL::Click(Bar("4", "2"), Bar("4", "3"), "K1", 7));
    song.Insert(CL::Transpose(Bar("4", "1"), Bar("4", "2"), "T9", 99));
    log.SaveToFile((std::filesystem::path(record_.GetShowFolder()) / "changes-1.5.logdata").string(), keys.first,
                   keys.third);
    TestInterface& iface = Open();
    EXPECT_EQ(iface.GetInvertedLoopEventCount(), 1);
    EXPECT_NE(iface.GetInvertedLoopEventDescription().find("Song 4"), std::string::npos);
    EXPECT_NE(iface.GetTempoScaleWarnings().find("500%"), std::string::npos);
    EXPECT_NE(iface.GetModifiedClickEditLog().find("7 clicks"), std::string::npos);
    EXPECT_NE(iface.GetRefusedEventNotices().find("Song 4, event T9 at bar 1: A transposition must be from -12 to "
                                                  "+12 half steps. It plays at +12 half steps."),
              std::string::npos)
        << iface.GetRefusedEventNotices();
    // The editor holds the events as they play, so the lists and a save show what plays; the file is as it was
    // until it is saved over.
    const CL::SongLog held = *iface.GetChangeLogEditor()->GetChangeLog().GetSongLog("4");
    EXPECT_EQ(held.FindById("T9").at(0)->int_value(), 12);
    EXPECT_EQ(held.FindById("V1").at(0)->start(), Bar("4", "2"));
    EXPECT_EQ(held.FindById("V1").at(0)->end(), Bar("4", "3"));
    EXPECT_EQ(held.FindById("T1").at(0)->float_value(), 2.0);
    EXPECT_EQ(held.FindById("K1").at(0)->int_value(), 7);  // a click resolution within the rules stays
    const std::string file = (std::filesystem::path(record_.GetShowFolder()) / "changes-1.5.logdata").string();
    // Read straight from disk, the file still has the transposition of 99 that the editor holds as
    // 12.
    EXPECT_EQ(CL::ChangeLog(file, record_.GetKeyFilePath()).GetSongLog("4")->FindById("T9").at(0)->int_value(), 99);
    // Notices stay those of the file as read, through edits, until another file is opened.
    iface.LoadNewChangeLog();
    EXPECT_NE(iface.GetRefusedEventNotices().find("event T9"), std::string::npos);
    // Saved, the log reads back as it played and tells nothing more.
    iface.SaveChangelog(1, 6);
    iface.SetChangelogFilename("changes-1.6.logdata");
    EXPECT_TRUE(*iface.GetChangeLogEditor()->GetChangeLog().GetSongLog("4") == held);
    EXPECT_EQ(iface.GetRefusedEventNotices(), "");
    EXPECT_EQ(iface.GetTempoScaleWarnings(), "");
    EXPECT_EQ(iface.GetInvertedLoopEventCount(), 0);
}

// Logs the editor wrote load as they are and tell nothing: the demo show's own, every variant of it.
TEST_F(EngineTest, TheDemoLogsLoadUnchanged) {
    ridu_demo::DemoOptions betweenBeats;
    betweenBeats.song3StartsBetweenBeats = true;
    ridu_demo::DemoOptions coarse;
    coarse.ticksPerQuarter = 96;
    for (const ridu_demo::DemoOptions& options : {ridu_demo::DemoOptions{}, betweenBeats, coarse}) {
        // The player is closed before its rig is replaced and its data folder deleted. Each round
        // then builds a new show with the options of its variant.
        iface_.reset();
        rig_ = TestRig{};
        std::filesystem::remove_all(data_);
        record_ = ridu_demo::CreateDemoShow(data_.string(), options);
        // Names the variant in failure messages, such as "96" for the coarse one, since the three
        // rounds share the same checks.
        const std::string variant = std::to_string(options.ticksPerQuarter) + (options.song3StartsBetweenBeats ? " b" : "");
        TestInterface& iface = Open();
        const std::string file =
            (std::filesystem::path(record_.GetShowFolder()) / iface.GetChangelogFilename()).string();
        // Compares the editor's log with a second reading of the file, so a silent correction at
        // the load would show even without a notice.
        EXPECT_TRUE(iface.GetChangeLogEditor()->GetChangeLog() == CL::ChangeLog(file, record_.GetKeyFilePath()))
            << variant;
        EXPECT_EQ(iface.GetRefusedEventNotices(), "") << variant;
        EXPECT_EQ(iface.GetTempoScaleWarnings(), "") << variant;
        EXPECT_EQ(iface.GetInvertedLoopEventCount(), 0) << variant;
    }
}

// The song is loaded before the edit and not loaded again, so the changed vamp reaches playback
// through LoadNewChangeLog alone. 500 clocks are 10000 ticks: an endless vamp would jump at least
// twice, one with a single extra pass jumps just once.
TEST_F(EngineTest, LoadNewChangeLogPlaysTheEditedFlow) {
    TestInterface& iface = Open();
    iface.LoadSong("2");
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("2");
    const cmn::RiduEvent& vamp = *editor.GetSelectedSongLog()->GetVamps().front();
    editor.EditEventIntValue(vamp, 1);  // one extra pass instead of endless
    iface.LoadNewChangeLog();
    iface.Play();
    EXPECT_EQ(Jumps(Advance(500)), std::vector<std::string>{"3840>0"});
}

// A flow model that jumps from one tick to another, once: the show control follows whatever the model says.
class ScriptedFlow : public ridu_engine::StandardFlowModel {
public:
    // The jump is taken only if the show control asks at exactly the tick from, so it should be a
    // multiple of a clock's 20 ticks or a tick where playback stops anyway.
    ScriptedFlow(uint32_t from, uint32_t to) : from_(from), to_(to) {}
    ControlEventSearchResult FindOnAdvance(uint32_t current, uint32_t target) override {
        if (!done_ && current == from_) {
            // Set before returning, so that a later visit to the same tick falls through to the
            // standard model instead of jumping again.
            done_ = true;
            ControlEventSearchResult result;
            result.jumpPending = true;
            result.targetTick = to_;
            return result;
        }
        return StandardFlowModel::FindOnAdvance(current, target);
    }

private:
    uint32_t from_, to_;
    bool done_ = false;
};

TEST_F(EngineTest, AnInjectedFlowModelSteersTheShowControl) {
    TestInterface& iface = Open();
    iface.LoadSong("4");
    // Set after the load, because the replacement stands in for the model of the song now loaded.
    // 960 is 48 clocks in, so 100 clocks are enough to reach the jump and go on from 3840.
    iface.GetTestPlayer().GetShowControl().SetFlowModel(std::make_unique<ScriptedFlow>(960, 3840));
    iface.Play();
    EXPECT_EQ(Jumps(Advance(100)), std::vector<std::string>{"960>3840"});
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// Adds a one-shot cue at bar 2 and an ambient effect from the start to bar 3, then plays 100
// clocks; bar 2 is 96 clocks in. The one-shot must be triggered once, the ambient effect added
// once with its song, and the ambient processing called at nearly every clock.
TEST_F(EngineTest, SoundEffectCuesReachTheSfxCallback) {
    struct Recorder : ridu::SfxCallback {
        std::mutex mutex;
        std::vector<std::string> triggered;
        int ambientCalls = 0;
        void StopAllEffects() override {}
        void StopAmbientEffects() override {}
        void StopPrimaryEffects() override {}
        void StopLoopingPrimaryEffects() override {}
        void TriggerSfx(CL::SfxAmbient&) override {}
        void TriggerSfx(CL::Sfx& cue) override {
            std::lock_guard lock(mutex);
            triggered.push_back(cue.sfx_properties().effectId);
        }
        std::vector<std::string> ambient;
        void AddAmbientPlayer(CL::SfxAmbient& effect, ridu::LockedText& song) override {
            std::lock_guard lock(mutex);
            ambient.push_back(effect.sfx_properties().effectId + "@" + song.Read());
        }
        void ProcessAmbientEvents(unsigned, unsigned, std::string song) override {
            std::lock_guard lock(mutex);
            EXPECT_EQ(song, "4");
            ++ambientCalls;
        }
    };
    auto sfx = std::make_shared<Recorder>();
    TestInterface& iface = Open();
    iface.SetSfxCallback(sfx);
    iface.LoadSong("4");
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("4");
    CL::SfxProperties thunder;
    thunder.name = "Thunder";
    thunder.effectId = "thunder-1";
    editor.AddEvent(CL::Sfx(Bar("4", "2"), "", thunder));
    CL::SfxProperties rain = thunder;
    rain.effectId = "rain-1";
    editor.AddEvent(CL::SfxAmbient(0, Bar("4", "3"), "", rain));
    iface.LoadNewChangeLog();
    iface.LoadSong("4");  // ambient effects are added at a load
    iface.Play();
    Advance(100);
    // The calls wait on the cue thread until their tick sounds: at most the prefill ahead of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The calls arrive on another thread, so the loop checks under the lock until the expected
    // ones are there or 10 seconds have passed. On a timeout it only leaves the loop, and the
    // checks below report what is missing. The lock is released before each sleep so that the
    // callback can get in.
    for (;;) {
        {
            std::lock_guard lock(sfx->mutex);
            if ((sfx->triggered.size() == 1 && sfx->ambientCalls > 90) || std::chrono::steady_clock::now() > deadline) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(sfx->mutex);
    EXPECT_EQ(sfx->triggered, std::vector<std::string>{"thunder-1"});
    EXPECT_EQ(sfx->ambient, std::vector<std::string>{"rain-1@4"});
    EXPECT_GT(sfx->ambientCalls, 90);
}

// Stop fades every effect out (looping cues too); a song load fades the ambient effects and the looping cues
// only, so a one-shot cue at a song that runs on is not cut; pause leaves them; pending cues drop.
TEST_F(EngineTest, EffectsStopWithPlaybackLoopsAtSongLoadsAndPendingCuesDrop) {
    struct Recorder : ridu::SfxCallback {
        std::mutex mutex;
        std::vector<std::string> calls;
        void Log(const std::string& call) {
            std::lock_guard lock(mutex);
            calls.push_back(call);
        }
        std::vector<std::string> Calls() {
            std::lock_guard lock(mutex);
            return calls;
        }
        void StopAllEffects() override { Log("StopAll"); }
        void StopAmbientEffects() override { Log("StopAmbient"); }
        void StopPrimaryEffects() override { Log("StopPrimary"); }
        void StopLoopingPrimaryEffects() override { Log("StopLooping"); }
        void TriggerSfx(CL::SfxAmbient&) override { Log("TriggerAmbient"); }
        void TriggerSfx(CL::Sfx& cue) override { Log("Trigger " + cue.sfx_properties().effectId); }
        void AddAmbientPlayer(CL::SfxAmbient& effect, ridu::LockedText& song) override {
            Log("Add " + effect.sfx_properties().effectId + "@" + song.Read());
        }
        void ProcessAmbientEvents(unsigned, unsigned, std::string) override {}
    };
    TestInterface& iface = Open();
    iface.LoadSong("4");
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("4");
    CL::SfxProperties rain;
    rain.effectId = "rain-1";
    editor.AddEvent(CL::SfxAmbient(0, Bar("4", "3"), "", rain));
    iface.LoadNewChangeLog();

    // A callback installed after the load is given the loaded song's ambient effects at once.
    auto sfx = std::make_shared<Recorder>();
    iface.SetSfxCallback(sfx);
    EXPECT_EQ(sfx->Calls(), std::vector<std::string>{"Add rain-1@4"});

    iface.Play();
    // Pausing and continuing must add nothing to the list, so the effects go on through a pause;
    // the Stop that follows adds the single StopAll.
    Advance(10);
    iface.Pause(false);
    iface.Continue();
    Advance(10);
    EXPECT_EQ(sfx->Calls(), std::vector<std::string>{"Add rain-1@4"});
    iface.Stop();
    EXPECT_EQ(sfx->Calls(), (std::vector<std::string>{"Add rain-1@4", "StopAll"}));

    // A cue in the buffers filled at a seek waits for Play and then for its tick (three clocks, about 60 ms,
    // after the seek's): stopped before, it is never made.
    CL::SfxProperties knock;
    knock.effectId = "knock-1";
    // A quarter of the bar is 480 ticks and an eighth of that is 60, so the cue lies three clocks
    // after the position sought below. This puts it into the buffers that the seek fills in
    // advance.
    const uint32_t beat = (Bar("4", "3") - Bar("4", "2")) / 4;
    editor.SelectSongLogForEditing("4");
    editor.AddEvent(CL::Sfx(Bar("4", "2") + beat / 8, "", knock));
    iface.LoadNewChangeLog();
    iface.LoadSong("4");
    // The load adds StopAmbient and StopLooping but not StopPrimary or a second StopAll, and then
    // gives the ambient effect of the loaded song again.
    EXPECT_EQ(sfx->Calls(),
              (std::vector<std::string>{"Add rain-1@4", "StopAll", "StopAmbient", "StopLooping", "Add rain-1@4"}));
    iface.Seek(Bar("4", "2"));
    // 200 ms is well over the 60 ms the cue would need, so if the seek had started its delay, the
    // trigger would be in the list by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::string> after = sfx->Calls();
    EXPECT_EQ(std::count(after.begin(), after.end(), "Trigger knock-1"), 0);
    iface.Play();
    // Play releases the held cue and Stop drops it before its delay is over; the wait that follows
    // gives a cue not dropped the time to show itself.
    iface.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    after = sfx->Calls();
    EXPECT_EQ(std::count(after.begin(), after.end(), "Trigger knock-1"), 0);
    // Played through, it is made once.
    iface.Seek(Bar("4", "2"));
    iface.Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the cue for up to 10 seconds and ends early once it is there. The final check also
    // fails if it was made twice.
    while (std::chrono::steady_clock::now() < deadline) {
        after = sfx->Calls();
        if (std::count(after.begin(), after.end(), "Trigger knock-1") > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(std::count(after.begin(), after.end(), "Trigger knock-1"), 1);
}

// Order and bounds only, so that a loaded machine cannot fail it: a call never runs before its delay has passed;
// calls due together run in the order given; a call due much later waits behind them until it is dropped.
TEST(SfxCueThread, RunsCallsWhenDueInOrderAndDropsThemOnRequest) {
    ridu_engine::SfxCueThread thread;
    std::mutex mutex;
    std::vector<std::string> ran;
    std::map<std::string, std::chrono::steady_clock::time_point> ranAt;
    std::condition_variable cv;
    auto log = [&](std::string name) {
        // The name is captured by copy because the closure runs after this function has returned;
        // the shared lists are captured by reference and written under the lock.
        return [&, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
            ranAt[name] = std::chrono::steady_clock::now();
            cv.notify_all();
        };
    };
    auto waitFor = [&](size_t count) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return ran.size() >= count; });
    };
    const auto start = std::chrono::steady_clock::now();
    // Ten minutes, so it cannot fall due during the test. It is scheduled first, which shows that
    // the due time decides the order and not the order of the calls.
    thread.Schedule(600000, log("late"));
    thread.Schedule(40, log("early"));
    thread.Schedule(40, log("early-second"));
    ASSERT_TRUE(waitFor(2));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(ran, (std::vector<std::string>{"early", "early-second"}));
        EXPECT_GE(ranAt["early"] - start, std::chrono::milliseconds(40));
    }
    // Only the late call is left. Dropping it empties the queue without running it, as the final
    // list confirms.
    EXPECT_EQ(thread.PendingCount(), 1u);
    thread.DropPending();
    EXPECT_EQ(thread.PendingCount(), 0u);

    // A held call does not start its delay until ReleaseHeld, so both calls are still pending here
    // in spite of the delay of 0.
    thread.Hold(0, log("held"));
    thread.Schedule(600000, log("dropped at shutdown"));
    EXPECT_EQ(thread.PendingCount(), 2u);
    thread.ReleaseHeld();
    ASSERT_TRUE(waitFor(3));
    // Drops the ten-minute call instead of waiting for it, and the call scheduled afterwards is
    // not taken on, so the count is 0.
    thread.Shutdown();
    thread.Schedule(0, log("after shutdown"));
    EXPECT_EQ(thread.PendingCount(), 0u);
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "early-second", "held"}));
}

// The songs are ordered 1, 2, 2A, 10, and 2A is skipped, so 2 and 10 are neighbours. Song 3 is not
// in the log, yet it has a place between 2A and 10 and gets its neighbours from there. At either
// end the functions throw instead of returning an empty number.
TEST(SongOrder, SkipsSkippedSongsAndKnowsBothEnds) {
    CL::ChangeLog log;
    for (const char* song : {"1", "2", "2A", "10"}) {
        log.GetOrCreateSongLog(song).SetAttacca(0);
    }
    log.GetOrCreateSongLog("2A").SetAttacca(2);
    struct Row {
        const char* song;
        const char* after;
        const char* before;
    };
    for (const Row& row : {Row{"1", "2", nullptr}, Row{"2", "10", "1"}, Row{"10", nullptr, "2"}, Row{"3", "10", "2"}}) {
        if (row.after) {
            EXPECT_EQ(ridu_ext::get_song_after(log, row.song), row.after) << row.song;
        } else {
            EXPECT_THROW(ridu_ext::get_song_after(log, row.song), EndOfShow) << row.song;
        }
        if (row.before) {
            EXPECT_EQ(ridu_ext::get_song_before(log, row.song), row.before) << row.song;
        } else {
            EXPECT_THROW(ridu_ext::get_song_before(log, row.song), StartOfShow) << row.song;
        }
    }
}

// Unlike the other tests, which poll through UpdateOnce or commands, this one starts the updater's
// own thread. A second Start and a second Stop must have no effect, and the position must still be
// readable after the thread has ended.
TEST_F(EngineTest, GuiUpdaterPollsOnItsOwnThreadUntilStopped) {
    TestInterface& iface = Open();
    gui::GuiUpdate& update = iface.GetTestPlayer().GetGuiUpdate();
    std::mutex mutex;
    std::condition_variable cv;
    int playheads = 0;
    // The callback runs on the polling thread, so the counter is changed under the lock that the
    // waiting test uses.
    auto attachment = notify::guiDispatcher.Attach([&](int kind, int, const char*) {
        if (kind == static_cast<int>(Kind::Playhead)) {
            std::lock_guard lock(mutex);
            ++playheads;
            cv.notify_all();
        }
    });
    attachment->Subscribe(static_cast<int>(Kind::Playhead));
    update.Start(1);
    update.Start(1);  // idempotent
    EXPECT_TRUE(update.IsRunning());
    // The seek goes straight to the show control and not through the interface, so that the
    // playhead event has to come from the polling thread.
    iface.GetTestPlayer().GetShowControl().Seek(1920);  // the poll thread shows it
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return playheads > 0; });
    }
    update.Stop();
    update.Stop();
    EXPECT_FALSE(update.IsRunning());
    EXPECT_EQ(iface.GetTickIndex(), 1920u);
}

}  // namespace
}  // namespace engine_test

// A changelog reloaded after an edit (Interface::LoadNewChangeLog) keeps the operator's place in the song.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pallado_fixture.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_core/ridu_event.h"
#include "ridu_player_core/player.h"

namespace pallado_test {
namespace {

// Song 2: 4/4 bars 1-8 from 0 (bar 5 at 7680), a vamp over bars 1-2 and a cut over bars 13-14 (21120 to
// 24000, 3/4 bars of 1440 from bar 9 at 15360).
struct PlaceCase {
    const char* name;
    uint32_t at;  // where the stopped player stands before the edit
    std::function<void(CL::Editor&)> edit;
    uint32_t expected;  // where it stands after it, and where Play starts
};

uint32_t At(const std::string& bar) { return ridu_demo::DemoBarTick("2", bar); }
uint32_t At1(const std::string& bar) { return ridu_demo::DemoBarTick("1", bar); }

class StoppedPlace : public PalladoTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(StoppedPlace, StaysWhereTheOperatorWas) {
    const PlaceCase& c = GetParam();
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(c.at);
    iface.UpdateOnce();
    ASSERT_EQ(iface.GetTickIndex(), c.at);
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("2");
    c.edit(editor);
    iface.LoadNewChangeLog();
    iface.UpdateOnce();
    EXPECT_EQ(iface.GetTickIndex(), c.expected);
    iface.Play();
    const std::vector<uint32_t> shown = Advance(3);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), c.expected);
    iface.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    DemoShow, StoppedPlace,
    ::testing::Values(
        PlaceCase{"AMarkerElsewhere", At("5"),
                  [](CL::Editor& e) { e.AddEvent(CL::Marker(At("3"), "Here", "")); }, At("5")},
        PlaceCase{"UndoAndRedo", At("5"),
                  [](CL::Editor& e) {
                      e.AddEvent(CL::Marker(At("3"), "Here", ""));
                      e.Undo();
                      e.Redo();
                  },
                  At("5")},
        PlaceCase{"ADeletion", At("6"),
                  [](CL::Editor& e) { e.DeleteEvent(*e.GetSelectedSongLog()->GetVamps().front()); }, At("6")},
        PlaceCase{"ACutOverThePlaceMovesItToTheCutsEnd", At("6"),
                  [](CL::Editor& e) { e.AddEvent(CL::Cut(At("5"), At("7"), "", 0)); }, At("7")},
        PlaceCase{"AnOldCutIsNotLeft", At("13") + 480,
                  [](CL::Editor& e) { e.AddEvent(CL::Marker(At("3"), "Here", "")); }, At("13") + 480}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

using ReloadTest = PalladoTest;

TEST_F(ReloadTest, APlayingSongPlaysOn) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "4"));
    iface.Play();
    std::vector<uint32_t> shown = Advance(40);
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("2");
    editor.AddEvent(CL::Marker(Bar("2", "3"), "Here", ""));
    iface.LoadNewChangeLog();
    const std::vector<uint32_t> after = Advance(40);
    shown.insert(shown.end(), after.begin(), after.end());
    ASSERT_EQ(shown.size(), 80u);
    EXPECT_EQ(shown.front(), Bar("2", "4"));
    EXPECT_EQ(Jumps(shown), std::vector<std::string>{});
    EXPECT_TRUE(iface.GetIsPlaying());
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(ReloadTest, ASongChangeStillStartsAtTheSongsStart) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "5"));
    iface.LoadNewChangeLog();
    iface.LoadSong("3");
    iface.UpdateOnce();
    EXPECT_EQ(iface.GetTickIndex(), iface.GetCurrentStartTickIndex());
}


// The same reload while the real-time clock plays (the program's clock thread, the test polling the GUI):
// playback goes on from the tick that is heard. Positions are compared with the clock's own pulses, counted
// on the bus, so that a machine too busy to keep time does not fail the test and a jump or a halt does.
struct PlayingEdit {
    const char* name;
    // Made before Play (a step that the edit during playback undoes or redoes); may be empty.
    std::function<void(CL::Editor&)> setUp;
    std::function<void(CL::Editor&)> edit;
};

class PlayingEditOnTheRealClock : public PalladoTest, public ::testing::WithParamInterface<PlayingEdit> {
protected:
    static constexpr uint32_t kTicksPerClock = 20;

    ~PlayingEditOnTheRealClock() override { notify::callbackDispatcher.RemoveCallbacksForTarget(this); }

    ridu::Pallado2Interface& OpenOnTheRealClock() {
        iface_.reset();
        rig_ = Rig{};
        ridu::PlayerOptions options = rig_.Options();
        options.clockFactory = nullptr;
        iface_ = std::make_unique<ridu::Pallado2Interface>(record_.GetShowFolder(), data_.string(), nullptr,
                                                           std::move(options));
        notify::callbackDispatcher.AddCallback(this, notify::names::statusPulse, [this](void*) { ++pulses_; });
        return *iface_;
    }

    struct Reading {
        uint32_t tick = 0;
        int64_t pulses = 0;
    };

    // The shown tick with the pulse count, taken while no pulse completed: the tick is then that of the
    // counted pulse or of the one after it (its tick is shown before it has played).
    Reading Read() {
        Reading reading;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            reading.pulses = pulses_.load();
            iface_->UpdateOnce();
            reading.tick = iface_->GetTickIndex();
            if (pulses_.load() == reading.pulses) {
                break;
            }
        }
        return reading;
    }

    // Waits (at most ten seconds) until the clock has pulsed count times since `since`.
    bool WaitForPulses(int64_t since, int64_t count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pulses_.load() < since + count) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::atomic<int64_t> pulses_{0};
};

TEST_P(PlayingEditOnTheRealClock, PlaysOnFromTheHeardTick) {
    const PlayingEdit& c = GetParam();
    ridu::Pallado2Interface& iface = OpenOnTheRealClock();
    iface.LoadSong("1");
    CL::Editor& editor = *iface.GetChangeLogEditor();
    editor.SelectSongLogForEditing("1");
    if (c.setUp) {
        c.setUp(editor);
        iface.LoadNewChangeLog();
    }
    // Inside the repeat of bars 5-8, three beats after bar 5 (about 1.5 s at 120 bpm).
    iface.Seek(Bar("1", "5"));
    iface.Play();
    ASSERT_TRUE(WaitForPulses(0, 72)) << "the clock did not start";

    const Reading before = Read();
    c.edit(editor);
    iface.LoadNewChangeLog();
    const Reading after = Read();
    const int64_t expected = int64_t(before.tick) + (after.pulses - before.pulses) * kTicksPerClock;
    EXPECT_LE(std::llabs(int64_t(after.tick) - expected), int64_t(kTicksPerClock))
        << "before " << before.tick << " at pulse " << before.pulses << ", after " << after.tick << " at pulse "
        << after.pulses;

    Reading last = after;
    for (int reading = 0; reading < 10; ++reading) {
        ASSERT_TRUE(WaitForPulses(last.pulses, 2)) << "playback halted after reading " << reading;
        const Reading next = Read();
        EXPECT_GT(next.tick, last.tick) << "reading " << reading;
        last = next;
    }
    EXPECT_TRUE(iface.GetIsPlaying());
    EXPECT_LT(last.tick, Bar("1", "7")) << "no jump ahead";
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

const cmn::RiduEvent& MarkerA(CL::Editor& e) { return *e.GetSelectedSongLog()->GetMarkers().front(); }

INSTANTIATE_TEST_SUITE_P(
    DemoShow, PlayingEditOnTheRealClock,
    ::testing::Values(
        PlayingEdit{"AddAMarker", nullptr, [](CL::Editor& e) { e.AddEvent(CL::Marker(At1("3"), "Here", "")); }},
        PlayingEdit{"DeleteTheRepeatPlaying", nullptr,
                    [](CL::Editor& e) { e.DeleteEvent(*e.GetSelectedSongLog()->GetRepeats().front()); }},
        PlayingEdit{"Undo", [](CL::Editor& e) { e.AddEvent(CL::Marker(At1("3"), "Here", "")); },
                    [](CL::Editor& e) { e.Undo(); }},
        PlayingEdit{"Redo",
                    [](CL::Editor& e) {
                        e.AddEvent(CL::Marker(At1("3"), "Here", ""));
                        e.Undo();
                    },
                    [](CL::Editor& e) { e.Redo(); }},
        PlayingEdit{"DragAMarker", nullptr,
                    [](CL::Editor& e) { e.EditEventStartEndValues(MarkerA(e), At1("2"), At1("2")); }}),
    [](const ::testing::TestParamInfo<PlayingEdit>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallado_test

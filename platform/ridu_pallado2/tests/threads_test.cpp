#include <chrono>
#include <string>
#include <thread>

#include "pallado_fixture.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_player_core/gui_update.h"

namespace pallado_test {
namespace {

using Kind = notify::EventKind;

// The real-time clock plays while another thread works the mixer and seeks, and this one polls the GUI and
// changes the tempo: every lock order holds (ThreadSanitizer run) and no note is left sounding.
TEST_F(PalladoTest, MixerCallsAndSeeksFromAnotherThreadWhileTheRealTimeClockPlays) {
    Rig rig;
    ridu::PlayerOptions options = rig.Options();
    options.clockFactory = nullptr;
    options.guiUpdatePeriodMs = 1;
    auto iface = std::make_unique<ridu::Pallado2Interface>(record_.GetShowFolder(), data_.string(), nullptr,
                                                           std::move(options));
    iface->LoadSong("4");
    iface->Play();
    std::thread mixer([&] {
        const uint16_t tracks[] = {0, 1, 2, 9};
        for (int i = 0; i < 400; ++i) {
            const uint16_t track = tracks[i % 4];
            iface->SetTrackVolume(track, static_cast<uint8_t>(i % 128));
            iface->SetTrackPan(track, static_cast<uint8_t>((i * 7) % 128));
            if (i % 10 == 0) {
                iface->SetTrackIsMuted(track, (i / 10) % 2 == 0);
            }
            if (i % 50 == 0) {
                iface->SetTrackProgramId(track, static_cast<uint8_t>(i % 100));
                iface->Seek(static_cast<uint32_t>((i * 97) % 6000));
            }
        }
    });
    for (int i = 0; i < 400; ++i) {
        iface->UpdateOnce();
        iface->GetTickIndex();
        if (i % 100 == 0) {
            iface->SetTempoScale(i % 200 == 0 ? 1.5 : 1.0);
        }
        std::this_thread::yield();
    }
    mixer.join();
    iface->Stop();
    iface.reset();
    const auto balance = ridu_midi::CheckNoteBalance(rig.recording->GetMessages());
    EXPECT_TRUE(balance.IsBalanced()) << balance.Describe();
}

// Waits (bounded) until cond holds; false when it did not within five seconds.
template <class Condition>
bool WaitFor(Condition cond) {
    for (int i = 0; i < 5000; ++i) {
        if (cond()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

TEST_F(PalladoTest, TheGuiPollSleepsWhileNothingPlaysAndWakesForWhatChanges) {
    rig_ = Rig{};
    ridu::PlayerOptions options = rig_.Options();
    options.guiUpdatePeriodMs = 2;
    iface_ = std::make_unique<ridu::Pallado2Interface>(record_.GetShowFolder(), data_.string(), nullptr, options);
    ridu::Pallado2Interface& iface = *iface_;
    gui::GuiUpdate& gui = iface.GetPalladoPlayer().GetGuiUpdate();
    notify::EventRecorder events;
    auto latest = [&](Kind kind) {
        const auto of = events.EventsOfKind(kind);
        return of.empty() ? std::string("(none)") : of.back().text;
    };
    // Asleep, and no poll comes on its own.
    auto settled = [&] {
        if (!WaitFor([&] { return gui.IsAsleep(); })) {
            return false;
        }
        const uint64_t polls = gui.GetPollCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return gui.IsAsleep() && gui.GetPollCount() == polls;
    };
    ASSERT_TRUE(WaitFor(settled));
    const uint64_t asleep = gui.GetPollCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(gui.GetPollCount(), asleep) << "polls while stopped, with nothing changed";

    // What changes while stopped reaches the window without anyone polling by hand.
    iface.SetTempoScale(1.25);
    EXPECT_TRUE(WaitFor([&] { return latest(Kind::TempoScale) == "1.25"; })) << latest(Kind::TempoScale);
    iface.SetTransposition(-2);
    EXPECT_TRUE(WaitFor([&] {
        const auto of = events.EventsOfKind(Kind::Transposition);
        return !of.empty() && of.back().value == -2;
    }));
    iface.LoadSong("3");
    EXPECT_TRUE(WaitFor([&] { return latest(Kind::Meter) == "6/8"; })) << latest(Kind::Meter);
    iface.Seek(Bar("3", "5"));
    EXPECT_TRUE(WaitFor([&] {
        const auto of = events.EventsOfKind(Kind::Playhead);
        return !of.empty() && static_cast<uint32_t>(of.back().value) == Bar("3", "5");
    }));

    // Playing, it polls by itself (the manual clock does not move); stopped, it sleeps again.
    iface.Play();
    const uint64_t playing = gui.GetPollCount();
    EXPECT_TRUE(WaitFor([&] { return gui.GetPollCount() >= playing + 5; }));
    iface.Stop();
    EXPECT_TRUE(WaitFor(settled));
}

TEST_F(PalladoTest, AGuiPollShowsTheNewestPositionHoweverLateItComes) {
    ridu::Pallado2Interface& iface = Open();
    iface.LoadSong("4");
    iface.Play();
    ASSERT_EQ(Clock().Pulse(300), 300);  // far more ticks than the queue holds, no poll in between
    iface.UpdateOnce();
    EXPECT_EQ(iface.GetTickIndex(), iface.GetCurrentStartTickIndex() + 299 * 20);
    iface.Stop();
}

}  // namespace
}  // namespace pallado_test

#include <thread>

#include "pallado_fixture.h"

namespace pallado_test {
namespace {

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

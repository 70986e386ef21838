/*
 * Checks that a player can be made, shut down and destroyed at awkward moments without leaving
 * anything behind. Playback runs on the fixture's test clock except where the real-time clock is
 * wanted, and the traces looked for are messages in the recording, threads in the process and
 * callbacks in the shared dispatcher. Thread and callback counts are taken before a player is made
 * and compared after it is gone. The cases include calls after shutdown, destruction while
 * playing, two live players, constructors that throw and notifications from another thread.
 */
#include <atomic>
#include <filesystem>
#include <thread>

#include "pallado_fixture.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/standard_midi_clock_impl.h"
#include "ridu_player_core/engine_errors.h"

namespace pallado_test {
namespace {

// Counts the entries of /proc/self/task, where Linux keeps one directory per thread of the
// process.
size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++n;
    }
    return n;
}

TEST_F(PalladoTest, CreatePlayShutDownDestroyTwice) {
    for (int round = 0; round < 2; ++round) {
        ridu::Pallado2Interface& iface = Open();
        iface.Play();
        Advance(20);
        iface.Shutdown();
        // Repeating the call must change nothing: the object is still alive and can be queried
        // until the reset below.
        iface.Shutdown();
        EXPECT_TRUE(iface.IsShutDown());
        EXPECT_EQ(iface.GetPalladoPlayer().GetMidiOutput(), nullptr);
        iface_.reset();
    }
}

TEST_F(PalladoTest, CallsAfterShutdownDoNothingHarmful) {
    ridu::Pallado2Interface& iface = Open();
    iface.Play();
    Advance(5);
    iface.Shutdown();
    // Taken after the shutdown, so messages sent while stopping do not count; the calls below must
    // add none.
    const size_t sent = rig_.recording->GetSize();
    iface.Play();
    iface.Seek(1000);
    iface.SetTempoScale(1.5);
    iface.SetTransposition(2);
    iface.SetTrackVolume(0, 10);
    iface.SetTrackIsMuted(0, true);
    iface.SetTrackProgramId(1, 5);
    iface.ResetMixerToDefaultSettings();
    iface.GetPalladoPlayer().ConductBeat();
    iface.GetPalladoPlayer().Play();
    iface.GetPalladoPlayer().LoadSong("2");
    iface.AllNotesOff();
    EXPECT_FALSE(iface.GetIsPlaying());
    EXPECT_EQ(Clock().Pulse(10), 0);
    EXPECT_EQ(rig_.recording->GetSize(), sent);
}

TEST_F(PalladoTest, DestroyingWhilePlayingWithoutShutdownIsClean) {
    ridu::Pallado2Interface& iface = Open();
    iface.Play();
    Advance(30);
    // No Stop() or Shutdown() comes first, so the destructor has to release the sounding notes.
    // The recording belongs to the rig and can still be read afterwards.
    iface_.reset();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

// A second demo show in a folder of its own, so that two players can be alive at once.
TEST_F(PalladoTest, TwoPlayersAliveAtOnceKeepToThemselves) {
    ridu::Pallado2Interface& first = Open();
    Rig firstRig = rig_;
    const auto otherData = data_.string() + "_other";
    std::filesystem::remove_all(otherData);
    const ShowRecord otherRecord = ridu_demo::CreateDemoShow(otherData);
    Rig secondRig;
    auto second = std::make_unique<ridu::Pallado2Interface>(otherRecord.GetShowFolder(), otherData, nullptr,
                                                            secondRig.Options());
    first.LoadSong("4");
    second->LoadSong("4");
    // Taken after both songs are loaded, so that what opening and loading sent is not put down to
    // the first player's pulses.
    const size_t secondBefore = secondRig.recording->GetSize();
    first.Play();
    firstRig.clock->Pulse(30);
    EXPECT_EQ(secondRig.recording->GetSize(), secondBefore) << "the first player's playing reaches only its output";
    second->Play();
    secondRig.clock->Pulse(30);
    firstRig.clock->Pulse(30);
    EXPECT_GT(secondRig.recording->GetSize(), secondBefore);
    EXPECT_TRUE(first.GetIsPlaying());
    EXPECT_TRUE(second->GetIsPlaying());
    // The older one goes first while the newer one plays on.
    iface_.reset();
    secondRig.clock->Pulse(30);
    second->UpdateOnce();
    EXPECT_TRUE(second->GetIsPlaying());
    second->Stop();
    EXPECT_TRUE(ridu_midi::CheckNoteBalance(secondRig.recording->GetMessages()).IsBalanced());
    // The second player goes before its folder is deleted.
    second.reset();
    std::filesystem::remove_all(otherData);
}

TEST_F(PalladoTest, TheRealTimeClockAndGuiPollingStopWithThePlayer) {
    const size_t threadsBefore = ThreadCount();
    const size_t callbacksBefore = notify::callbackDispatcher.CallbackCount();
    // Round 0 shuts down before destroying, round 1 leaves it all to the destructor; the counts
    // must come out the same.
    for (int round = 0; round < 2; ++round) {
        Rig rig;
        ridu::PlayerOptions options = rig.Options();
        options.clockFactory = nullptr;  // the real-time clock
        options.guiUpdatePeriodMs = 5;
        auto iface = std::make_unique<ridu::Pallado2Interface>(record_.GetShowFolder(), data_.string(), nullptr,
                                                               std::move(options));
        EXPECT_GT(ThreadCount(), threadsBefore);
        iface->Play();
        iface->SetTrackVolume(0, 100);
        iface->Seek(4000);
        if (round == 0) {
            iface->Shutdown();
        }
        iface.reset();
        // Read straight after the destructor, so the threads must have ended by then, not just
        // been told to stop.
        EXPECT_EQ(ThreadCount(), threadsBefore);
        EXPECT_EQ(notify::callbackDispatcher.CallbackCount(), callbacksBefore);
    }
}

TEST_F(PalladoTest, AFailedOpenLeavesNoThreadOrSubscription) {
    const size_t threadsBefore = ThreadCount();
    const size_t callbacksBefore = notify::callbackDispatcher.CallbackCount();
    {
        Rig rig;
        ridu::PlayerOptions options = rig.Options();
        // The factory throws while the constructor runs, so no finished object exists whose
        // destructor could tidy up; parts already built must undo their own work.
        options.clockFactory = []() -> std::unique_ptr<ridu_midi::MidiClock> {
            throw std::runtime_error("no clock here");
        };
        EXPECT_THROW(ridu::Pallado2Interface(record_.GetShowFolder(), data_.string(), nullptr, options),
                     std::runtime_error);
    }
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(notify::callbackDispatcher.CallbackCount(), callbacksBefore);

    // Removed only after the first half, so that the failure there comes from the clock alone.
    // From here the real-time clock is chosen and it is the show that cannot be loaded.
    std::filesystem::remove(std::filesystem::path(record_.GetShowFolder()) / ridu_demo::kDemoScoreArchiveName);
    Rig rig;
    ridu::PlayerOptions options = rig.Options();
    options.clockFactory = nullptr;
    EXPECT_THROW(ridu::Pallado2Interface(record_.GetShowFolder(), data_.string(), nullptr, options),
                 ridu_engine::ShowLoadError);
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(notify::callbackDispatcher.CallbackCount(), callbacksBefore);
}

// Notifications of every name the player subscribes, with null payloads, from another thread while players
// are made, played and destroyed.
TEST_F(PalladoTest, BusNotificationsDuringConstructionAndDestructionAreHarmless) {
    std::atomic<bool> stop{false};
    // The test has no expectations of its own: it passes if nothing crashes or hangs while the two
    // threads overlap.
    std::thread noise([&] {
        const char* names[] = {notify::names::songLoaded,       notify::names::hit_caesura,
                               notify::names::statusPulse,      notify::names::jumpToCaesura,
                               notify::names::currentProgramIds, notify::names::midiCommandLearned,
                               notify::names::reportActualTempo, notify::names::stopped_at_end_of_song};
        size_t i = 0;
        while (!stop.load()) {
            notify::callbackDispatcher.Notify(names[i++ % std::size(names)], nullptr);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 3; ++round) {
        ridu::Pallado2Interface& iface = Open();
        iface.Play();
        Advance(10);
        iface_.reset();
    }
    // The loop ends only when it sees this flag, so it is set before join(); the thread holds stop
    // by reference and must finish before stop goes out of scope.
    stop.store(true);
    noise.join();
}

}  // namespace
}  // namespace pallado_test

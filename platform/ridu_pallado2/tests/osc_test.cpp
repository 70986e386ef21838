/*
 * Checks which OSC cues the player hands to the callback it was given, and that it also runs
 * without one. RecordingOsc notes each cue by its start tick, under a lock, and the test compares
 * those ticks with bar positions.
 */
#include <mutex>

#include "pallado_fixture.h"
#include "ridu_core/ridu_event.h"

namespace pallado_test {
namespace {

class RecordingOsc : public ridu::PlayerOscCallback {
public:
    void ExecuteEvent(const CL::Osc& cue, unsigned delayMs) override {
        std::lock_guard lock(mutex);
        executed.emplace_back(cue.start(), delayMs);
    }
    void EnqueueEvent(const CL::Osc& cue, unsigned) override {
        std::lock_guard lock(mutex);
        enqueued.push_back(cue.start());
    }
    void SetDefaultPort(uint16_t port) override { defaultPort = port; }

    std::mutex mutex;
    std::vector<std::pair<uint32_t, unsigned>> executed;
    std::vector<uint32_t> enqueued;
    uint16_t defaultPort = 0;
};

TEST_F(PalladoTest, OscCuesGoToTheCallbackTheProgramGave) {
    auto osc = std::make_shared<RecordingOsc>();
    // Open passes a null callback, so this test builds the player itself on a fresh rig.
    rig_ = Rig{};
    iface_ = std::make_unique<ridu::Pallado2Interface>(record_.GetShowFolder(), data_.string(), osc, rig_.Options());
    ridu::Pallado2Interface& iface = *iface_;
    iface.SetOscControlDefaultPort(9000);
    EXPECT_EQ(osc->defaultPort, 9000);
    iface.DoOscProcessing(true);
    iface.LoadSong("2");
    iface.Seek(Bar("2", "1"));  // the vamp of bars 1-2 plays bar 2 (with its cue) on every pass
    iface.Play();
    Advance(100);
    iface.Stop();
    {
        std::lock_guard lock(osc->mutex);
        ASSERT_FALSE(osc->executed.empty());
        EXPECT_EQ(osc->executed.front().first, Bar("2", "2"));
    }
    iface.DoOscProcessing(false);
    // The same passage is played again with processing off, so the count must stay where the first
    // run left it.
    const size_t before = osc->executed.size();
    iface.Seek(Bar("2", "1"));
    iface.Play();
    Advance(100);
    iface.Stop();
    EXPECT_EQ(osc->executed.size(), before) << "no cues while OSC processing is off";
}

// The callback is null here, so switching processing on must neither fail nor disturb the notes.
TEST_F(PalladoTest, WithoutAnOscCallbackTheOscSettingsAreAccepted) {
    ridu::Pallado2Interface& iface = Open();
    iface.SetOscControlDefaultPort(9000);
    iface.DoOscProcessing(true);
    iface.LoadSong("2");
    iface.Play();
    Advance(100);
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced());
}

}  // namespace
}  // namespace pallado_test

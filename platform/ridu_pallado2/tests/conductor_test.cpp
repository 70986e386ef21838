/*
 * Drives playback from a fake MIDI source instead of a free-running clock: a learned note-on
 * releases the pulses of one quarter note, after which the clock waits again. The tests share one
 * cycle: Beat() injects the note, PulseAll() runs the test clock until it delivers nothing more,
 * and the ticks shown are compared with bar positions. Caesuras get the closest look: reached by
 * playing, by seeking while the conductor is awaited, and by seeking before Play().
 */
#include "pallado_fixture.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/midi_message.h"
#include "ridu_midi_app_core/midi_show_control.h"

namespace pallado_test {
namespace {

using Kind = notify::EventKind;

class Conductor : public PalladoTest {
protected:
    // Connects a fake source and teaches it the conduct-beat command (a note-on of middle C).
    ridu::Pallado2Interface& OpenWithConductor() {
        ridu::Pallado2Interface& iface = Open();
        source_ = rig_.input->AddSource("Conductor");
        iface.SetMidiSource(0);
        iface.LearnMidiCommand(Interface::kCommandConductBeat);
        // This first note-on is used up as the lesson for the command chosen above; later beats
        // conduct. source_ must be set by now, since Beat() injects from it.
        Beat();
        return iface;
    }
    void Beat() { rig_.input->Inject(source_, ridu_midi::MidiMessage::NoteOn(0, 60, 100)); }
    std::vector<std::string> FlowTexts(const notify::EventRecorder& events) const {
        std::vector<std::string> texts;
        for (const auto& e : events.EventsOfKind(Kind::StatusFlowControl)) {
            texts.push_back(e.text);
        }
        return texts;
    }
    std::vector<uint32_t> PulseAll(int limit = 200) {
        std::vector<uint32_t> shown;
        // The limit is tested first, so no extra pulse is spent once it is reached; it also ends
        // the loop if the clock never waits. A return of 0 from Pulse(1) means that the clock is
        // waiting or stopped.
        while (static_cast<int>(shown.size()) < limit && Clock().Pulse(1) == 1) {
            iface_->UpdateOnce();
            shown.push_back(iface_->GetTickIndex());
        }
        return shown;
    }

    ridu_midi::MidiEndPoint source_;
};

TEST_F(Conductor, TheSourceAndTheLearnedCommandDecideTheConductBeat) {
    ridu::Pallado2Interface& iface = Open();
    PalladoPlayer& player = iface.GetPalladoPlayer();
    EXPECT_FALSE(player.GetHasConductBeat());
    const ridu_midi::MidiEndPoint source = rig_.input->AddSource("Conductor");
    iface.SetMidiSource(0);
    EXPECT_FALSE(player.GetHasConductBeat()) << "connected, nothing learned";
    iface.LearnMidiCommand(Interface::kCommandConductBeat);
    rig_.input->Inject(source, ridu_midi::MidiMessage::NoteOn(0, 60, 100));
    EXPECT_TRUE(player.GetHasConductBeat()) << "learned: takes effect at once";
    iface.SetMidiSource(-1);
    EXPECT_FALSE(player.GetHasConductBeat()) << "disconnected";
}

TEST_F(Conductor, PlayWaitsForThePickupBeatAndEachBeatReleasesOneClick) {
    ridu::Pallado2Interface& iface = OpenWithConductor();
    iface.LoadSong("4");
    notify::EventRecorder events;
    iface.Play();
    EXPECT_TRUE(iface.GetIsPlaying());
    EXPECT_EQ(FlowTexts(events), std::vector<std::string>{"PickupBeat"});
    EXPECT_EQ(Clock().Pulse(1), 0) << "no pulse before the conductor's beat";
    EXPECT_TRUE(iface.GetPalladoPlayer().IsWaitingForConductor());

    Beat();
    const auto first = PulseAll();
    EXPECT_EQ(first.size(), 24u) << "one quarter-note click";
    EXPECT_EQ(first.front(), iface.GetCurrentStartTickIndex());
    EXPECT_EQ(FlowTexts(events), (std::vector<std::string>{"PickupBeat", "ClearPickupBeat"}));
    Beat();
    const auto second = PulseAll();
    EXPECT_EQ(second.size(), 24u);
    // At 480 ticks per quarter, 24 pulses are 20 ticks apart, so the second click goes on exactly
    // one pulse after the first.
    EXPECT_EQ(second.front(), first.back() + 20);
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(Conductor, ACaesuraWaitsForTheConductorWithAPickupBeat) {
    ridu::Pallado2Interface& iface = OpenWithConductor();
    iface.LoadSong("2");
    const uint32_t caesura = Bar("2", "9");
    // Bar 9 is at 15360, so the seek lands on 15320 and just two pulses, 15320 and 15340, remain
    // of the 24 a beat could release.
    iface.Seek(caesura - 40);
    iface.Play();
    Beat();
    // Recording starts after the beat, so the pickup announced by Play() is left out;
    // ClearPickupBeat is still caught because it comes with the pulses that follow, not with the
    // beat itself.
    notify::EventRecorder events;
    // The beat's last pulse lies just before the caesura: the clock stops there on its own, without waiting
    // for another beat, and announces a pickup.
    EXPECT_EQ(PulseAll(), (std::vector<uint32_t>{caesura - 40, caesura - 20})) << "the rest of the click";
    EXPECT_TRUE(iface.GetIsPlaying()) << "the clock waits; playback does not stop";
    // The pickup, the position shown without a banner, then the caesura banner.
    EXPECT_EQ(FlowTexts(events), (std::vector<std::string>{"ClearPickupBeat", "PickupBeat", "", "Caesura"}));
    // The very next beat is the first one after the caesura: it releases the click that starts there.
    Beat();
    const auto after = PulseAll();
    ASSERT_EQ(after.size(), 24u);
    EXPECT_EQ(after.front(), caesura);
    EXPECT_TRUE(Jumps(after).empty());
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(Conductor, SeekingOntoACaesuraWhileArmedJumpsThere) {
    ridu::Pallado2Interface& iface = OpenWithConductor();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "5"));
    iface.Play();
    Beat();
    // Uses up the whole click, leaving playback on but waiting for a beat, which is the armed
    // state the seek has to handle.
    PulseAll();
    int jumps = 0;
    const int target = 0;
    notify::callbackDispatcher.AddCallback(&target, notify::names::jumpToCaesura, [&](void*) { ++jumps; });
    iface.Seek(Bar("2", "9"));
    // The address of target identifies the subscription. It ends here because the lambda holds
    // jumps by reference, and so that only the seek is counted.
    notify::callbackDispatcher.RemoveCallbacksForTarget(&target);
    EXPECT_EQ(jumps, 1);
    EXPECT_TRUE(iface.GetIsPlaying());
    EXPECT_EQ(Clock().Pulse(1), 0) << "waiting for the conductor at the caesura";
    Beat();
    const auto shown = PulseAll(5);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), Bar("2", "9"));
    EXPECT_TRUE(Jumps(shown).empty());
    iface.Stop();
    EXPECT_TRUE(Balance().IsBalanced()) << Balance().Describe();
}

TEST_F(Conductor, AfterACaesuraInAutoPilotPlayRunsContinuously) {
    ridu::Pallado2Interface& iface = OpenWithConductor();
    iface.LoadSong("2");
    iface.Seek(Bar("2", "9"));  // met while not conducting
    iface.Play();
    EXPECT_EQ(Clock().Pulse(1), 1) << "continuous: no beat needed";
    EXPECT_FALSE(iface.GetPalladoPlayer().GetConductorMode());
    iface.Stop();
    iface.Play();
    EXPECT_EQ(Clock().Pulse(1), 0) << "the flag is read once: the next Play waits for the conductor";
}

}  // namespace
}  // namespace pallado_test

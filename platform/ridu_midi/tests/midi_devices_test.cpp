/*
 * Exercises the ends of the MIDI chain: the software synthesizer, the ALSA sequencer input and
 * output, the scripted input, and the clock that runs on its own thread. Tests adapt to the
 * machine: those that need a real soundfont skip without it, and the sequencer test checks
 * whichever branch applies. Synthesizer sound is pulled with Render and judged by its peak, so no
 * audio device is needed. The clock test shares its receiver with the clock thread and reads it
 * only under the receiver's mutex, except for attaching and detaching.
 */
#include "ridu_midi/alsa_sequencer_midi_sink.h"
#include "ridu_midi/fake_midi_input.h"
#include "ridu_midi/fluid_synth_midi_sink.h"
#include "ridu_midi/midi_error.h"
#include "ridu_midi/midi_input.h"
#include "ridu_midi/standard_midi_clock_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <stdlib.h>

namespace ridu_midi {
namespace {

TEST(FluidSynthMidiSink, RendersSoundOnDemandWithoutAnAudioDevice) {
    FluidSynthOptions options;
    if (!std::filesystem::exists(options.soundFontPath)) {
        GTEST_SKIP() << "no General MIDI soundfont at " << options.soundFontPath;
    }
    // With no driver pulling audio, the only samples taken from the synthesizer are those the test
    // renders.
    options.startAudioDriver = false;
    FluidSynthMidiSink synth(options);
    ASSERT_TRUE(synth.IsAvailable()) << synth.GetUnavailableReason();
    auto peak = [](const std::vector<float>& samples) {
        float value = 0;
        for (float sample : samples) value = std::max(value, std::fabs(sample));
        return value;
    };
    std::vector<float> left(4096), right(4096);
    synth.Render(left, right);
    EXPECT_LT(peak(left), 1e-4f) << "silent before a note";
    synth.Send(MidiMessage::ProgramChange(0, 0), 0);
    synth.Send(MidiMessage::NoteOn(0, 60, 110), 0);
    synth.Render(left, right);
    EXPECT_GT(peak(left), 0.001f);
    std::vector<float> shorter(10);
    // The two channels must have the same length; 4096 against 10 is refused.
    EXPECT_THROW(synth.Render(left, shorter), MidiError);
}

TEST(FluidSynthMidiSink, IsUnavailableWithoutItsSoundfont) {
    FluidSynthOptions options;
    // A path that does not exist is noticed while the sink is built, unlike damaged contents,
    // which show up only at the first note.
    options.soundFontPath = "/nonexistent/none.sf2";
    FluidSynthMidiSink synth(options);
    EXPECT_FALSE(synth.IsAvailable());
    EXPECT_NE(synth.GetUnavailableReason().find("none.sf2"), std::string::npos);
    synth.Send(MidiMessage::NoteOn(0, 60, 1), 0);  // ignored, no crash
}

// A folder of its own under the temporary folder, removed at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/ridu_midi_sf.XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        // The overload with an error code reports a failed removal without throwing, which matters
        // in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Building the synthesizer does not wait for the soundfont (about a second): it loads on a worker, and the
// first note waits for it; what was set before (the program) applies once it is in.
TEST(FluidSynthMidiSink, WaitsForItsSoundfontOnlyAtTheFirstNote) {
    FluidSynthOptions options;
    if (!std::filesystem::exists(options.soundFontPath)) {
        GTEST_SKIP() << "no General MIDI soundfont at " << options.soundFontPath;
    }
    TempFolder folder;
    // A path of its own, so that this is a fresh load and not one another test started.
    const std::filesystem::path link = folder.path / "gm.sf2";
    // The target is made canonical, so the link works from the temporary folder even if the
    // configured path is relative. Removing the folder later deletes the link and not the
    // soundfont.
    std::filesystem::create_symlink(std::filesystem::canonical(options.soundFontPath), link);
    options.soundFontPath = link.string();
    options.startAudioDriver = false;
    FluidSynthMidiSink synth(options);
    EXPECT_TRUE(synth.IsAvailable()) << synth.GetUnavailableReason();
    EXPECT_FALSE(SoundFontLoadFinished(options.soundFontPath)) << "the constructor waited for the soundfont";
    synth.Send(MidiMessage::ProgramChange(0, 0), 0);
    synth.Send(MidiMessage::NoteOn(0, 60, 110), 0);
    // The load had not finished before the two sends, so the note-on is what waited for it.
    EXPECT_TRUE(SoundFontLoadFinished(options.soundFontPath));
    std::vector<float> left(4096), right(4096);
    synth.Render(left, right);
    float peak = 0;
    for (float sample : left) peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.001f);
}

// A file that starts as a soundfont and is damaged after: the sink is available until its first note finds
// the load failed, then silent with the reason.
TEST(FluidSynthMidiSink, ADamagedSoundfontSilencesTheSinkAtTheFirstNote) {
    TempFolder folder;
    const std::filesystem::path file = folder.path / "damaged.sf2";
    {
        std::ofstream out(file, std::ios::binary);
        // The length is given because the text contains zero bytes; streaming it as a C string
        // would end at the first one. The header is enough for the constructor to accept the file,
        // and the filler after it makes the load fail.
        out.write("RIFF\x10\x00\x00\x00sfbkLIST", 16);
        out << std::string(200, '\x7f');
    }
    FluidSynthOptions options;
    options.soundFontPath = file.string();
    options.startAudioDriver = false;
    FluidSynthMidiSink synth(options);
    EXPECT_TRUE(synth.IsAvailable());
    synth.Send(MidiMessage::NoteOn(0, 60, 110), 0);
    // Availability can change after construction, so code that checks it once may still meet a
    // sink that has gone silent.
    EXPECT_FALSE(synth.IsAvailable());
    EXPECT_NE(synth.GetUnavailableReason().find("damaged.sf2"), std::string::npos) << synth.GetUnavailableReason();
    synth.Send(MidiMessage::NoteOn(0, 61, 110), 0);  // ignored, no crash
}

TEST(AlsaSequencer, ReportsItselfConsistentlyWithOrWithoutASoundDevice) {
    const std::unique_ptr<MidiInput> input = CreateDefaultMidiInput();
    if (!input->IsAvailable()) {
        EXPECT_FALSE(input->GetUnavailableReason().empty());
        EXPECT_TRUE(input->GetSources().empty());
        // Without a sequencer, connecting must fail through its return value, and sending must do
        // nothing, as the lines below check.
        EXPECT_FALSE(input->Connect(MidiEndPoint("Keyboard", "alsa:20:0"), [](const MidiMessage&) {}));
        EXPECT_FALSE(input->GetConnectedSource().has_value());
        EXPECT_TRUE(AlsaSequencerMidiSink::ListDestinations().empty());
        AlsaSequencerMidiSink sink(MidiEndPoint("Synth", "alsa:20:0"));
        EXPECT_FALSE(sink.IsAvailable());
        sink.Send(MidiMessage::NoteOn(0, 60, 1), 0);
        return;
    }
    for (const MidiEndPoint& source : input->GetSources()) {
        // rfind with position 0 can match only at the start, so this tests for the prefix.
        EXPECT_EQ(source.GetUid().rfind("alsa:", 0), 0u) << source.GetUid();
    }
}

TEST(AlsaSequencerMidiSink, RefusesAnAddressThatIsNotAlsa) {
    AlsaSequencerMidiSink sink(MidiEndPoint("Synth", "synth:0"));
    EXPECT_FALSE(sink.IsAvailable());
    // The reason quotes the refused address, so the user can see which setting was wrong.
    EXPECT_NE(sink.GetUnavailableReason().find("synth:0"), std::string::npos);
}

TEST(FakeMidiInput, DeliversMessagesOfTheConnectedSourceOnly) {
    FakeMidiInput input;
    const MidiEndPoint keyboard = input.AddSource("Keyboard");
    const MidiEndPoint pedal = input.AddSource("Pedal");
    EXPECT_EQ(input.GetSources(), (std::vector<MidiEndPoint>{keyboard, pedal}));
    std::vector<MidiMessage> received;
    ASSERT_TRUE(input.Connect(pedal, [&](const MidiMessage& message) { received.push_back(message); }));
    EXPECT_FALSE(input.Inject(keyboard, MidiMessage::NoteOn(0, 1, 1)));
    EXPECT_TRUE(input.Inject(pedal, MidiMessage::NoteOn(0, 2, 1)));
    // Removing the connected source also ends the connection, so the next Inject finds no listener
    // and returns false.
    input.RemoveSource(pedal);
    EXPECT_FALSE(input.GetConnectedSource().has_value());
    EXPECT_FALSE(input.Inject(pedal, MidiMessage::NoteOn(0, 3, 1)));
    EXPECT_EQ(received, (std::vector<MidiMessage>{MidiMessage::NoteOn(0, 2, 1)}));
    EXPECT_FALSE(input.Connect(MidiEndPoint("Gone", "fake:99"), nullptr));
}

TEST(FakeMidiInput, TheCallbackMayDisconnect) {
    FakeMidiInput input;
    const MidiEndPoint source = input.AddSource("Keyboard");
    int calls = 0;
    // The callback ends the connection while Inject is still calling it. An input that held a
    // non-recursive lock around the call would block itself here. The first message counts as
    // delivered, and the second finds nothing connected.
    input.Connect(source, [&](const MidiMessage&) {
        ++calls;
        input.Disconnect();
    });
    EXPECT_TRUE(input.Inject(source, MidiMessage::NoteOn(0, 1, 1)));
    EXPECT_FALSE(input.Inject(source, MidiMessage::NoteOn(0, 1, 1)));
    EXPECT_EQ(calls, 1);
}

// The real-time clock delivers on its own thread and delivers nothing after StopClock. Waits on a latch, never
// on elapsed time.
TEST(StandardMidiClockImpl, DeliversOnItsThreadUntilStopped) {
    struct Receiver final : MidiClockReceiver {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<MidiClockPulse> pulses;
        std::thread::id thread;
        void OnMidiClockPulse(const MidiClockPulse& pulse, MidiClockTimer& timer) override {
            // Uses the timer from within a delivery, sleeping until half a clock after the pulse.
            // The sleep comes before the lock, so the test thread is not kept waiting for the
            // mutex meanwhile.
            timer.SleepUntil(pulse.time + pulse.clockTime / 2);
            std::lock_guard lock(mutex);
            pulses.push_back(pulse);
            thread = std::this_thread::get_id();
            changed.notify_all();
        }
        void OnMidiClockCaesura(uint32_t, bool) override {}
    } receiver;
    // Declared after the receiver, so it is destroyed first: if an assertion ends the test early,
    // the clock's destructor joins the thread while the receiver still exists.
    StandardMidiClockImpl clock;
    clock.GetLink()->Attach(&receiver);
    clock.StartClock();
    // A second start must leave the one running thread as it is.
    clock.StartClock();
    EXPECT_TRUE(clock.IsClockThreadRunning());
    clock.SetClockTimer(0.001);
    clock.ArmPlayback(ClockGrid::Uniform(20), 24, 0.001, 0, 0);
    clock.ContinuousMode();
    {
        std::unique_lock lock(receiver.mutex);
        // The 30 seconds are only a limit for a failing run. The predicate also covers pulses that
        // arrived before the wait began. The lock is held through the checks below, because the
        // clock thread is still adding pulses.
        ASSERT_TRUE(receiver.changed.wait_for(lock, std::chrono::seconds(30), [&] { return receiver.pulses.size() >= 5; }));
        EXPECT_NE(receiver.thread, std::this_thread::get_id());
        for (size_t i = 1; i < receiver.pulses.size(); ++i) {
            EXPECT_EQ(receiver.pulses[i].tick, receiver.pulses[i - 1].tick + 20);
            EXPECT_GE(receiver.pulses[i].time, receiver.pulses[i - 1].time);
        }
    }
    clock.StopClock();
    EXPECT_FALSE(clock.IsClockThreadRunning());
    // StopClock has joined the thread, so this count is final.
    size_t delivered = 0;
    {
        std::lock_guard lock(receiver.mutex);
        delivered = receiver.pulses.size();
    }
    // Releasing a stopped clock must deliver nothing, and the second stop must return without a
    // thread to join.
    clock.ContinuousMode();
    clock.StopClock();
    clock.GetLink()->Detach(&receiver);
    std::lock_guard lock(receiver.mutex);
    EXPECT_EQ(receiver.pulses.size(), delivered);
}

}  // namespace
}  // namespace ridu_midi

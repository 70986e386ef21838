/*
 * Runs the MIDI output between a hand-stepped clock and a sink that records, and checks what is
 * sent and when. Data flows from the fill callback into a queue of buffers; each clock pulse plays
 * one buffer, sends its events at times inside the clock, and asks for a refill. A run needs a
 * fixed order: seek and prime under the buffer lock, arm the output, arm the clock, then release
 * it. Other tests cover the mixer's channel state, sinks that fail to open, and the locks shared
 * with the player. The last test drives a real stream with random actions and checks that notes
 * stay balanced.
 */
#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_error.h"
#include "ridu_midi/midi_output_win32.h"
#include "ridu_midi/midi_stream.h"
#include "ridu_midi/note_balance.h"
#include "ridu_midi/recording_midi_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace ridu_midi {
namespace {

constexpr uint32_t kTicksPerClock = 20;
// 20 ms over 20 ticks makes a tick 1 ms, so event offsets can be read as milliseconds.
constexpr double kClockTime = 0.02;

// A sink that is never available, as a synthesizer without an audio device.
class UnavailableSink final : public MidiSink {
public:
    bool IsAvailable() const override { return false; }
    std::string GetUnavailableReason() const override { return "no audio device"; }
    std::string GetName() const override { return "Synth"; }
    std::string GetManufacturer() const override { return "test"; }
    // The output has to replace a sink that says it is unavailable, so any message that arrives
    // here fails the test.
    void Send(const MidiMessage&, double) override { ADD_FAILURE() << "an unavailable sink got a message"; }
    void SetChannelIsDrum(uint8_t, bool) override {}
};

// An output on a manual clock and a recording sink; the fill callback is whatever the test sets.
class OutputTest : public ::testing::Test {
protected:
    OutputTest() { Make(MakeRecordingMidiSinkFactory(recording)); }

    void Make(MidiSinkFactory factory) {
        // The old output is destroyed before the new one is built, so two outputs never work on
        // the same clock at once.
        output.reset();
        output = std::make_unique<MidiOutputWin32>(
            0, [this](MidiBuffer& buffer) { Fill(buffer); }, [this](uint32_t tick) { guiTicks.push_back(tick); },
            [this] { ++stopped; }, [this] { ++idleOff; },
            [this](uint32_t tick) { return caesuraAfter && *caesuraAfter == tick; }, clock, &playerLock,
            std::move(factory));
        output->Initialize(0);
    }

    void Fill(MidiBuffer& buffer) {
        ++fills;
        firstFlags.push_back(buffer.GetIsFirstBuffer());
        // Looked up at each call, so a test can swap the fill while playback runs. With none set,
        // the buffer goes back as it came.
        if (fill) {
            fill(buffer);
        }
    }

    // Seeks, primes, arms and starts the clock at tick.
    void Start(uint32_t tick) {
        {
            // PrimeBuffers requires the output's own buffer mutex to be held through this lock.
            // The lock ends before arming, and the output is armed before the clock is released,
            // so the first pulse finds a filled queue.
            std::unique_lock lock(output->GetBufferMutex());
            output->Seek(tick);
            output->PrimeBuffers(lock);
        }
        output->ArmPlayback();
        clock.ArmPlayback(ClockGrid::Uniform(kTicksPerClock), 24, kClockTime, tick, 0);
        clock.ContinuousMode();
    }

    // A fill that gives consecutive clocks from `next`, with the events a test puts at a tick.
    void FillClocks(uint32_t from, std::map<uint32_t, std::vector<MidiBufferEvent>> events = {}) {
        nextTick = from;
        // The events are captured by value, because the lambda outlives this call. nextTick stays
        // a member, so each fill continues one clock after the last.
        fill = [this, events](MidiBuffer& buffer) {
            buffer.SetTickIndex(nextTick);
            if (auto found = events.find(nextTick); found != events.end()) {
                for (const MidiBufferEvent& event : found->second) buffer.Add(event.offsetTicks, event.trackId, event.message);
            }
            buffer.SetHasData(true);
            nextTick += kTicksPerClock;
        };
    }

    std::vector<MidiMessage> Sent() const { return recording->GetMidiMessages(); }

    ManualMidiClock clock;
    std::recursive_mutex playerLock;
    std::shared_ptr<MidiRecording> recording = std::make_shared<MidiRecording>();
    std::function<void(MidiBuffer&)> fill;
    // The tick of the buffer that a caesura follows; empty when there is none.
    std::optional<uint32_t> caesuraAfter;
    std::unique_ptr<MidiOutput> output;
    std::vector<uint32_t> guiTicks;
    std::vector<bool> firstFlags;
    int stopped = 0;
    int idleOff = 0;
    int fills = 0;
    uint32_t nextTick = 0;
};

TEST_F(OutputTest, PlaysEachBufferAtItsPulseWithSubClockTiming) {
    FillClocks(100, {{100, {{0, 1, MidiMessage::NoteOn(1, 60, 90)}, {5, 1, MidiMessage::NoteOff(1, 60)}}},
                     {120, {{19, 2, MidiMessage::NoteOn(2, 61, 90)}}}});
    Start(100);
    // Four buffers, ticks 100 to 160, are filled before the first pulse.
    EXPECT_EQ(fills, 4) << "primed with the prefill";
    EXPECT_TRUE(firstFlags.front());
    EXPECT_FALSE(firstFlags[1]);
    ASSERT_EQ(clock.Pulse(3), 3);
    EXPECT_EQ(guiTicks, (std::vector<uint32_t>{100, 120, 140}));
    EXPECT_EQ(fills, 7) << "one refill per buffer played";
    // The position is that of the last buffer played, 140, and not of the last one filled, which
    // is 100 + 6 × 20 = 220.
    EXPECT_EQ(output->GetTickIndex(), 140u);
    const auto messages = recording->GetMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NEAR(messages[0].time, 0.0, 1e-9);
    EXPECT_NEAR(messages[1].time, 5 * kClockTime / kTicksPerClock, 1e-9);
    // The second pulse comes at 20 ms and the event 19 ticks into it, so the note goes out at 39
    // ms.
    EXPECT_NEAR(messages[2].time, kClockTime + 19 * kClockTime / kTicksPerClock, 1e-9);
}

// Sends less than a quarter millisecond apart share one wake (at the first one's time); farther apart, each
// keeps its own time. A clock of 2 ms over 20 ticks: a tick is 0.1 ms.
TEST_F(OutputTest, SendsWithinAQuarterMillisecondShareOneWake) {
    FillClocks(0, {{0, {{5, 1, MidiMessage::NoteOn(1, 60, 90)},
                        {6, 1, MidiMessage::NoteOn(1, 61, 90)},
                        {7, 1, MidiMessage::NoteOn(1, 62, 90)},
                        {10, 1, MidiMessage::NoteOn(1, 63, 90)},
                        {13, 1, MidiMessage::NoteOn(1, 64, 90)}}}});
    {
        // Start is not used here because it arms the clock with 20 ms, and this test needs 2 ms.
        std::unique_lock lock(output->GetBufferMutex());
        output->Seek(0);
        output->PrimeBuffers(lock);
    }
    output->ArmPlayback();
    clock.ArmPlayback(ClockGrid::Uniform(kTicksPerClock), 24, 0.002, 0, 0);
    clock.ContinuousMode();
    const double start = clock.Now();
    ASSERT_EQ(clock.Pulse(1), 1);
    const auto messages = recording->GetMessages();
    ASSERT_EQ(messages.size(), 5u);
    // Offsets 5, 6 and 7 are due at 0.5, 0.6 and 0.7 ms, within 0.2 ms, so all go out at 0.5. The
    // gaps to 1.0 and then to 1.3 ms are 0.3 ms each, so those two keep their times.
    const double expected[] = {0.0005, 0.0005, 0.0005, 0.0010, 0.0013};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(messages[i].time - start, expected[i], 1e-9) << i;
    }
}

// With the tempo changing inside a clock, the buffer says where each tick falls in the clock's time.
TEST_F(OutputTest, ClockSharesPlaceEventsWhereTheTempoPutsThem) {
    FillClocks(0);
    // Replaces the fill that FillClocks set; that call is still needed to reset nextTick.
    fill = [this](MidiBuffer& buffer) {
        buffer.SetTickIndex(nextTick);
        if (nextTick == 0) {
            // The first half of the clock's ticks take a quarter of its time.
            const std::span<double> shares = buffer.ClockFractionStorage(kTicksPerClock + 1);
            // One entry more than there are ticks, as both ends of the clock are included: share 0
            // at its start and 1 at its end.
            for (uint32_t k = 0; k <= kTicksPerClock; ++k) {
                const double x = double(k) / kTicksPerClock;
                // Tick 10 is x = 0.5 and gets 0.25, so 5 ms; tick 15 is x = 0.75 and gets 0.25 +
                // 0.25 × 1.5 = 0.625, so 12.5 ms. Even spacing would have given 10 and 15 ms.
                shares[k] = x <= 0.5 ? x / 2 : 0.25 + (x - 0.5) * 1.5;
            }
            buffer.Add(kTicksPerClock / 2, 1, MidiMessage::NoteOn(1, 60, 90));
            buffer.Add(kTicksPerClock * 3 / 4, 1, MidiMessage::NoteOff(1, 60));
        }
        buffer.SetHasData(true);
        nextTick += kTicksPerClock;
    };
    Start(0);
    const double start = clock.Now();
    ASSERT_EQ(clock.Pulse(2), 2);
    const auto messages = recording->GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NEAR(messages[0].time - start, 0.25 * kClockTime, 1e-9);
    EXPECT_NEAR(messages[1].time - start, 0.625 * kClockTime, 1e-9);
}

TEST_F(OutputTest, StopsByItselfAtTheSongsEndAndWithoutData) {
    struct Case {
        const char* name;
        std::function<void(MidiBuffer&, uint32_t)> fill;
        size_t played;  // buffers played before the stop
    };
    const Case cases[] = {
        {"last buffer",
         [](MidiBuffer& buffer, uint32_t tick) {
             buffer.SetTickIndex(tick);
             buffer.Add(0, 0, MidiMessage::NoteOn(0, 60, 1));
             buffer.Add(1, 0, MidiMessage::NoteOff(0, 60));
             // The last buffer is itself played, so ticks 0, 20 and 40 make three. In the other
             // case the buffer of tick 40 has no data and is not played, which leaves two.
             buffer.SetIsLastBuffer(tick == 40);
             buffer.SetHasData(true);
         },
         3},
        {"no data", [](MidiBuffer& buffer, uint32_t tick) {
             buffer.SetTickIndex(tick);
             buffer.SetHasData(tick < 40);
         },
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        guiTicks.clear();
        stopped = 0;
        nextTick = 0;
        fill = [&](MidiBuffer& buffer) {
            test.fill(buffer, nextTick);
            nextTick += kTicksPerClock;
        };
        Start(0);
        // More pulses than the song has, so the run ends through the output's own stop, which must
        // be reported once and must disarm the clock too.
        clock.Pulse(10);
        EXPECT_EQ(guiTicks.size(), test.played);
        EXPECT_EQ(stopped, 1);
        EXPECT_FALSE(output->PlaybackIsActive());
        EXPECT_FALSE(clock.GetPlaybackIsArmed());
    }
}

TEST_F(OutputTest, ACaesuraStopsAfterTheBufferBeforeItHasPlayed) {
    for (const bool clockKnowsTheCaesura : {true, false}) {
        SCOPED_TRACE(clockKnowsTheCaesura ? "the clock stops at the caesura" : "the output stops at the next pulse");
        recording->Clear();
        guiTicks.clear();
        stopped = 0;
        caesuraAfter = 20;
        nextTick = 0;
        fill = [&](MidiBuffer& buffer) {
            buffer.SetTickIndex(nextTick);
            buffer.Add(0, 0, MidiMessage::NoteOn(0, uint8_t(60 + nextTick / 20), 1));
            // The buffer of tick 40 is filled during priming, before the clock is armed. The
            // caesura stays queued because arming at tick 0 drops only entries that are not ahead
            // of it.
            if (nextTick == 40 && clockKnowsTheCaesura) {
                clock.SetCaesura(40, kClockTime, 0);
            }
            buffer.SetHasData(true);
            nextTick += kTicksPerClock;
        };
        Start(0);
        // A clock that knows the caesura stops before the pulse of tick 40. One that does not
        // still delivers that pulse, so it counts three, but the output stops there without
        // playing the buffer. The ticks reported are the same either way.
        EXPECT_EQ(clock.Pulse(10), clockKnowsTheCaesura ? 2 : 3);
        EXPECT_EQ(guiTicks, (std::vector<uint32_t>{0, 20}));
        EXPECT_EQ(stopped, 1);
        const NoteBalance balance = CheckNoteBalance(recording->GetMessages());
        EXPECT_TRUE(balance.IsBalanced()) << "silenced at the stop: " << balance.Describe();
        // Two note-ons and the two note-offs sent by the stop.
        EXPECT_EQ(recording->GetSize(), 4u);
    }
}

TEST_F(OutputTest, DisarmSilencesDropsTheQueueAndArmPrimesAgain) {
    FillClocks(0, {{0, {{0, 3, MidiMessage::NoteOn(3, 70, 90)}}}});
    Start(0);
    ASSERT_EQ(clock.Pulse(1), 1);
    EXPECT_EQ(output->GetSoundingNoteCount(), 1u);
    {
        // Disarming is done under the player lock, as the player's own stop does it.
        std::lock_guard hold(playerLock);
        output->DisarmPlayback();
    }
    EXPECT_EQ(Sent().back(), MidiMessage::NoteOff(3, 70));
    EXPECT_FALSE(output->PlaybackIsActive());
    EXPECT_EQ(clock.Pulse(5), 0);

    firstFlags.clear();
    FillClocks(500);
    // There is no seek and no priming here: arming alone has to discard the old buffers and fill
    // four new ones, the first of them marked as first.
    output->ArmPlayback();
    clock.ArmPlayback(ClockGrid::Uniform(kTicksPerClock), 24, kClockTime, 500, 0);
    clock.ContinuousMode();
    EXPECT_EQ(firstFlags.size(), 4u) << "the queue the disarm left was dropped and primed anew";
    clock.Pulse(1);
    EXPECT_EQ(guiTicks.back(), 500u);
}

TEST_F(OutputTest, ADiscontinuityEndsTheNotesSoundingBeforeIt) {
    FillClocks(0, {{0, {{0, 0, MidiMessage::NoteOn(0, 60, 90)}}}, {20, {{0, 0, MidiMessage::NoteOn(0, 62, 90)}}}});
    // The copy keeps the plain fill callable from the one that now replaces it.
    const auto fillClocks = fill;
    fill = [&](MidiBuffer& buffer) {
        fillClocks(buffer);
        if (buffer.GetTickIndex() == 40) {
            buffer.SetTickIndex(400);  // a jump back or forward: not the tick that follows
            buffer.Add(0, 0, MidiMessage::NoteOn(0, 64, 90));
        }
    };
    Start(0);
    clock.Pulse(3);
    // After the buffer of tick 20 the output expects 40 and meets 400. It ends notes 60 and 62
    // itself before it sends anything from the new buffer, so note 64 is not cut off with them.
    EXPECT_EQ(Sent(), (std::vector<MidiMessage>{MidiMessage::NoteOn(0, 60, 90), MidiMessage::NoteOn(0, 62, 90),
                                                MidiMessage::NoteOff(0, 60), MidiMessage::NoteOff(0, 62),
                                                MidiMessage::NoteOn(0, 64, 90)}));
}

TEST_F(OutputTest, SendsNoNoteOffWithoutASoundingNoteAndSilencesOneTrack) {
    output->SendMessage(MidiMessage::NoteOff(0, 60), 0);
    output->SendMessage(MidiMessage::NoteOn(0, 60, 1), 1);
    // The same note started twice needs two note-offs, so the output has to count notes and not
    // just mark them as on. The second argument is the track: silencing track 1 ends both on
    // channel 0 and leaves track 5 sounding.
    output->SendMessage(MidiMessage::NoteOn(0, 60, 1), 1);
    output->SendMessage(MidiMessage::NoteOn(5, 61, 1), 5);
    output->SendAllNotesOff(1);
    EXPECT_EQ(Sent(), (std::vector<MidiMessage>{MidiMessage::NoteOn(0, 60, 1), MidiMessage::NoteOn(0, 60, 1),
                                                MidiMessage::NoteOn(5, 61, 1), MidiMessage::NoteOff(0, 60),
                                                MidiMessage::NoteOff(0, 60)}));
    EXPECT_EQ(output->GetSoundingNoteCount(), 1u);
    // Controller 64 is the sustain pedal. AllNotesOff must lift it too, or the synthesizer would
    // go on holding notes that have already had their note-off.
    output->SendMessage(MidiMessage::ControlChange(5, 64, 127), 5);
    output->AllNotesOff();
    EXPECT_EQ(Sent().back(), MidiMessage::ControlChange(5, 64, 0));
    EXPECT_TRUE(CheckNoteBalance(recording->GetMessages()).IsBalanced());
}

TEST_F(OutputTest, TheMixerOwnsVolumeAndPanAndTheGainScalesVolumes) {
    // Track 20 plays on channel 4. Track 3, used further down, has no entry and goes out on the
    // channel of its own number.
    output->SetTrackChannels({{20, 4}});
    output->SetTrackVolume(20, 100);
    output->SetTrackPan(20, 200);
    output->SendMessage(MidiMessage::ControlChange(4, 7, 30), 20);   // the song's volume: the mixer's wins
    output->SendMessage(MidiMessage::ControlChange(4, 10, 0), 20);   // the song's pan: likewise
    output->SendMessage(MidiMessage::ControlChange(6, 7, 80), 6);    // a channel the mixer leaves alone
    output->SetOutputGain(0.5);
    output->SetTrackProgramId(3, 250);
    // Pan 200 and program 250 are held at 127. The gain of 0.5 turns volume 100 into 50 and 80
    // into 40 and resends both. Channel 3 had no volume yet, so its default of 100 goes out as 50
    // before its first message.
    EXPECT_EQ(Sent(), (std::vector<MidiMessage>{MidiMessage::ControlChange(4, 7, 100), MidiMessage::ControlChange(4, 10, 127),
                                                MidiMessage::ControlChange(6, 7, 80), MidiMessage::ControlChange(4, 7, 50),
                                                MidiMessage::ControlChange(6, 7, 40),
                                                // a channel first used while faded gets the scaled default volume
                                                MidiMessage::ControlChange(3, 7, 50), MidiMessage::ProgramChange(3, 127)}));
    EXPECT_THROW(output->SetOutputGain(-1), MidiError);
    // Channels run from 0 to 15, so 16 is refused, as is a negative gain.
    EXPECT_THROW(output->SetTrackChannels({{1, 16}}), MidiError);
}

TEST_F(OutputTest, AfterSystemExclusiveMessagesTheMixGoesOutAgain) {
    output->SetTrackVolume(4, 100);
    output->SetTrackPan(4, 20);
    const std::vector<uint8_t> reset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::vector<uint8_t> reverb = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7};
    fill = [&](MidiBuffer& buffer) {
        buffer.SetTickIndex(nextTick);
        if (nextTick == 0) {
            buffer.AddSysEx(0, reset);
            buffer.AddSysEx(0, std::vector<uint8_t>{0xF0, 0x43, 0x90, 0xF7});  // a status byte inside: dropped
            buffer.AddSysEx(0, reverb);
            buffer.Add(0, 4, MidiMessage::ProgramChange(4, 10));
            buffer.Add(0, 4, MidiMessage::ControlChange(4, 7, 30));  // the song's own volume stays dropped
            buffer.Add(3, 4, MidiMessage::NoteOn(4, 60, 90));
        }
        buffer.SetHasData(true);
        nextTick += kTicksPerClock;
    };
    // Drops what the two mixer calls above have already sent, so the indexes below count from the
    // first pulse.
    recording->Clear();
    Start(0);
    clock.Pulse(2);
    std::vector<RecordedMidiMessage> sent = recording->GetMessages();
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[0].sysEx, reset);
    EXPECT_EQ(sent[1].sysEx, reverb);
    // A system exclusive message can change a device's volumes and pans, so the mixer's values
    // follow the last of them and go ahead of the program and the note. They go out once and not
    // after each message.
    EXPECT_EQ(sent[2].message, MidiMessage::ControlChange(4, 7, 100));
    EXPECT_EQ(sent[3].message, MidiMessage::ControlChange(4, 10, 20));
    EXPECT_EQ(sent[4].message, MidiMessage::ProgramChange(4, 10));
    EXPECT_EQ(sent[5].message, MidiMessage::NoteOn(4, 60, 90));
    EXPECT_EQ(sent.size(), 6u);
    EXPECT_DOUBLE_EQ(sent[0].time, sent[4].time) << "the mix goes out with the messages, at the pulse";
}

TEST_F(OutputTest, AnUnavailableDeviceFallsBackToTheNullSink) {
    // The three ways in which opening can fail: a sink that reports itself unavailable, no sink at
    // all, and an exception.
    const std::vector<std::pair<const char*, MidiSinkFactory>> factories = {
        {"unavailable", [](const MidiSinkRequest&) { return std::make_unique<UnavailableSink>(); }},
        {"none", [](const MidiSinkRequest&) { return std::unique_ptr<MidiSink>(); }},
        {"throwing", [](const MidiSinkRequest&) -> std::unique_ptr<MidiSink> { throw MidiError("driver crashed"); }},
    };
    for (const auto& [name, factory] : factories) {
        SCOPED_TRACE(name);
        Make(factory);
        // False says that the fallback is in use, not that the output is unusable: it goes on to
        // play below.
        EXPECT_FALSE(output->Initialize(0));
        EXPECT_TRUE(output->GetSinkIsFallback());
        EXPECT_FALSE(output->GetFallbackReason().empty());
        EXPECT_EQ(output->GetSinkName(), "No MIDI output");
        FillClocks(0, {{0, {{0, 0, MidiMessage::NoteOn(0, 60, 1)}}}});
        Start(0);
        EXPECT_EQ(clock.Pulse(2), 2) << "plays on, silently";
        output->DisarmPlayback();
    }
}

TEST_F(OutputTest, ANewSinkGetsTheChannelStateAgain) {
    int opened = 0;
    Make([&](const MidiSinkRequest& request) -> std::unique_ptr<MidiSink> {
        ++opened;
        if (request.portIndex == 1) return std::make_unique<UnavailableSink>();
        return std::make_unique<RecordingMidiSink>(recording);
    });
    ASSERT_FALSE(output->Initialize(1));
    recording->Clear();
    output->SetChannelIsDrum(15, true);
    output->SetTrackProgramId(2, 40);
    output->SetTrackVolume(2, 90);
    output->SetTrackPan(2, 10);
    // The port that failed to open leaves the fallback in place, so nothing is recorded. The
    // output still remembers these settings and sends them when a working sink is opened.
    EXPECT_EQ(recording->GetSize(), 0u);
    ASSERT_TRUE(output->Initialize(0));
    EXPECT_TRUE(recording->IsDrumChannel(15));
    EXPECT_EQ(Sent(), (std::vector<MidiMessage>{MidiMessage::ProgramChange(2, 40), MidiMessage::ControlChange(2, 7, 90),
                                                MidiMessage::ControlChange(2, 10, 10)}));
    EXPECT_EQ(output->GetPortIndex(), 0);
    EXPECT_TRUE(output->SetAudioDeviceUid("hw:1"));
    // The fixture's Make opens port 0, the two Initialize calls open ports 1 and 0, and the new
    // device is the fourth.
    EXPECT_EQ(opened, 4) << "a new audio device re-opens the synthesizer";
}

TEST_F(OutputTest, AFailingCallbackStopsTheOutputInsteadOfEndingTheProcess) {
    FillClocks(0);
    Start(0);
    // Swapped in after priming, so the first pulse plays a good buffer and its refill throws. The
    // output must catch this, stop and report it, which is why only one of the three pulses is
    // delivered.
    fill = [](MidiBuffer&) { throw std::runtime_error("show control failed"); };
    EXPECT_EQ(clock.Pulse(3), 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(output->PlaybackIsActive());
}

TEST_F(OutputTest, ConductedPulsesEndTheConductorIdleAndTimeCodesAreReported) {
    std::vector<double> timeCodes;
    output->SetTimeCodeCallback([&](double seconds, double next, double clockTime) {
        timeCodes.insert(timeCodes.end(), {seconds, next, clockTime});
    });
    nextTick = 0;
    fill = [&](MidiBuffer& buffer) {
        buffer.SetTickIndex(nextTick);
        buffer.SetTimeCodeSeconds(nextTick / 1000.0);
        buffer.SetNextTimeCodeSeconds((nextTick + 20) / 1000.0);
        buffer.SetHasData(true);
        nextTick += kTicksPerClock;
    };
    {
        std::unique_lock lock(output->GetBufferMutex());
        output->Seek(0);
        output->PrimeBuffers(lock);
    }
    output->ArmPlayback();
    // A click of 2 clocks, so one beat releases two pulses. Only the first of them is marked as
    // conducted, so the idle state is ended once.
    clock.ArmPlayback(ClockGrid::Uniform(kTicksPerClock), 2, kClockTime, 0, 0);
    clock.ConductBeat();
    EXPECT_EQ(clock.Pulse(10), 2);
    EXPECT_EQ(idleOff, 1);
    // Three values for each buffer played: its own time code, that of the next, and the clock's
    // length. The ticks 0 and 20 are divided by 1000 in the fill.
    EXPECT_EQ(timeCodes, (std::vector<double>{0.0, 0.02, kClockTime, 0.02, 0.04, kClockTime}));
}

TEST_F(OutputTest, APulseWaitingForThePlayerLockGivesUpWhenDisarmed) {
    FillClocks(0, {{0, {{0, 0, MidiMessage::NoteOn(0, 60, 1)}}}});
    Start(0);
    // While this thread holds the lock, the pulse cannot take it. Disarming has to make the
    // waiting pulse give up, or the join below would never return. If the disarm runs before the
    // pulse starts, the outcome is the same: nothing is sent.
    std::unique_lock hold(playerLock);
    std::thread outputThread([&] { clock.Pulse(1); });
    output->DisarmPlayback();  // as Stop does, holding the player lock
    outputThread.join();
    hold.unlock();
    EXPECT_EQ(recording->GetSize(), 0u);
    EXPECT_TRUE(guiTicks.empty());
}

TEST_F(OutputTest, RefusesAPrimeWithoutItsBufferLock) {
    std::recursive_mutex other;
    // A held lock is not enough: it must be on the output's own buffer mutex.
    std::unique_lock wrong(other);
    EXPECT_THROW(output->PrimeBuffers(wrong), MidiError);
    EXPECT_THROW(output->SetPrefillBufferCount(0), MidiError);
}

TEST_F(OutputTest, TheDefaultFactoryOpensOrFallsBackWithoutCrashing) {
    Make(MakeDefaultMidiSinkFactory());
    const bool synthesizer = output->Initialize(0);
    // Whether a synthesizer opens depends on the machine, so the test only requires that the
    // result, the fallback flag and the reason agree.
    EXPECT_EQ(output->GetSinkIsFallback(), !synthesizer);
    EXPECT_EQ(output->GetFallbackReason().empty(), synthesizer) << output->GetFallbackReason();
    EXPECT_FALSE(output->Initialize(250));
    EXPECT_NE(output->GetFallbackReason().find("250"), std::string::npos) << output->GetFallbackReason();
    const auto ports = ListMidiOutputPorts();
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports[0].GetName(), "General MIDI Synthesizer");
}

// A small show control: one clock of a stream per buffer, with jumps the test arms and the transposition the
// test sets. It stands where the MIDI core's show control will.
class StreamFill {
public:
    StreamFill(MidiStream& stream, ManualMidiClock& clock) : stream_(stream), clock_(clock) {}

    void Fill(MidiBuffer& buffer) {
        // Kept because a jump overwrites tick_, and the clock needs the tick this buffer would
        // have had without it.
        const uint32_t start = tick_;
        if (jumpTo_) {
            tick_ = *jumpTo_;
            stream_.Seek(tick_);
            // Queues the same jump in the clock for the moment it reaches the old tick. Buffers
            // are filled ahead of the pulses, so an immediate change would move the clock while
            // earlier buffers are still waiting.
            clock_.SetTickIndex(tick_, 0, ClockGrid::Uniform(kTicksPerClock), 24, kClockTime, start);
            stream_.EnqueueEventsWithPersistence(tick_ + kTicksPerClock, transposition_, transposition_, buffer, true);
            jumpTo_.reset();
        } else if (buffer.GetIsFirstBuffer()) {
            stream_.EnqueueInitialEvents(tick_ + kTicksPerClock, transposition_, buffer);
        } else {
            // Passes both the transposition used for the last buffer and the current one, as notes
            // started under the old value may still be sounding.
            stream_.EnqueueEventsWithPersistence(tick_ + kTicksPerClock, sentTransposition_, transposition_, buffer,
                                                 false);
        }
        // Updated only after the events are queued, because the call above needs the previous
        // value.
        sentTransposition_ = transposition_;
        buffer.SetTickIndex(tick_);
        tick_ += kTicksPerClock;
        buffer.SetHasData(true);
    }

    // The tick counter and the stream must move together, or buffers would be labelled with ticks
    // their events do not belong to.
    void Seek(uint32_t tick) {
        tick_ = tick;
        stream_.Seek(tick);
    }
    void JumpTo(uint32_t tick) { jumpTo_ = tick; }
    void SetTransposition(int semitones) { transposition_ = semitones; }
    uint32_t Tick() const { return tick_; }

private:
    MidiStream& stream_;
    ManualMidiClock& clock_;
    uint32_t tick_ = 0;
    int transposition_ = 0;
    int sentTransposition_ = 0;
    std::optional<uint32_t> jumpTo_;
};

// Seeks while playing, stops, jumps, mutes and transposition changes in random order on a dense song: the sink
// never gets a note-off without a sounding note, and after the last stop nothing sounds.
TEST_F(OutputTest, NoNoteIsLeftSoundingWhateverThePlayerDoes) {
    // The fixed seed makes each run take the same steps, so a failure can be repeated.
    std::mt19937 random(99);
    std::vector<MidiStreamEvent> events;
    for (uint32_t tick = 0; tick < 20000; tick += 3 + random() % 20) {
        const uint8_t channel = uint8_t(random() % 4);
        const uint8_t note = uint8_t(36 + random() % 48);
        events.push_back({tick, channel, MidiMessage::NoteOn(channel, note, 80)});
        // A note lasts from 1 to 400 ticks, while a new one starts every 3 to 22. Many therefore
        // overlap and reach across several buffers, where a jump or seek can separate a note-on
        // from its note-off.
        events.push_back({tick + 1 + uint32_t(random() % 400), channel, MidiMessage::NoteOff(channel, note)});
    }
    MidiStream stream({{0, "Piano", 0, true}, {1, "Bass", 1, true}, {2, "Vocal", 2, true}, {3, "Drum Kit", 3, false}},
                      events);
    StreamFill show(stream, clock);
    fill = [&](MidiBuffer& buffer) { show.Fill(buffer); };

    auto seekAndPlay = [&](uint32_t tick) {
        std::lock_guard hold(playerLock);
        // Disarmed first, so no pulse asks for a buffer while the stream is being moved. The
        // player lock is recursive, so code called from here can take it again on this thread.
        output->DisarmPlayback();
        show.Seek(tick);
        Start(tick);
    };
    seekAndPlay(0);
    for (int step = 0; step < 800; ++step) {
        switch (random() % 12) {
            case 0:
                // Dividing and multiplying back rounds down to the start of a clock: 12345 becomes
                // 12340.
                seekAndPlay(uint32_t(random() % 19000) / kTicksPerClock * kTicksPerClock);
                break;
            case 1: {
                std::lock_guard hold(playerLock);
                output->DisarmPlayback();
                output->AllNotesOff();
                // The show's tick is where the next fill would be, ahead of what has been played.
                // Seeking to it resets the stream before the buffers are primed again.
                show.Seek(show.Tick());
                Start(show.Tick());
                break;
            }
            case 2:
                show.JumpTo(uint32_t(random() % 19000) / kTicksPerClock * kTicksPerClock);
                break;
            case 3:
                show.SetTransposition(int(random() % 7) - 3);
                break;
            case 4: {
                const uint16_t track = uint16_t(random() % 4);
                // Muted before its notes are ended, so the stream stops giving new ones first. The
                // output then ends what sounds, and the stream is told that the muted tracks have
                // been silenced.
                stream.MuteTrack(track);
                output->SendAllNotesOff(track);
                stream.SendAllNotesOffForMutedTracks();
                break;
            }
            case 5:
                stream.UnmuteTrack(uint16_t(random() % 4));
                break;
            // Half of the twelve values land here and only let the music play on, so notes build
            // up between the actions.
            default:
                break;
        }
        clock.Pulse(1 + int(random() % 6));
        // New notes start only below tick 20000, so the song is restarted before the fills run out
        // of events.
        if (show.Tick() > 19500) {
            seekAndPlay(0);
        }
    }
    output->DisarmPlayback();
    const NoteBalance balance = CheckNoteBalance(recording->GetMessages());
    EXPECT_TRUE(balance.IsBalanced()) << balance.Describe();
    // Guards against an empty success: a run that sent next to nothing would also be balanced.
    EXPECT_GT(recording->GetSize(), 1000u);
}

}  // namespace
}  // namespace ridu_midi

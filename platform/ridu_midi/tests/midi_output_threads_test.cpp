/*
 * Plays a random three-track song through a MidiOutput on a real clock while the test's own thread
 * makes 150 random control calls, then checks the recorded messages for note balance. The fill
 * callback reads the shared stream and moves a shared tick forward; the gui callback counts calls
 * and wakes the test for its next step. The tick belongs to playerLock, which the output also
 * receives, so a position change holds that lock from disarming to arming again.
 */
#include "ridu_midi/midi_output.h"
#include "ridu_midi/midi_stream.h"
#include "ridu_midi/note_balance.h"
#include "ridu_midi/standard_midi_clock_impl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <random>

namespace ridu_midi {
namespace {

// The output played by the real-time clock's thread while the control thread seeks, stops, mutes and mixes,
// as a player does. Waits for played buffers on a condition variable, never on elapsed time. Meant for
// ThreadSanitizer as much as for the result: no stuck note, no note-off alone.
TEST(OutputOnTheRealTimeClock, ControlCallsWhilePlayingLeaveNoStuckNotes) {
    constexpr uint32_t kTicksPerClock = 20;
    constexpr double kClockTime = 0.0005;
    std::mt19937 random(5);
    std::vector<MidiStreamEvent> events;
    // Note-ons are 2 to 11 ticks apart but notes last 1 to 300 ticks, so many overlap and the list
    // is not in tick order.
    for (uint32_t tick = 0; tick < 40000; tick += 2 + random() % 10) {
        const uint8_t channel = uint8_t(random() % 3);
        const uint8_t note = uint8_t(40 + random() % 40);
        events.push_back({tick, channel, MidiMessage::NoteOn(channel, note, 70)});
        events.push_back({tick + 1 + uint32_t(random() % 300), channel, MidiMessage::NoteOff(channel, note)});
    }
    MidiStream stream({{0, "Piano", 0, true}, {1, "Bass", 1, true}, {2, "Strings", 2, true}}, events);

    StandardMidiClockImpl clock;
    std::recursive_mutex playerLock;
    auto recording = std::make_shared<MidiRecording>();
    uint32_t tick = 0;  // the fill's position, under playerLock

    std::mutex playedMutex;
    std::condition_variable playedChanged;
    uint64_t played = 0;

    auto fill = [&](MidiBuffer& buffer) {
        if (buffer.GetIsFirstBuffer()) {
            stream.EnqueueInitialEvents(tick + kTicksPerClock, 0, buffer);
        } else {
            stream.EnqueueEvents(tick + kTicksPerClock, 0, buffer, false);
        }
        buffer.SetTickIndex(tick);
        // The stretch starting at 38980 is the last: 38980 + 20 reaches 39000, so tick returns to
        // 0. The stream's cursor must go back with it, or the next stretch would end at 20, far
        // behind the cursor.
        tick = tick + kTicksPerClock >= 39000 ? 0 : tick + kTicksPerClock;
        if (tick == 0) {
            stream.Seek(0);
        }
        buffer.SetHasData(true);
    };
    auto guiTick = [&](uint32_t) {
        std::lock_guard lock(playedMutex);
        ++played;
        playedChanged.notify_all();
    };
    MidiOutput output(0, fill, guiTick, nullptr, nullptr, nullptr, clock, &playerLock,
                      MakeRecordingMidiSinkFactory(recording));
    output.Initialize(0);
    clock.StartClock();

    auto seekAndPlay = [&](uint32_t to) {
        std::lock_guard hold(playerLock);
        output.DisarmPlayback();
        tick = to;
        stream.Seek(to);
        {
            // Taken inside playerLock. Seeking and priming share one hold of the buffer mutex, and
            // PrimeBuffers is given the lock itself.
            std::unique_lock lock(output.GetBufferMutex());
            output.Seek(to);
            output.PrimeBuffers(lock);
        }
        output.ArmPlayback();
        clock.ArmPlayback(ClockGrid::Uniform(kTicksPerClock), 24, kClockTime, to, 0);
        clock.ContinuousMode();
    };
    auto waitForPlayed = [&](uint64_t count) {
        std::unique_lock lock(playedMutex);
        // Counting from the present value keeps earlier buffers from satisfying the wait. The 60
        // seconds only bound a hang: the wait then returns false and the step's assertion fails.
        const uint64_t target = played + count;
        return playedChanged.wait_for(lock, std::chrono::seconds(60), [&] { return played >= target; });
    };

    seekAndPlay(0);
    for (int step = 0; step < 150; ++step) {
        ASSERT_TRUE(waitForPlayed(1 + random() % 4)) << "the output stopped playing at step " << step;
        switch (random() % 6) {
            case 0:
                // Rounds down to a whole stretch, so 12345 becomes 12340; the highest target,
                // 37980, stays below the wrap.
                seekAndPlay(uint32_t(random() % 38000) / kTicksPerClock * kTicksPerClock);
                break;
            case 1: {
                std::lock_guard hold(playerLock);
                const uint16_t track = uint16_t(random() % 3);
                stream.MuteTrack(track);
                output.SendAllNotesOff(track);
                stream.SendAllNotesOffForMutedTracks();
                break;
            }
            case 2:
                stream.UnmuteTrack(uint16_t(random() % 3));
                break;
            case 3:
                output.SetTrackVolume(uint16_t(random() % 3), uint8_t(random() % 128));
                output.SetOutputGain((random() % 100) / 100.0);
                break;
            case 4:
                clock.SetClockTime(kClockTime * (1 + random() % 3), 0);
                break;
            default:
                output.AllNotesOff();
                break;
        }
    }
    {
        // Disarm under the lock, then stop the clock, and only then read the recording.
        std::lock_guard hold(playerLock);
        output.DisarmPlayback();
    }
    clock.StopClock();
    const NoteBalance balance = CheckNoteBalance(recording->GetMessages());
    EXPECT_TRUE(balance.IsBalanced()) << balance.Describe();
}

}  // namespace
}  // namespace ridu_midi

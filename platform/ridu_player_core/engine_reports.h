#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "ridu_midi/midi_stream.h"
#include "ridu_midi/midi_stream_collection.h"
#include "ridu_player_core/song_timing.h"

// What a MIDI player built on the engine wires between its streams, its clock and the notification bus.
namespace ridu_engine {

// The click track plays on this channel, as a drum channel (make it one on the output), never transposed.
inline constexpr uint16_t kClickTrackId = 15;
inline constexpr uint8_t kClickAccentNote = 76;  // hi wood block, on each bar's first click
inline constexpr uint8_t kClickNote = 77;        // low wood block

ridu_midi::MidiTrackInfo ClickTrackInfo();
// A short note at every point of the song's click-adjusted beat grid (the accent where a bar starts), at
// velocity (0-127; 0 gives no notes). For MidiStream::ReplaceTrack(ClickTrackInfo(), ...).
std::vector<ridu_midi::MidiStreamEvent> MakeClickTrack(const SongTiming& timing, uint8_t velocity);

// The streams' program reports go out on the bus as "currentProgramIds" (payload std::map<uint16_t, uint8_t>*,
// valid during the call), on the thread that enqueued.
void ReportProgramsOnBus(ridu_midi::MidiStreamCollection& streams);

// Measures the tempo the clock actually plays from the times of its pulses (on the clock's own timeline, so
// the manual clock measures its virtual time) and publishes "reportActualTempo" (double*, beats per minute of
// a quarter note) when it changes by half a beat per minute or more; SetTargetTempo publishes
// "reportTargetTempo" when the tempo asked for changes. Any thread; a leaf lock; the bus is called without it.
class TempoReporter {
public:
    // pulse: the clock's time of a pulse in seconds (call it from the status-pulse callback with the clock's
    // Now()). A gap of more than a second (a stop, a caesura) restarts the measurement.
    void OnPulse(double clockSeconds);
    // force: publish even when the tempo did not change (a new song was shown).
    void SetTargetTempo(double bpm, bool force = false);
    void Reset();
    double GetActualTempo() const;

private:
    mutable std::mutex mutex_;
    std::deque<double> pulses_;
    double lastActual_ = 0;
    double lastTarget_ = 0;
};

}  // namespace ridu_engine

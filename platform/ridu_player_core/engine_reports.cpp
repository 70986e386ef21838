/*
 * Builds the click track from a song's beat grid and puts program and tempo reports on the
 * notification bus. TempoReporter keeps a sliding window of pulse times and remembers the last
 * values it published, so that small or absent changes are not sent. Each payload is a local
 * object whose address goes to Notify.
 */
#include "ridu_player_core/engine_reports.h"

#include <cmath>

#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/midi_message.h"

namespace ridu_engine {

namespace {
constexpr size_t kPulsesMeasured = 24;  // one quarter note
// In seconds. At 24 pulses a quarter note, a tempo under 2.5 beats per minute exceeds it at each
// pulse.
constexpr double kRestartGap = 1.0;
}  // namespace

ridu_midi::MidiTrackInfo ClickTrackInfo() {
    ridu_midi::MidiTrackInfo info;
    info.trackId = kClickTrackId;
    info.name = "Click";
    info.channel = static_cast<uint8_t>(kClickTrackId);
    info.transposable = false;
    return info;
}

std::vector<ridu_midi::MidiStreamEvent> MakeClickTrack(const SongTiming& timing, uint8_t velocity) {
    std::vector<ridu_midi::MidiStreamEvent> events;
    velocity = std::min<uint8_t>(velocity, 127);
    if (velocity == 0) {
        return events;
    }
    const uint8_t channel = static_cast<uint8_t>(kClickTrackId);
    const uint32_t length = std::max<uint32_t>(1, timing.GetTicksPerQuarter() / 12u);  // two clocks
    const std::vector<TL::BarsBeats>& grid = timing.GetBeats(true);
    for (size_t i = 0; i < grid.size(); ++i) {
        const uint32_t tick = grid[i].tick();
        // A change of bar number marks the accent; the first grid point has no earlier one to
        // compare with.
        const bool accent = i == 0 || grid[i].bar_number() != grid[i - 1].bar_number();
        const uint8_t note = accent ? kClickAccentNote : kClickNote;
        uint32_t end = tick + length;
        if (i + 1 < grid.size()) {
            // A click ends early where the next beat comes sooner, but lasts at least one tick. At
            // 480 ticks a quarter the full length is 40.
            end = std::min(end, std::max(tick + 1, grid[i + 1].tick()));
        }
        events.push_back({tick, kClickTrackId, ridu_midi::MidiMessage::NoteOn(channel, note, velocity)});
        events.push_back({end, kClickTrackId, ridu_midi::MidiMessage::NoteOff(channel, note)});
    }
    return events;
}

void ReportProgramsOnBus(ridu_midi::MidiStreamCollection& streams) {
    streams.SetProgramReportCallback([](const std::map<uint16_t, uint8_t>& programs) {
        std::map<uint16_t, uint8_t> copy = programs;
        notify::callbackDispatcher.Notify(notify::names::currentProgramIds, &copy);
    });
}

void TempoReporter::OnPulse(double clockSeconds) {
    double actual = 0;
    {
        std::lock_guard lock(mutex_);
        if (!pulses_.empty() && (clockSeconds - pulses_.back() > kRestartGap || clockSeconds < pulses_.back())) {
            pulses_.clear();
        }
        pulses_.push_back(clockSeconds);
        // 25 pulses enclose 24 intervals, so the first and last lie a quarter note apart: 0.5 s
        // gives 60 / 0.5 = 120.
        if (pulses_.size() > kPulsesMeasured + 1) {
            pulses_.pop_front();
        }
        if (pulses_.size() < kPulsesMeasured + 1) {
            return;
        }
        const double quarter = pulses_.back() - pulses_.front();
        if (!(quarter > 0)) {
            return;
        }
        actual = 60.0 / quarter;
        // Compared with the last published value, not the last measured one, so a slow drift adds
        // up until it reaches 0.5.
        if (std::fabs(actual - lastActual_) < 0.5) {
            return;
        }
        lastActual_ = actual;
    }
    notify::callbackDispatcher.Notify(notify::names::reportActualTempo, &actual);
}

void TempoReporter::SetTargetTempo(double bpm, bool force) {
    {
        std::lock_guard lock(mutex_);
        if (!force && std::fabs(bpm - lastTarget_) < 1e-9) {
            return;
        }
        lastTarget_ = bpm;
    }
    notify::callbackDispatcher.Notify(notify::names::reportTargetTempo, &bpm);
}

// Keeps lastTarget_, so after a reset an unchanged target tempo still goes unpublished unless
// forced.
void TempoReporter::Reset() {
    std::lock_guard lock(mutex_);
    pulses_.clear();
    lastActual_ = 0;
}

double TempoReporter::GetActualTempo() const {
    std::lock_guard lock(mutex_);
    return lastActual_;
}

}  // namespace ridu_engine

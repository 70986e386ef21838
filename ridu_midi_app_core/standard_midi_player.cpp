/*
 * Owns the clock that drives a MIDI player and forwards its pulses and caesura stops to the
 * notification bus. The constructor makes the clock before the output, and the destructor releases
 * them in the opposite order.
 */
#include "ridu_midi_app_core/standard_midi_player.h"

#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi/standard_midi_clock_impl.h"

StandardMidiPlayer::StandardMidiPlayer(uint8_t portIndex, const std::string& name)
    : StandardMidiPlayer(portIndex, name, ridu::PlayerOptions{}) {}

StandardMidiPlayer::StandardMidiPlayer(uint8_t portIndex, const std::string& name, const ridu::PlayerOptions& options)
    : MidiPlayer(name) {
    CreateMidiClock(options);
    CreateMidiOutput(portIndex, options.sinkFactory);
}

StandardMidiPlayer::~StandardMidiPlayer() {
    // Teardown runs in this destructor because StopClockDelivery_ would no longer reach this class
    // from the base destructor.
    TearDown_();
    StopClockDelivery_();
    clock_.reset();
}

void StandardMidiPlayer::CreateMidiClock(const ridu::PlayerOptions& options) {
    std::unique_ptr<ridu_midi::MidiClock> clock =
        options.clockFactory ? options.clockFactory() : std::make_unique<ridu_midi::StandardMidiClockImpl>();
    // A factory may return null; the real-time clock then takes its place.
    if (!clock) {
        clock = std::make_unique<ridu_midi::StandardMidiClockImpl>();
    }
    // The raw pointer stays valid when ownership moves to clock_ below.
    ridu_midi::MidiClock* sender = clock.get();
    clock->SetStatusPulseCallback(
        [sender] { notify::callbackDispatcher.Notify(notify::names::statusPulse, sender); });
    clock->SetHitCaesuraCallback(
        [sender](uint32_t) { notify::callbackDispatcher.Notify(notify::names::hit_caesura, sender); });
    // Only the real-time implementation is started, after its callbacks are set; other clocks are
    // left to their maker.
    if (auto* realTime = dynamic_cast<ridu_midi::StandardMidiClockImpl*>(clock.get())) {
        realTime->StartClock();
    }
    std::unique_ptr<ridu_midi::MidiClock> previous = std::move(clock_);
    clock_ = std::move(clock);
    if (previous) {
        if (auto* realTime = dynamic_cast<ridu_midi::StandardMidiClockImpl*>(previous.get())) {
            // Stopped before the local pointer deletes it.
            realTime->StopClock();
        }
    }
}

void StandardMidiPlayer::Shutdown() { MidiPlayer::Shutdown(); }

ridu_midi::MidiClock& StandardMidiPlayer::GetMidiClock() { return *clock_; }

void StandardMidiPlayer::StopClockDelivery_() {
    if (!clock_) {
        return;
    }
    clock_->DisarmPlayback();
    if (auto* realTime = dynamic_cast<ridu_midi::StandardMidiClockImpl*>(clock_.get())) {
        realTime->StopClock();
    }
}

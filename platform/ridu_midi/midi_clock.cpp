/*
 * Passes a clock's pulses and caesuras to the attached receiver while holding the link's mutex for
 * the whole call. That makes Detach wait for a delivery on another thread, and because the mutex
 * is recursive a receiver can still detach from inside its own callback.
 */
#include "ridu_midi/midi_clock.h"

namespace ridu_midi {

MidiClockReceiver::~MidiClockReceiver() = default;

void MidiClockLink::Attach(MidiClockReceiver* receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = receiver;
}

void MidiClockLink::Detach(MidiClockReceiver* receiver) {
    std::lock_guard lock(mutex_);
    // A receiver that Attach has already replaced leaves its successor connected.
    if (receiver_ == receiver) {
        receiver_ = nullptr;
    }
}

bool MidiClockLink::IsAttached() const {
    std::lock_guard lock(mutex_);
    return receiver_ != nullptr;
}

void MidiClockLink::DeliverPulse(const MidiClockPulse& pulse, MidiClockTimer& timer) {
    std::lock_guard lock(mutex_);
    if (receiver_ != nullptr) {
        receiver_->OnMidiClockPulse(pulse, timer);
    }
}

void MidiClockLink::DeliverCaesura(uint32_t tick, bool waitsForConductor) {
    std::lock_guard lock(mutex_);
    if (receiver_ != nullptr) {
        receiver_->OnMidiClockCaesura(tick, waitsForConductor);
    }
}

MidiClock::MidiClock() : link_(std::make_shared<MidiClockLink>()) {}

MidiClock::~MidiClock() = default;

}  // namespace ridu_midi

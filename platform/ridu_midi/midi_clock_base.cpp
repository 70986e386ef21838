/*
 * Runs the clock's operations as small changes to one ClockCore under one mutex, each followed by
 * OnChanged_ so that a subclass can react to a moved deadline. For playback a subclass calls
 * TakeStep_ under that mutex, releases it, and passes the step to Deliver_, which calls the
 * callbacks and the receiver. The callbacks live in a shared set that is replaced, not edited, so
 * a delivery can read its set without the lock.
 */
#include "ridu_midi/midi_clock_base.h"

#include "ridu_midi/internal/clock_core.h"

#include <cstdio>
#include <exception>

namespace ridu_midi {
namespace {

// A callback that throws on the clock thread would end the process; the clock logs it and goes on.
template <class F>
void CallLogged(const char* what, F&& call) {
    // Receiver deliveries go through here too, so a receiver that throws does not keep the later
    // callbacks of the same step from running.
    try {
        call();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MIDI clock: %s callback failed: %s\n", what, error.what());
    } catch (...) {
        std::fprintf(stderr, "MIDI clock: %s callback failed\n", what);
    }
}

}  // namespace

MidiClockBase::MidiClockBase()
    : core_(std::make_unique<internal::ClockCore>()), callbacks_(std::make_shared<Callbacks>()) {}

MidiClockBase::~MidiClockBase() = default;

template <class F>
void MidiClockBase::Change_(F&& change) {
    // The mutex is not recursive and is still held in OnChanged_, so neither the change nor an
    // override of OnChanged_ may call an operation that locks it. If the change throws, OnChanged_
    // is skipped and the exception reaches the caller.
    std::lock_guard lock(mutex_);
    change(*core_);
    OnChanged_();
}

void MidiClockBase::SetClockGrid(ClockGrid grid) {
    Change_([&](internal::ClockCore& core) { core.SetClockGrid(grid); });
}

void MidiClockBase::SetClocksPerClick(int clocksPerClick, uint32_t tick) {
    Change_([&](internal::ClockCore& core) { core.SetClocksPerClick(clocksPerClick, tick); });
}

void MidiClockBase::SetClockTime(double secondsPerClock, uint32_t tick) {
    Change_([&](internal::ClockCore& core) { core.SetClockTime(secondsPerClock, tick); });
}

void MidiClockBase::ScaleClockTime(double factor) {
    Change_([&](internal::ClockCore& core) { core.ScaleClockTime(factor); });
}

void MidiClockBase::SetTickIndex(uint32_t tick, int clockNumber, ClockGrid grid, int clocksPerClick,
                                 double clockTime, uint32_t preJumpTick) {
    Change_([&](internal::ClockCore& core) {
        core.SetTickIndex(tick, clockNumber, grid, clocksPerClick, clockTime, preJumpTick);
    });
}

void MidiClockBase::SetCaesura(uint32_t tick, double resumeClockTime, int resumeValue) {
    Change_([&](internal::ClockCore& core) { core.SetCaesura(tick, resumeClockTime, resumeValue); });
}

void MidiClockBase::ArmPlayback(ClockGrid grid, int clocksPerClick, double clockTime, uint32_t tick,
                                int clockNumber) {
    Change_([&](internal::ClockCore& core) { core.Arm(grid, clocksPerClick, clockTime, tick, clockNumber); });
}

void MidiClockBase::DisarmPlayback() {
    Change_([&](internal::ClockCore& core) { core.Disarm(); });
}

void MidiClockBase::ContinuousMode() {
    // The time is read after the lock is taken, so waiting for the mutex cannot make it stale.
    // NowNs_ must therefore not lock the state mutex itself.
    Change_([&](internal::ClockCore& core) { core.Continuous(NowNs_()); });
}

void MidiClockBase::ConductBeat() {
    Change_([&](internal::ClockCore& core) { core.ConductBeat(NowNs_()); });
}

bool MidiClockBase::GetPlaybackIsArmed() const {
    std::lock_guard lock(mutex_);
    return core_->IsArmed();
}

uint32_t MidiClockBase::GetClockTickIndex() const {
    std::lock_guard lock(mutex_);
    return core_->GetTickIndex();
}

double MidiClockBase::GetCurrentClockTime() const {
    std::lock_guard lock(mutex_);
    return core_->GetClockTime();
}

void MidiClockBase::ClearSchedule() {
    Change_([&](internal::ClockCore& core) { core.ClearSchedule(); });
}

double MidiClockBase::Now() const { return double(NowNs_()) * 1e-9; }

void MidiClockBase::ReplaceCallbacks_(const std::function<void(Callbacks&)>& edit) {
    std::lock_guard lock(mutex_);
    // Copying first keeps the other three callbacks and leaves the old set untouched for a
    // delivery still reading it; that set is freed when its last holder lets go.
    auto replacement = std::make_shared<Callbacks>(*callbacks_);
    edit(*replacement);
    callbacks_ = std::move(replacement);
}

void MidiClockBase::SetConductorClickTimerCallback(std::function<void()> callback) {
    ReplaceCallbacks_([&](Callbacks& callbacks) { callbacks.conductorClick = std::move(callback); });
}

void MidiClockBase::SetDownbeatTimerCallback(std::function<void()> callback) {
    ReplaceCallbacks_([&](Callbacks& callbacks) { callbacks.downbeat = std::move(callback); });
}

void MidiClockBase::SetStatusPulseCallback(std::function<void()> callback) {
    ReplaceCallbacks_([&](Callbacks& callbacks) { callbacks.statusPulse = std::move(callback); });
}

void MidiClockBase::SetHitCaesuraCallback(std::function<void(uint32_t tick)> callback) {
    ReplaceCallbacks_([&](Callbacks& callbacks) { callbacks.hitCaesura = std::move(callback); });
}

internal::ClockStep MidiClockBase::TakeStep_(int64_t deadlineNs, std::shared_ptr<const Callbacks>& callbacks) {
    // Taken under the same lock as the step, so both belong together. The caller must hold this
    // pointer until Deliver_ returns, because Deliver_ gets only a raw pointer to the set.
    callbacks = callbacks_;
    return core_->Step(deadlineNs);
}

void MidiClockBase::Deliver_(const internal::ClockStep& step, const Callbacks* callbacks, MidiClockTimer& timer) {
    const std::shared_ptr<MidiClockLink> link = GetLink();
    // Runs before the switch so that the click is announced ahead of its pulse. A count-in step
    // has nothing for the receiver and ends after this.
    if (step.downbeat && callbacks->downbeat) {
        CallLogged("downbeat", callbacks->downbeat);
    }
    switch (step.kind) {
        case internal::ClockStep::Kind::CountIn:
            return;
        case internal::ClockStep::Kind::Caesura:
            if (callbacks->hitCaesura) {
                CallLogged("hit caesura", [&] { callbacks->hitCaesura(step.caesuraTick); });
            }
            CallLogged("receiver", [&] { link->DeliverCaesura(step.caesuraTick, step.waitsForConductor); });
            return;
        case internal::ClockStep::Kind::Pulse:
            // The receiver comes first, so time it spends sleeping on the timer delays the status
            // pulse and conductor click that follow.
            CallLogged("receiver", [&] { link->DeliverPulse(step.pulse, timer); });
            if (callbacks->statusPulse) {
                CallLogged("status pulse", callbacks->statusPulse);
            }
            if (step.beatUsedUp && callbacks->conductorClick) {
                CallLogged("conductor click", callbacks->conductorClick);
            }
            return;
    }
}

}  // namespace ridu_midi

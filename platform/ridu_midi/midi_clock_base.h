#pragma once

#include "ridu_midi/midi_clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ridu_midi {

namespace internal {
class ClockCore;
struct ClockStep;
}  // namespace internal

// What the real-time and the manual clock share: MidiClock's operations over one state machine under one
// lock, and the delivery of a step to the callbacks and the receiver. Subclasses supply the time source and
// decide when a step is due.
class MidiClockBase : public MidiClock {
public:
    MidiClockBase();
    ~MidiClockBase() override;

    void SetClockGrid(ClockGrid grid) override;
    void SetClocksPerClick(int clocksPerClick, uint32_t tick) override;
    void SetClockTime(double secondsPerClock, uint32_t tick) override;
    void ScaleClockTime(double factor) override;
    void SetTickIndex(uint32_t tick, int clockNumber, ClockGrid grid, int clocksPerClick, double clockTime,
                      uint32_t preJumpTick) override;
    void SetCaesura(uint32_t tick, double resumeClockTime, int resumeValue) override;
    void ArmPlayback(ClockGrid grid, int clocksPerClick, double clockTime, uint32_t tick, int clockNumber) override;
    void DisarmPlayback() override;
    void ContinuousMode() override;
    void ConductBeat() override;
    void SetConductorClickTimerCallback(std::function<void()> callback) override;
    void SetDownbeatTimerCallback(std::function<void()> callback) override;
    bool GetPlaybackIsArmed() const override;
    void SetStatusPulseCallback(std::function<void()> callback) override;
    void SetHitCaesuraCallback(std::function<void(uint32_t tick)> callback) override;
    double Now() const override;
    void ClearSchedule() override;

    // The tick and rate the next pulse would have (tests, diagnostics).
    uint32_t GetClockTickIndex() const;
    double GetCurrentClockTime() const;

protected:
    struct Callbacks {
        std::function<void()> statusPulse;
        std::function<void(uint32_t)> hitCaesura;
        std::function<void()> downbeat;
        std::function<void()> conductorClick;
    };

    // Nanoseconds on the clock's timeline.
    virtual int64_t NowNs_() const = 0;
    // A change that may move the next deadline happened (under the lock).
    virtual void OnChanged_() {}

    std::mutex& StateMutex_() const { return mutex_; }
    internal::ClockCore& Core_() const { return *core_; }
    // Takes the step due at deadlineNs; call under StateMutex_. callbacks receives the callbacks to use.
    internal::ClockStep TakeStep_(int64_t deadlineNs, std::shared_ptr<const Callbacks>& callbacks);
    // Runs the step's callbacks and hands a pulse or a caesura to the receiver. Call with no lock held.
    void Deliver_(const internal::ClockStep& step, const Callbacks* callbacks, MidiClockTimer& timer);

private:
    template <class F>
    void Change_(F&& change);
    void ReplaceCallbacks_(const std::function<void(Callbacks&)>& edit);

    mutable std::mutex mutex_;
    std::unique_ptr<internal::ClockCore> core_;
    std::shared_ptr<const Callbacks> callbacks_;
};

}  // namespace ridu_midi

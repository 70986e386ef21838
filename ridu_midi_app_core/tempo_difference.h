#pragma once

#include <mutex>

namespace notify {
class CallbackDispatcher;
class GuiDispatcher;
}  // namespace notify

// Turns the engine's tempo reports into three GUI statuses: the target tempo, the actual tempo and their
// difference in percent of the target (notify::GuiDispatcher's SendStatusTargetTempo, SendStatusActualTempo,
// SendStatusTempoDifference). Values are rounded to the nearest integer, halves away from zero; a value that
// is not finite is sent as 0, and so is the difference while the target is 0 or less.
//
// Subscribes "reportTargetTempo" and "reportActualTempo" (payload double*, beats per minute) on the bus for its
// lifetime; a null payload is ignored.
//
// Threads: any. Two locks, as elsewhere on the bus: the send lock is held from setting a value until its
// statuses are sent, so statuses leave in the order the values were set (the last difference shown is the one
// of the last pair); the value lock (a leaf, taken inside the send lock) guards the pair for the getters. An
// observer of the statuses must not set a tempo (it runs on the sending thread, under the send lock).
class TempoDifference {
public:
    TempoDifference();
    // A private bus and GUI dispatcher (tests).
    TempoDifference(notify::CallbackDispatcher& bus, notify::GuiDispatcher& gui);
    TempoDifference(const TempoDifference&) = delete;
    TempoDifference& operator=(const TempoDifference&) = delete;
    ~TempoDifference();

    // Sends the target tempo, then the difference.
    void SetTargetBpm(double bpm);
    // Sends the difference, the actual tempo, then the difference again.
    void SetActualBpm(double bpm);

    double GetTargetBpm() const;
    double GetActualBpm() const;

    // Nearest integer, halves away from zero, clamped to int; 0 for NaN. Infinities clamp.
    static int RoundToInt(double value);
    // round((actual - target) * 100 / target), or 0 when target <= 0 or the result is not finite.
    static int DifferencePercent(double actualBpm, double targetBpm);

private:
    void CalculateAndSendError(int percent);

    notify::CallbackDispatcher& bus_;
    notify::GuiDispatcher& gui_;
    std::mutex sendLock_;
    mutable std::mutex lock_;
    double targetBpm_ = 120.0;
    double actualBpm_ = 120.0;
};

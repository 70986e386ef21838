/*
 * Receives target and actual tempo from the bus and sends the GUI each rounded tempo together with
 * the deviation in percent. Both setters compute the percentage from the latest pair of values, so
 * a report of either tempo updates it.
 */
#include "ridu_midi_app_core/tempo_difference.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <limits>

#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"

TempoDifference::TempoDifference() : TempoDifference(notify::callbackDispatcher, notify::guiDispatcher) {}

TempoDifference::TempoDifference(notify::CallbackDispatcher& bus, notify::GuiDispatcher& gui) : bus_(bus), gui_(gui) {
    // Builds one bus handler per setter. The payload must point to a double; exceptions are logged
    // and do not reach the sender.
    auto handler = [this](void (TempoDifference::*set)(double), const char* name) {
        return [this, set, name](void* payload) {
            if (payload == nullptr) {
                return;
            }
            try {
                (this->*set)(*static_cast<const double*>(payload));
            } catch (const std::exception& e) {
                std::cerr << "TempoDifference: " << name << ": " << e.what() << std::endl;
            }
        };
    };
    bus_.AddCallback(this, notify::names::reportTargetTempo,
                     handler(&TempoDifference::SetTargetBpm, notify::names::reportTargetTempo));
    bus_.AddCallback(this, notify::names::reportActualTempo,
                     handler(&TempoDifference::SetActualBpm, notify::names::reportActualTempo));
}

// The handlers capture this and must not outlive it.
TempoDifference::~TempoDifference() { bus_.RemoveCallbacksForTarget(this); }

// Clamps before casting, because converting an out-of-range double to int is undefined: 1e12 gives
// the largest int.
int TempoDifference::RoundToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    const double rounded = std::round(value);  // halves away from zero
    if (rounded <= kMin) {
        return std::numeric_limits<int>::min();
    }
    if (rounded >= kMax) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(rounded);
}

int TempoDifference::DifferencePercent(double actualBpm, double targetBpm) {
    // Written as a negation so that NaN is rejected along with zero and negative targets.
    if (!(targetBpm > 0)) {
        return 0;
    }
    // Positive means too fast: 126 against a target of 120 gives 600 / 120 = 5.
    const double percent = (actualBpm - targetBpm) * 100.0 / targetBpm;
    if (!std::isfinite(percent)) {
        return 0;
    }
    return RoundToInt(percent);
}

void TempoDifference::SetTargetBpm(double bpm) {
    // Held until the GUI calls are done, so they arrive in the order of the updates. The inner
    // lock_ covers only the values, and the getters never wait for the GUI.
    std::lock_guard send(sendLock_);
    int percent = 0;
    {
        std::lock_guard lock(lock_);
        targetBpm_ = bpm;
        percent = DifferencePercent(actualBpm_, targetBpm_);
    }
    // Infinity is shown as 0; RoundToInt alone would clamp it to an int limit.
    gui_.SendStatusTargetTempo(std::isfinite(bpm) ? RoundToInt(bpm) : 0);
    CalculateAndSendError(percent);
}

void TempoDifference::SetActualBpm(double bpm) {
    std::lock_guard send(sendLock_);
    int percent = 0;
    {
        std::lock_guard lock(lock_);
        actualBpm_ = bpm;
        percent = DifferencePercent(actualBpm_, targetBpm_);
    }
    CalculateAndSendError(percent);
    gui_.SendStatusActualTempo(std::isfinite(bpm) ? RoundToInt(bpm) : 0);
    CalculateAndSendError(percent);
}

double TempoDifference::GetTargetBpm() const {
    std::lock_guard lock(lock_);
    return targetBpm_;
}

double TempoDifference::GetActualBpm() const {
    std::lock_guard lock(lock_);
    return actualBpm_;
}

void TempoDifference::CalculateAndSendError(int percent) { gui_.SendStatusTempoDifference(percent); }

/*
 * Checks how tempo reports sent on a callback bus turn into target, actual and difference statuses
 * on a GUI dispatcher. The fixture puts one TempoDifference between the two and a recorder on the
 * GUI side, so a test reports values and then compares the recorded events in order. Beyond the
 * arithmetic, the tests cover null payloads, detaching on destruction, ordering between two
 * threads and rounding. They read the recorder as soon as the report returns, so they rely on
 * statuses being delivered within that call.
 */
#include "ridu_midi_app_core/tempo_difference.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"

namespace {

using notify::EventKind;
using notify::RecordedEvent;

RecordedEvent Target(int bpm) { return {static_cast<int>(EventKind::StatusTargetTempo), bpm, ""}; }
RecordedEvent Actual(int bpm) { return {static_cast<int>(EventKind::StatusActualTempo), bpm, ""}; }
RecordedEvent Difference(int percent) { return {static_cast<int>(EventKind::StatusTempoDifference), percent, ""}; }

// Declaration order matters: recorder_ is built on gui_ and tempo_ on both dispatchers, so the
// dispatchers come first and, since members are destroyed in reverse, outlive their users.
class TempoDifferenceTest : public ::testing::Test {
protected:
    // The payload points at this by-value parameter, so it is valid only until Report returns.
    void Report(const char* name, double bpm) { bus_.Notify(name, &bpm); }

    notify::CallbackDispatcher bus_;
    notify::GuiDispatcher gui_;
    notify::EventRecorder recorder_{gui_};
    TempoDifference tempo_{bus_, gui_};
};

}  // namespace

TEST_F(TempoDifferenceTest, ReportsOnTheBusBecomeTheThreeStatuses) {
    struct Row {
        const char* what;
        double target;
        double actual;
        std::vector<RecordedEvent> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A target report gives the target, then the difference; an actual report gives the difference
    // both before and after the actual value. The percentage uses unrounded tempos: 99.5 against
    // 100 is -0.5, which rounds to -1 although the actual status shows 100. A target of 1e-300 is
    // still positive, so its huge quotient clamps to the int maximum instead of giving 0.
    const Row rows[] = {
        {"120 to 126", 120, 126, {Target(120), Difference(0), Difference(5), Actual(126), Difference(5)}},
        {"100 to 99.5", 100, 99.5, {Target(100), Difference(20), Difference(-1), Actual(100), Difference(-1)}},
        {"target 0", 0, 130, {Target(0), Difference(0), Difference(0), Actual(130), Difference(0)}},
        {"negative target", -10, 130, {Target(-10), Difference(0), Difference(0), Actual(130), Difference(0)}},
        {"NaN target", nan, 130, {Target(0), Difference(0), Difference(0), Actual(130), Difference(0)}},
        {"NaN actual", 100, nan, {Target(100), Difference(20), Difference(0), Actual(0), Difference(0)}},
        {"infinite actual", 100, inf, {Target(100), Difference(20), Difference(0), Actual(0), Difference(0)}},
        {"tiny target", 1e-300, 120, {Target(0), Difference(std::numeric_limits<int>::max()),
                                      Difference(std::numeric_limits<int>::max()),
                                      Actual(120), Difference(std::numeric_limits<int>::max())}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Report(notify::names::reportActualTempo, 120);  // each row starts from actual 120
        // Drops the statuses of the reset report, whose difference still depends on the previous
        // row's target.
        recorder_.Clear();
        Report(notify::names::reportTargetTempo, row.target);
        Report(notify::names::reportActualTempo, row.actual);
        EXPECT_EQ(recorder_.Events(), row.expected);
    }
}

TEST_F(TempoDifferenceTest, ANullPayloadIsIgnored) {
    bus_.Notify(notify::names::reportTargetTempo, nullptr);
    bus_.Notify(notify::names::reportActualTempo, nullptr);
    EXPECT_TRUE(recorder_.Events().empty());
    EXPECT_EQ(tempo_.GetTargetBpm(), 120.0);
    EXPECT_EQ(tempo_.GetActualBpm(), 120.0);
}

// Two objects on one bus both answer a report, hence two target statuses; once the inner one is
// destroyed, only the fixture's remains.
TEST_F(TempoDifferenceTest, NoReportReachesItAfterItIsGone) {
    {
        TempoDifference second(bus_, gui_);
        Report(notify::names::reportTargetTempo, 90);
        EXPECT_EQ(recorder_.EventsOfKind(EventKind::StatusTargetTempo).size(), 2u);
    }
    recorder_.Clear();
    Report(notify::names::reportTargetTempo, 90);
    EXPECT_EQ(recorder_.EventsOfKind(EventKind::StatusTargetTempo).size(), 1u);
}

TEST_F(TempoDifferenceTest, StatusesLeaveInTheOrderTheValuesWereSet) {
    // A target report is held inside its first status while an actual report comes on another thread. The
    // actual report's statuses must follow the target's, so the last difference shown is the last pair's.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    auto gate = gui_.Attach([&](int kind, int, const char*) {
        if (kind != static_cast<int>(EventKind::StatusTargetTempo)) {
            return;
        }
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        // Waiting gives up the mutex, which lets the main thread see held and later set release.
        changed.wait(lock, [&] { return release; });
    });
    gate->Subscribe(static_cast<int>(EventKind::StatusTargetTempo));
    recorder_.Clear();

    std::thread target([&] { Report(notify::names::reportTargetTempo, 100); });
    {
        std::unique_lock lock(mutex);
        // The predicate covers the case where the gate set held before this wait began.
        changed.wait(lock, [&] { return held; });
    }
    std::atomic<bool> actualDone{false};
    std::thread actual([&] {
        Report(notify::names::reportActualTempo, 126);
        actualDone = true;
    });
    // Time for the actual report to overtake, if it could; it has to wait for the target's statuses instead.
    for (int i = 0; i < 100 && !actualDone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the gate's check
        // of release and its sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    target.join();
    actual.join();
    gate.reset();
    // The first difference is 20 because the actual tempo is still the starting 120; the later
    // ones are 26, from 126 against 100.
    EXPECT_EQ(recorder_.Events(), (std::vector<RecordedEvent>{Target(100), Difference(20), Difference(26),
                                                               Actual(126), Difference(26)}));
}

// Adding 0.5 and taking the floor would turn -0.5 into 0, so the negative half is tested
// separately. Clamping matters because converting an out-of-range double to int is undefined
// behaviour.
TEST(TempoDifferenceRounding, HalvesGoAwayFromZeroAndExtremesClamp) {
    EXPECT_EQ(TempoDifference::RoundToInt(0.5), 1);
    EXPECT_EQ(TempoDifference::RoundToInt(-0.5), -1);
    EXPECT_EQ(TempoDifference::RoundToInt(99.5), 100);
    EXPECT_EQ(TempoDifference::RoundToInt(2.49), 2);
    EXPECT_EQ(TempoDifference::RoundToInt(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(TempoDifference::RoundToInt(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(TempoDifference::RoundToInt(std::nan("")), 0);
}

#include "ridu_core/notify_callback_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ridu_core/notify_names.h"

namespace {

using notify::CallbackDispatcher;

// Spins (yielding) until pred holds: a latch on state another thread changes, never a wait for time.
template <class Pred>
void SpinUntil(Pred pred) {
    while (!pred()) std::this_thread::yield();
}

TEST(CallbackDispatcherTest, NotifyRunsTheNamesCallbacksInOrderWithThePayload) {
    CallbackDispatcher bus;
    int a = 0, b = 0;
    std::vector<std::string> calls;
    bus.AddCallback(&a, "x", [&](void* data) { calls.push_back("a:" + std::to_string(*static_cast<int*>(data))); });
    bus.AddCallback(&b, "y", [&](void*) { calls.push_back("b"); });
    bus.AddCallback(&b, "x", [&](void* data) { calls.push_back("b:" + std::to_string(*static_cast<int*>(data))); });
    int payload = 7;
    bus.Notify("x", &payload);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7", "b:7"}));
    bus.Notify("unknown");
    EXPECT_EQ(calls.size(), 2u);
}

TEST(CallbackDispatcherTest, ProcessWideBusUsesTheNamesAsTexts) {
    int target = 0;
    bool needsSave = false;
    notify::callbackDispatcher.AddCallback(&target, notify::names::editModelChangeLogNeedsSave,
                                           [&](void* data) { needsSave = *static_cast<bool*>(data); });
    bool value = true;
    notify::callbackDispatcher.Notify("editModelChangeLogNeedsSave", &value);
    EXPECT_TRUE(needsSave);
    EXPECT_EQ(notify::callbackDispatcher.RemoveCallbacksForTarget(&target), 1u);
}

// Names are matched by their characters alone (a view into a longer text works), and removing under one name
// leaves the target's other names and the other targets under that name in place, in their order.
TEST(CallbackDispatcherTest, RemovingOneNameKeepsTheRest) {
    CallbackDispatcher bus;
    int a = 0, b = 0;
    std::vector<std::string> calls;
    bus.AddCallback(&a, "pulse", [&](void*) { calls.push_back("a-pulse"); });
    bus.AddCallback(&b, "pulse", [&](void*) { calls.push_back("b-pulse"); });
    bus.AddCallback(&a, "pulse", [&](void*) { calls.push_back("a-pulse2"); });
    bus.AddCallback(&a, "stop", [&](void*) { calls.push_back("a-stop"); });
    const std::string text = "pulse and more";
    bus.Notify(std::string_view(text).substr(0, 5));
    EXPECT_EQ(calls, (std::vector<std::string>{"a-pulse", "b-pulse", "a-pulse2"}));
    EXPECT_EQ(bus.RemoveCallback(&a, "pulse"), 2u);
    EXPECT_EQ(bus.RemoveCallback(&a, "pulse"), 0u);
    EXPECT_EQ(bus.CallbackCount(), 2u);
    calls.clear();
    bus.Notify("pulse");
    bus.Notify("stop");
    bus.Notify("puls");
    EXPECT_EQ(calls, (std::vector<std::string>{"b-pulse", "a-stop"}));
    EXPECT_EQ(bus.RemoveCallbacksForTarget(&b), 1u);
    bus.AddCallback(&b, "pulse", [&](void*) { calls.push_back("b-again"); });
    bus.Notify("pulse");
    EXPECT_EQ(calls.back(), "b-again");
}

TEST(CallbackDispatcherTest, RefusesANullTargetOrAnEmptyFunction) {
    CallbackDispatcher bus;
    int target = 0;
    EXPECT_THROW(bus.AddCallback(nullptr, "x", [](void*) {}), std::invalid_argument);
    EXPECT_THROW(bus.AddCallback(&target, "x", {}), std::invalid_argument);
    EXPECT_EQ(bus.CallbackCount(), 0u);
}

TEST(CallbackDispatcherTest, NotifyIsReentrant) {
    CallbackDispatcher bus;
    int target = 0;
    std::vector<std::string> calls;
    int depth = 0;
    bus.AddCallback(&target, "select", [&](void*) {
        calls.push_back("select" + std::to_string(depth));
        if (depth++ < 2) bus.Notify("select");  // a selection that selects again, as the edit chain does
        bus.Notify("refresh");
    });
    bus.AddCallback(&target, "refresh", [&](void*) { calls.push_back("refresh"); });
    bus.Notify("select");
    EXPECT_EQ(calls, (std::vector<std::string>{"select0", "select1", "select2", "refresh", "refresh", "refresh"}));
}

// Removal in the middle of a dispatch: the removed functions that have not run yet are skipped, the others
// run, and a function added during the dispatch waits for the next one.
TEST(CallbackDispatcherTest, RemovalAndAdditionDuringADispatch) {
    struct Case {
        const char* name;
        int removedBy;  // which target the first callback removes: 0 itself, 1 the second target
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"self", 0, {"first", "second"}},
        {"other", 1, {"first", "first-again"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CallbackDispatcher bus;
        int targets[2] = {0, 0};
        std::vector<std::string> calls;
        bus.AddCallback(&targets[0], "e", [&](void*) {
            calls.push_back("first");
            bus.RemoveCallbacksForTarget(&targets[c.removedBy]);
            bus.AddCallback(&targets[1], "e", [&](void*) { calls.push_back("late"); });
        });
        bus.AddCallback(&targets[1], "e", [&](void*) { calls.push_back("second"); });
        bus.AddCallback(&targets[0], "e", [&](void*) { calls.push_back("first-again"); });
        bus.Notify("e");
        EXPECT_EQ(calls, c.expected);
        calls.clear();
        bus.RemoveCallbacksForTarget(&targets[0]);
        bus.Notify("e");
        EXPECT_EQ(calls.front(), c.removedBy == 0 ? "second" : "late");
    }
}

TEST(CallbackDispatcherTest, AFailingCallbackIsLoggedWithItsNameAndTheRestStillRun) {
    CallbackDispatcher bus;
    int target = 0;
    bool laterRan = false;
    bus.AddCallback(&target, "songLoaded", [](void*) { throw std::runtime_error("mixer file unreadable"); });
    bus.AddCallback(&target, "songLoaded", [](void*) { throw 42; });
    bus.AddCallback(&target, "songLoaded", [&](void*) { laterRan = true; });
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(bus.Notify("songLoaded"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(laterRan);
    EXPECT_NE(log.find("\"songLoaded\""), std::string::npos) << log;
    EXPECT_NE(log.find("mixer file unreadable"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown exception"), std::string::npos) << log;
}

// A removal from another thread returns only after the call in flight has finished, and nothing of the
// target runs afterwards. The callback holds until the removal has begun (its entries are gone), so the
// removal surely meets the call in flight.
TEST(CallbackDispatcherTest, RemovalFromAnotherThreadWaitsForTheCallInFlight) {
    CallbackDispatcher bus;
    int target = 0;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    bus.AddCallback(&target, "tick", [&](void*) {
        ++calls;
        entered = true;
        SpinUntil([&] { return bus.CallbackCount() == 0; });
        finished = true;
    });
    std::thread publisher([&] { bus.Notify("tick"); });
    SpinUntil([&] { return entered.load(); });
    bool finishedWhenRemoved = false;
    std::thread remover([&] {
        bus.RemoveCallbacksForTarget(&target);
        finishedWhenRemoved = finished.load();
    });
    remover.join();
    publisher.join();
    EXPECT_TRUE(finishedWhenRemoved);
    bus.Notify("tick");
    EXPECT_EQ(calls.load(), 1);
}

// Publishers, subscribers and removers on several threads at once: every call sees a live receiver. Run
// under ThreadSanitizer too.
TEST(CallbackDispatcherTest, ConcurrentPublishAddAndRemoveStayConsistent) {
    CallbackDispatcher bus;
    constexpr int kReceivers = 4;
    constexpr int kRounds = 200;
    struct Receiver {
        std::atomic<bool> alive{false};
        std::atomic<int> badCalls{0};
    };
    Receiver receivers[kReceivers];
    std::atomic<bool> stop{false};
    std::vector<std::thread> publishers;
    for (int p = 0; p < 2; ++p) {
        publishers.emplace_back([&] {
            while (!stop) bus.Notify(notify::names::statusPulse);
        });
    }
    std::vector<std::thread> owners;
    for (int r = 0; r < kReceivers; ++r) {
        owners.emplace_back([&, r] {
            Receiver& self = receivers[r];
            for (int round = 0; round < kRounds; ++round) {
                self.alive = true;
                bus.AddCallback(&self, notify::names::statusPulse, [&self](void*) {
                    if (!self.alive) ++self.badCalls;
                });
                bus.RemoveCallbacksForTarget(&self);
                self.alive = false;  // as a destructor would
            }
        });
    }
    for (auto& t : owners) t.join();
    stop = true;
    for (auto& t : publishers) t.join();
    for (const auto& r : receivers) EXPECT_EQ(r.badCalls.load(), 0);
    EXPECT_EQ(bus.CallbackCount(), 0u);
}

}  // namespace

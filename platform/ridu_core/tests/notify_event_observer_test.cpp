/*
 * Tests how the Send calls of a GuiDispatcher reach observers as a kind number, an int value and a
 * text. An EventObserver is tied to a dispatcher when it is built and gets an event once it has
 * both a callback and a registration for that kind, while an EventRecorder needs no registration
 * calls. Two tables drive the checks of registration and of what each send delivers. The other
 * tests cover filtering, absent or throwing callbacks, and observers destroyed during a delivery,
 * on the same thread or on another one.
 */
#include "ridu_core/notify_event_observer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ridu_core/notify_event_recorder.h"
#include "ridu_core/notify_gui_dispatcher.h"

namespace {

using notify::EventKind;
using notify::EventObserver;
using notify::GuiDispatcher;
using notify::RecordedEvent;

// Yields until pred holds. There is no timeout, so a condition that never comes true shows up as a
// hanging test, not as a failed one.
template <class Pred>
void SpinUntil(Pred pred) {
    while (!pred()) std::this_thread::yield();
}

// Collects what RecordInto is handed. Its address travels as the callback context, so it has to
// outlive the sends that reach it. The tests read the vectors without the lock, which works
// because those sends run on the reading thread.
struct Received {
    std::mutex mutex;
    std::vector<RecordedEvent> events;
    std::vector<void*> contexts;
};

void RecordInto(int kind, int value, const char* text, void* context) {
    auto* received = static_cast<Received*>(context);
    std::lock_guard lock(received->mutex);
    received->events.push_back({kind, value, text});
    // Kept so that a test can check that the pointer given to SetCallbackFunc comes back
    // unchanged.
    received->contexts.push_back(context);
}

using RegisterFn = void (EventObserver::*)(int);

// Pairs a register method with the one kind number it accepts.
struct RegisterRow {
    RegisterFn fn;
    int kind;
};

// Covers kinds 0 to 21. The dispatcher also sends kinds 22 to 25, which have no row here. The
// table is built on the first call and shared after that.
const std::vector<RegisterRow>& RegisterTable() {
    static const std::vector<RegisterRow> rows = {
        {&EventObserver::RegisterPlaybackStarted, 0},     {&EventObserver::RegisterPlaybackStopped, 1},
        {&EventObserver::RegisterPlaybackPaused, 2},      {&EventObserver::RegisterPlaybackFading, 3},
        {&EventObserver::RegisterStatusFlowControl, 4},   {&EventObserver::RegisterKey, 5},
        {&EventObserver::RegisterTempo, 6},               {&EventObserver::RegisterMeter, 7},
        {&EventObserver::RegisterTransposition, 8},       {&EventObserver::RegisterTempoScale, 9},
        {&EventObserver::RegisterBarBeat, 10},            {&EventObserver::RegisterMarker, 11},
        {&EventObserver::RegisterPageNum, 12},            {&EventObserver::RegisterPlayhead, 13},
        {&EventObserver::RegisterSongTitle, 14},          {&EventObserver::RegisterSongLoaded, 15},
        {&EventObserver::RegisterLearnedMIDICommand, 16}, {&EventObserver::RegisterMIDICommandCanceled, 17},
        {&EventObserver::RegisterMidiNotification, 18},   {&EventObserver::RegisterVampOn, 19},
        {&EventObserver::RegisterVampOff, 20},            {&EventObserver::RegisterStatusVolume, 21},
    };
    return rows;
}

TEST(EventObserverTest, EachRegisterTakesOnlyItsOwnKind) {
    GuiDispatcher dispatcher;
    for (const auto& row : RegisterTable()) {
        SCOPED_TRACE(row.kind);
        // A fresh observer for each row, so a registration made by an earlier row cannot satisfy
        // the checks.
        EventObserver observer(dispatcher);
        // Tries both neighbours and the two numbers just outside the table. At the ends these
        // coincide: for kind 0 the lower neighbour is -1, and for kind 21 the upper one is 22.
        for (int foreign : {row.kind + 1, row.kind - 1, 22, -1}) {
            if (foreign == row.kind) continue;
            EXPECT_THROW((observer.*row.fn)(foreign), std::invalid_argument);
        }
        // A refused call must leave nothing registered, not even the method's own kind.
        EXPECT_FALSE(observer.IsRegistered(row.kind));
        (observer.*row.fn)(row.kind);
        EXPECT_TRUE(observer.IsRegistered(row.kind));
    }
}

// Every Send… call, as the observers see it.
TEST(GuiDispatcherTest, EachSendReachesObserversAsKindValueAndText) {
    struct Row {
        std::function<void(GuiDispatcher&)> send;
        RecordedEvent expected;
    };
    // Calls with several numbers pack them into one int: SendLearnedMIDICommand(3, 0x91, 60) gives
    // 3 * 65536 + 145 * 256 + 60 = 233788, and SendProgramChange(0x0102, 40) gives 258 * 256 + 40
    // = 66088. The marker 0xFFFFFFF0 keeps its bits and reads as -16 in the signed value.
    // SendCaesura shares kind 4 with flow control and is told apart by its text; its argument 1920
    // does not appear in the event.
    const std::vector<Row> rows = {
        {[](GuiDispatcher& d) { d.SendPlaybackStarted(); }, {0, 0, ""}},
        {[](GuiDispatcher& d) { d.SendPlaybackStopped(); }, {1, 0, ""}},
        {[](GuiDispatcher& d) { d.SendPlaybackPaused(); }, {2, 0, ""}},
        {[](GuiDispatcher& d) { d.SendPlaybackFading(); }, {3, 0, ""}},
        {[](GuiDispatcher& d) { d.SendStatusFlowControl("PickupBeat", 3); }, {4, 3, "PickupBeat"}},
        {[](GuiDispatcher& d) { d.SendCaesura(1920); }, {4, 0, "Caesura"}},
        {[](GuiDispatcher& d) { d.SendKey("Eb"); }, {5, 0, "Eb"}},
        {[](GuiDispatcher& d) { d.SendTempo("120"); }, {6, 0, "120"}},
        {[](GuiDispatcher& d) { d.SendMeter("6/8"); }, {7, 0, "6/8"}},
        {[](GuiDispatcher& d) { d.SendTransposition(-3); }, {8, -3, ""}},
        {[](GuiDispatcher& d) { d.SendTempoScale("110%"); }, {9, 0, "110%"}},
        {[](GuiDispatcher& d) { d.SendBarBeat("0012:03"); }, {10, 0, "0012:03"}},
        {[](GuiDispatcher& d) { d.SendMarker(0xFFFFFFF0u); }, {11, static_cast<int>(0xFFFFFFF0u), ""}},
        {[](GuiDispatcher& d) { d.SendPageNum(4); }, {12, 4, ""}},
        {[](GuiDispatcher& d) { d.SendPlayhead(11520); }, {13, 11520, ""}},
        {[](GuiDispatcher& d) { d.SendSongTitle("Overture"); }, {14, 0, "Overture"}},
        {[](GuiDispatcher& d) { d.SendSongLoaded("10a"); }, {15, 0, "10a"}},
        {[](GuiDispatcher& d) { d.SendLearnedMIDICommand(3, 0x91, 60); }, {16, (3 << 16) | (0x91 << 8) | 60, ""}},
        {[](GuiDispatcher& d) { d.SendMIDICommandCanceled(5); }, {17, 5, ""}},
        {[](GuiDispatcher& d) { d.SendMidiNotification(1); }, {18, 1, ""}},
        {[](GuiDispatcher& d) { d.SendVampOn(); }, {19, 0, ""}},
        {[](GuiDispatcher& d) { d.SendVampOff(); }, {20, 0, ""}},
        {[](GuiDispatcher& d) { d.SendStatusVolume(734); }, {21, 734, ""}},
        {[](GuiDispatcher& d) { d.SendProgramChange(0x0102, 40); }, {22, (0x0102 << 8) | 40, ""}},
        {[](GuiDispatcher& d) { d.SendStatusActualTempo(118); }, {23, 118, ""}},
        {[](GuiDispatcher& d) { d.SendStatusTargetTempo(120); }, {24, 120, ""}},
        {[](GuiDispatcher& d) { d.SendStatusTempoDifference(-2); }, {25, -2, ""}},
    };
    GuiDispatcher dispatcher;
    notify::EventRecorder recorder(dispatcher);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected.kind);
        // Emptied before each send, so the comparison with a one-element vector also proves that a
        // call produces exactly one event.
        recorder.Clear();
        row.send(dispatcher);
        EXPECT_EQ(recorder.Events(), std::vector<RecordedEvent>{row.expected});
    }
}

TEST(EventObserverTest, ReceivesOnlyRegisteredKindsWithItsContextAndNeverTheEngineOnlyKinds) {
    GuiDispatcher dispatcher;
    Received all, some;
    EventObserver everything(dispatcher);
    everything.SetCallbackFunc(RecordInto, &all);
    for (const auto& row : RegisterTable()) (everything.*row.fn)(row.kind);
    EventObserver tempoOnly(dispatcher);
    tempoOnly.SetCallbackFunc(RecordInto, &some);
    tempoOnly.RegisterTempo(6);

    dispatcher.SendTempo("96");
    dispatcher.SendKey("Am");
    // Kinds 22 and 24 have no register method in the table, so even the observer with every row
    // registered must not see them.
    dispatcher.SendProgramChange(1, 2);
    dispatcher.SendStatusTargetTempo(96);
    // Takes effect from the next send: "100" reaches the first observer but no longer this one.
    tempoOnly.Unregister(6);
    dispatcher.SendTempo("100");

    EXPECT_EQ(all.events,
              (std::vector<RecordedEvent>{{6, 0, "96"}, {5, 0, "Am"}, {6, 0, "100"}}));
    EXPECT_EQ(some.events, (std::vector<RecordedEvent>{{6, 0, "96"}}));
    EXPECT_EQ(some.contexts, std::vector<void*>{&some});
}

TEST(EventObserverTest, WithoutACallbackEventsAreDropped) {
    GuiDispatcher dispatcher;
    Received received;
    EventObserver observer(dispatcher);
    observer.RegisterVampOn(19);
    EXPECT_NO_THROW(dispatcher.SendVampOn());
    observer.SetCallbackFunc(RecordInto, &received);
    dispatcher.SendVampOn();
    observer.SetCallbackFunc(nullptr, nullptr);
    dispatcher.SendVampOn();
    // Of the three sends, the middle one alone found a callback. The first is not replayed when a
    // callback is set later, and a null function turns delivery off again.
    EXPECT_EQ(received.events.size(), 1u);
}

// Observers destroyed while an event is being delivered: one destroyed by an earlier observer is skipped,
// one that destroys itself finishes its own call; both stop receiving.
TEST(EventObserverTest, ObserversDestroyedDuringASendAreSkippedOrFinishCleanly) {
    GuiDispatcher dispatcher;
    std::vector<std::string> calls;
    // Held by pointer so that callbacks can destroy observers in the middle of a send. The
    // expected results rely on delivery in the order in which the observers are created and
    // registered here.
    auto first = std::make_unique<EventObserver>(dispatcher);
    auto second = std::make_unique<EventObserver>(dispatcher);
    auto third = std::make_unique<EventObserver>(dispatcher);
    for (auto* o : {first.get(), second.get(), third.get()}) o->RegisterPlaybackStopped(1);

    first->SetCallbackFunc(
        [&](int, int, const char*, void*) {
            calls.push_back("first");
            // At this point second has not had its turn, so its callback must not run in this
            // send. During the next send the pointer is already null and the reset does nothing.
            second.reset();
        },
        nullptr);
    second->SetCallbackFunc([&](int, int, const char*, void*) { calls.push_back("second"); }, nullptr);
    third->SetCallbackFunc(
        [&](int, int, const char*, void*) {
            third.reset();  // the callback object lives until this call returns
            calls.push_back("third");
        },
        nullptr);

    dispatcher.SendPlaybackStopped();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    // Both removals have taken effect by the time the send returns, which leaves first.
    EXPECT_EQ(dispatcher.ObserverCount(), 1u);
    calls.clear();
    dispatcher.SendPlaybackStopped();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(EventObserverTest, DestructionOnAnotherThreadWaitsForTheCallInFlight) {
    GuiDispatcher dispatcher;
    auto observer = std::make_unique<EventObserver>(dispatcher);
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
    observer->SetCallbackFunc(
        [&](int, int, const char*, void*) {
            ++calls;
            entered = true;
            // The count can reach zero here only if the destructor takes the observer off the
            // dispatcher before it waits for the running call. In the opposite order the two
            // threads would wait for each other forever.
            SpinUntil([&] { return dispatcher.ObserverCount() == 0; });  // the destructor has begun
            finished = true;
        },
        nullptr);
    observer->RegisterPlayhead(13);
    std::thread engine([&] { dispatcher.SendPlayhead(480); });
    // Without this wait the observer could be destroyed before the send reached it, and the
    // callback would never run.
    SpinUntil([&] { return entered.load(); });
    // A plain bool is enough: one thread writes it, and join puts that write before the read
    // below.
    bool finishedWhenDestroyed = false;
    std::thread gui([&] {
        observer.reset();
        // Read right after the destructor returns, so true means that the destructor outlasted the
        // callback.
        finishedWhenDestroyed = finished.load();
    });
    gui.join();
    engine.join();
    EXPECT_TRUE(finishedWhenDestroyed);
    // A send after the destruction must find nobody, so the call count stays at 1.
    dispatcher.SendPlayhead(960);
    EXPECT_EQ(calls.load(), 1);
}

TEST(EventObserverTest, AFailingObserverIsLoggedAndOthersStillReceive) {
    GuiDispatcher dispatcher;
    EventObserver failing(dispatcher);
    failing.SetCallbackFunc([](int, int, const char*, void*) { throw std::runtime_error("display gone"); }, nullptr);
    failing.RegisterSongTitle(14);
    // Shows that the exception thrown by the other observer neither reaches the sender nor keeps
    // the event from the remaining observers.
    notify::EventRecorder recorder(dispatcher);
    testing::internal::CaptureStderr();
    dispatcher.SendSongTitle("Finale");
    const std::string log = testing::internal::GetCapturedStderr();
    // The log has to give both the name of the event and the text of the exception.
    EXPECT_NE(log.find("SongTitle"), std::string::npos) << log;
    EXPECT_NE(log.find("display gone"), std::string::npos) << log;
    EXPECT_EQ(recorder.EventsOfKind(EventKind::SongTitle), (std::vector<RecordedEvent>{{14, 0, "Finale"}}));
}

TEST(GuiDispatcherTest, ProcessWideDispatcherReachesObserversOnEngineThreads) {
    notify::EventRecorder recorder;  // on notify::guiDispatcher
    std::thread engine([] {
        notify::guiDispatcher.SendSongLoaded("2");
        notify::guiDispatcher.SendPlaybackStarted();
    });
    // Joined before the events are read, so both sends are complete and their order is fixed.
    engine.join();
    EXPECT_EQ(recorder.Events(), (std::vector<RecordedEvent>{{15, 0, "2"}, {0, 0, ""}}));
    EXPECT_STREQ(notify::EventKindName(25), "StatusTempoDifference");
    // Kind 25 is the highest in the table of sends; 26 is one past it and gets the fallback text.
    EXPECT_STREQ(notify::EventKindName(26), "Unknown");
}

}  // namespace

#pragma once

#include <functional>
#include <memory>

#include "ridu_core/notify_gui_dispatcher.h"

namespace notify {

// A receiver of player events: a callback of (event kind, value, text, context) and the kinds it registered,
// one Register… call per kind. Each Register… takes the kind's number and refuses any other number with
// std::invalid_argument (RegisterPageNum(12) is right, RegisterPageNum(13) throws).
//
// Threads: the callback runs on the engine thread that sent the event; the text lives only for the call, so
// copy it. Registration and SetCallbackFunc may happen on any thread. The destructor ends the registration and
// waits for calls in flight on other threads, but not for a call on its own thread (an observer destroyed from
// inside an event).
class EventObserver {
public:
    using Callback = std::function<void(int eventId, int value, const char* text, void* context)>;

    explicit EventObserver(GuiDispatcher& dispatcher = guiDispatcher);
    EventObserver(const EventObserver&) = delete;
    EventObserver& operator=(const EventObserver&) = delete;
    ~EventObserver();

    // Replaces the callback and its context (handed back unchanged on every call). Until it is set, events
    // are dropped.
    void SetCallbackFunc(Callback callback, void* context);

    void RegisterPlaybackStarted(int kind);      // 0
    void RegisterPlaybackStopped(int kind);      // 1
    void RegisterPlaybackPaused(int kind);       // 2
    void RegisterPlaybackFading(int kind);       // 3
    void RegisterStatusFlowControl(int kind);    // 4
    void RegisterKey(int kind);                  // 5
    void RegisterTempo(int kind);                // 6
    void RegisterMeter(int kind);                // 7
    void RegisterTransposition(int kind);        // 8
    void RegisterTempoScale(int kind);           // 9
    void RegisterBarBeat(int kind);              // 10
    void RegisterMarker(int kind);               // 11
    void RegisterPageNum(int kind);              // 12
    void RegisterPlayhead(int kind);             // 13
    void RegisterSongTitle(int kind);            // 14
    void RegisterSongLoaded(int kind);           // 15
    void RegisterLearnedMIDICommand(int kind);   // 16
    void RegisterMIDICommandCanceled(int kind);  // 17
    void RegisterMidiNotification(int kind);     // 18
    void RegisterVampOn(int kind);               // 19
    void RegisterVampOff(int kind);              // 20
    void RegisterStatusVolume(int kind);         // 21

    // Stops delivery of one kind (0-21, else std::invalid_argument).
    void Unregister(int kind);
    bool IsRegistered(int kind) const;

private:
    void Register_(EventKind expected, int kind);

    std::unique_ptr<GuiDispatcher::Attachment> attachment_;
};

}  // namespace notify

/*
 * Gives one receiver its place in a GuiDispatcher and guards which kinds it may ask for. The
 * constructor attaches with no function and no kinds, so delivery needs both a callback and at
 * least one registration, in either order. The Register… calls go through one check before they
 * reach the attachment, which holds all the state. Events then travel from the dispatcher straight
 * into the lambda stored by SetCallbackFunc.
 */
#include "ridu_core/notify_event_observer.h"

#include <stdexcept>
#include <string>

namespace notify {

EventObserver::EventObserver(GuiDispatcher& dispatcher) : attachment_(dispatcher.Attach({})) {}

EventObserver::~EventObserver() = default;

void EventObserver::SetCallbackFunc(Callback callback, void* context) {
    // An empty callback has to be caught here. Wrapped in the lambda below it would look like a
    // usable function to the dispatcher, and every event would end in std::bad_function_call.
    if (!callback) {
        attachment_->SetFunction({});
        return;
    }
    attachment_->SetFunction([callback = std::move(callback), context](int kind, int value, const char* text) {
        callback(kind, value, text, context);
    });
}

// Checks before subscribing, so a wrong number leaves the registered kinds as they were.
// RegisterPageNum(13) throws "RegisterPageNum takes kind 12, not 13."; repeating a right call
// changes nothing.
void EventObserver::Register_(EventKind expected, int kind) {
    if (kind != static_cast<int>(expected)) {
        throw std::invalid_argument(std::string("Register") + EventKindName(static_cast<int>(expected)) +
                                    " takes kind " + std::to_string(static_cast<int>(expected)) + ", not " +
                                    std::to_string(kind) + ".");
    }
    attachment_->Subscribe(kind);
}

void EventObserver::RegisterPlaybackStarted(int kind) { Register_(EventKind::PlaybackStarted, kind); }
void EventObserver::RegisterPlaybackStopped(int kind) { Register_(EventKind::PlaybackStopped, kind); }
void EventObserver::RegisterPlaybackPaused(int kind) { Register_(EventKind::PlaybackPaused, kind); }
void EventObserver::RegisterPlaybackFading(int kind) { Register_(EventKind::PlaybackFading, kind); }
void EventObserver::RegisterStatusFlowControl(int kind) { Register_(EventKind::StatusFlowControl, kind); }
void EventObserver::RegisterKey(int kind) { Register_(EventKind::Key, kind); }
void EventObserver::RegisterTempo(int kind) { Register_(EventKind::Tempo, kind); }
void EventObserver::RegisterMeter(int kind) { Register_(EventKind::Meter, kind); }
void EventObserver::RegisterTransposition(int kind) { Register_(EventKind::Transposition, kind); }
void EventObserver::RegisterTempoScale(int kind) { Register_(EventKind::TempoScale, kind); }
void EventObserver::RegisterBarBeat(int kind) { Register_(EventKind::BarBeat, kind); }
void EventObserver::RegisterMarker(int kind) { Register_(EventKind::Marker, kind); }
void EventObserver::RegisterPageNum(int kind) { Register_(EventKind::PageNum, kind); }
void EventObserver::RegisterPlayhead(int kind) { Register_(EventKind::Playhead, kind); }
void EventObserver::RegisterSongTitle(int kind) { Register_(EventKind::SongTitle, kind); }
void EventObserver::RegisterSongLoaded(int kind) { Register_(EventKind::SongLoaded, kind); }
void EventObserver::RegisterLearnedMIDICommand(int kind) { Register_(EventKind::LearnedMIDICommand, kind); }
void EventObserver::RegisterMIDICommandCanceled(int kind) { Register_(EventKind::MIDICommandCanceled, kind); }
void EventObserver::RegisterMidiNotification(int kind) { Register_(EventKind::MidiNotification, kind); }
void EventObserver::RegisterVampOn(int kind) { Register_(EventKind::VampOn, kind); }
void EventObserver::RegisterVampOff(int kind) { Register_(EventKind::VampOff, kind); }
void EventObserver::RegisterStatusVolume(int kind) { Register_(EventKind::StatusVolume, kind); }

void EventObserver::Unregister(int kind) {
    // Narrower than the attachment's own range: 22 throws here although the dispatcher has such a
    // kind. Unregistering a kind that was not registered does nothing.
    if (kind < 0 || kind >= kObservableKindCount) {
        throw std::invalid_argument("An event observer has no kind " + std::to_string(kind) + ".");
    }
    attachment_->Unsubscribe(kind);
}

bool EventObserver::IsRegistered(int kind) const {
    // The range test comes first because IsSubscribed throws for numbers such as -1 or 26, while
    // this query answers false.
    return kind >= 0 && kind < kObservableKindCount && attachment_->IsSubscribed(kind);
}

}  // namespace notify

/*
 * Attaches one function to a dispatcher, subscribes it to every event kind, and appends what
 * arrives to a list that a mutex shares between sending threads and readers.
 */
#include "ridu_core/notify_event_recorder.h"

namespace notify {

EventRecorder::EventRecorder(GuiDispatcher& dispatcher)
    : attachment_(dispatcher.Attach([this](int kind, int value, const char* text) {
          std::lock_guard lock(mutex_);
          events_.push_back(RecordedEvent{kind, value, text != nullptr ? text : ""});
      })) {
    // Attaching subscribes nothing, so delivery starts only here, when the members are already
    // constructed.
    for (int kind = 0; kind < kEventKindCount; ++kind) attachment_->Subscribe(kind);
}

EventRecorder::~EventRecorder() {
    attachment_.reset();  // no call may run once the events are gone
}

std::vector<RecordedEvent> EventRecorder::Events() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so later events do not change the caller's vector.
    return events_;
}

std::vector<RecordedEvent> EventRecorder::EventsOfKind(EventKind kind) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedEvent> out;
    for (const auto& event : events_) {
        if (event.kind == static_cast<int>(kind)) out.push_back(event);
    }
    return out;
}

void EventRecorder::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace notify

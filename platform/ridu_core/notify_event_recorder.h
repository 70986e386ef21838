#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "ridu_core/notify_gui_dispatcher.h"

namespace notify {

// One player event as an observer received it.
struct RecordedEvent {
    int kind = 0;
    int value = 0;
    std::string text;
    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

// An observer that keeps every event of every kind (0-25) in the order received, for tests of code that sends
// player events. Any thread.
class EventRecorder {
public:
    explicit EventRecorder(GuiDispatcher& dispatcher = guiDispatcher);
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;
    ~EventRecorder();

    std::vector<RecordedEvent> Events() const;
    std::vector<RecordedEvent> EventsOfKind(EventKind kind) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
    std::unique_ptr<GuiDispatcher::Attachment> attachment_;  // last: detached before events_ goes
};

}  // namespace notify

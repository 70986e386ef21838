/*
 * Keeps a list of made-up sources and at most one connection, a source paired with its callback.
 * Connect looks the source up in the list, and Inject runs the callback on the caller's thread
 * while holding the mutex, so a Disconnect from another thread waits until the callback returns.
 */
#include "ridu_midi/fake_midi_input.h"

#include <algorithm>

namespace ridu_midi {

FakeMidiInput::FakeMidiInput() = default;
FakeMidiInput::~FakeMidiInput() = default;

MidiEndPoint FakeMidiInput::AddSource(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Ids are not reused: after "fake:1" is removed, the next source is still "fake:2", and equal
    // names stay distinct by uid.
    sources_.emplace_back(name, "fake:" + std::to_string(nextId_++));
    return sources_.back();
}

void FakeMidiInput::RemoveSource(const MidiEndPoint& source) {
    std::lock_guard lock(mutex_);
    std::erase(sources_, source);
    if (connected_ == source) {
        connected_.reset();
        callback_ = nullptr;
    }
}

bool FakeMidiInput::Inject(const MidiEndPoint& source, const MidiMessage& message) {
    std::lock_guard lock(mutex_);
    if (!connected_ || connected_->GetUid() != source.GetUid() || !callback_) {
        return false;
    }
    // A copy: the callback may disconnect (which clears callback_) while it runs.
    const MessageCallback callback = callback_;
    // Runs under the lock; the mutex is recursive, so the callback may call back into this object.
    callback(message);
    return true;
}

std::vector<MidiEndPoint> FakeMidiInput::GetSources() {
    std::lock_guard lock(mutex_);
    return sources_;
}

bool FakeMidiInput::Connect(const MidiEndPoint& source, MessageCallback callback) {
    std::lock_guard lock(mutex_);
    // The old connection is dropped before the lookup, so a failed Connect leaves nothing
    // connected.
    connected_.reset();
    callback_ = nullptr;
    auto found = std::find_if(sources_.begin(), sources_.end(),
                              [&](const MidiEndPoint& candidate) { return candidate.GetUid() == source.GetUid(); });
    if (found == sources_.end()) {
        return false;
    }
    connected_ = *found;
    callback_ = std::move(callback);
    return true;
}

void FakeMidiInput::Disconnect() {
    std::lock_guard lock(mutex_);
    connected_.reset();
    callback_ = nullptr;
}

std::optional<MidiEndPoint> FakeMidiInput::GetConnectedSource() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

}  // namespace ridu_midi

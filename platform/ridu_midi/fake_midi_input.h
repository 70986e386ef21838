#pragma once

#include "ridu_midi/midi_input.h"

#include <mutex>
#include <string>
#include <vector>

namespace ridu_midi {

// An in-process MidiInput for tests and demonstrations: sources are added by name (uids "fake:1", "fake:2"...),
// and Inject delivers a message from one of them to the callback, on the injecting thread, when that source is
// connected. Always available.
class FakeMidiInput final : public MidiInput {
public:
    FakeMidiInput();
    ~FakeMidiInput() override;

    MidiEndPoint AddSource(const std::string& name);
    // Removing the connected source disconnects it.
    void RemoveSource(const MidiEndPoint& source);
    // True when the message reached the callback.
    bool Inject(const MidiEndPoint& source, const MidiMessage& message);

    bool IsAvailable() const override { return true; }
    std::string GetUnavailableReason() const override { return {}; }
    std::vector<MidiEndPoint> GetSources() override;
    bool Connect(const MidiEndPoint& source, MessageCallback callback) override;
    void Disconnect() override;
    std::optional<MidiEndPoint> GetConnectedSource() const override;

private:
    mutable std::recursive_mutex mutex_;
    std::vector<MidiEndPoint> sources_;
    int nextId_ = 1;
    std::optional<MidiEndPoint> connected_;
    MessageCallback callback_;
};

}  // namespace ridu_midi

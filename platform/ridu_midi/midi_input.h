#pragma once

#include "ridu_midi/midi_end_point.h"
#include "ridu_midi/midi_message.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ridu_midi {

// MIDI input sources the player takes remote commands (and conducted beats) from. One source at a time is
// connected; each short message it sends reaches the callback.
//
// Threads: the operations from the control thread. The callback runs on the input's thread (for the fake
// source: the thread that injects); after Disconnect (or the destructor) returns it is not called again,
// unless Disconnect was called from inside the callback itself. Do not hold, while disconnecting, a lock that
// the callback takes.
class MidiInput {
public:
    using MessageCallback = std::function<void(const MidiMessage& message)>;

    MidiInput() = default;
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;
    virtual ~MidiInput();

    virtual bool IsAvailable() const = 0;
    virtual std::string GetUnavailableReason() const = 0;
    // The sources offered now, in a stable order; empty when unavailable.
    virtual std::vector<MidiEndPoint> GetSources() = 0;
    // Connects the source (found by uid), replacing any connection. False when it cannot be connected; then
    // nothing is connected.
    virtual bool Connect(const MidiEndPoint& source, MessageCallback callback) = 0;
    virtual void Disconnect() = 0;
    virtual std::optional<MidiEndPoint> GetConnectedSource() const = 0;
};

// The ALSA sequencer input (an unavailable one, with no sources, where the sequencer cannot be opened).
std::unique_ptr<MidiInput> CreateDefaultMidiInput();

}  // namespace ridu_midi

#pragma once

#include "ridu_midi/midi_input.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace ridu_midi {

namespace internal {
class AlsaSequencer;
}

// MIDI input over the ALSA sequencer: a client with one input port; sources are the other clients' ports that
// can be read and subscribed. A thread polls the sequencer (and an eventfd that stops it) and hands each short
// message to the callback. Unavailable, with no sources and no thread, when the sequencer cannot be opened.
class AlsaSequencerMidiInput final : public MidiInput {
public:
    AlsaSequencerMidiInput();
    ~AlsaSequencerMidiInput() override;

    bool IsAvailable() const override { return port_ >= 0; }
    std::string GetUnavailableReason() const override { return reason_; }
    std::vector<MidiEndPoint> GetSources() override;
    bool Connect(const MidiEndPoint& source, MessageCallback callback) override;
    void Disconnect() override;
    std::optional<MidiEndPoint> GetConnectedSource() const override;

private:
    void Run_();
    void DisconnectLocked_();

    std::unique_ptr<internal::AlsaSequencer> seq_;
    int port_ = -1;
    std::string reason_;
    int stopFd_ = -1;
    std::thread thread_;

    // Held while the callback runs, so Disconnect can wait for it; recursive so the callback may disconnect.
    mutable std::recursive_mutex mutex_;
    MessageCallback callback_;
    std::optional<MidiEndPoint> connected_;
};

}  // namespace ridu_midi

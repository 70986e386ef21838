#pragma once

#include "ridu_midi/midi_end_point.h"
#include "ridu_midi/midi_sink.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ridu_midi {

namespace internal {
class AlsaSequencer;
}

// Plays on an ALSA sequencer port (an external synthesizer, a MIDI interface, another program): opens its own
// sequencer client with one output port connected to the destination and sends each message directly.
// Unavailable when the sequencer cannot be opened (no /dev/snd), the uid is not an ALSA address, or the
// connection is refused.
class AlsaSequencerMidiSink final : public MidiSink {
public:
    explicit AlsaSequencerMidiSink(const MidiEndPoint& destination);
    ~AlsaSequencerMidiSink() override;

    // The sequencer's output destinations, as a port list for the user; empty without a sequencer.
    static std::vector<MidiEndPoint> ListDestinations();

    bool IsAvailable() const override { return port_ >= 0; }
    std::string GetUnavailableReason() const override { return reason_; }
    std::string GetName() const override { return destination_.GetName(); }
    std::string GetManufacturer() const override { return "ALSA sequencer"; }
    void Send(const MidiMessage& message, double clockTime) override;
    void SendSysEx(std::span<const uint8_t> message, double clockTime) override;
    // External devices choose drum channels themselves (General MIDI: channel 9).
    void SetChannelIsDrum(uint8_t, bool) override {}

private:
    MidiEndPoint destination_;
    std::unique_ptr<internal::AlsaSequencer> seq_;
    int port_ = -1;
    std::string reason_;
};

}  // namespace ridu_midi

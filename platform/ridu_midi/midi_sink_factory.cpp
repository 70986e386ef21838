/*
 * Builds the functions that turn a port request into a sink: a real device, a recording or
 * nothing. The default factory and ListMidiOutputPorts share one numbering, the synthesizer at 0
 * and the ALSA destinations from 1, so the two must change together.
 */
#include "ridu_midi/midi_sink_factory.h"

#include "ridu_midi/alsa_sequencer_midi_sink.h"
#include "ridu_midi/fluid_synth_midi_sink.h"
#include "ridu_midi/recording_midi_sink.h"

#include <stdexcept>

namespace ridu_midi {
namespace {

// A port index that names no device.
class MissingPortSink final : public MidiSink {
public:
    explicit MissingPortSink(uint8_t index) : index_(index) {}
    bool IsAvailable() const override { return false; }
    std::string GetUnavailableReason() const override {
        return "there is no MIDI output port " + std::to_string(index_);
    }
    std::string GetName() const override { return "MIDI output port " + std::to_string(index_); }
    std::string GetManufacturer() const override { return "none"; }
    void Send(const MidiMessage&, double) override {}
    void SetChannelIsDrum(uint8_t, bool) override {}

private:
    uint8_t index_;
};

}  // namespace

MidiSinkFactory MakeDefaultMidiSinkFactory() {
    return [](const MidiSinkRequest& request) -> std::unique_ptr<MidiSink> {
        if (request.portIndex == 0) {
            FluidSynthOptions options;
            options.audioDevice = request.audioDeviceUid;
            return std::make_unique<FluidSynthMidiSink>(options);
        }
        // Listed anew for each request, so an index refers to the destinations present at that
        // moment.
        const std::vector<MidiEndPoint> destinations = AlsaSequencerMidiSink::ListDestinations();
        // With two destinations, index 2 opens destinations[1] and index 3 gets the missing-port
        // sink, which carries the reason.
        if (request.portIndex > destinations.size()) {
            return std::make_unique<MissingPortSink>(request.portIndex);
        }
        return std::make_unique<AlsaSequencerMidiSink>(destinations[request.portIndex - 1]);
    };
}

MidiSinkFactory MakeRecordingMidiSinkFactory(std::shared_ptr<MidiRecording> recording) {
    // Checked here so that a null recording fails when the factory is made, not at a later
    // request.
    if (!recording) {
        throw std::invalid_argument("a recording sink factory needs a recording");
    }
    // The captured shared_ptr keeps the recording alive as long as the factory exists.
    return [recording](const MidiSinkRequest&) { return std::make_unique<RecordingMidiSink>(recording); };
}

MidiSinkFactory MakeNullMidiSinkFactory() {
    return [](const MidiSinkRequest&) { return std::make_unique<NullMidiSink>(); };
}

std::vector<MidiEndPoint> ListMidiOutputPorts() {
    std::vector<MidiEndPoint> ports = {MidiEndPoint("General MIDI Synthesizer", "synth:0")};
    for (MidiEndPoint& destination : AlsaSequencerMidiSink::ListDestinations()) {
        ports.push_back(std::move(destination));
    }
    return ports;
}

}  // namespace ridu_midi

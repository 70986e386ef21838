#pragma once

#include "ridu_midi/midi_end_point.h"
#include "ridu_midi/midi_message.h"

#include <alsa/asoundlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ridu_midi::internal {

// Replaces ALSA's default error printer ("ALSA lib ...: ...") with a silent one, once per process: a machine
// without sound devices is normal for this program and not worth a line on standard error.
void QuietAlsaErrors();

struct AlsaAddress {
    int client = 0;
    int port = 0;
};

// "alsa:<client>:<port>" for an address, and back (nullopt for another form).
std::string AlsaUid(const AlsaAddress& address);
std::optional<AlsaAddress> ParseAlsaUid(const std::string& uid);

// An open ALSA sequencer client. Open returns null with the reason when the sequencer cannot be opened
// (no /dev/snd/seq: -ENOENT).
class AlsaSequencer {
public:
    static std::unique_ptr<AlsaSequencer> Open(int streams, const std::string& clientName, std::string* reason);
    AlsaSequencer(const AlsaSequencer&) = delete;
    AlsaSequencer& operator=(const AlsaSequencer&) = delete;
    ~AlsaSequencer();

    snd_seq_t* Handle() const { return seq_; }
    int ClientId() const { return clientId_; }

    // Ports of other clients that have all of caps (and are not marked no-export), in client then port
    // order, named "<client name>: <port name>" (or the port name when it already starts with the client's).
    std::vector<MidiEndPoint> ListPorts(unsigned caps) const;

private:
    explicit AlsaSequencer(snd_seq_t* seq);
    snd_seq_t* seq_;
    int clientId_;
};

// A sequencer event as a short MIDI message; nullopt for events that have none (system exclusive, clients
// and ports coming and going...).
std::optional<MidiMessage> MessageFromAlsaEvent(const snd_seq_event_t& event);
// A short message as a sequencer event (source, destination and timing are left to the caller).
void AlsaEventFromMessage(const MidiMessage& message, snd_seq_event_t& event);

// The output ports (destinations) the sequencer offers; empty without a sequencer.
std::vector<MidiEndPoint> ListAlsaDestinations();

}  // namespace ridu_midi::internal

/*
 * Turns MIDI messages into ALSA sequencer events and delivers them to one destination port. The
 * constructor parses the address, opens a client, creates a port and connects it, in that order; a
 * step that fails leaves its reason and ends the setup. Both send methods then emit from that port
 * without queueing, so the clock time they are given has no effect.
 */
#include "ridu_midi/alsa_sequencer_midi_sink.h"

#include "ridu_midi/internal/alsa_sequencer.h"

namespace ridu_midi {

AlsaSequencerMidiSink::AlsaSequencerMidiSink(const MidiEndPoint& destination) : destination_(destination) {
    const std::optional<internal::AlsaAddress> address = internal::ParseAlsaUid(destination.GetUid());
    if (!address) {
        reason_ = "\"" + destination.GetUid() + "\" is not an ALSA sequencer port";
        return;
    }
    seq_ = internal::AlsaSequencer::Open(SND_SEQ_OPEN_OUTPUT, "pallado2 output", &reason_);
    if (!seq_) {
        return;
    }
    // The READ capabilities are seen from the other side: the destination reads what this port
    // emits.
    const int port = snd_seq_create_simple_port(seq_->Handle(), "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        reason_ = std::string("cannot create an ALSA sequencer port: ") + snd_strerror(port);
        seq_.reset();
        return;
    }
    const int connected = snd_seq_connect_to(seq_->Handle(), port, address->client, address->port);
    if (connected < 0) {
        reason_ = "cannot connect to \"" + destination.GetName() + "\": " + snd_strerror(connected);
        seq_.reset();
        return;
    }
    // Set last, so a port_ of 0 or more means that seq_ is open and connected; the send methods
    // check only port_ before they use the handle.
    port_ = port;
}

// Defined here, where AlsaSequencer is a complete type, as the unique_ptr needs to delete it.
AlsaSequencerMidiSink::~AlsaSequencerMidiSink() = default;

std::vector<MidiEndPoint> AlsaSequencerMidiSink::ListDestinations() { return internal::ListAlsaDestinations(); }

void AlsaSequencerMidiSink::Send(const MidiMessage& message, double /*clockTime*/) {
    if (port_ < 0) {
        return;
    }
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    internal::AlsaEventFromMessage(message, event);
    // Still NONE after the conversion: there is no event to deliver.
    if (event.type == SND_SEQ_EVENT_NONE) {
        return;
    }
    snd_seq_ev_set_source(&event, port_);
    // Addressed to the port's subscribers, so the connection made in the constructor decides who
    // receives it.
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_event_output_direct(seq_->Handle(), &event);
}

void AlsaSequencerMidiSink::SendSysEx(std::span<const uint8_t> message, double /*clockTime*/) {
    if (port_ < 0 || message.empty()) {
        return;
    }
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // The sequencer copies the bytes while it takes the event; it never writes through the pointer.
    snd_seq_ev_set_sysex(&event, static_cast<unsigned int>(message.size()), const_cast<uint8_t*>(message.data()));
    snd_seq_ev_set_source(&event, port_);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_event_output_direct(seq_->Handle(), &event);
}

}  // namespace ridu_midi

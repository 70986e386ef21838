/*
 * Wraps an ALSA sequencer client and translates between ALSA's types and this library's. Opening
 * silences ALSA's error printer first, and the resulting object owns the handle until it is
 * destroyed. Listing walks the ports of other clients and gives each kept port a uid that can be
 * parsed back into its client and port numbers. The two event converters are free functions
 * without shared state, so they need no open sequencer.
 */
#include "ridu_midi/internal/alsa_sequencer.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ridu_midi::internal {
namespace {

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaErrors() {
    // The handler is global to the process, so one installation covers every later ALSA call;
    // call_once also makes concurrent first calls wait until it is in place.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&SilentAlsaError); });
}

std::string AlsaUid(const AlsaAddress& address) {
    return "alsa:" + std::to_string(address.client) + ":" + std::to_string(address.port);
}

std::optional<AlsaAddress> ParseAlsaUid(const std::string& uid) {
    AlsaAddress address;
    char tail = 0;
    // The trailing %c catches leftover text: "alsa:20:0" fills two fields and passes, while
    // "alsa:20:0x" fills three and is rejected.
    if (std::sscanf(uid.c_str(), "alsa:%d:%d%c", &address.client, &address.port, &tail) != 2 || address.client < 0 ||
        address.port < 0) {
        return std::nullopt;
    }
    return address;
}

AlsaSequencer::AlsaSequencer(snd_seq_t* seq) : seq_(seq), clientId_(snd_seq_client_id(seq)) {}

std::unique_ptr<AlsaSequencer> AlsaSequencer::Open(int streams, const std::string& clientName, std::string* reason) {
    // Must come before snd_seq_open, which can itself print an error when there is no sequencer.
    QuietAlsaErrors();
    snd_seq_t* seq = nullptr;
    const int result = snd_seq_open(&seq, "default", streams, 0);
    if (result < 0 || seq == nullptr) {
        if (reason != nullptr) {
            *reason = std::string("the ALSA sequencer cannot be opened: ") + snd_strerror(result);
        }
        return nullptr;
    }
    snd_seq_set_client_name(seq, clientName.c_str());
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<AlsaSequencer>(new AlsaSequencer(seq));
}

AlsaSequencer::~AlsaSequencer() { snd_seq_close(seq_); }

std::vector<MidiEndPoint> AlsaSequencer::ListPorts(unsigned caps) const {
    std::vector<MidiEndPoint> ports;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query looks for the next id above the one stored, so -1 makes the walk start at client
    // 0. The port walk below is primed the same way for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        const int clientId = snd_seq_client_info_get_client(client);
        if (clientId == clientId_ || clientId == SND_SEQ_CLIENT_SYSTEM) {
            continue;
        }
        const std::string clientName = snd_seq_client_info_get_name(client);
        snd_seq_port_info_set_client(port, clientId);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            const unsigned portCaps = snd_seq_port_info_get_capability(port);
            // Every requested bit must be present, not just one of them: a port that is writable
            // but not open to subscription fails a request for both.
            if ((portCaps & caps) != caps || (portCaps & SND_SEQ_PORT_CAP_NO_EXPORT)) {
                continue;
            }
            const std::string portName = snd_seq_port_info_get_name(port);
            // rfind with position 0 is a prefix test. For client "Synth", port "Synth Out" keeps
            // its name, while "Out" becomes "Synth: Out".
            const std::string name =
                portName.rfind(clientName, 0) == 0 ? portName : clientName + ": " + portName;
            ports.emplace_back(name, AlsaUid({clientId, snd_seq_port_info_get_port(port)}));
        }
    }
    return ports;
}

std::optional<MidiMessage> MessageFromAlsaEvent(const snd_seq_event_t& event) {
    // Channels are masked but data values are clamped: channel 17 wraps to 1, whereas a controller
    // value of 200 becomes 127 rather than wrapping to 72.
    const auto channel = [&](unsigned char value) { return uint8_t(value & 0x0F); };
    const auto data = [](int value) { return uint8_t(value < 0 ? 0 : value > 127 ? 127 : value); };
    switch (event.type) {
        case SND_SEQ_EVENT_NOTEON:
            return MidiMessage::NoteOn(channel(event.data.note.channel), data(event.data.note.note),
                                       data(event.data.note.velocity));
        case SND_SEQ_EVENT_NOTEOFF:
            return MidiMessage::NoteOff(channel(event.data.note.channel), data(event.data.note.note),
                                        data(event.data.note.velocity));
        case SND_SEQ_EVENT_KEYPRESS:
            return MidiMessage::PolyPressure(channel(event.data.note.channel), data(event.data.note.note),
                                             data(event.data.note.velocity));
        case SND_SEQ_EVENT_CONTROLLER:
            return MidiMessage::ControlChange(channel(event.data.control.channel), data(int(event.data.control.param)),
                                              data(event.data.control.value));
        case SND_SEQ_EVENT_PGMCHANGE:
            return MidiMessage::ProgramChange(channel(event.data.control.channel), data(event.data.control.value));
        case SND_SEQ_EVENT_CHANPRESS:
            return MidiMessage::ChannelPressure(channel(event.data.control.channel), data(event.data.control.value));
        case SND_SEQ_EVENT_PITCHBEND: {
            // ALSA centres pitch bend on 0 and MIDI on 8192, so -8192..8191 maps to 0..16383;
            // values outside are clamped to the 14-bit range.
            const int value = event.data.control.value + 8192;
            return MidiMessage::PitchBend(channel(event.data.control.channel),
                                          uint16_t(value < 0 ? 0 : value > 16383 ? 16383 : value));
        }
        default:
            return std::nullopt;
    }
}

void AlsaEventFromMessage(const MidiMessage& message, snd_seq_event_t& event) {
    const uint8_t channel = message.Channel();
    switch (message.Type()) {
        case MidiMessage::kNoteOn:
            snd_seq_ev_set_noteon(&event, channel, message.Data1(), message.Data2());
            break;
        case MidiMessage::kNoteOff:
            snd_seq_ev_set_noteoff(&event, channel, message.Data1(), message.Data2());
            break;
        case MidiMessage::kPolyPressure:
            snd_seq_ev_set_keypress(&event, channel, message.Data1(), message.Data2());
            break;
        case MidiMessage::kControlChange:
            snd_seq_ev_set_controller(&event, channel, message.Data1(), message.Data2());
            break;
        case MidiMessage::kProgramChange:
            snd_seq_ev_set_pgmchange(&event, channel, message.Data1());
            break;
        case MidiMessage::kChannelPressure:
            snd_seq_ev_set_chanpress(&event, channel, message.Data1());
            break;
        case MidiMessage::kPitchBend:
            // Data1 holds the low seven bits and Data2 the high seven. Bytes 0 and 64 give 64 << 7
            // = 8192, which becomes ALSA's centre, 0.
            snd_seq_ev_set_pitchbend(&event, channel, int(message.Data1() | (message.Data2() << 7)) - 8192);
            break;
        default:
            // Only the type is set here, so the caller can recognise a message without a
            // counterpart by SND_SEQ_EVENT_NONE.
            event.type = SND_SEQ_EVENT_NONE;
            break;
    }
}

std::vector<MidiEndPoint> ListAlsaDestinations() {
    // A short-lived client used just for the query; it closes when seq goes out of scope. No
    // reason is requested because failure is reported as an empty list.
    auto seq = AlsaSequencer::Open(SND_SEQ_OPEN_OUTPUT, "pallado2 port list", nullptr);
    if (!seq) {
        return {};
    }
    // WRITE lets other clients send to the port and SUBS_WRITE lets them subscribe to it; a
    // destination needs both.
    return seq->ListPorts(SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
}

}  // namespace ridu_midi::internal

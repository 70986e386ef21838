/*
 * Serializes an SmfFile to bytes, throwing MidiError for values the format cannot hold. WriteSmf
 * validates the header fields, then has TrackBytes encode each track into its own buffer, because
 * a chunk's length precedes its content. TrackBytes sorts the events, turns absolute ticks into
 * deltas and shortens repeated channel statuses. The Put helpers append big-endian and
 * variable-length numbers to the output. WriteSmfFile finishes the encoding before it touches the
 * disk.
 */
#include "ridu_midi/smf_writer.h"

#include "ridu_midi/internal/atomic_file.h"
#include "ridu_midi/midi_error.h"

#include <algorithm>
#include <string>

namespace ridu_midi {
namespace {

// 28 bits: four bytes with seven payload bits each.
constexpr uint32_t kMaxVlq = 0x0FFFFFFF;

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// Inverse of the reader's Vlq. Seven-bit groups are collected lowest first, then written highest
// first, with the top bit set on all but the last. 200 gives groups 0x48, 0x01 and is written as
// 0x81 0x48.
void PutVlq(std::vector<uint8_t>& out, uint32_t value) {
    if (value > kMaxVlq) {
        throw MidiError("value " + std::to_string(value) + " does not fit a variable-length quantity");
    }
    uint8_t groups[4];
    int count = 0;
    // Runs at least once, so 0 is written as a single zero byte.
    do {
        groups[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out.push_back(uint8_t(groups[--count] | 0x80));
    }
    out.push_back(groups[0]);
}

// Applies the limits of the reader's CheckMeta before an event is written. The size is compared
// first in each condition, so short-circuiting keeps the indexing inside the data.
void CheckMetaForWrite(const SmfEvent& event) {
    const size_t n = event.data.size();
    bool ok = true;
    switch (event.metaType) {
        case smf_meta::kSequenceNumber: ok = n == 0 || n == 2; break;
        case smf_meta::kChannelPrefix: ok = n == 1 && event.data[0] <= 15; break;
        case smf_meta::kPort: ok = n == 1; break;
        // Refused whatever its length: TrackBytes adds the end-of-track event itself, and the
        // reader allows nothing after it.
        case smf_meta::kEndOfTrack: ok = false; break;
        case smf_meta::kTempo: ok = n == 3 && (event.data[0] | event.data[1] | event.data[2]) != 0; break;
        case smf_meta::kSmpteOffset: ok = n == 5; break;
        case smf_meta::kTimeSignature: ok = n == 4 && event.data[0] != 0 && event.data[1] <= 7; break;
        case smf_meta::kKeySignature:
            ok = n == 2 && int8_t(event.data[0]) >= -7 && int8_t(event.data[0]) <= 7 && event.data[1] <= 1;
            break;
        default: ok = event.metaType <= 0x7F; break;
    }
    if (!ok) {
        throw MidiError("meta event of type " + std::to_string(event.metaType) + " with " + std::to_string(n) +
                        " data bytes cannot be written");
    }
}

// Returns the chunk's content only; WriteSmf adds the tag and length.
std::vector<uint8_t> TrackBytes(const SmfTrack& track) {
    // Sorting pointers leaves the caller's track unchanged and avoids copying event data.
    std::vector<const SmfEvent*> events;
    events.reserve(track.events.size());
    for (const SmfEvent& event : track.events) {
        events.push_back(&event);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SmfEvent* a, const SmfEvent* b) { return a->tick < b->tick; });

    std::vector<uint8_t> out;
    uint32_t tick = 0;
    uint8_t runningStatus = 0;
    for (const SmfEvent* event : events) {
        // The sort guarantees event->tick >= tick, so the unsigned difference cannot wrap. A gap
        // above kMaxVlq is refused by PutVlq.
        PutVlq(out, event->tick - tick);
        tick = event->tick;
        switch (event->kind) {
            case SmfEvent::Kind::Channel: {
                if (!event->message.IsChannelMessage()) {
                    throw MidiError("track event is not a channel message: " + event->message.ToString());
                }
                auto bytes = event->message.Bytes();
                // A status equal to the previous one is left out. Two messages 0x90 0x3C 0x64 and
                // 0x90 0x40 0x64 at one tick become, after the first delta, 0x90 0x3C 0x64 0x00
                // 0x40 0x64.
                const size_t skip = bytes[0] == runningStatus ? 1 : 0;
                out.insert(out.end(), bytes.begin() + skip, bytes.end());
                runningStatus = bytes[0];
                break;
            }
            case SmfEvent::Kind::Meta:
                CheckMetaForWrite(*event);
                out.push_back(0xFF);
                out.push_back(event->metaType);
                // Any size too large is cut to kMaxVlq + 1, which PutVlq refuses. A plain cast to
                // 32 bits could wrap a huge size to a small, acceptable length.
                PutVlq(out, uint32_t(std::min<size_t>(event->data.size(), size_t(kMaxVlq) + 1)));
                out.insert(out.end(), event->data.begin(), event->data.end());
                // The reader drops running status after meta and system exclusive events, so the
                // next channel message has to write its status in full.
                runningStatus = 0;
                break;
            case SmfEvent::Kind::SysEx:
                out.push_back(event->escape ? 0xF7 : 0xF0);
                PutVlq(out, uint32_t(std::min<size_t>(event->data.size(), size_t(kMaxVlq) + 1)));
                out.insert(out.end(), event->data.begin(), event->data.end());
                runningStatus = 0;
                break;
        }
    }
    // An endTick before the last event counts as that event's tick, giving delta 0. With endTick
    // 960 and a last event at 900 the delta is 60.
    PutVlq(out, std::max(track.endTick, tick) - tick);
    out.push_back(0xFF);
    out.push_back(smf_meta::kEndOfTrack);
    out.push_back(0);
    return out;
}

}  // namespace

std::vector<uint8_t> WriteSmf(const SmfFile& file) {
    if (file.format > 2) {
        throw MidiError("format " + std::to_string(file.format) + " is not 0, 1 or 2");
    }
    if (file.tracks.empty() || file.tracks.size() > 0xFFFF) {
        throw MidiError("a MIDI file needs 1 to 65535 tracks, not " + std::to_string(file.tracks.size()));
    }
    if (file.format == 0 && file.tracks.size() != 1) {
        throw MidiError("a format 0 file has exactly one track");
    }
    // Bit 15 would make a reader take the value for an SMPTE division.
    if (file.ticksPerQuarterNote == 0 || (file.ticksPerQuarterNote & 0x8000)) {
        throw MidiError("ticks per quarter note must be 1 to 32767, not " + std::to_string(file.ticksPerQuarterNote));
    }
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    // The header content is the three 16-bit fields that follow.
    PutU32(out, 6);
    PutU16(out, file.format);
    PutU16(out, uint16_t(file.tracks.size()));
    PutU16(out, file.ticksPerQuarterNote);
    for (const SmfTrack& track : file.tracks) {
        const std::vector<uint8_t> bytes = TrackBytes(track);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        PutU32(out, uint32_t(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

void WriteSmfFile(const std::filesystem::path& path, const SmfFile& file) {
    // Encoded first, so an SmfFile that is refused never reaches the file system.
    const std::vector<uint8_t> bytes = WriteSmf(file);
    internal::WriteFileAtomically(path, bytes, "MIDI file");
}

}  // namespace ridu_midi

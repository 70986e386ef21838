#pragma once

#include "ridu_midi/midi_message.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ridu_midi {

// Meta event types the player reads (FF <type> <length> <data>).
namespace smf_meta {
inline constexpr uint8_t kSequenceNumber = 0x00;
inline constexpr uint8_t kText = 0x01;
inline constexpr uint8_t kTrackName = 0x03;
inline constexpr uint8_t kInstrumentName = 0x04;
inline constexpr uint8_t kLyric = 0x05;
inline constexpr uint8_t kMarker = 0x06;
inline constexpr uint8_t kCuePoint = 0x07;
inline constexpr uint8_t kChannelPrefix = 0x20;
inline constexpr uint8_t kPort = 0x21;
inline constexpr uint8_t kEndOfTrack = 0x2F;
inline constexpr uint8_t kTempo = 0x51;
inline constexpr uint8_t kSmpteOffset = 0x54;
inline constexpr uint8_t kTimeSignature = 0x58;
inline constexpr uint8_t kKeySignature = 0x59;
}  // namespace smf_meta

// One event of a track at an absolute tick. End of track is not an event: it is SmfTrack::endTick.
struct SmfEvent {
    enum class Kind : uint8_t {
        Channel,  // message holds a channel message
        Meta,     // metaType and data
        SysEx,    // data holds the bytes after F0 (normally ending in F7); escape = true for an F7 escape
    };

    uint32_t tick = 0;
    Kind kind = Kind::Channel;
    MidiMessage message;
    uint8_t metaType = 0;
    bool escape = false;
    std::vector<uint8_t> data;

    static SmfEvent Channel(uint32_t tick, const MidiMessage& message);
    static SmfEvent Meta(uint32_t tick, uint8_t type, std::vector<uint8_t> data);
    static SmfEvent MetaText(uint32_t tick, uint8_t type, const std::string& text);
    static SmfEvent SysEx(uint32_t tick, std::vector<uint8_t> data, bool escape = false);
    // microsecondsPerQuarter 1 to 0xFFFFFF.
    static SmfEvent Tempo(uint32_t tick, uint32_t microsecondsPerQuarter);
    // denominator a power of two from 1 to 128 (4 = quarter); clocksPerClick MIDI clocks per metronome click.
    static SmfEvent TimeSignature(uint32_t tick, uint8_t numerator, uint8_t denominator, uint8_t clocksPerClick = 24,
                                  uint8_t thirtySecondsPerQuarter = 8);
    // sharpsFlats -7 (7 flats) to 7 (7 sharps).
    static SmfEvent KeySignature(uint32_t tick, int8_t sharpsFlats, bool minor);

    friend bool operator==(const SmfEvent&, const SmfEvent&) = default;
};

struct SmfTrack {
    // In tick order (the writer sorts a copy stably; the reader yields file order, which is tick order).
    std::vector<SmfEvent> events;
    // Tick of the end-of-track event; at least the last event's tick.
    uint32_t endTick = 0;
    // Read from a chunk that ended without an end-of-track event: the track ends at its last event's tick (0 when
    // it has none). The writer always writes the event.
    bool endOfTrackMissing = false;

    friend bool operator==(const SmfTrack&, const SmfTrack&) = default;
};

// A Standard MIDI File with metrical time (ticks per quarter note). SMPTE time division is not supported.
struct SmfFile {
    uint16_t format = 1;  // 0, 1 or 2
    uint16_t ticksPerQuarterNote = 480;
    std::vector<SmfTrack> tracks;

    friend bool operator==(const SmfFile&, const SmfFile&) = default;
};

}  // namespace ridu_midi

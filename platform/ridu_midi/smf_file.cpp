/*
 * Builds track events of the three kinds, checking values before they are encoded. The text,
 * tempo, time signature and key signature factories encode their values as data bytes and go
 * through Meta, which sets the kind and checks the type. Fields that a kind does not use keep
 * their defaults, which matters because event equality compares every field.
 */
#include "ridu_midi/smf_file.h"

#include "ridu_midi/midi_error.h"

#include <bit>

namespace ridu_midi {

SmfEvent SmfEvent::Channel(uint32_t tick, const MidiMessage& message) {
    if (!message.IsChannelMessage()) {
        throw MidiError("a track event must be a channel message, not " + message.ToString());
    }
    SmfEvent event;
    event.tick = tick;
    event.kind = Kind::Channel;
    event.message = message;
    return event;
}

SmfEvent SmfEvent::Meta(uint32_t tick, uint8_t type, std::vector<uint8_t> data) {
    // Meta types have seven bits in the file format, so the top bit must be clear.
    if (type > 0x7F) {
        throw MidiError("meta event type " + std::to_string(type) + " is out of range 0-127");
    }
    if (type == smf_meta::kEndOfTrack) {
        throw MidiError("end of track is SmfTrack::endTick, not an event");
    }
    SmfEvent event;
    event.tick = tick;
    event.kind = Kind::Meta;
    event.metaType = type;
    event.data = std::move(data);
    return event;
}

SmfEvent SmfEvent::MetaText(uint32_t tick, uint8_t type, const std::string& text) {
    // Copies the characters byte for byte, with no terminator and no change of encoding.
    return Meta(tick, type, std::vector<uint8_t>(text.begin(), text.end()));
}

// Stores the bytes unchecked; the caller leaves out the leading F0 and supplies the closing F7.
SmfEvent SmfEvent::SysEx(uint32_t tick, std::vector<uint8_t> data, bool escape) {
    SmfEvent event;
    event.tick = tick;
    event.kind = Kind::SysEx;
    event.escape = escape;
    event.data = std::move(data);
    return event;
}

SmfEvent SmfEvent::Tempo(uint32_t tick, uint32_t microsecondsPerQuarter) {
    // The tempo is stored in three bytes, hence the upper limit; zero would give a quarter note no
    // length.
    if (microsecondsPerQuarter == 0 || microsecondsPerQuarter > 0xFFFFFF) {
        throw MidiError("tempo of " + std::to_string(microsecondsPerQuarter) +
                        " microseconds per quarter note is out of range 1-16777215");
    }
    // Most significant byte first: 500000 (120 quarter notes a minute) is 0x07A120 and becomes 07
    // A1 20.
    return Meta(tick, smf_meta::kTempo,
                {uint8_t(microsecondsPerQuarter >> 16), uint8_t(microsecondsPerQuarter >> 8),
                 uint8_t(microsecondsPerQuarter)});
}

SmfEvent SmfEvent::TimeSignature(uint32_t tick, uint8_t numerator, uint8_t denominator, uint8_t clocksPerClick,
                                 uint8_t thirtySecondsPerQuarter) {
    if (numerator == 0 || denominator == 0 || denominator > 128 || !std::has_single_bit(unsigned(denominator))) {
        throw MidiError("time signature " + std::to_string(numerator) + "/" + std::to_string(denominator) +
                        " is not valid");
    }
    if (clocksPerClick == 0 || thirtySecondsPerQuarter == 0) {
        throw MidiError("time signature needs clocks per click and 32nds per quarter above 0");
    }
    // The file holds the denominator as a power of two. With a single bit set, the count of
    // trailing zeros is that power: 8 gives 3, 1 gives 0 and 128 gives 7.
    const uint8_t power = uint8_t(std::countr_zero(unsigned(denominator)));
    return Meta(tick, smf_meta::kTimeSignature, {numerator, power, clocksPerClick, thirtySecondsPerQuarter});
}

SmfEvent SmfEvent::KeySignature(uint32_t tick, int8_t sharpsFlats, bool minor) {
    if (sharpsFlats < -7 || sharpsFlats > 7) {
        throw MidiError("key signature with " + std::to_string(sharpsFlats) + " sharps is out of range -7 to 7");
    }
    // A negative count is stored as its two's complement byte, so three flats (-3) become 0xFD.
    return Meta(tick, smf_meta::kKeySignature, {uint8_t(sharpsFlats), uint8_t(minor ? 1 : 0)});
}

}  // namespace ridu_midi

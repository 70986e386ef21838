/*
 * Builds, parses and edits short MIDI messages of one to three bytes, throwing MidiError for
 * values that do not fit. The named factories check their arguments and then combine type and
 * channel into the status byte, while FromBytes takes the expected length from LengthForStatus.
 * The With functions check first and return a changed copy, so the original message stays as it
 * was.
 */
#include "ridu_midi/midi_message.h"

#include "ridu_midi/midi_error.h"

#include <cstdio>

namespace ridu_midi {
namespace {

// The channel shares the status byte with the message type, so a larger value would spill into the
// type bits: 0x90 (note on) combined with 32 would become 0xB0, a control change.
void CheckChannel(uint8_t channel) {
    if (channel > 15) {
        throw MidiError("MIDI channel " + std::to_string(channel) + " is out of range 0-15");
    }
}

// A set top bit marks a status byte, so data bytes have only seven bits.
void CheckData(uint8_t value, const char* what) {
    if (value > 127) {
        throw MidiError(std::string("MIDI ") + what + " " + std::to_string(value) + " is out of range 0-127");
    }
}

}  // namespace

MidiMessage MidiMessage::NoteOn(uint8_t channel, uint8_t note, uint8_t velocity) {
    CheckChannel(channel);
    CheckData(note, "note");
    CheckData(velocity, "velocity");
    // Velocity 0 is accepted and stays a note on here, although MIDI receivers treat it as a note
    // off.
    return MidiMessage(uint8_t(kNoteOn | channel), note, velocity, 3);
}

MidiMessage MidiMessage::NoteOff(uint8_t channel, uint8_t note, uint8_t velocity) {
    CheckChannel(channel);
    CheckData(note, "note");
    CheckData(velocity, "velocity");
    return MidiMessage(uint8_t(kNoteOff | channel), note, velocity, 3);
}

MidiMessage MidiMessage::PolyPressure(uint8_t channel, uint8_t note, uint8_t pressure) {
    CheckChannel(channel);
    CheckData(note, "note");
    CheckData(pressure, "pressure");
    return MidiMessage(uint8_t(kPolyPressure | channel), note, pressure, 3);
}

MidiMessage MidiMessage::ControlChange(uint8_t channel, uint8_t controller, uint8_t value) {
    CheckChannel(channel);
    CheckData(controller, "controller");
    CheckData(value, "controller value");
    return MidiMessage(uint8_t(kControlChange | channel), controller, value, 3);
}

MidiMessage MidiMessage::ProgramChange(uint8_t channel, uint8_t program) {
    CheckChannel(channel);
    CheckData(program, "program");
    // The second data byte is only a filler; size 2 keeps it out of the message.
    return MidiMessage(uint8_t(kProgramChange | channel), program, 0, 2);
}

MidiMessage MidiMessage::ChannelPressure(uint8_t channel, uint8_t pressure) {
    CheckChannel(channel);
    CheckData(pressure, "pressure");
    return MidiMessage(uint8_t(kChannelPressure | channel), pressure, 0, 2);
}

MidiMessage MidiMessage::PitchBend(uint8_t channel, uint16_t value) {
    CheckChannel(channel);
    if (value > 16383) {
        throw MidiError("MIDI pitch bend " + std::to_string(value) + " is out of range 0-16383");
    }
    // The 14-bit value is split into seven-bit halves, low half first: 10000 becomes 16 and 78,
    // since 78 × 128 + 16 = 10000.
    return MidiMessage(uint8_t(kPitchBend | channel), uint8_t(value & 0x7F), uint8_t(value >> 7), 3);
}

size_t MidiMessage::LengthForStatus(uint8_t status) {
    // A data byte cannot start a message. The result 0 means "no short message starts here", which
    // FromBytes turns into an error, so running status is not accepted.
    if (status < 0x80) {
        return 0;
    }
    if (status < 0xF0) {
        // Drops the channel, so 0xC5 is recognised as a program change with two bytes.
        const uint8_t type = status & 0xF0;
        return (type == kProgramChange || type == kChannelPressure) ? 2 : 3;
    }
    switch (status) {
        case 0xF1:  // time code quarter frame
        case 0xF3:  // song select
            return 2;
        case 0xF2:  // song position
            return 3;
        case 0xF6:  // tune request
        case 0xF8:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
        case 0xFF:
            return 1;
        default:  // 0xF0, 0xF7 (system exclusive) and the undefined 0xF4, 0xF5, 0xF9, 0xFD
            return 0;
    }
}

MidiMessage MidiMessage::FromBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        throw MidiError("empty MIDI message");
    }
    const size_t length = LengthForStatus(bytes[0]);
    if (length == 0) {
        char text[8];
        std::snprintf(text, sizeof text, "%02X", bytes[0]);
        throw MidiError(std::string("byte ") + text + " does not start a short MIDI message");
    }
    // The size must match exactly: trailing bytes are refused as well as missing ones, so a caller
    // with several messages in a row has to split them first.
    if (bytes.size() != length) {
        throw MidiError("MIDI message has " + std::to_string(bytes.size()) + " bytes, its status needs " +
                        std::to_string(length));
    }
    for (size_t i = 1; i < length; ++i) {
        CheckData(bytes[i], "data byte");
    }
    return MidiMessage(bytes[0], length > 1 ? bytes[1] : 0, length > 2 ? bytes[2] : 0, uint8_t(length));
}

MidiMessage MidiMessage::WithChannel(uint8_t channel) const {
    CheckChannel(channel);
    // In a system message the low four bits are part of the status, so setting a channel would
    // change its meaning: 0xF8 with channel 2 would become 0xF2, a song position.
    if (!IsChannelMessage()) {
        throw MidiError("not a channel message: " + ToString());
    }
    MidiMessage copy = *this;
    copy.bytes_[0] = uint8_t((bytes_[0] & 0xF0) | channel);
    return copy;
}

MidiMessage MidiMessage::WithNote(uint8_t note) const {
    CheckData(note, "note");
    const uint8_t type = Type();
    if (type != kNoteOn && type != kNoteOff && type != kPolyPressure) {
        throw MidiError("not a note message: " + ToString());
    }
    MidiMessage copy = *this;
    copy.bytes_[1] = note;
    return copy;
}

MidiMessage MidiMessage::WithData2(uint8_t value) const {
    CheckData(value, "data byte");
    // Only the length counts here, so a song position passes as well as a note on. For a pitch
    // bend the replaced byte is the upper half of the value.
    if (size_ != 3) {
        throw MidiError("message has no second data byte: " + ToString());
    }
    MidiMessage copy = *this;
    copy.bytes_[2] = value;
    return copy;
}

std::string MidiMessage::ToString() const {
    std::string text;
    char part[4];
    // Only the bytes in use are printed, so a note on for channel 0, note 60, velocity 100 reads
    // "90 3C 64".
    for (size_t i = 0; i < size_; ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes_[i]);
        if (i > 0) {
            text += ' ';
        }
        text += part;
    }
    return text.empty() ? "(empty)" : text;
}

}  // namespace ridu_midi

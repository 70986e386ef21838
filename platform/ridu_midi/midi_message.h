#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ridu_midi {

// One short MIDI message: a channel message (note, controller, program, pressure, pitch bend) or a one- to
// three-byte system message. System exclusive data is not a MidiMessage. A value type, copied freely; the
// factories validate their arguments and throw MidiError, so a MidiMessage never carries a data byte above
// 127 or a channel above 15.
class MidiMessage {
public:
    // Status high nibbles of channel messages.
    static constexpr uint8_t kNoteOff = 0x80;
    static constexpr uint8_t kNoteOn = 0x90;
    static constexpr uint8_t kPolyPressure = 0xA0;
    static constexpr uint8_t kControlChange = 0xB0;
    static constexpr uint8_t kProgramChange = 0xC0;
    static constexpr uint8_t kChannelPressure = 0xD0;
    static constexpr uint8_t kPitchBend = 0xE0;

    // Controller numbers the player treats specially.
    static constexpr uint8_t kControllerVolume = 7;
    static constexpr uint8_t kControllerPan = 10;
    static constexpr uint8_t kControllerSustain = 64;
    static constexpr uint8_t kControllerAllSoundOff = 120;
    static constexpr uint8_t kControllerAllNotesOff = 123;

    // An empty message (Size() == 0); never sent.
    constexpr MidiMessage() = default;

    // channel 0-15, data 0-127; otherwise MidiError.
    static MidiMessage NoteOn(uint8_t channel, uint8_t note, uint8_t velocity);
    static MidiMessage NoteOff(uint8_t channel, uint8_t note, uint8_t velocity = 0);
    static MidiMessage PolyPressure(uint8_t channel, uint8_t note, uint8_t pressure);
    static MidiMessage ControlChange(uint8_t channel, uint8_t controller, uint8_t value);
    static MidiMessage ProgramChange(uint8_t channel, uint8_t program);
    static MidiMessage ChannelPressure(uint8_t channel, uint8_t pressure);
    // value 0-16383, 8192 = centre.
    static MidiMessage PitchBend(uint8_t channel, uint16_t value);
    // A complete message in wire form (status byte first, no running status). Refuses system exclusive,
    // wrong lengths and data bytes above 127 with MidiError.
    static MidiMessage FromBytes(std::span<const uint8_t> bytes);
    // How many bytes a message with this status byte has (1-3), or 0 for a byte that is not a status of a
    // short message (data bytes, 0xF0, 0xF7, undefined 0xF4/0xF5/0xF9/0xFD).
    static size_t LengthForStatus(uint8_t status);

    size_t Size() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    std::span<const uint8_t> Bytes() const { return {bytes_.data(), size_}; }
    uint8_t Status() const { return bytes_[0]; }
    // The high nibble for a channel message (kNoteOn...), the whole status for a system message.
    uint8_t Type() const { return bytes_[0] < 0xF0 ? uint8_t(bytes_[0] & 0xF0) : bytes_[0]; }
    bool IsChannelMessage() const { return size_ > 0 && bytes_[0] >= 0x80 && bytes_[0] < 0xF0; }
    uint8_t Channel() const { return uint8_t(bytes_[0] & 0x0F); }
    uint8_t Data1() const { return bytes_[1]; }
    uint8_t Data2() const { return bytes_[2]; }

    // A note-on with velocity above 0.
    bool IsNoteOn() const { return Type() == kNoteOn && size_ == 3 && bytes_[2] > 0; }
    // A note-off, or a note-on with velocity 0 (which means note-off).
    bool IsNoteOff() const { return size_ == 3 && (Type() == kNoteOff || (Type() == kNoteOn && bytes_[2] == 0)); }
    bool IsControlChange() const { return Type() == kControlChange && size_ == 3; }
    bool IsProgramChange() const { return Type() == kProgramChange && size_ == 2; }

    // The same message on another channel, or with another note (note messages only; MidiError otherwise).
    MidiMessage WithChannel(uint8_t channel) const;
    MidiMessage WithNote(uint8_t note) const;
    MidiMessage WithData2(uint8_t value) const;

    // "90 3C 64": for logs and test failures.
    std::string ToString() const;

    friend bool operator==(const MidiMessage& a, const MidiMessage& b) {
        return a.size_ == b.size_ && a.bytes_ == b.bytes_;
    }

private:
    constexpr MidiMessage(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t size) : bytes_{b0, b1, b2}, size_(size) {}

    std::array<uint8_t, 3> bytes_{0, 0, 0};
    uint8_t size_ = 0;
};

}  // namespace ridu_midi

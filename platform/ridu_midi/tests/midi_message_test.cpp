/*
 * Checks the message type against the MIDI wire format: factories to bytes and back, refusal of
 * malformed input, and the length each status byte implies.
 */
#include "ridu_midi/midi_error.h"
#include "ridu_midi/midi_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ridu_midi {
namespace {

TEST(MidiMessage, FactoriesBuildWireBytes) {
    // The status byte holds the kind in its high four bits and the channel in its low four, so a
    // note-on for channel 3 is 0x93. Pitch bend is a 14-bit value sent low seven bits first: 8192
    // = 64 × 128 gives 0x00, 0x40.
    const struct {
        MidiMessage message;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {MidiMessage::NoteOn(3, 60, 100), {0x93, 60, 100}},
        {MidiMessage::NoteOff(15, 127, 0), {0x8F, 127, 0}},
        {MidiMessage::PolyPressure(0, 1, 2), {0xA0, 1, 2}},
        {MidiMessage::ControlChange(9, 7, 127), {0xB9, 7, 127}},
        {MidiMessage::ProgramChange(1, 42), {0xC1, 42}},
        {MidiMessage::ChannelPressure(2, 5), {0xD2, 5}},
        {MidiMessage::PitchBend(4, 8192), {0xE4, 0x00, 0x40}},
        {MidiMessage::PitchBend(4, 16383), {0xE4, 0x7F, 0x7F}},
    };
    for (const auto& test : cases) {
        const auto bytes = test.message.Bytes();
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), test.bytes) << test.message.ToString();
        EXPECT_EQ(MidiMessage::FromBytes(test.bytes), test.message);
    }
}

// MIDI treats a note-on with velocity 0 as a note-off, so code that counts notes must ask these
// methods and not look at the status byte.
TEST(MidiMessage, NoteOnWithVelocityZeroIsANoteOff) {
    EXPECT_TRUE(MidiMessage::NoteOn(0, 60, 0).IsNoteOff());
    EXPECT_FALSE(MidiMessage::NoteOn(0, 60, 0).IsNoteOn());
    EXPECT_TRUE(MidiMessage::NoteOff(0, 60, 64).IsNoteOff());
}

TEST(MidiMessage, RefusesValuesThatAreNotMidi) {
    // Wrapped in functions so that each throw happens inside the check. The byte cases are, in
    // order: empty, no status byte, system exclusive, too short, and a data byte above 127.
    const std::vector<std::function<void()>> cases = {
        [] { MidiMessage::NoteOn(16, 60, 1); },
        [] { MidiMessage::NoteOn(0, 128, 1); },
        [] { MidiMessage::ControlChange(0, 7, 200); },
        [] { MidiMessage::ProgramChange(0, 128); },
        [] { MidiMessage::PitchBend(0, 16384); },
        [] { MidiMessage::FromBytes(std::vector<uint8_t>{}); },
        [] { MidiMessage::FromBytes(std::vector<uint8_t>{0x3C, 0x40}); },
        [] { MidiMessage::FromBytes(std::vector<uint8_t>{0xF0, 0x7E, 0xF7}); },
        [] { MidiMessage::FromBytes(std::vector<uint8_t>{0x90, 0x3C}); },
        [] { MidiMessage::FromBytes(std::vector<uint8_t>{0x90, 0x3C, 0x80}); },
        [] { MidiMessage::ProgramChange(0, 1).WithNote(3); },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_THROW(cases[i](), MidiError) << "case " << i;
    }
}

TEST(MidiMessage, LengthForStatus) {
    // Zero stands for no fixed length: a data byte, system exclusive, or an undefined status.
    EXPECT_EQ(MidiMessage::LengthForStatus(0x40), 0u);
    EXPECT_EQ(MidiMessage::LengthForStatus(0x80), 3u);
    EXPECT_EQ(MidiMessage::LengthForStatus(0xC5), 2u);
    EXPECT_EQ(MidiMessage::LengthForStatus(0xD0), 2u);
    EXPECT_EQ(MidiMessage::LengthForStatus(0xF0), 0u);
    EXPECT_EQ(MidiMessage::LengthForStatus(0xF2), 3u);
    EXPECT_EQ(MidiMessage::LengthForStatus(0xF8), 1u);
    EXPECT_EQ(MidiMessage::LengthForStatus(0xFD), 0u);
}

}  // namespace
}  // namespace ridu_midi

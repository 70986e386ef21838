/*
 * Tests the player's live settings: tempo scale, transposition and the binding of incoming MIDI
 * messages to numbered commands. A binding is either set directly or learned, where a command is
 * armed first and the next suitable message passed to HandleInput becomes its trigger. Later
 * messages are then matched against the stored bindings, which can also be saved to a text file
 * and loaded again.
 */
#include "ridu_midi/midi_error.h"
#include "ridu_midi/user_controls.h"
#include "utilo/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ridu_midi {
namespace {

TEST(UserControls, TempoScaleIsClampedAndStepped) {
    UserControls controls;
    EXPECT_DOUBLE_EQ(controls.GetTempoScale(), 1.0);
    controls.SetTempoScale(5.0);
    EXPECT_DOUBLE_EQ(controls.GetTempoScale(), UserControls::kMaxTempoScale);
    controls.IncreaseTempo();
    EXPECT_DOUBLE_EQ(controls.GetTempoScale(), UserControls::kMaxTempoScale);
    // Starts inside the range so that the step itself shows: one decrease takes 0.75 to 0.74.
    // Infinity, in contrast, is refused and not clamped like 5.0.
    controls.SetTempoScale(0.75);
    controls.DecreaseTempo();
    EXPECT_DOUBLE_EQ(controls.GetTempoScale(), 0.74);
    EXPECT_THROW(controls.SetTempoScale(std::numeric_limits<double>::infinity()), MidiError);
}

TEST(UserControls, TranspositionChangeIsReadOnce) {
    UserControls controls;
    EXPECT_FALSE(controls.GetTranspositionChanged());
    controls.SetTransposition(3);
    // Reading the flag also clears it, so the second call returns false without any new change.
    // Code that polls it must act on the first true.
    EXPECT_TRUE(controls.GetTranspositionChanged());
    EXPECT_FALSE(controls.GetTranspositionChanged());
    controls.SetTransposition(3);
    EXPECT_FALSE(controls.GetTranspositionChanged()) << "the same value is no change";
    controls.SetTransposition(-100);
    EXPECT_EQ(controls.GetTransposition(), -UserControls::kMaxTransposition);
}

TEST(UserControls, LearnsTheNextBindableMessageThenMatchesIt) {
    UserControls controls;
    // The return value is the command whose learning was cancelled by this call, empty here
    // because none was armed.
    EXPECT_FALSE(controls.LearnMidiCommand(2).has_value());
    EXPECT_TRUE(controls.IsMidiCommandLearning(2));
    // A message that cannot be bound leaves command 2 armed, so the note-on below can still be
    // learned.
    EXPECT_EQ(controls.HandleInput(MidiMessage::PitchBend(0, 100)).kind, MidiCommandInput::Kind::None)
        << "pitch bend cannot be bound";
    const MidiCommandInput learned = controls.HandleInput(MidiMessage::NoteOn(15, 64, 100));
    EXPECT_EQ(learned.kind, MidiCommandInput::Kind::Learned);
    EXPECT_EQ(learned.commandId, 2);
    EXPECT_EQ(learned.command, (LearnedCommand{0x90, 15, 64}));
    EXPECT_FALSE(controls.IsMidiCommandLearning(2));

    // Velocity is not part of the binding: the note was learned at 100 and matches at 1.
    const MidiCommandInput matched = controls.HandleInput(MidiMessage::NoteOn(15, 64, 1));
    EXPECT_EQ(matched.kind, MidiCommandInput::Kind::Matched);
    EXPECT_EQ(matched.commandId, 2);
    EXPECT_EQ(controls.HandleInput(MidiMessage::NoteOn(15, 64, 0)).kind, MidiCommandInput::Kind::None)
        << "velocity 0 is a note-off";
}

TEST(UserControls, ASecondLearnCancelsTheFirstAndOneMessageBindsOneCommand) {
    UserControls controls;
    // The channel bits of the status are dropped, so 0xB3 is stored as 0xB0 with channel 3. The
    // control change learned below is therefore the same trigger, and binding it to command 5
    // takes it away from command 1.
    controls.SetMidiCommand(1, 0xB3, 3, 20);
    controls.LearnMidiCommand(4);
    EXPECT_EQ(controls.LearnMidiCommand(5), std::optional<uint8_t>(4));
    EXPECT_FALSE(controls.IsMidiCommandLearning(4));
    controls.HandleInput(MidiMessage::ControlChange(3, 20, 127));
    EXPECT_EQ(controls.GetLearnedCommands(), (std::map<uint8_t, LearnedCommand>{{5, {0xB0, 3, 20}}}));
}

TEST(UserControls, RefusesCommandsThatCannotBeBound) {
    UserControls controls;
    // One fault per call: pitch bend is not a bindable status, channels end at 15 and data bytes
    // at 127.
    EXPECT_THROW(controls.SetMidiCommand(1, 0xE0, 0, 0), MidiError);
    EXPECT_THROW(controls.SetMidiCommand(1, 0x90, 16, 0), MidiError);
    EXPECT_THROW(controls.SetMidiCommand(1, 0x90, 0, 128), MidiError);
    EXPECT_TRUE(controls.GetLearnedCommands().empty());
    EXPECT_EQ(UserControls::GetAllowedCommandStatuses(), (std::vector<int>{0x80, 0x90, 0xB0, 0xC0}));
}

class UserControlsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("ridu_midi_commands_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(UserControlsFiles, LearnedCommandsSurviveASaveAndLoad) {
    UserControls controls;
    controls.SetMidiCommand(0, 0x90, 0, 60);
    controls.SetMidiCommand(6, 0xC0, 9, 127);
    controls.SaveLearnedCommands(dir_ / "commands");
    UserControls loaded;
    // Command 3 is not in the file, so the comparison holds only if loading replaces the bindings
    // and does not merge them.
    loaded.SetMidiCommand(3, 0x80, 1, 1);
    loaded.LoadLearnedCommands(dir_ / "commands");
    EXPECT_EQ(loaded.GetLearnedCommands(), controls.GetLearnedCommands());
    // A missing file is no error; it loads as an empty set and clears what was there.
    loaded.LoadLearnedCommands(dir_ / "missing");
    EXPECT_TRUE(loaded.GetLearnedCommands().empty());
}

TEST_F(UserControlsFiles, MalformedFilesAreRefusedAndChangeNothing) {
    // After the heading, a line holds command id, status, channel and data byte in decimal: 144 is
    // 0x90, and 224 is the unbindable 0xE0. Id 256 does not fit in a byte, and the last file gives
    // command 1 twice.
    const char* const files[] = {
        "",
        "other 1\n",
        "ridu-midi-commands 1\n1 144 0\n",
        "ridu-midi-commands 1\n1 144 0 60 9\n",
        "ridu-midi-commands 1\n256 144 0 60\n",
        "ridu-midi-commands 1\n1 224 0 60\n",
        "ridu-midi-commands 1\n1 144 16 60\n",
        "ridu-midi-commands 1\n1 144 0 60\n1 128 0 61\n",
    };
    for (const char* text : files) {
        std::ofstream(dir_ / "commands", std::ios::binary | std::ios::trunc) << text;
        UserControls controls;
        // Bound beforehand so that a load which fails halfway would be noticed: exactly this one
        // binding must remain, even when the file's first line was valid.
        controls.SetMidiCommand(2, 0x80, 0, 1);
        EXPECT_THROW(controls.LoadLearnedCommands(dir_ / "commands"), MidiError) << text;
        EXPECT_EQ(controls.GetLearnedCommands().size(), 1u) << text;
    }
    UserControls controls;
    EXPECT_THROW(controls.SaveLearnedCommands(dir_ / "no" / "dir" / "commands"), utilo::IoError);
}

}  // namespace
}  // namespace ridu_midi

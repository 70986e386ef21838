#pragma once

#include "ridu_midi/midi_message.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace ridu_midi {

// A MIDI message bound to a player command: status high nibble (0x80, 0x90, 0xB0 or 0xC0), channel 0-15,
// note (the controller number for 0xB0, the program for 0xC0) 0-127.
struct LearnedCommand {
    uint8_t status = 0;
    uint8_t channel = 0;
    uint8_t note = 0;
    friend bool operator==(const LearnedCommand&, const LearnedCommand&) = default;
};

// What an incoming MIDI message meant to the command table.
struct MidiCommandInput {
    enum class Kind {
        None,     // not a command (or a status that cannot be bound)
        Learned,  // it was bound to the command under learning
        Matched,  // it is the message of a bound command
    };
    Kind kind = Kind::None;
    uint8_t commandId = 0;
    LearnedCommand command;
};

// The live controls the user changes during a show: tempo scale, transposition, and the MIDI commands bound
// to player commands (by hand or by learning the next incoming message).
//
// Threads: any; tempo and transposition are atomics, the command table is under a lock that no callback
// runs under.
class UserControls {
public:
    static constexpr double kMinTempoScale = 0.5;
    static constexpr double kMaxTempoScale = 2.0;
    static constexpr double kTempoStep = 0.01;
    static constexpr int kMaxTransposition = 24;

    UserControls();
    UserControls(const UserControls&) = delete;
    UserControls& operator=(const UserControls&) = delete;
    ~UserControls();

    // Linear factor on the song's tempo (1.0 = as written), clamped to [kMinTempoScale, kMaxTempoScale];
    // not finite → MidiError.
    void SetTempoScale(double scale);
    double GetTempoScale() const;
    // One kTempoStep up or down, clamped.
    void IncreaseTempo();
    void DecreaseTempo();

    // Semitones added to transposable tracks, clamped to ±kMaxTransposition. A change (to another value)
    // raises the changed flag.
    void SetTransposition(int semitones);
    int GetTransposition() const;
    // Whether the transposition changed since the last call; reading clears it.
    bool GetTranspositionChanged();

    // The statuses a command can be bound to, in menu order: 0x80, 0x90, 0xB0, 0xC0.
    static const std::vector<int>& GetAllowedCommandStatuses();

    std::map<uint8_t, LearnedCommand> GetLearnedCommands() const;
    // Binds a command by hand (cancels learning for that id). status must be an allowed status (its channel
    // nibble is ignored), channel 0-15, note 0-127; otherwise MidiError and nothing changes. A command bound
    // to the same message before is unbound, so one message triggers one command.
    void SetMidiCommand(uint8_t commandId, uint8_t status, uint8_t channel, uint8_t note);
    void ClearMidiCommand(uint8_t commandId);
    // Starts learning: the next bindable message binds this command. Returns the command whose learning this
    // cancelled, if another one was learning.
    std::optional<uint8_t> LearnMidiCommand(uint8_t commandId);
    bool IsMidiCommandLearning(uint8_t commandId) const;
    std::optional<uint8_t> GetLearningCommand() const;
    // Ends learning; returns the command that was learning, if one was.
    std::optional<uint8_t> CancelLearning();

    // An incoming message (MIDI input thread): binds it to the command under learning when its status is
    // allowed (a note-on with velocity 0 counts as note-off), else reports the command bound to it.
    MidiCommandInput HandleInput(const MidiMessage& message);

    // The table as a small text file: first line "ridu-midi-commands 1", then "id status channel note" per
    // command in decimal. Save writes a temporary file and renames it over path. Load replaces the table;
    // a missing file gives an empty table; an unreadable one utilo::IoError, a malformed one MidiError (the
    // table is then unchanged).
    void SaveLearnedCommands(const std::filesystem::path& path) const;
    void LoadLearnedCommands(const std::filesystem::path& path);

private:
    static std::optional<LearnedCommand> Bindable_(const MidiMessage& message);

    std::atomic<double> tempoScale_{1.0};
    std::atomic<int> transposition_{0};
    std::atomic<bool> transpositionChanged_{false};

    mutable std::mutex mutex_;
    std::map<uint8_t, LearnedCommand> commands_;
    std::optional<uint8_t> learning_;
};

}  // namespace ridu_midi

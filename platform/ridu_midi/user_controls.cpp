/*
 * Keeps the tempo factor and transposition as independently updated atomics, and a table from
 * command id to MIDI message behind mutex_. An incoming message goes through Bindable_, which
 * reduces it to a comparable LearnedCommand; HandleInput then either stores it for the id in
 * learning_ or looks it up in the table. Binding by hand and by learning both first remove the
 * same message from other ids. Saving works on a copy of the table, and loading replaces the table
 * after the whole file has parsed.
 */
#include "ridu_midi/user_controls.h"

#include "ridu_midi/internal/atomic_file.h"
#include "ridu_midi/midi_error.h"
#include "utilo/errors.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace ridu_midi {
namespace {

// Written by Save and compared as a whole line by Load, so changing this text makes existing files
// unreadable.
constexpr char kFileHeader[] = "ridu-midi-commands 1";

// Expects the channel nibble already cleared: 0x90 is found, 0x93 is not.
bool IsAllowedStatus(int status) {
    const auto& allowed = UserControls::GetAllowedCommandStatuses();
    return std::find(allowed.begin(), allowed.end(), status) != allowed.end();
}

}  // namespace

UserControls::UserControls() = default;
UserControls::~UserControls() = default;

void UserControls::SetTempoScale(double scale) {
    // Checked before clamping because NaN compares false with both limits and would pass through
    // std::clamp unchanged.
    if (!std::isfinite(scale)) {
        throw MidiError("tempo scale must be a finite number");
    }
    tempoScale_ = std::clamp(scale, kMinTempoScale, kMaxTempoScale);
}

double UserControls::GetTempoScale() const { return tempoScale_; }

void UserControls::IncreaseTempo() {
    double current = tempoScale_.load();
    // A failed exchange reloads current, so the step is recomputed from the newest value and a
    // concurrent change is not overwritten. At 1.995 the sum 2.005 is cut to 2.0.
    while (!tempoScale_.compare_exchange_weak(current, std::min(current + kTempoStep, kMaxTempoScale))) {
    }
}

void UserControls::DecreaseTempo() {
    double current = tempoScale_.load();
    while (!tempoScale_.compare_exchange_weak(current, std::max(current - kTempoStep, kMinTempoScale))) {
    }
}

void UserControls::SetTransposition(int semitones) {
    const int value = std::clamp(semitones, -kMaxTransposition, kMaxTransposition);
    // The comparison uses the clamped value: from 0, a request for 30 stores 24 and raises the
    // flag, and a second request for 30 finds 24 and does not. The flag is set after the value, so
    // a reader that sees it also sees the new transposition.
    if (transposition_.exchange(value) != value) {
        transpositionChanged_ = true;
    }
}

int UserControls::GetTransposition() const { return transposition_; }

// Reading and clearing are one atomic step; a separate load and store could wipe out a change
// arriving between them.
bool UserControls::GetTranspositionChanged() { return transpositionChanged_.exchange(false); }

const std::vector<int>& UserControls::GetAllowedCommandStatuses() {
    static const std::vector<int> statuses = {0x80, 0x90, 0xB0, 0xC0};
    return statuses;
}

// Returns a copy, so callers can iterate without holding the lock.
std::map<uint8_t, LearnedCommand> UserControls::GetLearnedCommands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void UserControls::SetMidiCommand(uint8_t commandId, uint8_t status, uint8_t channel, uint8_t note) {
    // Drops the channel nibble, so 0x93 is stored as 0x90 and the channel comes from its own
    // argument.
    const uint8_t type = status & 0xF0;
    if (!IsAllowedStatus(type)) {
        throw MidiError("MIDI status " + std::to_string(status) + " cannot be bound to a command");
    }
    if (channel > 15 || note > 127) {
        throw MidiError("MIDI command channel " + std::to_string(channel) + " or note " + std::to_string(note) +
                        " is out of range");
    }
    const LearnedCommand command{type, channel, note};
    std::lock_guard lock(mutex_);
    // If command 5 holds the same message and command 7 is being bound, 5 loses its binding. The
    // id itself is skipped because the next line overwrites it.
    std::erase_if(commands_, [&](const auto& entry) { return entry.first != commandId && entry.second == command; });
    commands_[commandId] = command;
    // Learning for a different id stays armed.
    if (learning_ == commandId) {
        learning_.reset();
    }
}

void UserControls::ClearMidiCommand(uint8_t commandId) {
    std::lock_guard lock(mutex_);
    commands_.erase(commandId);
}

// An existing binding of the command stays in force until a message is learned. Calling this again
// for the id already learning returns empty.
std::optional<uint8_t> UserControls::LearnMidiCommand(uint8_t commandId) {
    std::lock_guard lock(mutex_);
    std::optional<uint8_t> cancelled;
    if (learning_ && *learning_ != commandId) {
        cancelled = learning_;
    }
    learning_ = commandId;
    return cancelled;
}

bool UserControls::IsMidiCommandLearning(uint8_t commandId) const {
    std::lock_guard lock(mutex_);
    return learning_ == commandId;
}

std::optional<uint8_t> UserControls::GetLearningCommand() const {
    std::lock_guard lock(mutex_);
    return learning_;
}

std::optional<uint8_t> UserControls::CancelLearning() {
    std::lock_guard lock(mutex_);
    return std::exchange(learning_, std::nullopt);
}

std::optional<LearnedCommand> UserControls::Bindable_(const MidiMessage& message) {
    if (!message.IsChannelMessage()) {
        return std::nullopt;
    }
    uint8_t type = message.Type();
    // Gives both forms of note-off the same status, so a binding learned from one matches the
    // other.
    if (message.IsNoteOff()) {
        type = MidiMessage::kNoteOff;
    }
    if (!IsAllowedStatus(type)) {
        return std::nullopt;
    }
    return LearnedCommand{type, message.Channel(), message.Data1()};
}

MidiCommandInput UserControls::HandleInput(const MidiMessage& message) {
    const std::optional<LearnedCommand> command = Bindable_(message);
    // Returning here leaves learning armed, so an unsuitable message does not use it up.
    if (!command) {
        return {};
    }
    std::lock_guard lock(mutex_);
    // The learned message is consumed: it is reported as Learned and does not also trigger a
    // command it was bound to before.
    if (learning_) {
        const uint8_t id = *learning_;
        learning_.reset();
        std::erase_if(commands_, [&](const auto& entry) { return entry.first != id && entry.second == *command; });
        commands_[id] = *command;
        return {MidiCommandInput::Kind::Learned, id, *command};
    }
    for (const auto& [id, bound] : commands_) {
        if (bound == *command) {
            return {MidiCommandInput::Kind::Matched, id, bound};
        }
    }
    return {};
}

void UserControls::SaveLearnedCommands(const std::filesystem::path& path) const {
    std::ostringstream text;
    text << kFileHeader << '\n';
    for (const auto& [id, command] : GetLearnedCommands()) {
        // The casts make the stream print numbers; a uint8_t would be written as a character.
        text << int(id) << ' ' << int(command.status) << ' ' << int(command.channel) << ' ' << int(command.note)
             << '\n';
    }
    const std::string bytes = text.str();
    internal::WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        "MIDI command file");
}

void UserControls::LoadLearnedCommands(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        std::lock_guard lock(mutex_);
        commands_.clear();
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw utilo::IoError("Cannot open the MIDI command file \"" + path.string() + "\"");
    }
    std::string line;
    if (!std::getline(in, line) || line != kFileHeader) {
        throw MidiError("\"" + path.string() + "\" is not a MIDI command file");
    }
    // Parsed into a local map so that an error on a later line leaves commands_ as it was.
    std::map<uint8_t, LearnedCommand> commands;
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        long id = -1, status = -1, channel = -1, note = -1;
        std::string rest;
        // The fields are read as long so that out-of-range numbers can be detected before
        // narrowing. "5 144 0 60" binds command 5 to note-on, channel 0, note 60; a fifth field,
        // or a second line for id 5, rejects the file.
        if (!(fields >> id >> status >> channel >> note) || (fields >> rest) || id < 0 || id > 255 ||
            !IsAllowedStatus(int(status)) || channel < 0 || channel > 15 || note < 0 || note > 127 ||
            commands.count(uint8_t(id)) > 0) {
            throw MidiError("\"" + path.string() + "\", line " + std::to_string(lineNumber) +
                            ": not a valid MIDI command");
        }
        commands[uint8_t(id)] = {uint8_t(status), uint8_t(channel), uint8_t(note)};
    }
    // getline ends the loop on a read failure as well as at the end of the file; bad() tells them
    // apart before the table is replaced.
    if (in.bad()) {
        throw utilo::IoError("Cannot read the MIDI command file \"" + path.string() + "\"");
    }
    std::lock_guard lock(mutex_);
    commands_ = std::move(commands);
}

}  // namespace ridu_midi

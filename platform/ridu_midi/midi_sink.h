#pragma once

#include "ridu_midi/midi_message.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace ridu_midi {

// Where the MidiOutput's messages go: a synthesizer, a sequencer port, nowhere, or a recording. Each sink says
// whether its device could be opened; the output replaces an unavailable one with the null sink and keeps the
// reason for the user.
//
// Threads: the output calls a sink under its sink lock, one call at a time, from the MIDI output thread or the
// control thread. Send must not block for long (no waiting on other threads).
class MidiSink {
public:
    MidiSink() = default;
    MidiSink(const MidiSink&) = delete;
    MidiSink& operator=(const MidiSink&) = delete;
    virtual ~MidiSink();

    virtual bool IsAvailable() const = 0;
    // Why the device could not be opened; empty when available.
    virtual std::string GetUnavailableReason() const = 0;
    // For device lists and messages: "General MIDI Synthesizer", an ALSA port's name...
    virtual std::string GetName() const = 0;
    // Who makes the device ("FluidSynth", the ALSA client's name...).
    virtual std::string GetManufacturer() const = 0;
    // clockTime: seconds on the clock's timeline when the message is handed over.
    virtual void Send(const MidiMessage& message, double clockTime) = 0;
    // A system exclusive message: its complete bytes, F0 to F7, data bytes below 0x80 (the output checks them).
    // A device that cannot take one drops it (the default).
    virtual void SendSysEx(std::span<const uint8_t> message, double clockTime);
    // Makes a channel play drum kits (notes are drum sounds) or melodic programs, where the device allows it.
    virtual void SetChannelIsDrum(uint8_t channel, bool isDrum) = 0;
};

// Drops every message; always available. Counts what it was given (benchmarks, fallback checks) without
// storing anything.
class NullMidiSink final : public MidiSink {
public:
    NullMidiSink() = default;
    ~NullMidiSink() override;

    bool IsAvailable() const override { return true; }
    std::string GetUnavailableReason() const override { return {}; }
    std::string GetName() const override { return "No MIDI output"; }
    std::string GetManufacturer() const override { return "none"; }
    void Send(const MidiMessage&, double) override { messageCount_.fetch_add(1, std::memory_order_relaxed); }
    void SendSysEx(std::span<const uint8_t>, double) override {
        messageCount_.fetch_add(1, std::memory_order_relaxed);
    }
    void SetChannelIsDrum(uint8_t, bool) override {}

    uint64_t GetMessageCount() const { return messageCount_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> messageCount_{0};
};

}  // namespace ridu_midi

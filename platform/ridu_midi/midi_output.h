#pragma once

#include "ridu_midi/midi_buffer.h"
#include "ridu_midi/midi_clock.h"
#include "ridu_midi/midi_message.h"
#include "ridu_midi/midi_sink.h"
#include "ridu_midi/midi_sink_factory.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ridu_midi {

// Plays MIDI buffers on a sink at the pulses of a MidiClock.
//
// Buffers: the output keeps a queue of buffers filled ahead (the prefill, 4 by default). The player primes it
// (Seek, then PrimeBuffers, under the buffer mutex) while the output is not active, then arms it. At each
// pulse the armed output plays the front buffer — each event at pulse time + the clock's share at its offset
// × clock time (MidiBuffer::ClockFractionAt: offset ÷ ticks per clock unless the tempo changes inside the
// clock or 24 does not divide the ticks per quarter), events less than 0.25 ms after a wake's first one sent with it
// (one wake, none more than 0.25 ms early) — and refills the queue through the fill callback. It stops by
// itself (disarms the clock, silences, then calls outputStopped) when the buffer to play has no data, after the
// song's last buffer, when the clock stops at a caesura outside conductor mode, and at the step after a buffer
// for which checkCaesura is true.
// A buffer whose tick does not follow the previous one (a jump, a run-on song) first silences the notes sounding.
//
// Notes: the output keeps a table of the notes it actually sent (per channel and note, with the track). Every
// stop, DisarmPlayback, AllNotesOff and discontinuity ends them; SendAllNotesOff(track) ends one track's; a
// note-off for a note not sounding is not sent. So the sink never keeps a stuck note and never receives an
// unmatched note-off.
//
// System exclusive messages of a buffer go to the sink as they are; right after a run of them the output sends
// the drum channels, the channel volumes and the mixer's pans again, so that a reset in a song cannot undo the
// mix.
//
// Mix: SetTrackVolume/Pan/ProgramId send channel volume (CC 7), pan (CC 10) and programs on the track's channel
// (SetTrackChannels; a track without an entry plays on channel = track id when below 16). A channel whose volume
// or pan the mixer set ignores the song's own CC 7 or CC 10. Volumes are sent scaled by the output gain (master
// volume × fade, linear), each channel's unscaled value kept, so SetOutputGain fades every sink, external ports
// too. Values above 127 are clamped to 127 (a byte above 127 is a status byte on the wire).
//
// Callbacks (all five, and the time-code callback) run on the delivering thread of the clock. fill, guiTick,
// conductorIdleOff, checkCaesura and outputStopped run holding the lent playerLock, which the output takes by a
// try-lock loop that gives up as soon as the output is disarmed (the player disarms while holding it). An
// exception from a callback on the output thread is written to standard error and stops the output.
//
// Lock order: playerLock → buffer mutex → (the fill's own locks); the sink lock is a leaf (held for one send;
// no callback runs under it). The output never waits for the clock's thread.
//
// Lifetime: the clock and playerLock must outlive the output's use of them. Destroy the output before the
// clock (its destructor detaches from the clock's link and never calls the clock); do not destroy it from
// inside one of its callbacks.
//
// Threads: Initialize, the mix, immediate sends, Seek/PrimeBuffers/ArmPlayback/DisarmPlayback and the queries
// from the control thread; pulses from the clock's thread.
class MidiOutput : private MidiClockReceiver {
public:
    using FillCallback = std::function<void(MidiBuffer& buffer)>;
    using GuiTickCallback = std::function<void(uint32_t tick)>;
    using OutputStoppedCallback = std::function<void()>;
    using ConductorIdleOffCallback = std::function<void()>;
    using CheckCaesuraCallback = std::function<bool(uint32_t tick)>;
    // Per buffer played: its time code (seconds of song time), the next buffer's, and seconds per clock. It
    // must not call SetTimeCodeCallback.
    using TimeCodeCallback = std::function<void(double seconds, double nextSeconds, double clockTime)>;

    static constexpr size_t kDefaultPrefillBuffers = 4;
    static constexpr size_t kMaxPrefillBuffers = 64;

    // playerLock may be null (the output then takes a lock of its own). No sink is opened before Initialize:
    // until then messages go to the null sink.
    MidiOutput(uint8_t portIndex, FillCallback fill, GuiTickCallback guiTick, OutputStoppedCallback outputStopped,
               ConductorIdleOffCallback conductorIdleOff, CheckCaesuraCallback checkCaesura, MidiClock& clock,
               std::recursive_mutex* playerLock, MidiSinkFactory sinkFactory = MakeDefaultMidiSinkFactory());
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;
    ~MidiOutput() override;

    // Opens the sink for the port through the factory, replacing the previous one; the channel state (drum
    // channels, programs, volumes, pans) is sent to it again. Returns false when the port's device is
    // unavailable: the null sink then plays and GetFallbackReason says why.
    bool Initialize(uint8_t portIndex);
    // The synthesizer's audio device ("" = default); re-opens the sink when it is the synthesizer (port 0).
    bool SetAudioDeviceUid(const std::string& uid);
    std::string GetAudioDeviceUid() const;
    uint8_t GetPortIndex() const;
    bool GetSinkIsFallback() const;
    std::string GetFallbackReason() const;
    std::string GetSinkName() const;
    // The manufacturer and the device name of the sink the track plays on.
    std::pair<std::string, std::string> GetTrackManuAndSubType(uint16_t trackId) const;

    // --- Buffers (control thread, holding playerLock) ---
    std::recursive_mutex& GetBufferMutex() { return bufferMutex_; }
    bool GetPrimeBuffersInProgress() const { return priming_; }
    // The position the output reports until it plays: drops the queued buffers, clears the clock's schedule,
    // and makes the next filled buffer the first (the stream chases into it).
    void Seek(uint32_t tick);
    // Drops the queue and fills it (prefill buffers) through the fill callback on the calling thread. The
    // caller holds bufferLock (on GetBufferMutex()). Exceptions of the fill callback propagate.
    void PrimeBuffers(std::unique_lock<std::recursive_mutex>& bufferLock);
    // Arms: the next pulse plays the front buffer. Drops buffers a disarm left and primes when the queue is
    // empty.
    void ArmPlayback();
    // Flag-only (safe while the output thread waits for playerLock): disarms, drops the unplayed buffers
    // (lazily, at the next prime or arm), silences the sounding notes and disarms the clock.
    void DisarmPlayback();
    bool PlaybackIsActive() const { return armed_; }
    // Drops the queue, silences, and makes the next filled buffer the first.
    void ResetMidiOutput();
    // Disarms for good: pulses are ignored from now on.
    void PrepareForExit();
    // The tick of the buffer playing (or the Seek position before one played).
    uint32_t GetTickIndex() const { return tick_; }
    void SetPrefillBufferCount(size_t count);
    size_t GetPrefillBufferCount() const;

    // --- Immediate messages and the mix (control thread; any thread is safe) ---
    void AllNotesOff();
    void SendAllNotesOff(uint16_t trackId);
    void SetTrackChannels(const std::map<uint16_t, uint8_t>& channelsByTrack);
    void SetTrackVolume(uint16_t trackId, uint8_t volume);
    void SetTrackPan(uint16_t trackId, uint8_t pan);
    void SetTrackProgramId(uint16_t trackId, uint8_t program);
    void SetAllTracksVolume(const std::map<uint16_t, uint8_t>& volumes);
    void SetAllTracksPan(const std::map<uint16_t, uint8_t>& pans);
    void SetAllTracksProgramId(const std::map<uint16_t, uint8_t>& programs);
    // Master volume × fade, linear, 0 or more (negative or not finite: MidiError).
    void SetOutputGain(double gain);
    double GetOutputGain() const;
    void SetChannelIsDrum(uint8_t channel, bool isDrum);
    // Sends one message now through the note table and the mix rules (count-in clicks, previews).
    void SendMessage(const MidiMessage& message, uint16_t trackId);
    void SetTimeCodeCallback(TimeCodeCallback callback);
    // Notes the output sent and has not ended.
    size_t GetSoundingNoteCount() const;

private:
    enum class Stop { NoData, LastBuffer, Caesura, Failure };
    using PlayerLock = std::unique_lock<std::recursive_mutex>;

    void OnMidiClockPulse(const MidiClockPulse& pulse, MidiClockTimer& timer) override;
    void OnMidiClockCaesura(uint32_t tick, bool waitsForConductor) override;

    PlayerLock TakePlayerLock_();
    void DropQueue_();
    void FillOne_();
    void StopOutput_(Stop reason);
    template <class F>
    bool Guarded_(const char* what, F&& call);

    // Under sinkMutex_.
    void Send_(const MidiMessage& message, uint16_t trackId, double time);
    void Silence_(double time);
    void SilenceTrack_(uint16_t trackId, double time);
    uint8_t ChannelOf_(uint16_t trackId) const;
    void SendVolume_(uint8_t channel, double time);
    // The channel's volume (resent even when unchanged) and the mixer's pan.
    void ResendMix_(uint8_t channel, double time);
    void ReplaySetup_(double time);
    // A system exclusive message of a buffer (one that is not F0, data bytes, F7 is dropped).
    void SendSysEx_(std::span<const uint8_t> message, double time);
    // Drum channels, volumes and the mixer's pans again (after system exclusive messages).
    void ReplayMix_(double time);
    double NowForImmediate_() const;

    // Callbacks and collaborators.
    FillCallback fill_;
    GuiTickCallback guiTick_;
    OutputStoppedCallback outputStopped_;
    ConductorIdleOffCallback conductorIdleOff_;
    CheckCaesuraCallback checkCaesura_;
    MidiClock& clock_;
    std::shared_ptr<MidiClockLink> link_;
    std::recursive_mutex ownPlayerLock_;
    std::recursive_mutex* playerLock_;
    MidiSinkFactory sinkFactory_;

    // Playback state.
    std::atomic<bool> armed_{false};
    std::atomic<bool> exiting_{false};
    std::atomic<bool> priming_{false};
    std::atomic<uint32_t> tick_{0};
    std::atomic<double> lastTime_{0};

    // Queue, under bufferMutex_.
    mutable std::recursive_mutex bufferMutex_;
    std::vector<MidiBuffer> ring_;
    size_t head_ = 0;
    size_t count_ = 0;
    size_t prefill_ = kDefaultPrefillBuffers;
    std::atomic<bool> dropPending_{false};
    bool nextIsFirst_ = true;

    // Output thread only.
    MidiBuffer playing_;
    bool havePlayed_ = false;
    uint32_t expectedTick_ = 0;
    bool caesuraExpected_ = false;
    std::mutex timeCodeMutex_;
    TimeCodeCallback timeCode_;

    // Sink and channel state, under sinkMutex_.
    mutable std::mutex sinkMutex_;
    std::unique_ptr<MidiSink> sink_;
    uint8_t portIndex_ = 0;
    std::string audioDeviceUid_;
    bool fallback_ = false;
    std::string fallbackReason_;
    double gain_ = 1.0;
    std::map<uint16_t, uint8_t> trackChannels_;
    std::array<std::array<uint8_t, 128>, 16> noteCount_{};
    std::array<std::array<uint16_t, 128>, 16> noteTrack_{};
    size_t soundingCount_ = 0;
    std::array<bool, 16> sustainHeld_{};
    std::array<bool, 16> channelUsed_{};
    std::array<bool, 16> drum_{};
    std::array<int16_t, 16> mixerVolume_{};
    std::array<int16_t, 16> songVolume_{};
    std::array<int16_t, 16> sentVolume_{};
    std::array<int16_t, 16> mixerPan_{};
    std::array<int16_t, 16> program_{};
};

}  // namespace ridu_midi

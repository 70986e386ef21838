#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effekto/audio_device.h"

namespace ridu::audio {

// Decoded audio of one effect file, ready for the backend's output. Owned by the engine's cache and by the
// voices playing it; freed only while the backend is open.
class SfxSample {
 public:
  SfxSample() = default;
  SfxSample(const SfxSample&) = delete;
  SfxSample& operator=(const SfxSample&) = delete;
  virtual ~SfxSample();

  // One pass, in milliseconds.
  virtual double DurationMs() const = 0;
  // The memory the decoded sound takes, in bytes (what the engine's cache budget counts).
  virtual uint64_t DecodedBytes() const = 0;
};

// How one voice plays. gain: linear, already clamped to [0, 4]; pan: [0, 1], 0.5 plays gain on both sides
// (left = min(1, 2(1 - pan)), right = min(1, 2 pan)); loops: -1 for ever, 0 once, n more times; fadeInMs:
// milliseconds; device: the output device's id, "" for the main device; startMs: where a voice that loops for
// ever begins, in milliseconds from the file's start (taken modulo the file's length; every later pass begins
// at the start), so that a bed started late joins where it would be; other voices begin at the start.
struct VoiceSettings {
  float gain = 1.0f;
  float pan = 0.5f;
  int loops = 0;
  int fadeInMs = 0;
  std::string device;
  int64_t startMs = 0;
};

// Told when a channel's voice ends (played out, faded out or halted). Called on the audio thread with the
// mixer locked, or on a thread that halts a channel: it must not block, allocate or call the backend.
class SfxFinishedSink {
 public:
  virtual void ChannelFinished(int channel) noexcept = 0;
  // An output device came or went (unplugged, its sound server's sink removed). Called on any of the backend's
  // threads, under the same rules; the engine answers with CheckDevices on the GUI thread.
  virtual void DevicesChanged() noexcept = 0;

 protected:
  ~SfxFinishedSink() = default;
};

// What the engine plays through: numbered channels, each playing one voice at a time. The engine keeps which
// channels are free and serialises every call but Load under its own lock; Load runs on the engine's loader
// thread. Not copyable.
class SfxBackend {
 public:
  SfxBackend() = default;
  SfxBackend(const SfxBackend&) = delete;
  SfxBackend& operator=(const SfxBackend&) = delete;
  virtual ~SfxBackend();

  // Opens the output, on the GUI thread, before any other call. Without a usable device it opens a silent one
  // that still plays in real time (voices end as they would on hardware). sink outlives Close().
  virtual void Open(SfxFinishedSink& sink) = 0;
  // Halts every voice and closes the output; samples must be freed before.
  virtual void Close() = 0;

  virtual int ChannelCount() const = 0;
  // Grows the channels to count (the engine asks for at most 256); returns how many there are now.
  virtual int AllocateChannels(int count) = 0;

  // Decodes a file (loader thread). Null with error set on failure.
  virtual std::shared_ptr<SfxSample> Load(const std::string& path, std::string& error) = 0;

  // Starts sample on channel, which the engine knows to be free. False: nothing started and no end will be
  // reported.
  virtual bool Start(int channel, const std::shared_ptr<SfxSample>& sample, const VoiceSettings& settings) = 0;
  // Fades the channel's voice out over ms milliseconds, then ends it.
  virtual void FadeOut(int channel, int ms) = 0;
  // Ends the channel's voice now; -1 ends every voice.
  virtual void Halt(int channel) = 0;

  // The output devices present now, in the backend's order.
  virtual std::vector<AudioDevice> OutputDevices() = 0;

  // The devices (ids, never "") that output paths are routed to now: a device the backend does not mix on
  // itself is opened when it first appears here and closed when it leaves; voices routed to a device that
  // is not open play on the main device. GUI thread. The default does nothing (one device only).
  virtual void SetRoutedDevices(const std::set<std::string>& devices);
  // A routed device that went away is closed (its voices and paths play on the main device, one line); one that
  // is present again is opened again (one line). GUI thread, after DevicesChanged and at every refresh. The
  // default does nothing.
  virtual void CheckDevices();
};

}  // namespace ridu::audio

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effekto/sfx_backend.h"

namespace ridu::audio {

// The backend over SDL2_mixer: 48 kHz float stereo, 512-frame periods, on SDL's default playback device. Only
// the audio subsystem of SDL is started (Qt owns the display). When SDL cannot start or open a device it
// falls back to SDL's dummy driver, which mixes in real time without sound, and writes one line to standard
// error: "No audio output device (<SDL error>); sound effects are silent." Level and pan are applied in float
// by a channel effect (Mix_Volume stays at its maximum so that fades stay smooth).
//
// Output limit: the post-mix of every period runs each output (the main device and every second device) through
// a peak limiter, so no sample beyond full scale reaches a device however many voices sum up.
//
// Idle: while no channel plays (voices carried to a second device play on the main mixer's channels too), the
// main device's audio thread sleeps inside the post-mix and costs no CPU; every call that reaches the mixer wakes
// it first, and the next voice is mixed in the next period, as on a device that never slept.
//
// Files: only regular files load (a FIFO or a device node is refused without blocking). Their header is read
// and checked before any SDL2_mixer call (internal/effect_header.h: WAV, AIFF, FLAC, Ogg Vorbis or Opus, MP3,
// with 1 to 8 channels, 1,000 to 384,000 frames a second and sizes that agree): a file SDL2_mixer's decoders
// would choke on is refused with the reason. Decoded, a file takes at most the bound given at construction:
// WAV and AIFF are judged from their header's length (a WAV's at most what the file holds), FLAC is decoded
// frame by frame and stopped at the bound, Ogg and MP3 are judged from the length SDL2_mixer's stream decoders
// read, and all are measured again once decoded. No load waits for the sleeping mixer: the calls that take
// SDL's audio lock (the stream decoders', freeing) keep it awake while they run.
//
// SDL2_mixer's state is per process: one SdlMixerBackend may be open at a time.
class SdlMixerBackend : public SfxBackend {
 public:
  // 30 minutes of 48 kHz float stereo, 691.2 MB: far beyond a theatre's longest bed.
  static constexpr uint64_t kMaxDecodedBytes = uint64_t{30} * 60 * 48000 * 2 * sizeof(float);

  // maxDecodedBytes: the most one file may take decoded (tests and the fuzz target give less).
  explicit SdlMixerBackend(uint64_t maxDecodedBytes = kMaxDecodedBytes);
  ~SdlMixerBackend() override;

  void Open(SfxFinishedSink& sink) override;
  void Close() override;
  int ChannelCount() const override;
  int AllocateChannels(int count) override;
  std::shared_ptr<SfxSample> Load(const std::string& path, std::string& error) override;
  bool Start(int channel, const std::shared_ptr<SfxSample>& sample, const VoiceSettings& settings) override;
  void FadeOut(int channel, int ms) override;
  void Halt(int channel) override;
  std::vector<AudioDevice> OutputDevices() override;
  // A routed device other than the main one is opened with the main device's format; voices routed there are
  // carried from the main mixer through a ring (silence when it runs dry, the oldest frames dropped when it
  // runs ahead). A device that cannot be opened plays on the main device, one line per device. The device the
  // main output plays on (SDL's default device as SDL names it, or the one device a driver lists) is never
  // opened a second time: voices routed to it play on the main output. A second device that SDL lost (unplugged,
  // its sink removed) is closed here, its voices going on on the main device, with one line:
  //   Sound effects: the device "<name>" went away; its output paths play on the main device.
  // and opened again once it is present, with one line:
  //   Sound effects: the device "<name>" is back; its output paths play there again.
  void SetRoutedDevices(const std::set<std::string>& devices) override;
  // SetRoutedDevices again with the devices routed now. SDL's device-added and device-removed events (which
  // come on SDL's threads, and which this backend passes to the sink) lead here.
  void CheckDevices() override;
  // The second devices open now.
  static size_t OpenSecondaryDevices();

  // Whether the output is SDL's silent dummy driver (after the fallback or because SDL_AUDIODRIVER chose it).
  bool IsSilent() const { return silent_; }
  // The name of SDL's driver in use ("pulseaudio", "alsa", "dummy", "disk"...); empty while closed.
  std::string DriverName() const;

  // Whether the main device's audio thread sleeps now because nothing plays (tests, benchmarks).
  static bool IsAsleep();
  // Tests: how long a sleeping mixer naps before it looks up by itself (2 s unless set).
  static void SetNap(std::chrono::milliseconds nap);

  // Benchmarks: called on the audio thread the first time a voice's channel effect runs after Start.
  using EffectProbe = void (*)(int channel);
  static void SetEffectProbe(EffectProbe probe);
  // Benchmarks: called on a second device's audio thread whenever its period holds a sample that is not silence.
  using CarryProbe = void (*)();
  static void SetCarryProbe(CarryProbe probe);

 private:
  uint64_t maxDecodedBytes_;
  bool open_ = false;  // GUI thread; the loader's Load reads it only while the engine keeps the backend open
  bool silent_ = false;
  bool subsystemStarted_ = false;
  int channels_ = 0;
  std::set<std::string> routed_;         // the devices routes use, as last set
  std::set<std::string> failedDevices_;  // told that they could not be opened (or lost): their retries are quiet
  std::set<std::string> lostDevices_;    // went away while routed, not back yet
};

}  // namespace ridu::audio

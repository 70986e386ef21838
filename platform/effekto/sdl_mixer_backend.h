#pragma once

#include <atomic>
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
// SDL2_mixer's state is per process: one SdlMixerBackend may be open at a time.
class SdlMixerBackend : public SfxBackend {
 public:
  SdlMixerBackend();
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
  // runs ahead). A device that cannot be opened plays on the main device, one line per device.
  void SetRoutedDevices(const std::set<std::string>& devices) override;
  // The second devices open now.
  static size_t OpenSecondaryDevices();

  // Whether the output is SDL's silent dummy driver (after the fallback or because SDL_AUDIODRIVER chose it).
  bool IsSilent() const { return silent_; }
  // The name of SDL's driver in use ("pulseaudio", "alsa", "dummy", "disk"...); empty while closed.
  std::string DriverName() const;

  // Benchmarks: called on the audio thread the first time a voice's channel effect runs after Start.
  using EffectProbe = void (*)(int channel);
  static void SetEffectProbe(EffectProbe probe);

 private:
  bool open_ = false;
  bool silent_ = false;
  bool subsystemStarted_ = false;
  int channels_ = 0;
  std::set<std::string> failedDevices_;
};

}  // namespace ridu::audio

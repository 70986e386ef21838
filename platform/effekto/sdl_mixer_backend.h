#pragma once

#include <atomic>
#include <memory>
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
  bool audioInitDirect_ = false;
  int channels_ = 0;
};

}  // namespace ridu::audio

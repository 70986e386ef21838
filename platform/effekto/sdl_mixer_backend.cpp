#include "effekto/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

#include "effekto/sdl_output_devices.h"

namespace ridu::audio {

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 512;
constexpr int kMaxChannels = 256;

// Per-channel level of the voice playing there, read by the channel effect on the audio thread.
struct ChannelLevel {
  std::atomic<float> left{1.0f};
  std::atomic<float> right{1.0f};
  std::atomic<bool> probed{true};
};

std::array<ChannelLevel, kMaxChannels>& Levels() {
  static std::array<ChannelLevel, kMaxChannels> levels;
  return levels;
}

std::atomic<SfxFinishedSink*> gSink{nullptr};
std::atomic<bool> gOpen{false};  // an SdlMixerBackend holds SDL's audio
std::atomic<SdlMixerBackend::EffectProbe> gProbe{nullptr};

void ChannelDone(int channel) {
  if (SfxFinishedSink* sink = gSink.load(std::memory_order_acquire)) sink->ChannelFinished(channel);
}

// Applies the voice's level and pan to the channel's float stereo samples.
void LevelEffect(int channel, void* stream, int bytes, void* data) {
  auto* level = static_cast<ChannelLevel*>(data);
  if (!level->probed.exchange(true, std::memory_order_acq_rel)) {
    if (const SdlMixerBackend::EffectProbe probe = gProbe.load(std::memory_order_acquire)) probe(channel);
  }
  const float left = level->left.load(std::memory_order_relaxed);
  const float right = level->right.load(std::memory_order_relaxed);
  auto* samples = static_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  for (int i = 0; i < frames; ++i) {
    samples[2 * i] *= left;
    samples[2 * i + 1] *= right;
  }
}

class SdlSample : public SfxSample {
 public:
  explicit SdlSample(Mix_Chunk* chunk) : chunk_(chunk) {}
  ~SdlSample() override { Mix_FreeChunk(chunk_); }
  double DurationMs() const override {
    return 1000.0 * static_cast<double>(chunk_->alen) / (2.0 * sizeof(float) * kRate);
  }
  Mix_Chunk* Chunk() const { return chunk_; }

 private:
  Mix_Chunk* chunk_;
};

bool OpenMixer() {
  return Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, 2, kFrames, nullptr, 0) == 0;
}

}  // namespace

SdlMixerBackend::SdlMixerBackend() = default;

SdlMixerBackend::~SdlMixerBackend() { Close(); }

void SdlMixerBackend::Open(SfxFinishedSink& sink) {
  if (open_) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "pallado2");
  subsystemStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3);
  bool opened = subsystemStarted_ && OpenMixer();
  if (!opened) {
    const std::string reason = SDL_GetError();
    SDL_AudioQuit();
    if (!subsystemStarted_) audioInitDirect_ = true;
    if (SDL_AudioInit("dummy") == 0) opened = OpenMixer();
    silent_ = true;
    std::cerr << "No audio output device (" << reason << "); sound effects are silent." << std::endl;
    if (!opened) {
      std::cerr << "Sound effects: SDL's silent output failed too (" << SDL_GetError() << ")." << std::endl;
      return;
    }
  } else if (const char* driver = SDL_GetCurrentAudioDriver(); driver != nullptr && std::string(driver) == "dummy") {
    silent_ = true;
  }
  gSink.store(&sink, std::memory_order_release);
  Mix_ChannelFinished(ChannelDone);
  channels_ = Mix_AllocateChannels(64);
  open_ = true;
  gOpen.store(true);
}

void SdlMixerBackend::Close() {
  if (!open_) {
    if (audioInitDirect_) SDL_AudioQuit();
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInitDirect_ = subsystemStarted_ = false;
    return;
  }
  Mix_HaltChannel(-1);
  Mix_ChannelFinished(nullptr);
  gSink.store(nullptr, std::memory_order_release);
  Mix_CloseAudio();
  Mix_Quit();
  if (audioInitDirect_) SDL_AudioQuit();
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitDirect_ = subsystemStarted_ = false;
  open_ = false;
  gOpen.store(false);
  channels_ = 0;
}

int SdlMixerBackend::ChannelCount() const { return channels_; }

int SdlMixerBackend::AllocateChannels(int count) {
  if (!open_) return 0;
  count = std::min(count, kMaxChannels);
  if (count > channels_) channels_ = Mix_AllocateChannels(count);
  return channels_;
}

std::shared_ptr<SfxSample> SdlMixerBackend::Load(const std::string& path, std::string& error) {
  if (!open_) {
    error = "no audio output";
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (chunk == nullptr) {
    error = Mix_GetError();
    return nullptr;
  }
  return std::make_shared<SdlSample>(chunk);
}

bool SdlMixerBackend::Start(int channel, const std::shared_ptr<SfxSample>& sample, const VoiceSettings& settings) {
  const auto* sdlSample = dynamic_cast<const SdlSample*>(sample.get());
  if (!open_ || sdlSample == nullptr || channel < 0 || channel >= std::min(channels_, kMaxChannels)) return false;
  ChannelLevel& level = Levels()[static_cast<size_t>(channel)];
  level.left.store(std::min(1.0f, 2.0f * (1.0f - settings.pan)) * settings.gain, std::memory_order_relaxed);
  level.right.store(std::min(1.0f, 2.0f * settings.pan) * settings.gain, std::memory_order_relaxed);
  level.probed.store(gProbe.load(std::memory_order_relaxed) == nullptr, std::memory_order_release);
  // SDL unregisters a channel's effects when its voice ends: register again at every start.
  Mix_UnregisterAllEffects(channel);
  Mix_RegisterEffect(channel, LevelEffect, nullptr, &level);
  Mix_Volume(channel, MIX_MAX_VOLUME);
  return Mix_FadeInChannelTimed(channel, sdlSample->Chunk(), settings.loops, settings.fadeInMs, -1) == channel;
}

void SdlMixerBackend::FadeOut(int channel, int ms) {
  if (open_) Mix_FadeOutChannel(channel, std::max(ms, 5));
}

void SdlMixerBackend::Halt(int channel) {
  if (open_) Mix_HaltChannel(channel);
}

std::vector<AudioDevice> SdlMixerBackend::OutputDevices() { return SdlOutputDevices(); }

std::string SdlMixerBackend::DriverName() const {
  const char* driver = open_ ? SDL_GetCurrentAudioDriver() : nullptr;
  return driver != nullptr ? driver : "";
}

void SdlMixerBackend::SetEffectProbe(EffectProbe probe) { gProbe.store(probe, std::memory_order_release); }

std::vector<AudioDevice> SdlOutputDevices() {
  const bool started = gOpen.load() || SDL_WasInit(SDL_INIT_AUDIO) != 0;
  if (!started) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "pallado2");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return {};
  }
  std::vector<AudioDevice> devices;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) devices.push_back({name, name});
  }
  if (!started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return devices;
}

}  // namespace ridu::audio

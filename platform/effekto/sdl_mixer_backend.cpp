#include "effekto/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>

#include "effekto/internal/device_route.h"
#include "effekto/sdl_output_devices.h"

namespace ridu::audio {

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 512;
constexpr int kMaxChannels = 256;
// A mixer period never exceeds this many frames (SDL asks for the 512 it was opened with).
constexpr size_t kAccumulatorFrames = 8192;
// A second device's ring: half a second of room; above four periods the oldest frames are dropped.
constexpr size_t kRingFrames = kRate / 2;
constexpr size_t kRingHighWater = 4 * kFrames;

// A device other than the main one that routed voices are carried to. Its accumulator collects one period of
// the main mixer; the post-mix hands it to the ring, which the device's own callback reads.
struct SecondaryDevice {
  std::string name;
  SDL_AudioDeviceID id = 0;
  std::vector<float> accumulator = std::vector<float>(2 * kAccumulatorFrames, 0.0f);
  internal::FrameRing ring{kRingFrames, kRingHighWater};
};

// Per-channel level of the voice playing there, read by the channel effect on the audio thread.
struct ChannelLevel {
  std::atomic<float> left{1.0f};
  std::atomic<float> right{1.0f};
  std::atomic<bool> probed{true};
  std::atomic<SecondaryDevice*> target{nullptr};  // carried to this device; null: the main device
  size_t offset = 0;  // samples of this period already carried (audio thread only)
};

// The second devices open now, read by the post-mix. A device leaves here (and every channel's target) before
// it is closed, and is freed only after the mixer has finished two more periods (gPostMixes), so the audio
// thread never holds a pointer to a freed device. SDL2_mixer offers no lock of its own to do this with.
constexpr size_t kMaxSecondaryDevices = 16;
std::array<std::atomic<SecondaryDevice*>, kMaxSecondaryDevices> gActive{};
std::atomic<uint64_t> gPostMixes{0};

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
  if (SecondaryDevice* target = level->target.load(std::memory_order_acquire)) {
    // The mixer calls a channel's effects segment by segment through the period (a loop's restart is a
    // segment of its own), so the offset says where this one lies; the post-mix resets it. The carried
    // samples take the channel's fade volume here, as the mixer would have.
    std::vector<float>& accumulator = target->accumulator;
    const size_t count = static_cast<size_t>(frames) * 2;
    const size_t at = std::min(level->offset, accumulator.size());
    const size_t carried = std::min(count, accumulator.size() - at);
    const float volume = static_cast<float>(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME;
    internal::CarryToAccumulator(samples, accumulator.data() + at, carried, volume);
    std::fill(samples + carried, samples + count, 0.0f);
    level->offset += count;
  }
}

// After each period of the main mixer: every second device's accumulator goes to its ring (silence too, so
// its callback is fed steadily), and the channels' offsets start again.
void PostMix(void* /*data*/, Uint8* /*stream*/, int bytes) {
  const size_t frames = std::min(static_cast<size_t>(bytes) / (2 * sizeof(float)), kAccumulatorFrames);
  for (std::atomic<SecondaryDevice*>& slot : gActive) {
    SecondaryDevice* device = slot.load(std::memory_order_acquire);
    if (device == nullptr) continue;
    device->ring.Write(device->accumulator.data(), frames);
    std::fill(device->accumulator.begin(), device->accumulator.begin() + static_cast<std::ptrdiff_t>(2 * frames), 0.0f);
  }
  for (ChannelLevel& level : Levels()) level.offset = 0;
  gPostMixes.fetch_add(1, std::memory_order_acq_rel);
}

// Waits until the main mixer has finished two more periods (each at most ~11 ms), so that no effect or post-mix
// that began before still runs; gives up after half a second (the mixer is not running then).
void WaitForTwoPeriods() {
  const uint64_t start = gPostMixes.load(std::memory_order_acquire);
  for (int i = 0; i < 100 && gPostMixes.load(std::memory_order_acquire) < start + 2; ++i) SDL_Delay(5);
}

// The second devices by id, open while a route uses them. Changed on the GUI thread and read by Start, all
// under the engine's lock.
std::map<std::string, std::unique_ptr<SecondaryDevice>>& OpenDevices() {
  static std::map<std::string, std::unique_ptr<SecondaryDevice>> devices;
  return devices;
}

// A second device's callback (its own audio thread).
void SecondaryCallback(void* data, Uint8* stream, int bytes) {
  auto* device = static_cast<SecondaryDevice*>(data);
  device->ring.Read(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / (2 * sizeof(float)));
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
    // The dummy driver, whatever SDL_AUDIODRIVER says (SDL2_mixer starts the audio subsystem itself when it
    // is not running, and that start reads the driver's name from the hint).
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    subsystemStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (subsystemStarted_) opened = OpenMixer();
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
  Mix_SetPostMix(PostMix, nullptr);
  channels_ = Mix_AllocateChannels(64);
  open_ = true;
  gOpen.store(true);
}

void SdlMixerBackend::Close() {
  if (!open_) {
    Mix_Quit();
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
    return;
  }
  Mix_HaltChannel(-1);
  SetRoutedDevices({});
  Mix_SetPostMix(nullptr, nullptr);
  Mix_ChannelFinished(nullptr);
  gSink.store(nullptr, std::memory_order_release);
  Mix_CloseAudio();
  Mix_Quit();
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystemStarted_ = false;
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
  SecondaryDevice* target = nullptr;
  if (!settings.device.empty()) {
    const auto found = OpenDevices().find(settings.device);
    if (found != OpenDevices().end()) target = found->second.get();
  }
  level.target.store(target, std::memory_order_release);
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

void SdlMixerBackend::SetRoutedDevices(const std::set<std::string>& devices) {
  std::map<std::string, std::unique_ptr<SecondaryDevice>>& open = OpenDevices();
  // Devices no route uses any more: taken out of the post-mix's list and the channels' targets, closed, and
  // freed once the mixer can no longer be using them.
  std::vector<std::unique_ptr<SecondaryDevice>> closing;
  for (auto it = open.begin(); it != open.end();) {
    if (devices.count(it->first) != 0) {
      ++it;
      continue;
    }
    closing.push_back(std::move(it->second));
    it = open.erase(it);
  }
  if (!closing.empty()) {
    for (const std::unique_ptr<SecondaryDevice>& device : closing) {
      for (std::atomic<SecondaryDevice*>& slot : gActive) {
        SecondaryDevice* expected = device.get();
        slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
      }
      // Voices still carried there go on on the main device.
      for (ChannelLevel& level : Levels()) {
        SecondaryDevice* expected = device.get();
        level.target.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
      }
      SDL_CloseAudioDevice(device->id);
    }
    if (open_) WaitForTwoPeriods();
  }
  if (!open_) return;
  for (const std::string& name : devices) {
    if (name.empty() || open.count(name) != 0) continue;
    auto device = std::make_unique<SecondaryDevice>();
    device->name = name;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kFrames;
    want.callback = SecondaryCallback;
    want.userdata = device.get();
    device->id = SDL_OpenAudioDevice(name.c_str(), 0, &want, nullptr, 0);
    if (device->id == 0) {
      if (failedDevices_.insert(name).second) {
        std::cerr << "Sound effects: the device \"" << name << "\" could not be opened (" << SDL_GetError()
                  << "); its output paths play on the main device." << std::endl;
      }
      continue;
    }
    std::atomic<SecondaryDevice*>* free = nullptr;
    for (std::atomic<SecondaryDevice*>& slot : gActive) {
      if (slot.load(std::memory_order_acquire) == nullptr) {
        free = &slot;
        break;
      }
    }
    if (free == nullptr) {
      SDL_CloseAudioDevice(device->id);
      std::cerr << "Sound effects: too many output devices; \"" << name << "\" plays on the main device." << std::endl;
      continue;
    }
    SDL_PauseAudioDevice(device->id, 0);
    free->store(device.get(), std::memory_order_release);
    open.emplace(name, std::move(device));
  }
}

size_t SdlMixerBackend::OpenSecondaryDevices() { return OpenDevices().size(); }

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

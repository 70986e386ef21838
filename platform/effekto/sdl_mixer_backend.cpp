#include "effekto/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>
#include <vector>

#include "effekto/internal/device_route.h"
#include "effekto/internal/effect_header.h"
#include "effekto/internal/flac_block_decoder.h"
#include "effekto/internal/peak_limiter.h"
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
// The limiter on every output regains unity gain with this time constant once the peaks fall.
constexpr double kLimiterReleaseMs = 50.0;
// A sleeping mixer looks up at least this often by itself (see IdleState below), in milliseconds.
std::atomic<int64_t> gNapMs{2000};

std::chrono::milliseconds Nap() { return std::chrono::milliseconds(gNapMs.load(std::memory_order_relaxed)); }

// --- Sleeping while nothing sounds ---
// SDL2 keeps a device's audio thread running while the device is open, waking every period to mix and write
// silence, and a paused device costs the same. So the main device's post-mix puts its audio thread to sleep
// (inside the mixer's callback, where SDL holds the device's audio lock) after a period in which no voice was
// mixed and at whose end no channel plays, and every call that takes the audio lock wakes it first and keeps it awake while the call runs
// (Awake). The first voice after a sleep is mixed in the next period, as on a running device. A sleeping mixer
// still looks up every nap (2 s) by itself, so a call that took the lock without waking it first would wait that
// long at most, never for ever. A second device sleeps too while the main one does and its ring is empty.
struct IdleState {
  std::mutex mutex;
  std::condition_variable wake;
  bool asleep = false;                  // the main device's post-mix sleeps (under mutex)
  std::atomic<bool> asleepFlag{false};  // the same, for readers outside the lock
  std::atomic<int> callers{0};          // calls that take the audio lock now: no sleeping while any runs
};

IdleState& Idle() {
  static IdleState state;
  return state;
}

// Keeps the mixer awake while it lives: any thread, before any call that takes SDL's audio lock.
class Awake {
 public:
  Awake() {
    IdleState& state = Idle();
    state.callers.fetch_add(1, std::memory_order_acq_rel);
    { std::lock_guard lock(state.mutex); }
    state.wake.notify_all();
  }
  ~Awake() { Idle().callers.fetch_sub(1, std::memory_order_acq_rel); }
  Awake(const Awake&) = delete;
  Awake& operator=(const Awake&) = delete;
};

// A device other than the main one that routed voices are carried to. Its accumulator collects one period of
// the main mixer; the post-mix hands it to the ring, which the device's own callback reads.
struct SecondaryDevice {
  std::string name;
  SDL_AudioDeviceID id = 0;
  std::vector<float> accumulator = std::vector<float>(2 * kAccumulatorFrames, 0.0f);
  internal::FrameRing ring{kRingFrames, kRingHighWater};
  internal::PeakLimiter limiter{kRate, 2, kLimiterReleaseMs};  // post-mix only
};

// Per-channel level of the voice playing there, read by the channel effect on the audio thread.
struct ChannelLevel {
  std::atomic<float> left{1.0f};
  std::atomic<float> right{1.0f};
  std::atomic<bool> probed{true};
  std::atomic<SecondaryDevice*> target{nullptr};  // carried to this device; null: the main device
  size_t offset = 0;  // samples of this period already carried (audio thread only)
  // A looping voice that begins inside its file: the mixer plays the chunk from its start, and the effect puts
  // in place of each frame the chunk's frame loopAt, which runs on and wraps at the chunk's end. Set by Start
  // while the channel is silent, then the audio thread's.
  const float* loop = nullptr;  // the chunk's frames; null: the mixer's own frames play
  size_t loopFrames = 0;
  size_t loopAt = 0;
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
std::atomic<SdlMixerBackend::CarryProbe> gCarryProbe{nullptr};
// The main device's limiter: the post-mix only (reset at Open, while no callback runs).
internal::PeakLimiter gMainLimiter{kRate, 2, kLimiterReleaseMs};
// A voice was mixed in this period (set by the channel effects, taken by the post-mix): the period's buffer is
// not silent, so the mixer must not sleep before SDL has written it.
std::atomic<bool> gVoiceMixed{false};

void ChannelDone(int channel) {
  if (SfxFinishedSink* sink = gSink.load(std::memory_order_acquire)) sink->ChannelFinished(channel);
}

// SDL's news of playback devices that came or went, on SDL's threads (the audio thread of a device it lost, the
// driver's hotplug thread), with SDL's list of watchers locked: only told to the sink, which does not block.
int DeviceWatch(void* /*data*/, SDL_Event* event) {
  if ((event->type == SDL_AUDIODEVICEADDED || event->type == SDL_AUDIODEVICEREMOVED) && event->adevice.iscapture == 0) {
    if (SfxFinishedSink* sink = gSink.load(std::memory_order_acquire)) sink->DevicesChanged();
  }
  return 1;
}

// Applies the voice's level and pan to the channel's float stereo samples.
void LevelEffect(int channel, void* stream, int bytes, void* data) {
  auto* level = static_cast<ChannelLevel*>(data);
  gVoiceMixed.store(true, std::memory_order_relaxed);
  if (!level->probed.exchange(true, std::memory_order_acq_rel)) {
    if (const SdlMixerBackend::EffectProbe probe = gProbe.load(std::memory_order_acquire)) probe(channel);
  }
  const float left = level->left.load(std::memory_order_relaxed);
  const float right = level->right.load(std::memory_order_relaxed);
  auto* samples = static_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  if (level->loop != nullptr) {
    for (size_t done = 0; done < static_cast<size_t>(frames);) {
      const size_t run = std::min(static_cast<size_t>(frames) - done, level->loopFrames - level->loopAt);
      std::memcpy(samples + 2 * done, level->loop + 2 * level->loopAt, run * 2 * sizeof(float));
      done += run;
      level->loopAt = (level->loopAt + run) % level->loopFrames;
    }
  }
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

// The end of a main-device period in which nothing was mixed and after which nothing plays: sleeps until a
// call wakes it (or the nap passes). The period's buffer, written once the callback returns, is silence then: a
// voice's last period is never held back. Audio thread, inside the mixer's callback.
void SleepWhileIdle(bool voiceMixed) {
  IdleState& state = Idle();
  if (voiceMixed || state.callers.load(std::memory_order_acquire) > 0 || Mix_Playing(-1) > 0) return;
  gMainLimiter.Reset();
  {
    std::unique_lock lock(state.mutex);
    state.asleep = true;
    state.asleepFlag.store(true, std::memory_order_release);
    state.wake.wait_for(lock, Nap(), [&] { return state.callers.load(std::memory_order_acquire) > 0; });
    state.asleep = false;
    state.asleepFlag.store(false, std::memory_order_release);
  }
  state.wake.notify_all();  // the second devices follow
}

// After each period of the main mixer: the main output and every second device's accumulator are kept within
// full scale; each accumulator goes to its ring (silence too, so its callback is fed steadily), and the
// channels' offsets start again. Then, when nothing plays, the audio thread sleeps.
void PostMix(void* /*data*/, Uint8* stream, int bytes) {
  const size_t frames = std::min(static_cast<size_t>(bytes) / (2 * sizeof(float)), kAccumulatorFrames);
  if (stream != nullptr) gMainLimiter.Process(reinterpret_cast<float*>(stream), frames);
  for (std::atomic<SecondaryDevice*>& slot : gActive) {
    SecondaryDevice* device = slot.load(std::memory_order_acquire);
    if (device == nullptr) continue;
    device->limiter.Process(device->accumulator.data(), frames);
    device->ring.Write(device->accumulator.data(), frames);
    std::fill(device->accumulator.begin(), device->accumulator.begin() + static_cast<std::ptrdiff_t>(2 * frames), 0.0f);
  }
  for (ChannelLevel& level : Levels()) level.offset = 0;
  gPostMixes.fetch_add(1, std::memory_order_acq_rel);
  SleepWhileIdle(gVoiceMixed.exchange(false, std::memory_order_relaxed));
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

// A second device's callback (its own audio thread): the ring's frames; then, when the ring is empty and the
// main device sleeps, it sleeps until the main one wakes (or the nap passes).
void SecondaryCallback(void* data, Uint8* stream, int bytes) {
  auto* device = static_cast<SecondaryDevice*>(data);
  auto* frames = reinterpret_cast<float*>(stream);
  const size_t count = static_cast<size_t>(bytes) / (2 * sizeof(float));
  device->ring.Read(frames, count);
  if (const SdlMixerBackend::CarryProbe probe = gCarryProbe.load(std::memory_order_acquire)) {
    if (std::any_of(frames, frames + 2 * count, [](float sample) { return sample != 0.0f; })) probe();
  }
  IdleState& state = Idle();
  if (device->ring.Available() != 0 || !state.asleepFlag.load(std::memory_order_acquire)) return;
  std::unique_lock lock(state.mutex);
  state.wake.wait_for(lock, Nap(), [&] { return !state.asleep || state.callers.load(std::memory_order_acquire) > 0; });
}

// The name under which SDL lists the device the main output plays on: the default device where the driver
// can tell it, else the one device a driver lists (SDL's disk and dummy drivers list only theirs); empty when
// it cannot be known. GUI thread.
std::string MainDeviceName() {
  char* name = nullptr;
  SDL_AudioSpec spec{};
  if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name != nullptr) {
    std::string main(name);
    SDL_free(name);
    return main;
  }
  if (SDL_GetNumAudioDevices(0) == 1) {
    if (const char* only = SDL_GetAudioDeviceName(0, 0)) return only;
  }
  return {};
}

class SdlSample : public SfxSample {
 public:
  explicit SdlSample(Mix_Chunk* chunk) : chunk_(chunk) {}
  ~SdlSample() override {
    Awake awake;  // Mix_FreeChunk takes the audio lock
    Mix_FreeChunk(chunk_);
  }
  double DurationMs() const override {
    return 1000.0 * static_cast<double>(chunk_->alen) / (2.0 * sizeof(float) * kRate);
  }
  uint64_t DecodedBytes() const override { return chunk_->alen; }
  Mix_Chunk* Chunk() const { return chunk_; }

 private:
  Mix_Chunk* chunk_;
};

// A file as SDL reads it, with one little-endian 32-bit field replaced: a WAV's data size, given as what the file
// holds (SDL's WAV loader allocates what the field says, 4 GB for a recorder's streaming size). Owns the FILE.
struct PatchedFile {
  FILE* file = nullptr;
  uint64_t at = 0;
  uint8_t value[4] = {};
};

Sint64 PatchedSize(SDL_RWops* rw) {
  auto* patched = static_cast<PatchedFile*>(rw->hidden.unknown.data1);
  struct stat info {};
  return fstat(fileno(patched->file), &info) == 0 ? static_cast<Sint64>(info.st_size) : -1;
}

Sint64 PatchedSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  auto* patched = static_cast<PatchedFile*>(rw->hidden.unknown.data1);
  const int origin = whence == RW_SEEK_CUR ? SEEK_CUR : whence == RW_SEEK_END ? SEEK_END : SEEK_SET;
  if (fseeko(patched->file, static_cast<off_t>(offset), origin) != 0) return SDL_SetError("cannot seek in the file");
  return static_cast<Sint64>(ftello(patched->file));
}

size_t PatchedRead(SDL_RWops* rw, void* ptr, size_t size, size_t count) {
  auto* patched = static_cast<PatchedFile*>(rw->hidden.unknown.data1);
  if (size == 0 || count == 0) return 0;
  const off_t start = ftello(patched->file);
  size_t bytes = std::fread(ptr, 1, size * count, patched->file);
  if (bytes % size != 0) {
    fseeko(patched->file, -static_cast<off_t>(bytes % size), SEEK_CUR);
    bytes -= bytes % size;
  }
  if (start >= 0) {
    auto* out = static_cast<uint8_t*>(ptr);
    for (uint64_t i = 0; i < 4; ++i) {
      const uint64_t at = patched->at + i;
      if (at >= static_cast<uint64_t>(start) && at < static_cast<uint64_t>(start) + bytes) {
        out[at - static_cast<uint64_t>(start)] = patched->value[i];
      }
    }
  }
  return bytes / size;
}

size_t PatchedWrite(SDL_RWops* /*rw*/, const void* /*ptr*/, size_t /*size*/, size_t /*count*/) { return 0; }

int PatchedClose(SDL_RWops* rw) {
  auto* patched = static_cast<PatchedFile*>(rw->hidden.unknown.data1);
  std::fclose(patched->file);
  delete patched;
  SDL_FreeRW(rw);
  return 0;
}

// Null (the file left open) when SDL cannot allocate the reader.
SDL_RWops* ReadWithField(FILE* file, uint64_t at, uint32_t value) {
  SDL_RWops* rw = SDL_AllocRW();
  if (rw == nullptr) return nullptr;
  auto* patched = new PatchedFile{file, at, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
  rw->size = PatchedSize;
  rw->seek = PatchedSeek;
  rw->read = PatchedRead;
  rw->write = PatchedWrite;
  rw->close = PatchedClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = patched;
  return rw;
}

bool OpenMixer() {
  return Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, 2, kFrames, nullptr, 0) == 0;
}

}  // namespace

SdlMixerBackend::SdlMixerBackend(uint64_t maxDecodedBytes) : maxDecodedBytes_(maxDecodedBytes) {}

SdlMixerBackend::~SdlMixerBackend() { Close(); }

void SdlMixerBackend::Open(SfxFinishedSink& sink) {
  if (open_) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "pallado2");
  subsystemStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3);
  gMainLimiter.Reset();
  // Awake until the mixer is set up: its first periods must not sleep before the post-mix is installed.
  Awake awake;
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
  SDL_AddEventWatch(DeviceWatch, nullptr);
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
  // Awake to the end: closing the device waits for its audio thread.
  Awake awake;
  Mix_HaltChannel(-1);
  SetRoutedDevices({});
  Mix_SetPostMix(nullptr, nullptr);
  Mix_ChannelFinished(nullptr);
  SDL_DelEventWatch(DeviceWatch, nullptr);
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
  if (count > channels_) {
    Awake awake;
    channels_ = Mix_AllocateChannels(count);
  }
  return channels_;
}

std::shared_ptr<SfxSample> SdlMixerBackend::Load(const std::string& path, std::string& error) {
  // SDL keeps its error text per thread, and frees it only for threads of its own: the loader's goes here.
  struct ThreadStateCleanup {
    ~ThreadStateCleanup() { SDL_TLSCleanup(); }
  } cleanup;
  if (!open_) {
    error = "no audio output";
    return nullptr;
  }
  // Opened without waiting (a FIFO or a device node would block an ordinary open) and refused unless it is a
  // regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "it is not a regular file";
    return nullptr;
  }
  const uint64_t maxBytes = maxDecodedBytes_;
  const auto bound = [maxBytes] {
    const uint64_t seconds = maxBytes / (kRate * 2 * sizeof(float));
    std::ostringstream text;
    text << maxBytes / 1000000 << " MB (";
    if (seconds >= 60) {
      text << seconds / 60 << " minutes";
    } else {
      text << seconds << " seconds";
    }
    text << " of audio) an effect may take";
    return text.str();
  };
  if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    ::close(fd);
    error = "the file is larger than the " + bound();
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The header, checked before any SDL2_mixer call.
  std::vector<uint8_t> head(std::min<uint64_t>(static_cast<uint64_t>(info.st_size), internal::kEffectHeadBytes));
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const internal::EffectHeaderCheck check =
      internal::CheckEffectHeader(std::span<const uint8_t>(head.data(), got), static_cast<uint64_t>(info.st_size));
  if (!check.header) {
    ::close(fd);
    error = check.error;
    return nullptr;
  }
  const internal::EffectHeader& header = *check.header;
  const auto tooLarge = [&](double bytes) {
    std::ostringstream text;
    text << "decoded it would take " << static_cast<uint64_t>(bytes / 1e6) << " MB, more than the " << bound();
    return text.str();
  };
  if (header.frames) {
    const double bytes = std::ceil(static_cast<double>(*header.frames) * kRate / header.rate) * 2 * sizeof(float);
    if (bytes > static_cast<double>(maxBytes)) {
      ::close(fd);
      error = tooLarge(bytes);
      return nullptr;
    }
  }
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  Mix_Chunk* chunk = nullptr;
  if (header.format == internal::EffectFormat::kFlac) {
    // Frame by frame, stopped at the bound whatever the header says; no SDL2_mixer call.
    bool overBound = false;
    const internal::MixerPcm pcm = internal::DecodeFlacInBlocks(file, header, maxBytes, error, overBound);
    if (pcm.data == nullptr) {
      if (overBound) error = "decoded it would take more than the " + bound();
      return nullptr;
    }
    chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (chunk == nullptr) {
      SDL_free(pcm.data);
      error = "out of memory";
      return nullptr;
    }
    chunk->allocated = 1;  // Mix_FreeChunk frees the sound with SDL_free
    chunk->abuf = pcm.data;
    chunk->alen = pcm.bytes;
    chunk->volume = MIX_MAX_VOLUME;
    return std::make_shared<SdlSample>(chunk);
  }
  SDL_RWops* source = header.format == internal::EffectFormat::kWav
                           ? ReadWithField(file, header.wavDataSizeAt, header.wavDataHeld)
                           : SDL_RWFromFP(file, SDL_TRUE);
  if (source == nullptr) {
    error = SDL_GetError();
    std::fclose(file);
    return nullptr;
  }
  // The source is closed here, never by SDL2_mixer (whose loaders leave it open on some failures when asked to
  // close it).
  if (header.format == internal::EffectFormat::kWav || header.format == internal::EffectFormat::kAiff) {
    // SDL's WAV loader and SDL2_mixer's AIFF loader: no audio lock.
    chunk = Mix_LoadWAV_RW(source, 0);
  } else {
    // SDL2_mixer's stream decoders read the length from the file and decode under SDL's audio lock: the mixer
    // stays awake meanwhile, so that neither waits for its nap.
    Awake awake;
    if (Mix_Music* music = Mix_LoadMUS_RW(source, SDL_FALSE)) {
      const double seconds = Mix_MusicDuration(music);
      Mix_FreeMusic(music);
      const double bytes = seconds * kRate * 2 * sizeof(float);
      if (bytes > static_cast<double>(maxBytes)) {
        SDL_RWclose(source);
        error = tooLarge(bytes);
        return nullptr;
      }
    }
    if (SDL_RWseek(source, 0, RW_SEEK_SET) == 0) chunk = Mix_LoadWAV_RW(source, 0);
  }
  if (chunk == nullptr) error = Mix_GetError();
  SDL_RWclose(source);
  if (chunk == nullptr) return nullptr;
  if (chunk->alen > maxBytes) {
    error = tooLarge(chunk->alen);
    Awake awake;
    Mix_FreeChunk(chunk);
    return nullptr;
  }
  return std::make_shared<SdlSample>(chunk);
}

bool SdlMixerBackend::Start(int channel, const std::shared_ptr<SfxSample>& sample, const VoiceSettings& settings) {
  const auto* sdlSample = dynamic_cast<const SdlSample*>(sample.get());
  if (!open_ || sdlSample == nullptr || channel < 0 || channel >= std::min(channels_, kMaxChannels)) return false;
  // Wakes a sleeping mixer: the voice is mixed in its next period.
  Awake awake;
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
  level.loop = nullptr;
  const Mix_Chunk* chunk = sdlSample->Chunk();
  const size_t chunkFrames = chunk->alen / (2 * sizeof(float));
  if (settings.loops < 0 && settings.startMs > 0 && chunkFrames > 0) {
    const auto ms = static_cast<uint64_t>(settings.startMs);
    const uint64_t frames = ms / 1000 * kRate + ms % 1000 * kRate / 1000;
    level.loopFrames = chunkFrames;
    level.loopAt = static_cast<size_t>(frames % chunkFrames);
    if (level.loopAt != 0) level.loop = reinterpret_cast<const float*>(chunk->abuf);
  }
  Mix_RegisterEffect(channel, LevelEffect, nullptr, &level);
  Mix_Volume(channel, MIX_MAX_VOLUME);
  return Mix_FadeInChannelTimed(channel, sdlSample->Chunk(), settings.loops, settings.fadeInMs, -1) == channel;
}

void SdlMixerBackend::FadeOut(int channel, int ms) {
  if (!open_) return;
  Awake awake;
  Mix_FadeOutChannel(channel, std::max(ms, 5));
}

void SdlMixerBackend::Halt(int channel) {
  if (!open_) return;
  Awake awake;
  Mix_HaltChannel(channel);
}

std::vector<AudioDevice> SdlMixerBackend::OutputDevices() { return SdlOutputDevices(); }

void SdlMixerBackend::SetRoutedDevices(const std::set<std::string>& requested) {
  // Awake to the end: closing a second device waits for its audio thread, and the closing waits for two
  // periods of the main mixer.
  Awake awake;
  routed_ = requested;
  std::map<std::string, std::unique_ptr<SecondaryDevice>>& open = OpenDevices();
  // A route to the device the main output plays on is the main output: opening it again would give that
  // device a second, later stream (or, on drivers with one device, replace the main one).
  std::set<std::string> devices = requested;
  if (open_ && !devices.empty()) devices.erase(MainDeviceName());
  std::erase_if(lostDevices_, [&](const std::string& name) { return devices.count(name) == 0; });
  // Devices no route uses any more, and devices SDL lost (it stops them, and their audio threads go on
  // without output): taken out of the post-mix's list and the channels' targets, closed, and freed once the
  // mixer can no longer be using them.
  std::vector<std::unique_ptr<SecondaryDevice>> closing;
  std::set<std::string> lostNow;
  for (auto it = open.begin(); it != open.end();) {
    const bool routed = devices.count(it->first) != 0;
    const bool lost = routed && SDL_GetAudioDeviceStatus(it->second->id) == SDL_AUDIO_STOPPED;
    if (routed && !lost) {
      ++it;
      continue;
    }
    if (lost) {
      std::cerr << "Sound effects: the device \"" << it->first
                << "\" went away; its output paths play on the main device." << std::endl;
      lostNow.insert(it->first);
      lostDevices_.insert(it->first);
      failedDevices_.insert(it->first);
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
    if (name.empty() || open.count(name) != 0 || lostNow.count(name) != 0) continue;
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
    failedDevices_.erase(name);
    if (lostDevices_.erase(name) != 0) {
      std::cerr << "Sound effects: the device \"" << name << "\" is back; its output paths play there again."
                << std::endl;
    }
  }
}

void SdlMixerBackend::CheckDevices() {
  if (!open_) return;
  // Nothing reads SDL's event queue: the news that led here goes.
  SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
  if (!routed_.empty()) SetRoutedDevices(routed_);
}

size_t SdlMixerBackend::OpenSecondaryDevices() { return OpenDevices().size(); }

std::string SdlMixerBackend::DriverName() const {
  const char* driver = open_ ? SDL_GetCurrentAudioDriver() : nullptr;
  return driver != nullptr ? driver : "";
}

bool SdlMixerBackend::IsAsleep() { return Idle().asleepFlag.load(std::memory_order_acquire); }

void SdlMixerBackend::SetNap(std::chrono::milliseconds nap) { gNapMs.store(nap.count(), std::memory_order_relaxed); }

void SdlMixerBackend::SetEffectProbe(EffectProbe probe) { gProbe.store(probe, std::memory_order_release); }

void SdlMixerBackend::SetCarryProbe(CarryProbe probe) { gCarryProbe.store(probe, std::memory_order_release); }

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

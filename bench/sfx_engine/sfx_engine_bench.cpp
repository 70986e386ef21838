// sfx_engine_bench: the sound-effects engine against a bare SDL2_mixer program, each in a child process on the
// same driver (SDL's dummy driver unless --device is given), format (48 kHz float stereo, 512 frames) and files.
//   trigger-to-queue latency: from the call (SfxPlayerController().play on the GUI thread; SfxManager::Play,
//     as the cue bridge calls it, on another thread) to the first run of the voice's channel effect; the bare
//     program times Mix_PlayChannel to its own no-op effect. Triggers at random phase of the mixer period.
//   the same from a sleeping mixer: each trigger comes once the engine's mixer sleeps (nothing sounded for a
//     while), against the bare program's device that always runs.
//   the play call itself (engine, file cached).
//   idle CPU: SDL's audio thread with the device open and nothing playing, per second.
//   mixing CPU: 16 looping effects (mono and stereo, 44.1 and 48 kHz, gains and pans not neutral) for a while;
//     CPU time of SDL's audio thread per second of audio, less a run of the same length with the device running
//     silently (the engine: one silent voice, since its mixer sleeps while nothing plays).
//   a routed voice: on a private PulseAudio daemon with two null sinks (started here; skipped, with the reason,
//     where it cannot start), the engine on SDL's PulseAudio driver: from the call to the first carried sample
//     in the second device's callback, against the same run's main-device trigger to queue.
// Usage: sfx_engine_bench [--triggers N] [--seconds S] [--device]
// Prints a table and "figure <name> <value> [<baseline>]" lines.

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "effekto/internal/engine.h"
#include "effekto/sdl_mixer_backend.h"
#include "effekto/sfx_manager.h"
#include "effekto/sfx_player_controller.h"
#include "private_pulse_server.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> gProbeNs{0};
std::atomic<int64_t> gCarryNs{0};

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

void Probe(int) {
  int64_t expected = 0;
  gProbeNs.compare_exchange_strong(expected, NowNs());
}

void CarryProbe() {
  int64_t expected = 0;
  gCarryNs.compare_exchange_strong(expected, NowNs());
}

void WriteWav(const std::string& path, int rate, int channels, double seconds, double frequency) {
  const int frames = static_cast<int>(seconds * rate);
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      samples.push_back(static_cast<int16_t>(12000.0 * std::sin(2 * M_PI * frequency * (c + 1) * i / rate)));
    }
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// The 16 files: mono and stereo, 44.1 and 48 kHz.
std::vector<std::string> MakeFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (int i = 0; i < 16; ++i) {
    const std::string path = folder + "/effect" + std::to_string(i) + ".wav";
    WriteWav(path, i % 2 == 0 ? 48000 : 44100, i % 4 < 2 ? 1 : 2, 1.0, 220.0 + 30.0 * i);
    files.push_back(path);
  }
  return files;
}

struct Stats {
  double p50 = 0, p99 = 0, max = 0;
};

Stats Summarise(std::vector<double> values) {
  Stats stats;
  if (values.empty()) return stats;
  std::sort(values.begin(), values.end());
  auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<size_t>(q * (values.size() - 1) + 0.5))]; };
  stats.p50 = at(0.5);
  stats.p99 = at(0.99);
  stats.max = values.back();
  return stats;
}

// CPU seconds of SDL's audio thread(s) of this process ("SDLAudioP<n>"), from the scheduler's nanosecond
// account (/proc/self/task/<id>/schedstat: time on a CPU first).
double AudioThreadCpuSeconds() {
  double total = 0.0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("SDLAudioP", 0) != 0) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long nanoseconds = 0;
    if (schedstat >> nanoseconds) total += static_cast<double>(nanoseconds) / 1e9;
  }
  return total;
}

void WaitRandomPhase(std::mt19937& random) {
  std::uniform_int_distribution<int> phase(0, 10700);
  std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
}

// Waits for the probe after a trigger at t0; the latency in ms, or a negative value after a second.
double WaitProbe(int64_t t0, const std::function<void()>& pump = {}, std::atomic<int64_t>& probe = gProbeNs) {
  const int64_t deadline = t0 + 1'000'000'000;
  for (;;) {
    const int64_t at = probe.load();
    if (at != 0) return static_cast<double>(at - t0) / 1e6;
    if (NowNs() > deadline) return -1.0;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// The audio thread's CPU, % of a core. idle: nothing playing. mix: with the loops, less a run of the device
// kept running silently (keepRunning: the engine's mixer sleeps while nothing plays, so a silent voice keeps
// it running; the bare program's device always runs).
struct CpuFigures {
  double idle = 0.0;
  double mix = 0.0;
};

CpuFigures MeasureCpu(double seconds, const std::function<void()>& keepRunning, const std::function<void()>& startLoops,
                      const std::function<void()>& stopAll) {
  const auto measure = [seconds] {
    const double start = AudioThreadCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return AudioThreadCpuSeconds() - start;
  };
  CpuFigures figures;
  figures.idle = 100.0 * measure() / seconds;
  keepRunning();
  const double base = measure();
  startLoops();
  const double busy = measure();
  stopAll();
  figures.mix = 100.0 * std::max(0.0, busy - base) / seconds;
  return figures;
}

// Waits until the engine's mixer sleeps (at most two seconds).
void WaitAsleep(const std::function<void()>& pump) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!ridu::audio::SdlMixerBackend::IsAsleep() && Clock::now() < deadline) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// --- The engine ---

int RunEngine(int argc, char** argv, int triggers, double seconds, const std::vector<std::string>& files) {
  QCoreApplication application(argc, argv);
  std::vector<ridu::audio::sfx::SfxDto> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    entries.push_back(ridu::audio::sfx::SfxDto::builder()
                          .eventId("e" + std::to_string(i))
                          .effectPath(files[i])
                          .volume(0.3f + 0.04f * static_cast<float>(i))
                          .pan(0.2f + 0.04f * static_cast<float>(i))
                          .build());
    entries.push_back(ridu::audio::sfx::SfxDto::builder()
                          .eventId("loop" + std::to_string(i))
                          .effectPath(files[i])
                          .volume(0.3f + 0.04f * static_cast<float>(i))
                          .pan(0.8f - 0.04f * static_cast<float>(i))
                          .repeats(-1)
                          .build());
  }
  // Keeps the mixer running without a sound (the CPU figure's base).
  entries.push_back(ridu::audio::sfx::SfxDto::builder().eventId("silent").effectPath(files[0]).volume(0.0f).repeats(-1).build());
  ridu::audio::SfxPlayerController owner(std::make_unique<ridu::audio::SdlMixerBackend>(),
                                         std::make_unique<ridu::audio::FixedSfxRepository>(entries));
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  engine->WaitForLoads();
  ridu::audio::SdlMixerBackend::SetEffectProbe(Probe);
  auto pump = [] { QCoreApplication::processEvents(); };

  std::mt19937 random(7);
  std::vector<double> latency, calls;
  for (int i = 0; i < triggers; ++i) {
    const std::string id = "e" + std::to_string(i % 16);
    WaitRandomPhase(random);
    gProbeNs.store(0);
    const int64_t t0 = NowNs();
    ridu::audio::SfxPlayerController().play(id);
    calls.push_back(static_cast<double>(NowNs() - t0) / 1e6);
    const double ms = WaitProbe(t0, pump);
    if (ms >= 0) latency.push_back(ms);
    ridu::audio::SfxPlayerController().stop(id);
    pump();
  }

  // The cue bridge's path: SfxManager::Play from another thread.
  std::vector<double> threadLatency;
  {
    ridu::audio::SfxManager manager("");
    std::vector<int> ids;
    for (size_t i = 0; i < 16; ++i) ids.push_back(manager.AddPlayer(entries[2 * i]));
    engine->WaitForLoads();
    std::atomic<bool> done{false};
    std::thread cues([&] {
      std::mt19937 threadRandom(11);
      for (int i = 0; i < triggers; ++i) {
        WaitRandomPhase(threadRandom);
        gProbeNs.store(0);
        const int64_t t0 = NowNs();
        manager.Play(ids[static_cast<size_t>(i % 16)], 0);
        const double ms = WaitProbe(t0);
        if (ms >= 0) threadLatency.push_back(ms);
        manager.Stop(ids[static_cast<size_t>(i % 16)], 0);
      }
      done.store(true);
    });
    while (!done.load()) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    cues.join();
  }
  // From a sleeping mixer.
  std::vector<double> idleLatency;
  for (int i = 0; i < std::max(1, triggers / 4); ++i) {
    const std::string id = "e" + std::to_string(i % 16);
    WaitAsleep(pump);
    WaitRandomPhase(random);
    gProbeNs.store(0);
    const int64_t t0 = NowNs();
    ridu::audio::SfxPlayerController().play(id);
    const double ms = WaitProbe(t0, pump);
    if (ms >= 0) idleLatency.push_back(ms);
    ridu::audio::SfxPlayerController().stop(id);
    pump();
  }
  ridu::audio::SdlMixerBackend::SetEffectProbe(nullptr);
  ridu::audio::SfxPlayerController().stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  pump();
  WaitAsleep(pump);

  const CpuFigures cpu = MeasureCpu(
      seconds, [] { ridu::audio::SfxPlayerController().play("silent"); },
      [] {
        for (int i = 0; i < 16; ++i) ridu::audio::SfxPlayerController().play("loop" + std::to_string(i));
      },
      [] { ridu::audio::SfxPlayerController().stop(); });
  const Stats gui = Summarise(latency), thread = Summarise(threadLatency), call = Summarise(calls);
  const Stats idle = Summarise(idleLatency);
  std::printf("result latency_gui %.3f %.3f %.3f\n", gui.p50, gui.p99, gui.max);
  std::printf("result latency_thread %.3f %.3f %.3f\n", thread.p50, thread.p99, thread.max);
  std::printf("result latency_idle %.3f %.3f %.3f\n", idle.p50, idle.p99, idle.max);
  std::printf("result call %.4f %.4f %.4f\n", call.p50, call.p99, call.max);
  std::printf("result cpu %.3f\n", cpu.mix);
  std::printf("result idle_cpu %.3f\n", cpu.idle);
  return 0;
}

// --- The engine with a routed voice, on a private PulseAudio daemon ---

int RunRouted(int argc, char** argv, int triggers, const std::vector<std::string>& files) {
  QCoreApplication application(argc, argv);
  std::vector<ridu::audio::sfx::SfxDto> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    entries.push_back(ridu::audio::sfx::SfxDto::builder().eventId("main" + std::to_string(i)).effectPath(files[i]).build());
    entries.push_back(ridu::audio::sfx::SfxDto::builder()
                          .eventId("routed" + std::to_string(i))
                          .effectPath(files[i])
                          .outputPath("path-second")
                          .build());
  }
  auto backend = std::make_unique<ridu::audio::SdlMixerBackend>();
  ridu::audio::SdlMixerBackend* sdl = backend.get();
  ridu::audio::SfxPlayerController owner(std::move(backend), std::make_unique<ridu::audio::FixedSfxRepository>(entries));
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  engine->WaitForLoads();
  if (sdl->DriverName() != "pulseaudio") {
    std::printf("result routed_skipped SDL's PulseAudio driver did not open\n");
    return 0;
  }
  ridu::audio::SfxPlayerController().SetOutputPathDevice("path-second", "RiduSecond");
  if (ridu::audio::SdlMixerBackend::OpenSecondaryDevices() != 1) {
    std::printf("result routed_skipped the second sink could not be opened\n");
    return 0;
  }
  // A PulseAudio stream runs steadily only a second or so after it opens (SDL2_mixer alone shows the same):
  // the figures are for a show under way, not for its first second.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  ridu::audio::SdlMixerBackend::SetEffectProbe(Probe);
  ridu::audio::SdlMixerBackend::SetCarryProbe(CarryProbe);
  auto pump = [] { QCoreApplication::processEvents(); };
  std::mt19937 random(13);
  std::vector<double> main, routed;
  for (int i = 0; i < triggers; ++i) {
    const bool carried = i % 2 == 1;
    const std::string id = (carried ? "routed" : "main") + std::to_string(i % 16);
    WaitRandomPhase(random);
    gProbeNs.store(0);
    gCarryNs.store(0);
    const int64_t t0 = NowNs();
    ridu::audio::SfxPlayerController().play(id);
    const double ms = WaitProbe(t0, pump, carried ? gCarryNs : gProbeNs);
    if (ms >= 0) (carried ? routed : main).push_back(ms);
    ridu::audio::SfxPlayerController().stop(id);
    // The carried voice's fade leaves the ring before the next trigger.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    pump();
  }
  ridu::audio::SdlMixerBackend::SetEffectProbe(nullptr);
  ridu::audio::SdlMixerBackend::SetCarryProbe(nullptr);
  const Stats onMain = Summarise(main), onSecond = Summarise(routed);
  std::printf("result latency_main %.3f %.3f %.3f\n", onMain.p50, onMain.p99, onMain.max);
  std::printf("result latency_routed %.3f %.3f %.3f\n", onSecond.p50, onSecond.p99, onSecond.max);
  return 0;
}

// --- The bare SDL2_mixer program ---

void NoOpEffect(int channel, void*, int, void*) { Probe(channel); }

int RunBare(int triggers, double seconds, const std::vector<std::string>& files) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudioDevice(48000, AUDIO_F32SYS, 2, 512, nullptr, 0) != 0) {
    std::fprintf(stderr, "bare: %s\n", SDL_GetError());
    return 1;
  }
  Mix_AllocateChannels(64);
  std::vector<Mix_Chunk*> chunks;
  for (const std::string& file : files) chunks.push_back(Mix_LoadWAV(file.c_str()));
  std::mt19937 random(7);
  auto trigger = [&](int i, std::vector<double>& out) {
    const int channel = i % 64;
    WaitRandomPhase(random);
    gProbeNs.store(0);
    const int64_t t0 = NowNs();
    Mix_HaltChannel(channel);
    Mix_RegisterEffect(channel, NoOpEffect, nullptr, nullptr);
    Mix_Volume(channel, 100);
    Mix_SetPanning(channel, 200, 100);
    Mix_PlayChannel(channel, chunks[static_cast<size_t>(i % 16)], 0);
    const double ms = WaitProbe(t0);
    if (ms >= 0) out.push_back(ms);
    Mix_FadeOutChannel(channel, 5);
  };
  std::vector<double> latency, threadLatency;
  for (int i = 0; i < triggers; ++i) trigger(i, latency);
  std::thread other([&] {
    for (int i = 0; i < triggers; ++i) trigger(i, threadLatency);
  });
  other.join();
  Mix_HaltChannel(-1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const CpuFigures cpu = MeasureCpu(
      seconds, [] {},
      [&] {
        for (int i = 0; i < 16; ++i) {
          Mix_Volume(i, 40 + 5 * i);
          Mix_SetPanning(i, static_cast<Uint8>(250 - 10 * i), static_cast<Uint8>(100 + 9 * i));
          Mix_PlayChannel(i, chunks[static_cast<size_t>(i)], -1);
        }
      },
      [] { Mix_HaltChannel(-1); });
  const Stats gui = Summarise(latency), thread = Summarise(threadLatency);
  std::printf("result latency_gui %.3f %.3f %.3f\n", gui.p50, gui.p99, gui.max);
  std::printf("result latency_thread %.3f %.3f %.3f\n", thread.p50, thread.p99, thread.max);
  std::printf("result cpu %.3f\n", cpu.mix);
  std::printf("result idle_cpu %.3f\n", cpu.idle);
  for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return 0;
}

// The child's "result <name> <numbers...>" lines; a line whose first word is not a number keeps its text under
// the name in texts.
std::map<std::string, std::vector<double>> RunChild(const std::string& self, const std::string& kind, int triggers,
                                                    double seconds, const std::string& folder,
                                                    std::map<std::string, std::string>* texts = nullptr) {
  const std::string command = "'" + self + "' --child " + kind + " --triggers " + std::to_string(triggers) +
                              " --seconds " + std::to_string(seconds) + " --folder '" + folder + "'";
  std::map<std::string, std::vector<double>> results;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return results;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream in(line);
    std::string word, name;
    in >> word >> name;
    if (word != "result") continue;
    double value = 0;
    while (in >> value) results[name].push_back(value);
    if (results[name].empty() && texts != nullptr) {
      in.clear();
      std::string rest;
      std::getline(in, rest);
      (*texts)[name] = rest.substr(rest.find_first_not_of(' ') == std::string::npos ? 0 : rest.find_first_not_of(' '));
    }
  }
  pclose(pipe);
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  int triggers = 2000;
  double seconds = 20.0;
  std::string child, folder;
  bool device = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--triggers" && i + 1 < argc) triggers = std::stoi(argv[++i]);
    else if (arg == "--seconds" && i + 1 < argc) seconds = std::stod(argv[++i]);
    else if (arg == "--child" && i + 1 < argc) child = argv[++i];
    else if (arg == "--folder" && i + 1 < argc) folder = argv[++i];
    else if (arg == "--device") device = true;
  }
  if (!child.empty()) {
    std::vector<std::string> files;
    for (int i = 0; i < 16; ++i) files.push_back(folder + "/effect" + std::to_string(i) + ".wav");
    if (child == "routed") return RunRouted(argc, argv, triggers, files);
    return child == "engine" ? RunEngine(argc, argv, triggers, seconds, files) : RunBare(triggers, seconds, files);
  }

  if (!device) setenv("SDL_AUDIODRIVER", "dummy", 1);
  QCoreApplication application(argc, argv);  // the private daemon's process
  QTemporaryDir temporary;
  const std::string dir = temporary.path().toStdString();
  MakeFiles(dir);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  auto engine = RunChild(self, "engine", triggers, seconds, dir);
  auto bare = RunChild(self, "bare", triggers, seconds, dir);
  // The routed voice needs two devices: a private PulseAudio daemon with two null sinks.
  std::map<std::string, std::vector<double>> routed;
  std::string routedSkipped;
  {
    ridu::audio::testing::PrivatePulseServer server;
    if (server.Start({{"first", "RiduFirst"}, {"second", "RiduSecond"}}, routedSkipped)) {
      const std::string driver = getenv("SDL_AUDIODRIVER") != nullptr ? getenv("SDL_AUDIODRIVER") : "";
      setenv("PULSE_SERVER", server.Address().c_str(), 1);
      setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
      std::map<std::string, std::string> texts;
      routed = RunChild(self, "routed", std::max(20, triggers / 4), seconds, dir, &texts);
      if (texts.count("routed_skipped") != 0) routedSkipped = texts["routed_skipped"];
      if (driver.empty()) {
        unsetenv("SDL_AUDIODRIVER");
      } else {
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
      }
      unsetenv("PULSE_SERVER");
    }
  }
  auto get = [](std::map<std::string, std::vector<double>>& r, const char* name, size_t i) {
    return r[name].size() > i ? r[name][i] : -1.0;
  };
  auto ratio = [](double value, double baseline) { return baseline > 0 && value >= 0 ? value / baseline : -1.0; };
  std::printf("sfx_engine: %d triggers, %g s of mixing per run, driver %s\n\n", triggers, seconds,
              device ? "default device" : "dummy");
  std::printf("%-44s %10s %10s %10s   %10s %10s %10s   %9s\n", "", "engine p50", "p99", "max", "bare p50", "p99", "max",
              "p99 ratio");
  const struct {
    const char* name;
    const char* bareName;
    const char* label;
  } rows[] = {{"latency_gui", "latency_gui", "trigger to queue, GUI thread (ms)"},
              {"latency_thread", "latency_thread", "trigger to queue, cue thread (ms)"},
              {"latency_idle", "latency_gui", "the same from a sleeping mixer (ms)"}};
  for (const auto& row : rows) {
    std::printf("%-44s %10.3f %10.3f %10.3f   %10.3f %10.3f %10.3f   %9.2f\n", row.label, get(engine, row.name, 0),
                get(engine, row.name, 1), get(engine, row.name, 2), get(bare, row.bareName, 0), get(bare, row.bareName, 1),
                get(bare, row.bareName, 2), ratio(get(engine, row.name, 1), get(bare, row.bareName, 1)));
  }
  std::printf("%-44s %10.4f %10.4f %10.4f\n", "play call, file cached (ms)", get(engine, "call", 0), get(engine, "call", 1),
              get(engine, "call", 2));
  std::printf("%-44s %10.3f %21s %10.3f\n", "idle, nothing playing (% of a core)", get(engine, "idle_cpu", 0), "",
              get(bare, "idle_cpu", 0));
  std::printf("%-44s %10.3f %21s %10.3f\n", "mixing CPU, 16 looping effects (% of a core)", get(engine, "cpu", 0), "",
              get(bare, "cpu", 0));
  if (routed.count("latency_routed") != 0) {
    std::printf("%-44s %10.3f %10.3f %10.3f   %10s %10s %10s\n", "routed voice: trigger to second device (ms)",
                get(routed, "latency_routed", 0), get(routed, "latency_routed", 1), get(routed, "latency_routed", 2), "", "", "");
    std::printf("%-44s %10.3f %10.3f %10.3f\n", "  same run, main voice: trigger to queue (ms)", get(routed, "latency_main", 0),
                get(routed, "latency_main", 1), get(routed, "latency_main", 2));
  } else {
    std::printf("routed voice: not measured (%s)\n",
                routedSkipped.empty() ? "the routed run printed nothing" : routedSkipped.c_str());
  }
  std::printf("\n");
  std::printf("figure sfx_trigger_gui_p99_ms %.3f %.3f\n", get(engine, "latency_gui", 1), get(bare, "latency_gui", 1));
  std::printf("figure sfx_trigger_thread_p99_ms %.3f %.3f\n", get(engine, "latency_thread", 1), get(bare, "latency_thread", 1));
  std::printf("figure sfx_trigger_idle_p99_ms %.3f %.3f\n", get(engine, "latency_idle", 1), get(bare, "latency_gui", 1));
  std::printf("figure sfx_play_call_p99_ms %.4f\n", get(engine, "call", 1));
  std::printf("figure sfx_idle_cpu_percent %.3f %.3f\n", get(engine, "idle_cpu", 0), get(bare, "idle_cpu", 0));
  std::printf("figure sfx_mix_cpu_percent %.3f %.3f\n", get(engine, "cpu", 0), get(bare, "cpu", 0));
  if (routed.count("latency_routed") != 0) {
    std::printf("figure sfx_trigger_routed_p99_ms %.3f %.3f\n", get(routed, "latency_routed", 1), get(routed, "latency_main", 1));
  }
  return 0;
}

// Two real output streams: a private PulseAudio daemon with two null sinks ("RiduStage", the default, and
// "RiduLobby"), the engine on SDL's PulseAudio driver, and what each sink plays recorded through SDL's capture.
// A voice routed to the lobby lands only there, at its level, a few periods after a voice started with it on
// the main output; a route to the default sink is the main output. A routed sink removed while a loop plays on
// it: its path plays on the main output until the sink is back. Skipped, with the reason, where no private
// daemon can start.
//
// The recordings start first, and the engine only once both keep step with the clock: a null sink that no
// client asks for a short latency renders ahead in blocks of two seconds, and a stream that joins it then waits
// up to the end of that block before it plays (the lobby's stream, opened after the main one, lost its whole
// voice that way whenever it joined early in a block). Once a recording keeps step, its sink renders in short
// blocks and the engine's streams play as soon as they open.

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <vector>

#include "effekto/internal/engine.h"
#include "effekto/sdl_mixer_backend.h"
#include "effekto/sdl_output_devices.h"
#include "effekto/sfx_player_controller.h"
#include "effekto/sfx_player_interface.h"
#include "private_pulse_server.h"
#include "stderr_capture.h"

using ridu::audio::FixedSfxRepository;
using ridu::audio::SdlMixerBackend;
using ridu::audio::SfxPlayerController;
using ridu::audio::sfx::SfxDto;
using ridu::audio::testing::PrivatePulseServer;
using ridu::audio::testing::StderrCapture;

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = 512;
constexpr double kAmplitude = 0.5;
constexpr double kPeriodMs = 1000.0 * kPeriod / kRate;

void WriteSine(const std::string& path, double seconds) {
  const int frames = static_cast<int>(seconds * kRate);
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    samples[static_cast<size_t>(i)] =
        static_cast<int16_t>(std::lround(kAmplitude * 32767.0 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + frames * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(static_cast<uint32_t>(frames * 2));
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

// What one sink plays, recorded through SDL's capture on its own audio thread: the frames, and for each
// callback the steady-clock time it came and how many frames had come with it.
class MonitorRecording {
 public:
  bool Open(const std::string& source) {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kPeriod;
    want.callback = &MonitorRecording::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(source.c_str(), 1, &want, nullptr, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    return device_ != 0;
  }
  void Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  ~MonitorRecording() { Close(); }

  // True once the recording keeps step with the clock: a tenth of a second after its first frames, and since
  // them no more frames than that time holds, give or take two periods. A sink that renders a long block ahead
  // hands its monitor the whole block at once.
  bool KeepsStep() const {
    std::lock_guard lock(mutex_);
    if (arrivals_.empty()) return false;
    const auto& [first, firstFrames] = arrivals_.front();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    return seconds >= 0.1 && static_cast<double>(samples_.size() / 2 - firstFrames) <= seconds * kRate + 2 * kPeriod;
  }

  float Peak() const {
    std::lock_guard lock(mutex_);
    float peak = 0.0f;
    for (float sample : samples_) peak = std::max(peak, std::fabs(sample));
    return peak;
  }
  // From the first to the last loud frame.
  double SpanSeconds() const {
    long first = -1, last = -1;
    for (size_t frame = 0; 2 * frame + 1 < samples_.size(); ++frame) {
      if (std::fabs(samples_[2 * frame]) > 0.01f || std::fabs(samples_[2 * frame + 1]) > 0.01f) {
        if (first < 0) first = static_cast<long>(frame);
        last = static_cast<long>(frame);
      }
    }
    return first < 0 ? 0.0 : static_cast<double>(last - first + 1) / kRate;
  }
  double SoundingSeconds() const {
    size_t frames = 0;
    for (size_t i = 0; i + 1 < samples_.size(); i += 2) frames += std::fabs(samples_[i]) > 0.01f || std::fabs(samples_[i + 1]) > 0.01f;
    return static_cast<double>(frames) / kRate;
  }
  // When the first loud frame was captured, on the steady clock, in ms; negative when none was.
  double OnsetMs() const {
    for (size_t frame = 0; 2 * frame < samples_.size(); ++frame) {
      if (std::fabs(samples_[2 * frame]) <= 0.01f) continue;
      for (const auto& [at, total] : arrivals_) {
        if (total > frame) {
          const double ms = std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
          return ms - 1000.0 * static_cast<double>(total - frame) / kRate;
        }
      }
    }
    return -1.0;
  }

 private:
  static void Callback(void* data, Uint8* stream, int bytes) {
    auto* self = static_cast<MonitorRecording*>(data);
    const auto* frames = reinterpret_cast<const float*>(stream);
    std::lock_guard lock(self->mutex_);
    self->samples_.insert(self->samples_.end(), frames, frames + bytes / sizeof(float));
    self->arrivals_.emplace_back(std::chrono::steady_clock::now(), self->samples_.size() / 2);
  }

  SDL_AudioDeviceID device_ = 0;
  mutable std::mutex mutex_;
  std::vector<float> samples_;
  std::vector<std::pair<std::chrono::steady_clock::time_point, size_t>> arrivals_;
};

// SDL's audio started for the recordings on the private daemon, before the engine starts it too (SDL counts the
// starts), and quit again at the end of the test; skipReason says why the test cannot run, or is empty.
struct SdlAudioOnDaemon {
  SdlAudioOnDaemon() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      skipReason = std::string("SDL's audio did not start on the private daemon (") + SDL_GetError() +
                   "); the test is skipped.";
      return;
    }
    started = true;
    if (SDL_GetCurrentAudioDriver() == nullptr || std::string(SDL_GetCurrentAudioDriver()) != "pulseaudio") {
      skipReason = "SDL did not open its PulseAudio driver; the test is skipped.";
    }
  }
  ~SdlAudioOnDaemon() {
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudioOnDaemon(const SdlAudioOnDaemon&) = delete;
  SdlAudioOnDaemon& operator=(const SdlAudioOnDaemon&) = delete;

  std::string skipReason;
  bool started = false;
};

}  // namespace

class TestPulseDevices : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void aRoutedVoiceLandsOnlyOnItsDevice();
  void aLostDevicesPathPlaysOnTheMainOutputUntilItIsBack();

 private:
  PrivatePulseServer server_;
};

void TestPulseDevices::initTestCase() {
  std::string reason;
  if (!server_.Start({{"stage", "RiduStage"}, {"lobby", "RiduLobby"}}, reason)) {
    QSKIP(qPrintable(QString::fromStdString("No private PulseAudio daemon could be started (" + reason +
                                            "); the test of two output streams is skipped.")));
  }
  qputenv("PULSE_SERVER", QByteArray::fromStdString(server_.Address()));
  qputenv("SDL_AUDIODRIVER", "pulseaudio");
}

void TestPulseDevices::aRoutedVoiceLandsOnlyOnItsDevice() {
  QTemporaryDir folder;
  const std::string effect = folder.filePath("sine.wav").toStdString();
  WriteSine(effect, 0.5);
  const SdlAudioOnDaemon audio;
  if (!audio.skipReason.empty()) QSKIP(audio.skipReason.c_str());
  MonitorRecording stage, lobby;
  QVERIFY2(stage.Open("RiduStageRecording"), SDL_GetError());
  QVERIFY2(lobby.Open("RiduLobbyRecording"), SDL_GetError());
  // Both sinks render in short blocks from here on (see above).
  QTRY_VERIFY_WITH_TIMEOUT(stage.KeepsStep() && lobby.KeepsStep(), 10000);

  auto backend = std::make_unique<SdlMixerBackend>();
  SdlMixerBackend* sdl = backend.get();
  SfxPlayerController owner(
      std::move(backend),
      std::make_unique<FixedSfxRepository>(std::vector<SfxDto>{
          SfxDto::builder().eventId("main").effectPath(effect).volume(0.5f).build(),
          SfxDto::builder().eventId("lobby").effectPath(effect).volume(1.0f).outputPath("path-lobby").build(),
          SfxDto::builder().eventId("stage").effectPath(effect).volume(0.5f).outputPath("path-stage").build()}));
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  engine->WaitForLoads();
  if (sdl->DriverName() != "pulseaudio") QSKIP("SDL did not open its PulseAudio driver; the test is skipped.");

  SfxPlayerController handle;
  handle.SetOutputPathDevice("path-lobby", "RiduLobby");
  handle.SetOutputPathDevice("path-stage", "RiduStage");
  // The default sink is the main output: only the lobby is a second stream.
  QCOMPARE(SdlMixerBackend::OpenSecondaryDevices(), size_t{1});
  QTest::qWait(300);
  QTRY_VERIFY_WITH_TIMEOUT(SdlMixerBackend::IsAsleep(), 10000);

  QSignalSpy mainEnded(*handle.GetPlayer("main"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QSignalSpy lobbyEnded(*handle.GetPlayer("lobby"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(handle.play("lobby") != 0);
  QVERIFY(handle.play("main") != 0);
  QTRY_VERIFY_WITH_TIMEOUT(mainEnded.count() == 1 && lobbyEnded.count() == 1, 10000);
  QTest::qWait(500);  // the ring's and the streams' last frames reach the monitors
  // Both quiet again: the main mixer sleeps once the carried voice is done too.
  QTRY_VERIFY_WITH_TIMEOUT(SdlMixerBackend::IsAsleep(), 10000);
  stage.Close();
  lobby.Close();

  // Each sink holds one voice at its own level: a voice on the wrong sink would add to the other's level.
  QVERIFY2(std::fabs(stage.Peak() - 0.5 * kAmplitude) < 0.02, std::to_string(stage.Peak()).c_str());
  QVERIFY2(std::fabs(lobby.Peak() - kAmplitude) < 0.02, std::to_string(lobby.Peak()).c_str());
  QVERIFY2(std::fabs(stage.SoundingSeconds() - 0.5) < 0.05, std::to_string(stage.SoundingSeconds()).c_str());
  QVERIFY2(std::fabs(lobby.SoundingSeconds() - 0.5) < 0.05, std::to_string(lobby.SoundingSeconds()).c_str());
  // Each in one piece: the last period of a voice is not held back while the mixer sleeps (it would come a nap
  // of up to two seconds late). On a machine whose every core is busy the sound server's streams run short now
  // and then and stretch a voice by gaps of silence; the bound leaves room for those.
  QVERIFY2(stage.SpanSeconds() > 0.45 && stage.SpanSeconds() < 0.85, std::to_string(stage.SpanSeconds()).c_str());
  QVERIFY2(lobby.SpanSeconds() > 0.45 && lobby.SpanSeconds() < 0.85, std::to_string(lobby.SpanSeconds()).c_str());
  // The carry only delays: the lobby's voice starts at most a few periods before the stage's (it is triggered
  // first, the main mixer wakes from sleep for the stage's, and the two captures keep their own timing, which a
  // busy machine skews by a period or two) and within twelve periods after it (the ring holds at most four, the
  // streams buffer some).
  const double lag = lobby.OnsetMs() - stage.OnsetMs();
  qInfo("The routed voice followed the main one by %.1f ms.", lag);
  QVERIFY2(stage.OnsetMs() > 0 && lobby.OnsetMs() > 0, std::to_string(lag).c_str());
  QVERIFY2(lag > -5 * kPeriodMs && lag < 12 * kPeriodMs, std::to_string(lag).c_str());
}

// A foyer sink that a path is routed to goes away while a bed loops on it (its module unloaded): SDL says so,
// the device is closed with one line, the bed goes on on the main output, and a later cue on the path sounds
// there. When the sink is back, the device opens again, with one line. Every wait is generous: SDL's and the
// daemon's threads decide when, not the test.
void TestPulseDevices::aLostDevicesPathPlaysOnTheMainOutputUntilItIsBack() {
  QTemporaryDir folder;
  const std::string effect = folder.filePath("sine.wav").toStdString();
  WriteSine(effect, 0.5);
  std::string reason;
  int foyer = server_.AddSink("RiduFoyer", "RiduFoyer", reason);
  if (foyer < 0) QSKIP(qPrintable(QString::fromStdString("No sink could be added (" + reason + "); the test is skipped.")));
  const SdlAudioOnDaemon audio;
  if (!audio.skipReason.empty()) QSKIP(audio.skipReason.c_str());
  MonitorRecording stage;
  QVERIFY2(stage.Open("RiduStageRecording"), SDL_GetError());
  QTRY_VERIFY_WITH_TIMEOUT(stage.KeepsStep(), 10000);

  auto backend = std::make_unique<SdlMixerBackend>();
  SdlMixerBackend* sdl = backend.get();
  SfxPlayerController owner(
      std::move(backend),
      std::make_unique<FixedSfxRepository>(std::vector<SfxDto>{
          SfxDto::builder().eventId("bed").effectPath(effect).volume(0.5f).repeats(-1).outputPath("path-foyer").build(),
          SfxDto::builder().eventId("cue").effectPath(effect).volume(1.0f).outputPath("path-foyer").build()}));
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  engine->WaitForLoads();
  if (sdl->DriverName() != "pulseaudio") QSKIP("SDL did not open its PulseAudio driver; the test is skipped.");
  SfxPlayerController handle;
  handle.SetOutputPathDevice("path-foyer", "RiduFoyer");
  QCOMPARE(SdlMixerBackend::OpenSecondaryDevices(), size_t{1});

  StderrCapture errors;
  QSignalSpy bedEnded(*handle.GetPlayer("bed"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(handle.play("bed") != 0);
  QTest::qWait(500);
  QVERIFY2(stage.Peak() < 0.01f, std::to_string(stage.Peak()).c_str());  // on the foyer only

  QVERIFY2(server_.RemoveModule(foyer, reason), reason.c_str());
  QTRY_COMPARE_WITH_TIMEOUT(SdlMixerBackend::OpenSecondaryDevices(), size_t{0}, 30000);
  // The bed, still looping, now at its level on the main output.
  QTRY_VERIFY_WITH_TIMEOUT(stage.Peak() > 0.2f, 30000);
  QCOMPARE(bedEnded.count(), 0);
  handle.stop("bed");
  QTRY_COMPARE_WITH_TIMEOUT(bedEnded.count(), 1, 30000);
  QSignalSpy cueEnded(*handle.GetPlayer("cue"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(handle.play("cue") != 0);
  QTRY_COMPARE_WITH_TIMEOUT(cueEnded.count(), 1, 30000);
  // Louder than the bed: the cue reached the main output.
  QTRY_VERIFY_WITH_TIMEOUT(stage.Peak() > 0.45f, 30000);

  foyer = server_.AddSink("RiduFoyer", "RiduFoyer", reason);
  QVERIFY2(foyer >= 0, reason.c_str());
  // The device is opened again on SDL's device-added event, and at the next refresh at the latest: on a machine
  // whose every core is busy SDL's hot-plug thread may see the sink late, so the refresh settles it.
  QTest::qWaitFor([] { return SdlMixerBackend::OpenSecondaryDevices() == 1; }, 10000);
  for (int refresh = 0; refresh < 15 && SdlMixerBackend::OpenSecondaryDevices() == 0; ++refresh) {
    engine->Refresh();
    QTest::qWaitFor([] { return SdlMixerBackend::OpenSecondaryDevices() == 1; }, 2000);
  }
  QCOMPARE(SdlMixerBackend::OpenSecondaryDevices(), size_t{1});
  stage.Close();
  QCOMPARE(errors.LinesWith("RiduFoyer"),
           (std::vector<std::string>{
               "Sound effects: the device \"RiduFoyer\" went away; its output paths play on the main device.",
               "Sound effects: the device \"RiduFoyer\" is back; its output paths play there again."}));
}

QTEST_GUILESS_MAIN(TestPulseDevices)
#include "tst_pulse_devices.moc"

// SDL2_mixer under the engine, on SDL's disk driver (what it mixes lands in a file that the test reads) and
// on its dummy driver (silent, real time). A generated 0.5 s sine is the effect.

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "effekto/internal/engine.h"
#include "effekto/sdl_mixer_backend.h"
#include "effekto/sdl_output_devices.h"
#include "effekto/sfx_player_controller.h"
#include "effekto/sfx_player_interface.h"

using ridu::audio::FixedSfxRepository;
using ridu::audio::SdlMixerBackend;
using ridu::audio::SfxPlayerController;
using ridu::audio::sfx::SfxDto;

namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 0.5;

void WriteSine(const std::string& path, double seconds, int rate) {
  const int frames = static_cast<int>(seconds * rate);
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(kAmplitude * 32767.0 * std::sin(2 * M_PI * 1000.0 * i / rate)));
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
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * 2));
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(static_cast<uint32_t>(frames * 2));
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

// What the disk driver wrote: float stereo frames.
struct Capture {
  std::vector<float> left, right;
  // The first and last frame louder than a whisper; -1 when none.
  std::pair<int, int> Span() const {
    int first = -1, last = -1;
    for (size_t i = 0; i < left.size(); ++i) {
      if (std::fabs(left[i]) > 1e-3f || std::fabs(right[i]) > 1e-3f) {
        if (first < 0) first = static_cast<int>(i);
        last = static_cast<int>(i);
      }
    }
    return {first, last};
  }
  double Seconds() const {
    const auto [first, last] = Span();
    return first < 0 ? 0.0 : static_cast<double>(last - first + 1) / kRate;
  }
  static float Peak(const std::vector<float>& channel) {
    float peak = 0.0f;
    for (float sample : channel) peak = std::max(peak, std::fabs(sample));
    return peak;
  }
};

Capture ReadCapture(const std::string& path) {
  Capture capture;
  std::ifstream raw(path, std::ios::binary);
  float frame[2];
  while (raw.read(reinterpret_cast<char*>(frame), sizeof frame)) {
    capture.left.push_back(frame[0]);
    capture.right.push_back(frame[1]);
  }
  return capture;
}

// An engine on SDL's disk driver writing to a file of the temporary folder.
struct DiskRig {
  QTemporaryDir folder;
  std::string effect = folder.filePath("sine.wav").toStdString();
  std::string output = folder.filePath("mixed.raw").toStdString();
  FixedSfxRepository* repository = nullptr;
  std::unique_ptr<SfxPlayerController> owner;

  explicit DiskRig(std::vector<SfxDto> entries) {
    WriteSine(effect, 0.5, kRate);
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(output));
    for (SfxDto& dto : entries) dto = SfxDto::builder()
                                         .eventId(dto.eventId())
                                         .effectPath(effect)
                                         .volume(dto.volume())
                                         .pan(dto.pan())
                                         .repeats(dto.repeats())
                                         .fadeOut(dto.fadeOut())
                                         .outputPath(dto.outputPath())
                                         .build();
    auto fixed = std::make_unique<FixedSfxRepository>(std::move(entries));
    repository = fixed.get();
    owner = std::make_unique<SfxPlayerController>(std::make_unique<SdlMixerBackend>(), std::move(fixed));
    ridu::audio::internal::Engine::Current()->Refresh();
    ridu::audio::internal::Engine::Current()->WaitForLoads();
  }
  ridu::audio::SfxPlayerInterface* Player(const std::string& id) { return *SfxPlayerController().GetPlayer(id); }
  Capture Finish() {
    QTest::qWait(150);  // the tail of the last period
    owner.reset();
    return ReadCapture(output);
  }
};

SfxDto Entry(const std::string& id, float gain, float pan, int repeats = 0, uint16_t fadeOut = 0) {
  return SfxDto::builder().eventId(id).volume(gain).pan(pan).repeats(repeats).fadeOut(fadeOut).build();
}

}  // namespace

class TestSdlBackend : public QObject {
  Q_OBJECT

 private slots:
  void effectPlaysOutAtItsLevelAndEndsOnTheGuiThread_data();
  void effectPlaysOutAtItsLevelAndEndsOnTheGuiThread();
  void loopRunsUntilStoppedAndFadesOut();
  void withoutADeviceEffectsAreSilentButStillEnd();
  void aVoiceRoutedToASecondDeviceIsCarriedThere();
};

void TestSdlBackend::effectPlaysOutAtItsLevelAndEndsOnTheGuiThread_data() {
  QTest::addColumn<float>("gain");
  QTest::addColumn<float>("pan");
  QTest::addColumn<double>("left");
  QTest::addColumn<double>("right");
  QTest::newRow("unity, centre") << 1.0f << 0.5f << kAmplitude << kAmplitude;
  QTest::newRow("-6 dB") << 0.5011872f << 0.5f << kAmplitude * 0.5011872 << kAmplitude * 0.5011872;
  QTest::newRow("pan 0.1") << 1.0f << 0.1f << kAmplitude << kAmplitude * 0.2;
  QTest::newRow("pan 0.75, gain 1.5") << 1.5f << 0.75f << kAmplitude * 1.5 * 0.5 << kAmplitude * 1.5;
}

void TestSdlBackend::effectPlaysOutAtItsLevelAndEndsOnTheGuiThread() {
  QFETCH(float, gain);
  QFETCH(float, pan);
  QFETCH(double, left);
  QFETCH(double, right);
  DiskRig rig({Entry("sfx.1", gain, pan)});
  ridu::audio::SfxPlayerInterface* player = rig.Player("sfx.1");
  QSignalSpy finished(player, &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  QVERIFY(finished.wait(5000));
  QCOMPARE(finished.at(0).at(0).toString(), QString("sfx.1"));
  const Capture capture = rig.Finish();
  QVERIFY2(std::fabs(capture.Seconds() - 0.5) < 0.01, std::to_string(capture.Seconds()).c_str());
  QVERIFY2(std::fabs(Capture::Peak(capture.left) - left) < 0.01, std::to_string(Capture::Peak(capture.left)).c_str());
  QVERIFY2(std::fabs(Capture::Peak(capture.right) - right) < 0.01, std::to_string(Capture::Peak(capture.right)).c_str());
}

void TestSdlBackend::loopRunsUntilStoppedAndFadesOut() {
  DiskRig rig({Entry("sfx.1", 1.0f, 0.5f, -1, 100)});
  QSignalSpy finished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  QTest::qWait(1200);
  QCOMPARE(finished.count(), 0);
  SfxPlayerController().stop("sfx.1");
  QVERIFY(finished.wait(5000));
  const Capture capture = rig.Finish();
  // Two passes and more, then a 100 ms fade: far longer than one pass, and the last samples are quiet.
  QVERIFY2(capture.Seconds() > 1.1 && capture.Seconds() < 2.0, std::to_string(capture.Seconds()).c_str());
  const auto [first, last] = capture.Span();
  const std::vector<float> tail(capture.left.begin() + last - 480, capture.left.begin() + last);
  QVERIFY(Capture::Peak(tail) < 0.15 * kAmplitude);
}

void TestSdlBackend::withoutADeviceEffectsAreSilentButStillEnd() {
  QTemporaryDir folder;
  const std::string effect = folder.filePath("sine.wav").toStdString();
  WriteSine(effect, 0.3, 44100);
  qputenv("SDL_AUDIODRIVER", "no-such-driver");
  // Standard error into a file while the engine opens.
  const std::string errPath = folder.filePath("stderr.txt").toStdString();
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* errFile = std::fopen(errPath.c_str(), "w");
  dup2(fileno(errFile), 2);
  auto backend = std::make_unique<SdlMixerBackend>();
  SdlMixerBackend* sdl = backend.get();
  SfxPlayerController owner(std::move(backend),
                            std::make_unique<FixedSfxRepository>(std::vector<SfxDto>{
                                SfxDto::builder().eventId("sfx.1").effectPath(effect).build()}));
  ridu::audio::internal::Engine::Current()->Refresh();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(errFile);
  std::ifstream in(errPath);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  QCOMPARE(lines.size(), size_t{1});
  QVERIFY2(lines[0].starts_with("No audio output device (") && lines[0].ends_with("); sound effects are silent."),
           lines[0].c_str());
  QVERIFY(sdl->IsSilent());
  QCOMPARE(QString::fromStdString(sdl->DriverName()), QString("dummy"));

  ridu::audio::internal::Engine::Current()->WaitForLoads();
  QSignalSpy finished(*SfxPlayerController().GetPlayer("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  QVERIFY(finished.wait(5000));
}

void TestSdlBackend::aVoiceRoutedToASecondDeviceIsCarriedThere() {
  // The disk driver reads its file name when a device opens: the main device writes mixed.raw, the second,
  // opened after the name changed, a file of its own.
  const SfxDto routed = SfxDto::builder().eventId("sfx.1").volume(1.0f).pan(0.5f).outputPath("path-lobby").build();
  DiskRig rig({routed, Entry("sfx.2", 1.0f, 0.5f)});
  const std::string second = rig.folder.filePath("lobby.raw").toStdString();
  qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(second));
  const std::vector<ridu::audio::AudioDevice> devices = ridu::audio::SdlOutputDevices();
  QVERIFY(!devices.empty());
  SfxPlayerController handle;
  handle.SetOutputPathDevice("path-lobby", devices.front().id);
  QCOMPARE(SdlMixerBackend::OpenSecondaryDevices(), size_t{1});
  QSignalSpy finished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(handle.play("sfx.1") != 0);
  QVERIFY(finished.wait(5000));
  QTest::qWait(200);  // the ring's last frames reach the second device
  handle.RemoveOutputPath("path-lobby");
  QCOMPARE(SdlMixerBackend::OpenSecondaryDevices(), size_t{0});
  const Capture onMain = rig.Finish();
  const Capture onSecond = ReadCapture(second);
  QVERIFY2(Capture::Peak(onMain.left) < 1e-3f, std::to_string(Capture::Peak(onMain.left)).c_str());
  // Under load the ring may run dry (silence inside the sound) or drop frames; the sound still gets there whole.
  QVERIFY2(onSecond.Seconds() > 0.4 && onSecond.Seconds() < 1.5, std::to_string(onSecond.Seconds()).c_str());
  QVERIFY2(std::fabs(Capture::Peak(onSecond.left) - kAmplitude) < 0.01, std::to_string(Capture::Peak(onSecond.left)).c_str());
  QVERIFY2(std::fabs(Capture::Peak(onSecond.right) - kAmplitude) < 0.01, std::to_string(Capture::Peak(onSecond.right)).c_str());
}

QTEST_GUILESS_MAIN(TestSdlBackend)
#include "tst_sdl_backend.moc"

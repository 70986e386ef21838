// SDL2_mixer under the engine, on SDL's disk driver (what it mixes lands in a file that the test reads) and
// on its dummy driver (silent, real time). A generated 0.5 s sine is the effect. The carry to a second device
// is tested with two real output streams in tst_pulse_devices.cpp.

#include <FLAC/stream_encoder.h>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "effekto/internal/engine.h"
#include "effekto/sdl_mixer_backend.h"
#include "effekto/sdl_output_devices.h"
#include "effekto/sfx_player_controller.h"
#include "effekto/sfx_manager.h"
#include "effekto/sfx_player_interface.h"
#include "stderr_capture.h"

using ridu::audio::FixedSfxRepository;
using ridu::audio::SdlMixerBackend;
using ridu::audio::SfxPlayerController;
using ridu::audio::sfx::SfxDto;
using ridu::audio::testing::StderrCapture;

namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 0.5;

// A mono PCM WAV of bits 16 (a sine at amplitude) or 8 (a quiet tone).
void WriteSine(const std::string& path, double seconds, int rate, int bits = 16, double amplitude = kAmplitude) {
  const int frames = static_cast<int>(seconds * rate);
  const int bytesPerSample = bits / 8;
  std::vector<char> data(static_cast<size_t>(frames * bytesPerSample));
  for (int i = 0; i < frames; ++i) {
    const double value = amplitude * std::sin(2 * M_PI * 1000.0 * i / rate);
    if (bits == 16) {
      const auto sample = static_cast<int16_t>(std::lround(value * 32767.0));
      std::memcpy(&data[static_cast<size_t>(2 * i)], &sample, 2);
    } else {
      data[static_cast<size_t>(i)] = static_cast<char>(128 + std::lround(value * 20.0));
    }
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(static_cast<uint32_t>(36 + data.size()));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * bytesPerSample));
  u16(static_cast<uint16_t>(bytesPerSample));
  u16(static_cast<uint16_t>(bits));
  out.write("data", 4);
  u32(static_cast<uint32_t>(data.size()));
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A mono 16-bit WAV at kRate whose level tells the position: frame i of n holds 0.1 + 0.8 i / n.
void WriteRamp(const std::string& path, double seconds) {
  const int frames = static_cast<int>(seconds * kRate);
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround((0.1 + 0.8 * i / frames) * 32767.0));
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(static_cast<uint32_t>(36 + 2 * frames));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(2 * kRate);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(static_cast<uint32_t>(2 * frames));
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(2 * frames));
}

// A WAV of any header (little-endian fields as written) and `held` bytes of sound after it.
void WriteWavHeader(const std::string& path, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                    uint16_t blockAlign, uint32_t dataSize, size_t held) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(static_cast<uint32_t>(36 + held));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(tag);
  u16(channels);
  u32(rate);
  u32(rate * blockAlign);
  u16(blockAlign);
  u16(bits);
  out.write("data", 4);
  u32(dataSize);
  const std::vector<char> sound(held, 0x10);
  out.write(sound.data(), static_cast<std::streamsize>(held));
}

// An AIFF whose COMM chunk says `channels` (16 bits, 44.1 kHz), padded with sound to `size` bytes.
void WriteAiff(const std::string& path, uint16_t channels, size_t size) {
  std::vector<uint8_t> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18};
  out.insert(out.end(), {static_cast<uint8_t>(channels >> 8), static_cast<uint8_t>(channels)});
  const size_t held = size - 12 - 26 - 16;
  const uint32_t frames = static_cast<uint32_t>(held / 2);
  out.insert(out.end(), {static_cast<uint8_t>(frames >> 24), static_cast<uint8_t>(frames >> 16),
                         static_cast<uint8_t>(frames >> 8), static_cast<uint8_t>(frames), 0, 16});
  out.insert(out.end(), {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});  // 44,100
  const uint32_t ssnd = static_cast<uint32_t>(8 + held);
  out.insert(out.end(), {'S', 'S', 'N', 'D', static_cast<uint8_t>(ssnd >> 24), static_cast<uint8_t>(ssnd >> 16),
                         static_cast<uint8_t>(ssnd >> 8), static_cast<uint8_t>(ssnd), 0, 0, 0, 0, 0, 0, 0, 0});
  out.resize(size, 0x10);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// A 16-bit FLAC of a 1 kHz sine at `amplitude` (0: silence) through libFLAC's encoder, written as a streaming
// encoder writes it: without seeking back, so that its stream info says "length unknown" unless knownLength.
void WriteFlac(const std::string& path, int rate, int channels, double seconds, double amplitude, bool knownLength) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(encoder, static_cast<unsigned>(channels));
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, static_cast<unsigned>(rate));
  const auto frames = static_cast<uint64_t>(seconds * rate);
  FLAC__stream_encoder_set_total_samples_estimate(encoder, knownLength ? frames : 0);
  FILE* out = std::fopen(path.c_str(), "wb");
  const auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                        void* data) {
    return std::fwrite(buffer, 1, bytes, static_cast<FILE*>(data)) == bytes ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                            : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  };
  FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, out);
  constexpr uint64_t kBlock = 4096;
  std::vector<FLAC__int32> block(kBlock * static_cast<size_t>(channels), 0);
  for (uint64_t at = 0; at < frames; at += kBlock) {
    const uint64_t count = std::min(kBlock, frames - at);
    if (amplitude != 0.0) {
      for (uint64_t i = 0; i < count; ++i) {
        const auto value = static_cast<FLAC__int32>(
            std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(at + i) / rate)));
        for (int c = 0; c < channels; ++c) block[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = value;
      }
    }
    FLAC__stream_encoder_process_interleaved(encoder, block.data(), static_cast<unsigned>(count));
  }
  FLAC__stream_encoder_finish(encoder);
  FLAC__stream_encoder_delete(encoder);
  std::fclose(out);
}

// The backend alone, open on SDL's dummy driver (no engine): for what Load says of one file.
struct NullSink : ridu::audio::SfxFinishedSink {
  void ChannelFinished(int /*channel*/) noexcept override {}
  void DevicesChanged() noexcept override {}
};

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
  // Seconds of sound, wherever they lie: frames louder than a whisper, with the few quiet frames of a wave's
  // zero crossings (gaps under a quarter of a millisecond) counted in.
  double SoundingSeconds() const {
    constexpr size_t kCrossing = 12;
    size_t count = 0;
    size_t quiet = 0;
    bool sounding = false;
    for (size_t i = 0; i < left.size(); ++i) {
      if (std::fabs(left[i]) > 1e-3f || std::fabs(right[i]) > 1e-3f) {
        if (sounding && quiet < kCrossing) count += quiet;
        count += 1;
        quiet = 0;
        sounding = true;
      } else {
        ++quiet;
      }
    }
    return static_cast<double>(count) / kRate;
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

  explicit DiskRig(std::vector<SfxDto> entries, const std::function<void(const std::string&)>& write = {}) {
    if (write) {
      write(effect);
    } else {
      WriteSine(effect, 0.5, kRate);
    }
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
  void aRouteToTheMainDeviceIsTheMainDevice();
  void manyVoicesStayWithinFullScale();
  void theMixerSleepsWhileNothingSounds();
  void filesThatCannotBeEffectsAreRefusedWithoutBlocking();
  void aFileOverwrittenOnDiskPlaysItsNewSoundAfterARefresh();
  void aLateBedBeginsInsideItsLoop_data();
  void aLateBedBeginsInsideItsLoop();
  void hostileHeadersAreRefusedOneLineEachAndTheRestLoad();
  void aWavOfStreamingSizeLoadsWhatItHolds();
  void flacIsDecodedInBlocksUpToTheBound();
  void loadsDoNotWaitForTheSleepingMixer();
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
  // Twice full scale before the limiter: full scale after it.
  QTest::newRow("gain 4, limited") << 4.0f << 0.5f << 1.0 << 1.0;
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
  QVERIFY(finished.wait(60000));
  QCOMPARE(finished.at(0).at(0).toString(), QString("sfx.1"));
  const Capture capture = rig.Finish();
  QVERIFY2(std::fabs(capture.Seconds() - 0.5) < 0.01, std::to_string(capture.Seconds()).c_str());
  QVERIFY2(std::fabs(Capture::Peak(capture.left) - left) < 0.01, std::to_string(Capture::Peak(capture.left)).c_str());
  QVERIFY2(std::fabs(Capture::Peak(capture.right) - right) < 0.01, std::to_string(Capture::Peak(capture.right)).c_str());
  QVERIFY(Capture::Peak(capture.left) <= 1.0f && Capture::Peak(capture.right) <= 1.0f);
}

void TestSdlBackend::loopRunsUntilStoppedAndFadesOut() {
  DiskRig rig({Entry("sfx.1", 1.0f, 0.5f, -1, 100)});
  QSignalSpy finished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  // Two passes and more in what the device wrote: the driver writes in real time, so a loaded machine that
  // gives its thread less time only makes this take longer.
  QTRY_VERIFY_WITH_TIMEOUT(ReadCapture(rig.output).Seconds() > 1.2, 60000);
  QCOMPARE(finished.count(), 0);
  const double atStop = ReadCapture(rig.output).Seconds();
  QElapsedTimer stopping;
  stopping.start();
  SfxPlayerController().stop("sfx.1");
  QVERIFY(finished.wait(60000));
  const qint64 stopToEndMs = stopping.elapsed();
  const Capture capture = rig.Finish();
  // Then a 100 ms fade and what was mixed while the stop came: far longer than one pass, not much longer than
  // at the stop.
  QVERIFY2(capture.Seconds() > 1.2 && capture.Seconds() < atStop + 0.6,
           (std::to_string(capture.Seconds()) + " after " + std::to_string(atStop)).c_str());
  // The mixer steps its fades by the wall clock, once a period: when its thread was held up (a machine loaded
  // by a parallel test run), a step can span most of the fade and the tail says nothing. A stop that ended
  // within the fade and a period or so of delivery had its thread on time.
  if (stopToEndMs > 150) {
    qWarning("the stop took %lld ms to end: the mixer's thread was held up, the fade's tail is not checked",
             static_cast<long long>(stopToEndMs));
    return;
  }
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
  QVERIFY(finished.wait(60000));
}

// SDL's disk driver lists one device, the one the main output writes to. A path routed there plays on the
// main output: no second stream is opened (which would replace the main one's file), and what the main output
// played before stays.
void TestSdlBackend::aRouteToTheMainDeviceIsTheMainDevice() {
  const SfxDto routed = SfxDto::builder().eventId("sfx.1").volume(1.0f).pan(0.5f).outputPath("path-lobby").build();
  DiskRig rig({routed, Entry("sfx.2", 1.0f, 0.5f)});
  const std::vector<ridu::audio::AudioDevice> devices = ridu::audio::SdlOutputDevices();
  QCOMPARE(devices.size(), size_t{1});
  SfxPlayerController handle;
  QSignalSpy mainFinished(rig.Player("sfx.2"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(handle.play("sfx.2") != 0);
  QVERIFY(mainFinished.wait(60000));
  handle.SetOutputPathDevice("path-lobby", devices.front().id);
  QCOMPARE(ridu::audio::internal::Engine::Current()->RouteOf("path-lobby"), devices.front().id);
  QCOMPARE(SdlMixerBackend::OpenSecondaryDevices(), size_t{0});
  QSignalSpy routedFinished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(handle.play("sfx.1") != 0);
  QVERIFY(routedFinished.wait(60000));
  const Capture capture = rig.Finish();
  // Both voices, one after the other, in the main output's file.
  QVERIFY2(std::fabs(capture.SoundingSeconds() - 1.0) < 0.03, std::to_string(capture.SoundingSeconds()).c_str());
  QVERIFY2(std::fabs(Capture::Peak(capture.left) - kAmplitude) < 0.01, std::to_string(Capture::Peak(capture.left)).c_str());
}

// 64 voices of 0.05 (at most 3.2 summed) and 130 of 0.5 (at most 65; started at scattered phases of the sine,
// still several times full scale): never beyond full scale, and the loud sum reaches it.
void TestSdlBackend::manyVoicesStayWithinFullScale() {
  for (const auto& [voices, gain] : {std::pair{64, 0.1f}, std::pair{130, 1.0f}}) {
    DiskRig rig({Entry("sfx.1", gain, 0.5f)});
    QSignalSpy finished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
    for (int i = 0; i < voices; ++i) QVERIFY(SfxPlayerController().play("sfx.1") != 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), voices, 10000);
    const Capture capture = rig.Finish();
    QVERIFY2(Capture::Peak(capture.left) <= 1.0f, std::to_string(Capture::Peak(capture.left)).c_str());
    QVERIFY2(Capture::Peak(capture.right) <= 1.0f, std::to_string(Capture::Peak(capture.right)).c_str());
    if (voices == 130) QVERIFY2(Capture::Peak(capture.left) > 0.99f, std::to_string(Capture::Peak(capture.left)).c_str());
  }
}

// With nothing to play the main device's audio thread sleeps; a cue wakes it, plays whole, and it sleeps again.
void TestSdlBackend::theMixerSleepsWhileNothingSounds() {
  DiskRig rig({Entry("sfx.1", 1.0f, 0.5f, -1, 50)});
  QTRY_VERIFY_WITH_TIMEOUT(SdlMixerBackend::IsAsleep(), 10000);
  QSignalSpy finished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  QTRY_VERIFY_WITH_TIMEOUT(!SdlMixerBackend::IsAsleep(), 10000);
  // A looping voice keeps it awake, past the end of one pass in what the device wrote.
  QTRY_VERIFY_WITH_TIMEOUT(ReadCapture(rig.output).Seconds() > 0.6, 60000);
  QVERIFY(!SdlMixerBackend::IsAsleep());
  SfxPlayerController().stop("sfx.1");
  QVERIFY(finished.wait(60000));
  QTRY_VERIFY_WITH_TIMEOUT(SdlMixerBackend::IsAsleep(), 10000);
  const Capture capture = rig.Finish();
  QVERIFY2(capture.Seconds() > 0.6, std::to_string(capture.Seconds()).c_str());
  QVERIFY2(std::fabs(Capture::Peak(capture.left) - kAmplitude) < 0.01, std::to_string(Capture::Peak(capture.left)).c_str());
}

// A FIFO in the library (whose ordinary open would block the loader) and a WAV that would take more than the
// bound once decoded (31 minutes of 1 kHz 8-bit mono: 1.9 MB on disk, 714 MB decoded) are refused, each with
// one line naming it, without decoding the long one; the effect queued behind them loads.
void TestSdlBackend::filesThatCannotBeEffectsAreRefusedWithoutBlocking() {
  QTemporaryDir folder;
  const std::string fifo = folder.filePath("a_fifo.wav").toStdString();
  const std::string huge = folder.filePath("b_long.wav").toStdString();
  const std::string sine = folder.filePath("c_sine.wav").toStdString();
  QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
  WriteSine(huge, 31 * 60, 1000, 8);
  WriteSine(sine, 0.3, kRate);
  qputenv("SDL_AUDIODRIVER", "dummy");
  StderrCapture errors;
  SfxPlayerController owner(std::make_unique<SdlMixerBackend>(),
                            std::make_unique<FixedSfxRepository>(std::vector<SfxDto>{
                                SfxDto::builder().eventId("sfx.1").effectPath(fifo).build(),
                                SfxDto::builder().eventId("sfx.2").effectPath(huge).build(),
                                SfxDto::builder().eventId("sfx.3").effectPath(sine).build()}));
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  QTRY_VERIFY_WITH_TIMEOUT(engine->IsLoaded(sine), 30000);
  engine->WaitForLoads();
  QVERIFY(!engine->IsLoaded(fifo));
  QVERIFY(!engine->IsLoaded(huge));
  const std::vector<std::string> lines = errors.LinesWith("could not be loaded");
  QCOMPARE(lines.size(), size_t{2});
  QCOMPARE(lines[0], "Sound effect " + fifo + " could not be loaded: it is not a regular file");
  QVERIFY2(lines[1].starts_with("Sound effect " + huge + " could not be loaded: decoded it would take 714 MB, more than the 691 MB"),
           lines[1].c_str());
  // Judged from its header: the 714 MB were never allocated.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  QVERIFY2(usage.ru_maxrss < 500 * 1024, std::to_string(usage.ru_maxrss).c_str());
  QVERIFY(SfxPlayerController().play("sfx.3") != 0);
}

// The effect's file overwritten with a quieter sound of the same length (the same size): after a refresh the
// cue plays the new sound.
void TestSdlBackend::aFileOverwrittenOnDiskPlaysItsNewSoundAfterARefresh() {
  DiskRig rig({Entry("sfx.1", 1.0f, 0.5f)});
  QSignalSpy finished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  QVERIFY(finished.wait(60000));
  WriteSine(rig.effect, 0.5, kRate, 16, kAmplitude / 2);
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  engine->WaitForLoads();
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  QVERIFY(finished.wait(60000));
  const Capture capture = rig.Finish();
  const auto [first, last] = capture.Span();
  QVERIFY2(std::fabs(capture.SoundingSeconds() - 1.0) < 0.03, std::to_string(capture.SoundingSeconds()).c_str());
  // The first voice at the old level, the last at the new.
  const std::vector<float> before(capture.left.begin() + first, capture.left.begin() + first + kRate / 4);
  const std::vector<float> after(capture.left.begin() + last - kRate / 4, capture.left.begin() + last);
  QVERIFY2(std::fabs(Capture::Peak(before) - kAmplitude) < 0.01, std::to_string(Capture::Peak(before)).c_str());
  QVERIFY2(std::fabs(Capture::Peak(after) - kAmplitude / 2) < 0.01, std::to_string(Capture::Peak(after)).c_str());
}

void TestSdlBackend::aLateBedBeginsInsideItsLoop_data() {
  QTest::addColumn<int>("offsetMs");
  QTest::addColumn<int>("atFrame");  // of the 2 s bed's 96000
  QTest::newRow("1 s in") << 1000 << 48000;
  QTest::newRow("2.5 s in: half a second into the second pass") << 2500 << 24000;
}

// A looping bed on a player started with an offset: the first sample the device gets is the bed's frame at that
// offset (its level tells which), and the loop goes on to the file's end and wraps to its start.
void TestSdlBackend::aLateBedBeginsInsideItsLoop() {
  QFETCH(int, offsetMs);
  QFETCH(int, atFrame);
  constexpr int kBedFrames = 2 * kRate;
  const auto levelAt = [](int frame) { return 0.1 + 0.8 * frame / kBedFrames; };
  DiskRig rig({});
  const std::string bed = rig.folder.filePath("ramp.wav").toStdString();
  WriteRamp(bed, 2.0);
  ridu::audio::SfxManager manager("");
  const int id = manager.AddPlayer(
      SfxDto::builder().eventId("amb.1").effectPath(bed).type(ridu::audio::SfxType::Ambient).repeats(-1).build());
  ridu::audio::internal::Engine::Current()->WaitForLoads();
  manager.Play(id, offsetMs);
  QVERIFY(manager.IsPlaying(id));
  const int toWrap = kBedFrames - atFrame;
  QTRY_VERIFY_WITH_TIMEOUT(ReadCapture(rig.output).Seconds() > static_cast<double>(toWrap) / kRate + 0.2, 60000);
  manager.Stop(id, 0);
  const Capture capture = rig.Finish();
  const int first = capture.Span().first;
  QVERIFY(first >= 0);
  const auto near = [&](int frame, double level) {
    const float value = capture.left[static_cast<size_t>(first + frame)];
    return std::fabs(value - level) < 1e-4 && std::fabs(capture.right[static_cast<size_t>(first + frame)] - level) < 1e-4;
  };
  QVERIFY2(near(0, levelAt(atFrame)), std::to_string(capture.left[static_cast<size_t>(first)]).c_str());
  QVERIFY2(near(toWrap - 1, levelAt(kBedFrames - 1)), std::to_string(capture.left[static_cast<size_t>(first + toWrap - 1)]).c_str());
  QVERIFY2(near(toWrap, levelAt(0)), std::to_string(capture.left[static_cast<size_t>(first + toWrap)]).c_str());
}

// Headers that made SDL2_mixer divide by their channel count (0 channels in a PCM, float or mu-law WAV of 4 KB
// and in an AIFF of 454 bytes) are refused before SDL2_mixer sees them, one line each naming the file and why;
// so is an 11-byte ID3 tag that SDL2_mixer refuses without closing the file it was given (a leak the fuzz
// target found). The engine goes on and the good effect plays.
void TestSdlBackend::hostileHeadersAreRefusedOneLineEachAndTheRestLoad() {
  QTemporaryDir folder;
  const std::vector<std::string> hostile = {
      folder.filePath("a_pcm.wav").toStdString(), folder.filePath("b_float.wav").toStdString(),
      folder.filePath("c_mulaw.wav").toStdString(), folder.filePath("d_zero.aiff").toStdString()};
  WriteWavHeader(hostile[0], 1, 0, 44100, 16, 2, 4052, 4052);
  WriteWavHeader(hostile[1], 3, 0, 44100, 32, 4, 4052, 4052);
  WriteWavHeader(hostile[2], 7, 0, 8000, 8, 1, 4052, 4052);
  WriteAiff(hostile[3], 0, 454);
  const std::string sine = folder.filePath("e_sine.wav").toStdString();
  WriteSine(sine, 0.3, kRate);
  const std::string tag = folder.filePath("f_tag.mp3").toStdString();
  std::ofstream(tag, std::ios::binary).write("ID3W \0\0\1\0\31\0", 11);
  qputenv("SDL_AUDIODRIVER", "dummy");
  StderrCapture errors;
  std::vector<SfxDto> entries;
  for (size_t i = 0; i < hostile.size(); ++i) {
    entries.push_back(SfxDto::builder().eventId("sfx.hostile." + std::to_string(i)).effectPath(hostile[i]).build());
  }
  entries.push_back(SfxDto::builder().eventId("sfx.sine").effectPath(sine).build());
  entries.push_back(SfxDto::builder().eventId("sfx.tag").effectPath(tag).build());
  SfxPlayerController owner(std::make_unique<SdlMixerBackend>(), std::make_unique<FixedSfxRepository>(entries));
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  engine->WaitForLoads();
  std::vector<std::string> expected;
  for (const std::string& path : hostile) {
    expected.push_back("Sound effect " + path + " could not be loaded: its header says 0 channels (1 to 8 play)");
  }
  std::vector<std::string> lines = errors.LinesWith("could not be loaded");
  QCOMPARE(lines.size(), size_t{5});
  QVERIFY2(lines.back().starts_with("Sound effect " + tag + " could not be loaded: "), lines.back().c_str());
  lines.pop_back();
  QCOMPARE(lines, expected);
  QVERIFY(engine->IsLoaded(sine));
  QSignalSpy finished(*SfxPlayerController().GetPlayer("sfx.sine"), &ridu::audio::SfxPlayerInterface::sfxFinished);
  QVERIFY(SfxPlayerController().play("sfx.sine") != 0);
  QVERIFY(finished.wait(60000));
}

// A recorder writing to a pipe leaves the data size at 0xFFFFFFFF: the bound counts the 1.8 s the file holds,
// not the 17 GB the size says, and the file plays whole.
void TestSdlBackend::aWavOfStreamingSizeLoadsWhatItHolds() {
  QTemporaryDir folder;
  const std::string path = folder.filePath("streamed.wav").toStdString();
  WriteSine(path, 1.8, kRate);
  {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    const uint32_t streaming = 0xFFFFFFFF;
    file.seekp(40);
    file.write(reinterpret_cast<const char*>(&streaming), 4);
  }
  qputenv("SDL_AUDIODRIVER", "dummy");
  NullSink sink;
  SdlMixerBackend backend;
  backend.Open(sink);
  std::string error;
  std::shared_ptr<ridu::audio::SfxSample> sample = backend.Load(path, error);
  QVERIFY2(sample != nullptr, error.c_str());
  QCOMPARE(std::lround(sample->DurationMs()), 1800L);
  sample.reset();
}

// FLAC without a length in its header (as streaming encoders leave it) is decoded frame by frame and stopped
// at the bound: 45 minutes of silence in a file of about 55 KB never take more than the bound (here 16 MB)
// and a little. A short one plays whole at its level, with and without a length.
void TestSdlBackend::flacIsDecodedInBlocksUpToTheBound() {
  QTemporaryDir folder;
  const std::string silence = folder.filePath("silence.flac").toStdString();
  WriteFlac(silence, 8000, 1, 45 * 60, 0.0, false);
  QVERIFY2(QFileInfo(QString::fromStdString(silence)).size() < 100000,
           std::to_string(QFileInfo(QString::fromStdString(silence)).size()).c_str());
  qputenv("SDL_AUDIODRIVER", "dummy");
  {
    NullSink sink;
    SdlMixerBackend backend(16'000'000);
    backend.Open(sink);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::string error;
    QVERIFY(backend.Load(silence, error) == nullptr);
    QCOMPARE(error, std::string("decoded it would take more than the 16 MB (41 seconds of audio) an effect may take"));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Decoded whole it would take about 1 GB.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 200 * 1024, std::to_string(after.ru_maxrss - before.ru_maxrss).c_str());
  }
  for (const bool knownLength : {false, true}) {
    DiskRig rig({Entry("sfx.1", 1.0f, 0.5f)}, [&](const std::string& path) {
      WriteFlac(path, 44100, 2, 0.5, kAmplitude, knownLength);
    });
    QVERIFY(ridu::audio::internal::Engine::Current()->IsLoaded(rig.effect));
    QSignalSpy finished(rig.Player("sfx.1"), &ridu::audio::SfxPlayerInterface::sfxFinished);
    QVERIFY(SfxPlayerController().play("sfx.1") != 0);
    QVERIFY(finished.wait(60000));
    const Capture capture = rig.Finish();
    QVERIFY2(std::fabs(capture.Seconds() - 0.5) < 0.01, std::to_string(capture.Seconds()).c_str());
    QVERIFY2(std::fabs(Capture::Peak(capture.left) - kAmplitude) < 0.01, std::to_string(Capture::Peak(capture.left)).c_str());
    QVERIFY2(std::fabs(Capture::Peak(capture.right) - kAmplitude) < 0.01, std::to_string(Capture::Peak(capture.right)).c_str());
  }
}

// With the mixer asleep (its nap made a minute long here), an effect chosen now (48 KB) loads without waiting
// for the nap to end, and without waking the mixer; the preview played then sounds.
void TestSdlBackend::loadsDoNotWaitForTheSleepingMixer() {
  SdlMixerBackend::SetNap(std::chrono::minutes(1));
  struct NapBack {
    ~NapBack() { SdlMixerBackend::SetNap(std::chrono::seconds(2)); }
  } napBack;
  QTemporaryDir folder;
  const std::string first = folder.filePath("first.wav").toStdString();
  const std::string chosen = folder.filePath("chosen.wav").toStdString();
  WriteSine(first, 0.3, kRate);
  WriteSine(chosen, 0.5, kRate);  // 48 KB
  qputenv("SDL_AUDIODRIVER", "dummy");
  SfxPlayerController owner(std::make_unique<SdlMixerBackend>(),
                            std::make_unique<FixedSfxRepository>(std::vector<SfxDto>{
                                SfxDto::builder().eventId("sfx.1").effectPath(first).build()}));
  auto engine = ridu::audio::internal::Engine::Current();
  engine->Refresh();
  engine->WaitForLoads();
  QTRY_VERIFY_WITH_TIMEOUT(SdlMixerBackend::IsAsleep(), 10000);
  QElapsedTimer loading;
  loading.start();
  engine->RetainFile(chosen);
  // A load that took SDL's audio lock would wait here for the minute's nap.
  QTRY_VERIFY_WITH_TIMEOUT(engine->IsLoaded(chosen), 20000);
  qInfo("the 48 KB effect loaded %lld ms after it was chosen, the mixer asleep", static_cast<long long>(loading.elapsed()));
  QVERIFY(SdlMixerBackend::IsAsleep());
  const uint64_t preview = engine->StartVoice(SfxDto::builder().eventId("preview").effectPath(chosen).build(), 0);
  QVERIFY(preview != 0);
  QTRY_VERIFY_WITH_TIMEOUT(!engine->IsVoiceActive(preview), 20000);
  engine->ReleaseFile(chosen);
}

QTEST_GUILESS_MAIN(TestSdlBackend)
#include "tst_sdl_backend.moc"

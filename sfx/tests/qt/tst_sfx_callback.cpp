// The cue bridge over the engine's recording backend and a small library: cues, ambient players and their
// switching across songs, stops.

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "effekto/internal/engine.h"
#include "effekto/recording_backend.h"
#include "effekto/sfx_player_controller.h"
#include "gated_backend.h"
#include "ridu_core/ridu_event.h"
#include "sfx/sfx_callback_impl.h"
#include "stderr_capture.h"

using ridu::audio::RecordingBackend;
using ridu::audio::SfxPlayerController;
using ridu::audio::testing::GatedBackend;
using ridu::audio::testing::LoadGate;
using ridu::audio::testing::StderrCapture;

namespace {

struct Rig {
  QTemporaryDir folder;
  RecordingBackend* backend = nullptr;
  std::unique_ptr<SfxPlayerController> owner;
  std::string manifest;

  explicit Rig(std::unique_ptr<RecordingBackend> recording = nullptr) {
    if (!recording) recording = std::make_unique<RecordingBackend>();
    backend = recording.get();
    owner = std::make_unique<SfxPlayerController>(std::move(recording), nullptr);
    for (const char* name : {"knock.wav", "bell.wav", "rain.wav"}) std::ofstream(File(name)) << "RIFF";
    manifest = File("manifest.json");
    std::ofstream(manifest) << R"({"metadata":{},"sfx":[{"id":"knock","name":"Knock","file":"knock.wav"},
      {"id":"bell","name":"Bell","file":"bell.wav"}],"ambient":[{"id":"rain","name":"Rain","file":"rain.wav"}]})";
    // Opens the engine on the GUI thread, as the program's first refresh does.
    ridu::audio::internal::Engine::Current()->EnsureOpen();
  }
  std::string File(const std::string& name) const { return folder.filePath(QString::fromStdString(name)).toStdString(); }
  void Loaded() { ridu::audio::internal::Engine::Current()->WaitForLoads(); }
  std::vector<std::string> Calls(const char* prefix) const {
    std::vector<std::string> calls;
    for (const std::string& call : backend->Calls()) {
      if (call.rfind(prefix, 0) == 0) calls.push_back(call);
    }
    return calls;
  }
};

CL::SfxProperties Record(const std::string& effectId, const std::string& outputPath = {}, float volume = 1.0f,
                         int repeats = 0) {
  CL::SfxProperties properties;
  properties.effectId = effectId;
  properties.outputPath = outputPath;
  properties.volume = volume;
  properties.fadeOut = 300;
  properties.repeats = repeats;
  return properties;
}

}  // namespace

class TestSfxCallback : public QObject {
  Q_OBJECT

 private slots:
  void cueMakesItsPlayerAndPlaysAtEveryTrigger();
  void cueWithAnEffectOutsideTheLibraryIsSkipped();
  void ambientPlayerAddedTwiceIsOnePlayer();
  void ambientPlayersFollowTheirSongAndSpan();
  void stopsReachTheirKindOnly();
  void loopingCueFadesAtStopAndAtASongChangeOneShotsPlayOn();
  void bedWhoseFileIsStillLoadingStartsOnceItIsReady();
  void aLateBedJoinsWhereABedOnTimeWouldBe();
};

void TestSfxCallback::cueMakesItsPlayerAndPlaysAtEveryTrigger() {
  Rig rig;
  ridu::SfxCallbackImpl bridge(rig.manifest);
  CL::Sfx cue(1920, "cue.1", Record("bell", "", 0.5f));
  // The first trigger makes the player and queues its file, which the loader thread may or may not have
  // read by the time the trigger tries to sound.
  bridge.TriggerSfx(cue);
  rig.Loaded();
  const size_t before = rig.Calls("start").size();
  QVERIFY(before <= 1);
  bridge.TriggerSfx(cue);
  bridge.TriggerSfx(cue);
  QCOMPARE(rig.Calls("start").size(), before + 2);
  QVERIFY(QString::fromStdString(rig.Calls("start")[before]).contains("bell.wav gain 0.5 pan 0.5 loops 0"));
  CL::Sfx louder(1920, "cue.1", Record("bell", "", 2.0f));
  bridge.TriggerSfx(louder);
  QVERIFY(QString::fromStdString(rig.Calls("start")[before + 2]).contains("gain 2"));
  int players = 0;
  bridge.Manager().ForEachPlayer([&](int) { ++players; });
  QCOMPARE(players, 1);
}

void TestSfxCallback::cueWithAnEffectOutsideTheLibraryIsSkipped() {
  Rig rig;
  ridu::SfxCallbackImpl bridge(rig.manifest);
  CL::Sfx cue(0, "cue.9", Record("gong"));
  bridge.TriggerSfx(cue);
  bridge.TriggerSfx(cue);
  CL::SfxAmbient ambient(0, 100, "amb.9", Record("gong"));
  ridu::LockedText song;
  song.Write("1");
  bridge.AddAmbientPlayer(ambient, song);
  bridge.ProcessAmbientEvents(0, 10, "1");
  int players = 0;
  bridge.Manager().ForEachPlayer([&](int) { ++players; });
  QCOMPARE(players, 0);
  QVERIFY(rig.Calls("start").empty());
}

void TestSfxCallback::ambientPlayerAddedTwiceIsOnePlayer() {
  Rig rig;
  ridu::SfxCallbackImpl bridge(rig.manifest);
  CL::SfxAmbient rain(0, 7680, "amb.1", Record("rain", "lobby"));
  ridu::LockedText song;
  song.Write("3");
  bridge.AddAmbientPlayer(rain, song);
  bridge.AddAmbientPlayer(rain, song);
  int players = 0;
  bridge.Manager().ForEachPlayer([&](int) { ++players; });
  QCOMPARE(players, 1);
  rig.Loaded();
  bridge.ProcessAmbientEvents(0, 80, "3");
  QCOMPARE(rig.Calls("start").size(), size_t{1});
  // A looping bed without fades, whatever the record says.
  QVERIFY(QString::fromStdString(rig.Calls("start")[0]).contains("rain.wav gain 1 pan 0.5 loops -1 fade 0"));
}

void TestSfxCallback::ambientPlayersFollowTheirSongAndSpan() {
  Rig rig;
  ridu::SfxCallbackImpl bridge(rig.manifest);
  CL::SfxAmbient rain(960, 7680, "amb.1", Record("rain"));
  ridu::LockedText song;
  song.Write("3");
  bridge.AddAmbientPlayer(rain, song);
  rig.Loaded();
  struct Step {
    unsigned from, to;
    const char* song;
    size_t starts, fadeouts;
  } steps[] = {
      {0, 80, "3", 0, 0},        {880, 960, "3", 1, 0},   {960, 1040, "3", 1, 0},  {7600, 7680, "3", 1, 0},
      {7680, 7760, "3", 1, 1},   {7760, 7840, "3", 1, 1}, {1000, 1080, "4", 1, 1}, {1000, 1080, "3", 2, 1},
      {1000, 1080, "4", 2, 2},
  };
  for (const Step& step : steps) {
    bridge.ProcessAmbientEvents(step.from, step.to, step.song);
    QCOMPARE(rig.Calls("start").size(), step.starts);
    QCOMPARE(rig.Calls("fadeout").size(), step.fadeouts);
  }
  CL::SfxAmbient primaryIdTrigger(960, 7680, "amb.1", Record("rain"));
  bridge.TriggerSfx(primaryIdTrigger);
  QCOMPARE(rig.Calls("start").size(), size_t{3});
}

void TestSfxCallback::stopsReachTheirKindOnly() {
  Rig rig;
  auto bridge = std::make_unique<ridu::SfxCallbackImpl>(rig.manifest);
  CL::SfxAmbient rain(0, 7680, "amb.1", Record("rain"));
  ridu::LockedText song;
  song.Write("3");
  bridge->AddAmbientPlayer(rain, song);
  CL::Sfx knock(0, "cue.1", Record("knock"));
  bridge->TriggerSfx(knock);
  rig.Loaded();
  bridge->ProcessAmbientEvents(0, 80, "3");
  bridge->TriggerSfx(knock);
  // The first knock sounded or not, by whether the loader read its file before the trigger: count them.
  size_t knocks = 0;
  for (const std::string& start : rig.Calls("start")) knocks += start.find("knock.wav") != std::string::npos;
  QVERIFY(knocks == 1 || knocks == 2);
  rig.backend->ClearCalls();
  bridge->StopPrimaryEffects();
  QCOMPARE(rig.Calls("fadeout").size(), knocks);
  bridge->StopAmbientEffects();
  QCOMPARE(rig.Calls("fadeout").size(), knocks + 1);
  bridge->ProcessAmbientEvents(80, 160, "3");
  bridge->TriggerSfx(knock);
  rig.backend->ClearCalls();
  bridge.reset();
  QCOMPARE(rig.Calls("fadeout").size(), size_t{2});
}

// The show control calls StopLoopingPrimaryEffects at a song load and StopAllEffects at Stop: a looping cue
// fades with its stored fade-out at both, a one-shot only at Stop.
void TestSfxCallback::loopingCueFadesAtStopAndAtASongChangeOneShotsPlayOn() {
  Rig rig;
  ridu::SfxCallbackImpl bridge(rig.manifest);
  CL::SfxProperties loopRecord = Record("bell", "", 1.0f, -1);
  loopRecord.fadeOut = 1500;
  CL::Sfx loop(0, "cue.loop", loopRecord);
  CL::Sfx once(960, "cue.once", Record("knock"));
  bridge.TriggerSfx(loop);
  bridge.TriggerSfx(once);
  rig.Loaded();
  bridge.StopAllEffects();  // whatever the first triggers started before the files were in
  rig.backend->ClearCalls();
  bridge.TriggerSfx(loop);
  bridge.TriggerSfx(once);
  QCOMPARE(rig.Calls("start").size(), size_t{2});
  QVERIFY(QString::fromStdString(rig.Calls("start")[0]).contains("bell.wav gain 1 pan 0.5 loops -1"));
  const int loopId = bridge.Manager().FindPlayer("cue.loop");
  const int onceId = bridge.Manager().FindPlayer("cue.once");

  // A song change: the loop fades over its 1.5 s, the one-shot plays on.
  bridge.StopAmbientEffects();
  bridge.StopLoopingPrimaryEffects();
  QCOMPARE(rig.Calls("fadeout").size(), size_t{1});
  QVERIFY(rig.Calls("fadeout")[0].ends_with(" 1500"));
  QVERIFY(!bridge.Manager().IsPlaying(loopId));
  QVERIFY(bridge.Manager().IsPlaying(onceId));

  // Stop: every voice that sounds fades with its own fade-out.
  bridge.TriggerSfx(loop);
  bridge.StopAllEffects();
  std::vector<std::string> fadeouts = rig.Calls("fadeout");
  QCOMPARE(fadeouts.size(), size_t{3});
  std::sort(fadeouts.begin() + 1, fadeouts.end(), [](const std::string& a, const std::string& b) {
    return a.substr(a.rfind(' ')) < b.substr(b.rfind(' '));
  });
  QVERIFY(fadeouts[1].ends_with(" 1500"));
  QVERIFY(fadeouts[2].ends_with(" 300"));
  QVERIFY(!bridge.Manager().IsPlaying(loopId));
  QVERIFY(!bridge.Manager().IsPlaying(onceId));
}

// The bed of a song entered right after a show load: its file is still decoded while the span has begun. The
// calls at every buffer start nothing and say so once; the first call after the file is in starts the bed.
void TestSfxCallback::bedWhoseFileIsStillLoadingStartsOnceItIsReady() {
  auto gate = std::make_shared<LoadGate>();
  Rig rig(std::make_unique<GatedBackend>(gate));
  ridu::SfxCallbackImpl bridge(rig.manifest);
  CL::SfxAmbient rain(0, 7680, "amb.1", Record("rain"));
  ridu::LockedText song;
  song.Write("3");
  StderrCapture errors;
  bridge.AddAmbientPlayer(rain, song);
  QVERIFY(gate->WaitUntil([](const LoadGate& g) { return g.waiting == 1; }));
  const int id = bridge.Manager().FindPlayer("amb.1");
  for (unsigned tick = 0; tick < 800; tick += 80) {
    bridge.ProcessAmbientEvents(tick, tick + 80, "3");
    QVERIFY(!bridge.Manager().IsPlaying(id));
  }
  QVERIFY(rig.Calls("start").empty());
  gate->Open();
  rig.Loaded();
  bridge.ProcessAmbientEvents(800, 880, "3");
  bridge.ProcessAmbientEvents(880, 960, "3");
  QCOMPARE(rig.Calls("start").size(), size_t{1});
  QVERIFY(bridge.Manager().IsPlaying(id));
  QCOMPARE(errors.LinesWith("did not sound"),
           std::vector<std::string>{"Sound effect \"amb.1\" did not sound: its file " + rig.File("rain.wav") +
                                    " is still loading."});
}

// The span's time runs from the first call inside it: a bed whose voice starts later (its file was loading, a
// refresh halted it) begins that far into its loop; a bed that enters its span again, or after a stop, begins at
// the start.
void TestSfxCallback::aLateBedJoinsWhereABedOnTimeWouldBe() {
  using namespace std::chrono_literals;
  auto gate = std::make_shared<LoadGate>();
  Rig rig(std::make_unique<GatedBackend>(gate));
  std::chrono::steady_clock::time_point now{};
  ridu::SfxCallbackImpl bridge(rig.manifest, nullptr, [&] { return now; });
  CL::SfxAmbient rain(960, 7680, "amb.1", Record("rain"));
  ridu::LockedText song;
  song.Write("3");
  bridge.AddAmbientPlayer(rain, song);
  QVERIFY(gate->WaitUntil([](const LoadGate& g) { return g.waiting == 1; }));
  bridge.ProcessAmbientEvents(0, 80, "3");  // before the span
  now += 400ms;
  for (unsigned tick = 960; tick < 1440; tick += 80) {
    bridge.ProcessAmbientEvents(tick, tick + 80, "3");
    now += 320ms;
  }
  gate->Open();
  rig.Loaded();
  bridge.ProcessAmbientEvents(1440, 1520, "3");
  const auto starts = [&] { return rig.Calls("start"); };
  QCOMPARE(starts().size(), size_t{1});
  QVERIFY2(starts()[0].ends_with("rain.wav gain 1 pan 0.5 loops -1 fade 0 from 1920 device "), starts()[0].c_str());

  // A refresh halted it: it comes back where it would be.
  now += 700ms;
  rig.backend->Finish(-1);
  bridge.ProcessAmbientEvents(1520, 1600, "3");
  QCOMPARE(starts().size(), size_t{2});
  QVERIFY2(starts()[1].ends_with(" from 2620 device "), starts()[1].c_str());

  // Out of its span and into it again (a seek back), and after a stop: from the start.
  bridge.ProcessAmbientEvents(7680, 7760, "3");
  now += 5s;
  bridge.ProcessAmbientEvents(960, 1040, "3");
  now += 5s;
  bridge.StopAllEffects();
  bridge.ProcessAmbientEvents(1040, 1120, "3");
  QCOMPARE(starts().size(), size_t{4});
  QVERIFY2(starts()[2].ends_with(" loops -1 fade 0 device "), starts()[2].c_str());
  QVERIFY2(starts()[3].ends_with(" loops -1 fade 0 device "), starts()[3].c_str());
}

QTEST_GUILESS_MAIN(TestSfxCallback)
#include "tst_sfx_callback.moc"

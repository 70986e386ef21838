// The engine over the recording backend: repository refreshes and loading, players and their end signals,
// voices, channels, routes, and the bridge's player table.

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "effekto/internal/engine.h"
#include "effekto/recording_backend.h"
#include "effekto/sfx_manager.h"
#include "effekto/sfx_player_connection_mediator.h"
#include "effekto/sfx_player_controller.h"
#include "effekto/sfx_player_controller_impl.h"
#include "effekto/sfx_player_interface.h"
#include "gated_backend.h"
#include "ridu_core/cl_active_changelog.h"
#include "stderr_capture.h"

using ridu::audio::AudioDevice;
using ridu::audio::FixedSfxRepository;
using ridu::audio::RecordingBackend;
using ridu::audio::SfxManager;
using ridu::audio::SfxPlayerConnectionMediator;
using ridu::audio::SfxPlayerController;
using ridu::audio::SfxPlayerControllerImpl;
using ridu::audio::SfxRepository;
using ridu::audio::SfxType;
using ridu::audio::sfx::SfxDto;
using ridu::audio::testing::GatedBackend;
using ridu::audio::testing::LoadGate;
using ridu::audio::testing::StderrCapture;

namespace {

// A start-up owner over a recording backend and a fixed repository, with effect files in a temporary folder.
struct Rig {
  // Declared first and so destroyed last: the effect files stay on disk until the owner is gone.
  QTemporaryDir folder;
  // Borrowed, like repository below: the owner gets both objects, and these pointers just let a
  // test steer and inspect them. They must not be followed once the owner has been reset.
  RecordingBackend* backend = nullptr;
  FixedSfxRepository* repository = nullptr;
  std::unique_ptr<SfxPlayerController> owner;

  // A test passes its own recording backend when it has to be set up beforehand or has to block
  // its loads; otherwise a plain one is made. The raw pointers are taken before the moves, which
  // leave the local ones empty.
  explicit Rig(const std::vector<SfxDto>& entries = {}, std::unique_ptr<RecordingBackend> recording = nullptr) {
    if (!recording) recording = std::make_unique<RecordingBackend>();
    backend = recording.get();
    auto fixed = std::make_unique<FixedSfxRepository>(entries);
    repository = fixed.get();
    owner = std::make_unique<SfxPlayerController>(std::move(recording), std::move(fixed));
    // Four bytes are enough for the recording backend to count a file as loaded. Tests that need a
    // file to be absent use a name outside this list.
    for (const char* name : {"knock.wav", "bell.wav", "rain.wav"}) std::ofstream(File(name)) << "RIFF";
  }
  std::string File(const std::string& name) const { return folder.filePath(QString::fromStdString(name)).toStdString(); }
  // The fade-out is fixed at 250, which is where the 250 in the expected fadeout calls comes from.
  SfxDto Dto(const std::string& eventId, const std::string& file, float gain = 1.0f, float pan = 0.5f,
             int repeats = 0, SfxType type = SfxType::Primary) const {
    return SfxDto::builder()
        .eventId(eventId)
        .effectId(file)
        .effectPath(File(file))
        .volume(gain)
        .pan(pan)
        .repeats(repeats)
        .type(type)
        .fadeOut(250)
        .build();
  }
  // One refresh through the mediator, its loads finished.
  void Refresh() {
    // The order matters: the notice is given, the event loop turns so that a queued refresh runs,
    // and then its loads are awaited. With a closed LoadGate the last step would block, so the
    // gated tests do the first two by hand.
    SfxPlayerConnectionMediator::instance()->onSoundEffectsChanged();
    QCoreApplication::processEvents();
    ridu::audio::internal::Engine::Current()->WaitForLoads();
  }
  // Picks the recorded calls that begin with "start", oldest first. ClearCalls empties the record,
  // so an index counts from the last clearing.
  std::vector<std::string> Starts() const {
    std::vector<std::string> starts;
    for (const std::string& call : backend->Calls()) {
      if (call.rfind("start", 0) == 0) starts.push_back(call);
    }
    return starts;
  }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. The slots share no rig; each sets up its own owner, or none.
class TestEngine : public QObject {
  Q_OBJECT

 private slots:
  void nothingOpensBeforeTheFirstCallThatNeedsSound();
  void refreshesLeaveTheOutputClosedWhileHeld();
  void refreshesCoalesceAndLoadEveryFileOnce();
  void refreshFreesFilesNoEntryUsesAfterHaltingThem();
  void refreshReadsFailedAndChangedFilesAgain();
  void playStartsAVoicePerCallOnlyForLoadedFiles();
  void levelsAreClampedBeforeTheBackend_data();
  void levelsAreClampedBeforeTheBackend();
  void endedVoicesReachTheirPlayerOnTheGuiThread();
  void channelsGrowWhenAllAreBusy();
  void routesFollowPresentDevicesOnly();
  void dormantControllerWithoutAnOwner();
  void managerAmbientPlayersAreLevelTriggered();
  void managerPrimaryPlayersStartAVoicePerPlay();
  void managerReplacesThePlayerOfARepeatedEventId();
  void managerPlaysOnTheRoutedDevice();
  void changelogRepositoryListsInstancesAndCuesOfTheLibrary();
  void ambientBedStartsOnceItsFileIsReady();
  void managerStopsFadeTheirKindWithTheStoredFade_data();
  void managerStopsFadeTheirKindWithTheStoredFade();
  void aStartThatDoesNotSoundSaysWhyOncePerEventId();
  void shutdownDoesNotWaitForAFileBeingDecoded();
  void filesBeyondTheCacheBudgetAreLeftOutOneLineEach();
};

void TestEngine::nothingOpensBeforeTheFirstCallThatNeedsSound() {
  Rig rig;
  QVERIFY(rig.backend->Calls().empty());
  // A controller made without arguments is a handle to whatever the current owner runs. Looking up
  // a player leaves the output closed.
  QVERIFY(SfxPlayerController().GetPlayer("x") == std::nullopt);
  QVERIFY(rig.backend->Calls().empty());
  // A play opens the output even for an id nobody knows, and returns 0 because no voice started.
  QCOMPARE(SfxPlayerController().play("unknown"), uint64_t{0});
  QCOMPARE(rig.backend->Calls(), std::vector<std::string>{"open"});
  rig.owner.reset();
  // Compares the pointer's value without following it; the backend may be gone by now.
  QCOMPARE(rig.backend == nullptr, false);
}

void TestEngine::refreshesLeaveTheOutputClosedWhileHeld() {
  using ridu::audio::SfxOutputHold;
  {
    // The block ends this rig before the next one is built, so two owners do not live at the same
    // time.
    Rig rig;
    rig.repository->Set({rig.Dto("sfx.1", "knock.wav")});
    const auto engine = ridu::audio::internal::Engine::Current();
    auto first = std::make_unique<SfxOutputHold>();
    auto second = std::make_unique<SfxOutputHold>();
    // The wait returns at once here: under a hold the refresh neither opens the output nor loads
    // the file.
    rig.Refresh();
    QVERIFY(rig.backend->Calls().empty());
    QVERIFY(!engine->IsLoaded(rig.File("knock.wav")));
    // Every hold has to go; the last one opens the output the refresh wanted, and its files load.
    first.reset();
    QVERIFY(rig.backend->Calls().empty());
    second.reset();
    QCOMPARE(rig.backend->Calls(), std::vector<std::string>{"open"});
    // Opening and loading are separate steps: the open is recorded as soon as the last hold goes,
    // while the file needs this wait.
    engine->WaitForLoads();
    QVERIFY(engine->IsLoaded(rig.File("knock.wav")));
  }
  // Without a refresh nothing opens when the hold goes; a cue opens the output even while held.
  Rig quiet;
  // Takes a hold and drops it in one statement, with no refresh in between.
  std::make_unique<SfxOutputHold>().reset();
  QVERIFY(quiet.backend->Calls().empty());
  // Declared after the rig, so it is released first when the test ends.
  SfxOutputHold held;
  QCOMPARE(SfxPlayerController().play("unknown"), uint64_t{0});
  QCOMPARE(quiet.backend->Calls(), std::vector<std::string>{"open"});
}

void TestEngine::refreshesCoalesceAndLoadEveryFileOnce() {
  Rig rig;
  // Four entries name three paths, and one of those does not exist, so two files can become ready.
  rig.repository->Set({rig.Dto("sfx.1", "knock.wav"), rig.Dto("sfx.2", "knock.wav"), rig.Dto("sfx.3", "bell.wav"),
                       rig.Dto("sfx.4", "missing.wav")});
  // Stays empty: instance() wants a repository holder, and here it is called just to reach the
  // live controller, with nothing to hand over.
  std::unique_ptr<SfxRepository> spare;
  QSignalSpy ready(SfxPlayerControllerImpl::instance(spare), &SfxPlayerControllerImpl::sfxIsReady);
  SfxPlayerConnectionMediator::instance()->onSoundEffectsChanged();
  // The second notice comes before the event loop has run. Two separate refreshes would announce
  // the two files twice, making four signals instead of two.
  SfxPlayerConnectionMediator::instance()->onSoundEffectsChanged();
  QCoreApplication::processEvents();
  ridu::audio::internal::Engine::Current()->WaitForLoads();
  // The signals need the event loop, which this macro keeps running until the count fits or time
  // runs out.
  QTRY_COMPARE(ready.count(), 2);
  QStringList paths;
  for (const QList<QVariant>& signal : ready) paths << signal.at(0).toString();
  // The order in which files finish is not part of the expectation.
  paths.sort();
  QCOMPARE(paths, (QStringList{QString::fromStdString(rig.File("bell.wav")), QString::fromStdString(rig.File("knock.wav"))}));
  QCOMPARE(rig.backend->Calls(), std::vector<std::string>{"open"});

  // Cached files are announced again at every reload; the failed one never.
  ready.clear();
  rig.Refresh();
  QTRY_COMPARE(ready.count(), 2);
  // The wait above ends as soon as the count reaches 2; a third signal would still have time to
  // show up here.
  QTest::qWait(20);
  QCOMPARE(ready.count(), 2);
}

// Both files have a sounding voice when the second refresh drops one of them. Its voice has to end
// and its sound has to leave the cache, while the other voice plays on undisturbed.
void TestEngine::refreshFreesFilesNoEntryUsesAfterHaltingThem() {
  Rig rig;
  rig.repository->Set({rig.Dto("sfx.1", "knock.wav"), rig.Dto("sfx.2", "bell.wav")});
  rig.Refresh();
  auto engine = ridu::audio::internal::Engine::Current();
  QVERIFY(engine->IsLoaded(rig.File("bell.wav")));
  // Channel 0 gets the bell and channel 1 the knock.
  QVERIFY(SfxPlayerController().play("sfx.2") != 0);
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  rig.repository->Set({rig.Dto("sfx.1", "knock.wav")});
  rig.Refresh();
  QVERIFY(!engine->IsLoaded(rig.File("bell.wav")));
  QVERIFY(engine->IsLoaded(rig.File("knock.wav")));
  // One of the two voices is left, and it must be the one whose entry stayed.
  QCOMPARE(rig.backend->PlayingChannels().size(), size_t{1});
  QCOMPARE(rig.backend->FileOn(*rig.backend->PlayingChannels().begin()), rig.File("knock.wav"));
  // The entry has gone as well, so the id starts nothing.
  QCOMPARE(SfxPlayerController().play("sfx.2"), uint64_t{0});
}

// A file that could not be loaded (missing, then copied in) and a file that changed on disk are read again at
// the next refresh, each saying so once; unchanged files are not read again; a changed file that no longer loads
// takes its old sound with it.
void TestEngine::refreshReadsFailedAndChangedFilesAgain() {
  Rig rig;
  // Not among the files the rig writes, so the first refresh finds nothing at this path.
  const std::string later = rig.File("later.wav");
  const std::string knock = rig.File("knock.wav");
  rig.repository->Set({rig.Dto("cue.later", "later.wav"), rig.Dto("cue.knock", "knock.wav")});
  // Has to start before the first refresh, because the lists below compare every matching line
  // from there on.
  StderrCapture errors;
  rig.Refresh();
  SfxPlayerController handle;
  QCOMPARE(handle.play("cue.later"), uint64_t{0});
  QVERIFY(handle.play("cue.knock") != 0);

  std::ofstream(later) << "RIFF";
  // Appending takes the file from 4 to 8 bytes, so the change shows in its size even if the time
  // stamp is too coarse to tell.
  std::ofstream(knock, std::ios::app) << "WAVE";
  rig.Refresh();
  QVERIFY(handle.play("cue.later") != 0);
  QVERIFY(handle.play("cue.knock") != 0);
  // Nothing changed since the last refresh. If this one read the files again, a second "loaded"
  // line would break the exact lists below.
  rig.Refresh();

  // Changed again, now into a file that does not load: the cue no longer plays the old sound.
  rig.backend->SetFailingFiles({knock});
  // The file has to change as well: an unchanged one would not be read again, and the failure set
  // above would go unnoticed.
  std::ofstream(knock, std::ios::app) << "fmt ";
  rig.Refresh();
  QCOMPARE(handle.play("cue.knock"), uint64_t{0});

  // Compares whole lists, so a repeated line fails just as a lacking one does. The failure comes
  // from the first refresh and the recovery from the second.
  QCOMPARE(errors.LinesWith("Sound effect " + later),
           (std::vector<std::string>{"Sound effect " + later + " could not be loaded: cannot decode " + later,
                                     "Sound effect " + later + " is loaded now; it could not be loaded before."}));
  QCOMPARE(errors.LinesWith("Sound effect " + knock),
           (std::vector<std::string>{"Sound effect " + knock + " changed on disk; the new file is loaded.",
                                     "Sound effect " + knock + " could not be loaded: cannot decode " + knock}));
  // One line for each of the two plays that returned 0; the plays that sounded add none.
  QCOMPARE(errors.LinesWith("did not sound"),
           (std::vector<std::string>{"Sound effect \"cue.later\" did not sound: its file " + later + " could not be loaded.",
                                     "Sound effect \"cue.knock\" did not sound: its file " + knock + " could not be loaded."}));
}

void TestEngine::playStartsAVoicePerCallOnlyForLoadedFiles() {
  Rig rig;
  // Gain, pan and repeats all differ from the defaults, so the start lines show that the entry's
  // own values get through.
  rig.repository->Set({rig.Dto("sfx.1", "knock.wav", 0.5f, 0.25f, -1)});
  SfxPlayerController handle;
  // Plays never load: before the refresh the file is not in.
  QCOMPARE(handle.play("sfx.1"), uint64_t{0});
  rig.Refresh();
  const uint64_t first = handle.play("sfx.1");
  const uint64_t second = handle.play("sfx.1");
  // Each call gets a voice of its own, even for the same id; 0 is kept for "nothing started".
  QVERIFY(first != 0 && second != 0 && first != second);
  // The trailing space belongs to the expected text: the device name after it is empty, which
  // means the main output.
  QCOMPARE(rig.Starts(), (std::vector<std::string>{"start 0 " + rig.File("knock.wav") + " gain 0.5 pan 0.25 loops -1 fade 0 device ",
                                                   "start 1 " + rig.File("knock.wav") + " gain 0.5 pan 0.25 loops -1 fade 0 device "}));
  rig.backend->ClearCalls();
  handle.stop("sfx.1");
  // Stopping by id fades both of its voices with the 250 stored in the entry.
  QCOMPARE(rig.backend->Calls(), (std::vector<std::string>{"fadeout 0 250", "fadeout 1 250"}));
  rig.backend->ClearCalls();
  handle.stop("other");
  handle.stop();
  // An id without voices adds no call. Stopping without an id uses a fade of 5 instead of the
  // stored one, and it reaches both voices again, since a fading voice holds its channel until the
  // backend reports its end.
  QCOMPARE(rig.backend->Calls(), (std::vector<std::string>{"fadeout 0 5", "fadeout 1 5"}));
}

// Finite values go to the nearest end of 0 to 4 for gain and 0 to 1 for pan. Values that are not
// finite are replaced rather than clamped: infinite gain becomes 0 and not 4, and infinite pan the
// middle and not an edge.
void TestEngine::levelsAreClampedBeforeTheBackend_data() {
  QTest::addColumn<float>("gain");
  QTest::addColumn<float>("pan");
  QTest::addColumn<QString>("expected");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  QTest::newRow("neutral") << 1.0f << 0.5f << "gain 1 pan 0.5";
  QTest::newRow("nan") << nan << nan << "gain 0 pan 0.5";
  QTest::newRow("negative") << -1.0f << -0.2f << "gain 0 pan 0";
  QTest::newRow("loud") << 5.0f << 1.5f << "gain 4 pan 1";
  QTest::newRow("infinite") << inf << -inf << "gain 0 pan 0.5";
}

void TestEngine::levelsAreClampedBeforeTheBackend() {
  QFETCH(float, gain);
  QFETCH(float, pan);
  QFETCH(QString, expected);
  Rig rig;
  rig.repository->Set({rig.Dto("sfx.1", "knock.wav", gain, pan)});
  rig.Refresh();
  QVERIFY(SfxPlayerController().play("sfx.1") != 0);
  QCOMPARE(rig.Starts().size(), size_t{1});
  // On failure the second argument prints the whole recorded call.
  QVERIFY2(QString::fromStdString(rig.Starts()[0]).contains(expected), rig.Starts()[0].c_str());
}

void TestEngine::endedVoicesReachTheirPlayerOnTheGuiThread() {
  Rig rig;
  rig.repository->Set({rig.Dto("sfx.1", "knock.wav"), rig.Dto("sfx.2", "bell.wav")});
  rig.Refresh();
  SfxPlayerController handle;
  const std::optional<ridu::audio::SfxPlayerInterface*> player = handle.GetPlayer("sfx.1");
  QVERIFY(player.has_value());
  // Asking twice has to give the same object, or signal connections made on the first would miss
  // later ends.
  QCOMPARE(handle.GetPlayer("sfx.1"), player);
  QVERIFY(handle.GetPlayer("sfx.9") == std::nullopt);
  // Listens to the player of sfx.1 alone. The three plays below take channels 0 and 1 for it and
  // channel 2 for sfx.2.
  QSignalSpy finished(*player, &ridu::audio::SfxPlayerInterface::sfxFinished);
  handle.play("sfx.1");
  handle.play("sfx.1");
  handle.play("sfx.2");
  // The end comes from another thread, as SDL's audio thread reports it.
  std::thread([&] { rig.backend->Finish(0); }).join();
  // The end was reported on a thread that has already finished; the signal arrives once this
  // thread's event loop runs.
  QTRY_COMPARE(finished.count(), 1);
  QCOMPARE(finished.at(0).at(0).toString(), QString("sfx.1"));
  // A channel reused before the GUI thread drained its end still reports the first voice.
  std::thread([&] { rig.backend->Finish(1); }).join();
  // Runs before this thread's event loop has had a turn, so the end reported above is still
  // waiting when the new voice starts.
  QVERIFY(handle.play("sfx.2") != 0);
  QTRY_COMPARE(finished.count(), 2);
  rig.backend->Finish(2);
  // Gives a wrong signal time to arrive: the voice that ended belonged to sfx.2, whose player is
  // not watched.
  QTest::qWait(20);
  QCOMPARE(finished.count(), 2);
}

void TestEngine::channelsGrowWhenAllAreBusy() {
  Rig rig;
  rig.backend->SetChannelLimit(130);
  rig.repository->Set({rig.Dto("sfx.1", "knock.wav")});
  rig.Refresh();
  SfxPlayerController handle;
  // No voice ends by itself on the recording backend, so 130 plays take 130 channels. The loop
  // index is printed if one of them fails.
  for (int i = 0; i < 130; ++i) QVERIFY2(handle.play("sfx.1") != 0, std::to_string(i).c_str());
  // At the backend's limit a play returns 0 instead of cutting off a voice that is sounding.
  QCOMPARE(handle.play("sfx.1"), uint64_t{0});
  QCOMPARE(rig.backend->ChannelCount(), 130);
  rig.backend->Finish(77);
  QVERIFY(handle.play("sfx.1") != 0);
  // Channel 77 was the one free place, so the new voice has to be there.
  QCOMPARE(rig.backend->FileOn(77), rig.File("knock.wav"));
}

void TestEngine::routesFollowPresentDevicesOnly() {
  Rig rig;
  rig.backend->SetDevices({AudioDevice{"Speakers", "hw:1"}, AudioDevice{"Lobby Amp", "hw:2"}});
  // Built by hand because Dto sets no output path, and the path is what ties an entry to its
  // route.
  SfxDto onStage = SfxDto::builder().eventId("sfx.1").effectPath(rig.File("knock.wav")).outputPath("path-stage").build();
  SfxDto inLobby = SfxDto::builder().eventId("sfx.2").effectPath(rig.File("bell.wav")).outputPath("path-lobby").build();
  rig.repository->Set({onStage, inLobby});
  rig.Refresh();
  SfxPlayerController handle;
  handle.SetOutputPathDevice("path-stage", "hw:2");
  // This device is not in the list above. The route is accepted, but its voices go to the main
  // output.
  handle.SetOutputPathDevice("path-lobby", "hw:9");
  handle.play("sfx.1");
  handle.play("sfx.2");
  // Starts are in play order: first the routed cue, then the one whose device is absent.
  QVERIFY(rig.Starts()[0].ends_with(" device hw:2"));
  QVERIFY(rig.Starts()[1].ends_with(" device "));
  handle.RemoveOutputPath("path-stage");
  handle.play("sfx.1");
  QVERIFY(rig.Starts()[2].ends_with(" device "));
  // The backend hears which devices the routes use, so it opens and closes the ones it carries voices to.
  std::vector<std::string> devices;
  for (const std::string& call : rig.backend->Calls()) {
    // Keeps the reports about devices and skips the opening and the starts.
    if (call.rfind("devices", 0) == 0) devices.push_back(call);
  }
  // One report for each of the three route changes. The second repeats hw:2 alone because the
  // absent hw:9 is left out, and the last is empty because the removed route was the one using a
  // present device.
  QCOMPARE(devices, (std::vector<std::string>{"devices hw:2", "devices hw:2", "devices"}));
}

// Uses no rig, so at first there is no owner. The shared controller must still be there and
// harmless to call, and it must leave the offered repository with the caller.
void TestEngine::dormantControllerWithoutAnOwner() {
  std::unique_ptr<SfxRepository> holder = std::make_unique<FixedSfxRepository>(std::vector<SfxDto>{});
  SfxPlayerControllerImpl* dormant = SfxPlayerControllerImpl::instance(holder);
  QVERIFY(dormant != nullptr);
  QVERIFY(holder != nullptr);
  // A change notice, a play and a lookup all have to be harmless with nothing behind them.
  SfxPlayerConnectionMediator::instance()->onSoundEffectsChanged();
  QCOMPARE(SfxPlayerController().play("sfx.1"), uint64_t{0});
  QVERIFY(SfxPlayerController().GetPlayer("sfx.1") == std::nullopt);

  // An owner without a repository takes the first one offered, and only that one.
  auto backend = std::make_unique<RecordingBackend>();
  SfxPlayerController owner(std::move(backend), nullptr);
  // Offers the same holder again. This time the live controller takes the repository, which leaves
  // the holder empty.
  SfxPlayerControllerImpl* live = SfxPlayerControllerImpl::instance(holder);
  QVERIFY(live != dormant);
  QVERIFY(holder == nullptr);
  std::unique_ptr<SfxRepository> second = std::make_unique<FixedSfxRepository>(std::vector<SfxDto>{});
  QCOMPARE(SfxPlayerControllerImpl::instance(second), live);
  // Still full, since the owner already had a repository when this one was offered.
  QVERIFY(second != nullptr);
  QVERIFY(owner.Repository() != nullptr);
}

void TestEngine::managerAmbientPlayersAreLevelTriggered() {
  Rig rig;
  rig.Refresh();
  SfxManager manager("");
  // Adding a player asks for its file too, without a refresh; the wait below covers that load.
  const int rain = manager.AddPlayer(rig.Dto("amb.1", "rain.wav", 1.0f, 0.5f, -1, SfxType::Ambient));
  ridu::audio::internal::Engine::Current()->WaitForLoads();
  manager.Play(rain, 0);
  // The player is already on, so repeating the call starts no second voice.
  manager.Play(rain, 0);
  QCOMPARE(rig.Starts().size(), size_t{1});
  manager.Stop(rain, 0);
  manager.Stop(rain, 0);
  // The first voice is still fading on channel 0, so the restart takes channel 1.
  manager.Play(rain, 0);
  QCOMPARE(rig.Starts().size(), size_t{2});
  rig.backend->ClearCalls();
  manager.StopPrimaryEffects();
  // The player is ambient, so stopping the primary ones must not reach the backend.
  QVERIFY(rig.backend->Calls().empty());
  manager.StopAmbientEffects();
  // Channel 0 is not faded again, because the manager gave up that voice at Stop.
  QCOMPARE(rig.backend->Calls(), std::vector<std::string>{"fadeout 1 250"});
  QVERIFY(!manager.IsPlaying(rain));
}

void TestEngine::managerPrimaryPlayersStartAVoicePerPlay() {
  Rig rig;
  rig.Refresh();
  SfxManager manager("");
  const int knock = manager.AddPlayer(rig.Dto("cue.1", "knock.wav"));
  ridu::audio::internal::Engine::Current()->WaitForLoads();
  manager.Play(knock, 0);
  manager.Play(knock, 0);
  // Frees channel 0, and the third play takes it over.
  rig.backend->Finish(0);
  manager.Play(knock, 0);
  QCOMPARE(rig.Starts().size(), size_t{3});
  rig.backend->ClearCalls();
  manager.StopAllEffects();
  // The fades follow the age of the voices, not the channel numbers: the voice on channel 1 is
  // older than the one now on channel 0.
  QCOMPARE(rig.backend->Calls(), (std::vector<std::string>{"fadeout 1 250", "fadeout 0 250"}));
  QVERIFY_THROWS_EXCEPTION(std::out_of_range, manager.GetSfxDto(99));
}

void TestEngine::managerReplacesThePlayerOfARepeatedEventId() {
  Rig rig;
  SfxManager manager("");
  const int first = manager.AddPlayer(rig.Dto("amb.1", "rain.wav", 1.0f));
  const int other = manager.AddPlayer(rig.Dto("amb.2", "rain.wav"));
  // Adding an event id again keeps the player's number and replaces its entry, so numbers handed
  // out earlier stay valid.
  QCOMPARE(manager.AddPlayer(rig.Dto("amb.1", "rain.wav", 0.25f)), first);
  QVERIFY(other != first);
  QCOMPARE(manager.GetSfxDto(first).volume(), 0.25f);
  std::vector<int> ids;
  manager.ForEachPlayer([&](int id) { ids.push_back(id); });
  // The replaced player is listed once, in its first place.
  QCOMPARE(ids, (std::vector<int>{first, other}));
  QCOMPARE(manager.FindPlayer("amb.2"), other);
  QCOMPARE(manager.FindPlayer("amb.3"), -1);
}

void TestEngine::managerPlaysOnTheRoutedDevice() {
  Rig rig;
  rig.backend->SetDevices({AudioDevice{"Lobby Amp", "hw:2"}});
  rig.Refresh();
  // The route is named by text here, while the manager below gets the same name as bytes and turns
  // it into a number.
  SfxPlayerController().SetOutputPathDevice("lobby", "hw:2");
  SfxManager manager("");
  const int id = manager.AddPlayer(rig.Dto("amb.1", "rain.wav"));
  ridu::audio::internal::Engine::Current()->WaitForLoads();
  const std::string bytes = "lobby";
  const int output = manager.GetPathIdType(ridu::core::DataVector(bytes.begin(), bytes.end()));
  QVERIFY(output != 0);
  // 0 is kept for "no path", which is why a real path must not get it.
  QCOMPARE(manager.GetPathIdType({}), 0);
  // The same bytes give the same number again, so callers need not store it.
  QCOMPARE(manager.GetPathIdType(ridu::core::DataVector(bytes.begin(), bytes.end())), output);
  manager.SetPlayerOutputPath(id, output);
  manager.Play(id, 0);
  QVERIFY(rig.Starts()[0].ends_with(" device hw:2"));
}

// Each log entry covers one rule: a deleted instance, an effect the library does not know, an
// effect without a file and an id used twice are all to be passed over. Three of the seven entries
// remain.
void TestEngine::changelogRepositoryListsInstancesAndCuesOfTheLibrary() {
  QTemporaryDir folder;
  const std::string manifest = folder.filePath("manifest.json").toStdString();
  std::ofstream(manifest) << R"({"sfx":[{"id":"knock","name":"Knock","file":"knock.wav"},{"id":"nofile","name":"N"}],
    "ambient":[{"id":"rain","name":"Rain","file":"rain.wav"}]})";
  CL::SfxProperties knock;
  knock.effectId = "knock";
  knock.volume = 0.5f;
  knock.outputPath = "stage";
  knock.fadeOut = 300;
  CL::SfxProperties rain = knock;
  rain.effectId = "rain";
  CL::SfxProperties gone = knock;
  gone.effectId = "gong";
  CL::SfxProperties noFile = knock;
  noFile.effectId = "nofile";
  CL::ChangeLog log;
  log.GetSoundEffects().push_back(std::make_unique<CL::Sfx>(0, "sfx.1", knock));
  log.GetSoundEffects().push_back(nullptr);  // a deleted instance
  log.GetSoundEffects().push_back(std::make_unique<CL::Sfx>(0, "sfx.2", gone));
  log.GetSoundEffects().push_back(std::make_unique<CL::Sfx>(0, "sfx.3", noFile));
  log.GetOrCreateSongLog("2").Insert(CL::Sfx(1920, "cue.1", knock));
  log.GetOrCreateSongLog("2").Insert(CL::Sfx(3840, "sfx.1", rain));  // the instance's id comes first
  log.GetOrCreateSongLog("3").Insert(CL::SfxAmbient(0, 7680, "amb.1", rain));
  // Published for the whole process, so it is cleared again at the end for the tests that follow.
  ActiveChangeLogShared::Publish(log);

  ridu::audio::ChangeLogSfxRepository repository(manifest);
  repository.Rebuild();
  std::vector<std::string> ids;
  for (const auto& dto : repository.Entries()) ids.push_back(dto->eventId());
  // The expected order is by event id, not by place in the log.
  QCOMPARE(ids, (std::vector<std::string>{"amb.1", "cue.1", "sfx.1"}));
  const auto instance = repository.Find("sfx.1");
  // The manifest's file name is taken relative to the manifest's own folder. It is knock.wav and
  // not rain.wav, so the instance won over the later cue with its id. Neither file exists here;
  // listing does not need them.
  QCOMPARE(QString::fromStdString(instance->effectPath()), folder.filePath("knock.wav"));
  QCOMPARE(instance->type(), SfxType::Primary);
  QCOMPARE(instance->volume(), 0.5f);
  QCOMPARE(instance->fadeOut(), uint16_t{300});
  QCOMPARE(instance->outputPath(), std::string("stage"));
  const auto ambient = repository.Find("amb.1");
  QCOMPARE(ambient->type(), SfxType::Ambient);
  // The ambient entry belongs to song 3 and spans 0 to 7680, so 100 to 200 is inside it there but
  // not in song 2.
  QVERIFY(ambient->isActiveInterval("3", 100, 200));
  QVERIFY(!ambient->isActiveInterval("2", 100, 200));

  // Without an active log, a rebuild must empty the repository rather than keep the old entries.
  ActiveChangeLogShared::Set(nullptr);
  repository.Rebuild();
  QVERIFY(repository.Entries().empty());
}

// A bed whose file is still being decoded when its span begins: every Play before the file is in starts
// nothing and leaves the player not playing, the first Play after starts it; a voice that ended (a refresh
// halted it) is started again by the next Play. A primary cue that did not start is not playing either.
void TestEngine::ambientBedStartsOnceItsFileIsReady() {
  auto gate = std::make_shared<LoadGate>();
  Rig rig({}, std::make_unique<GatedBackend>(gate));
  // Opens the output while there is still nothing to load. With entries in the repository, the
  // wait inside would block on the closed gate.
  rig.Refresh();
  SfxManager manager("");
  const int rain = manager.AddPlayer(rig.Dto("amb.1", "rain.wav", 1.0f, 0.5f, -1, SfxType::Ambient));
  const int knock = manager.AddPlayer(rig.Dto("cue.1", "knock.wav"));
  // Waits until the loader is held inside the first file, so the plays below surely come before
  // either file is in.
  QVERIFY(gate->WaitUntil([](const LoadGate& g) { return g.waiting == 1; }));
  for (int call = 0; call < 5; ++call) {
    manager.Play(rain, 0);
    manager.Play(knock, 0);
    QVERIFY(!manager.IsPlaying(rain));
    QVERIFY(!manager.IsPlaying(knock));
  }
  QVERIFY(rig.Starts().empty());
  gate->Open();
  ridu::audio::internal::Engine::Current()->WaitForLoads();
  // Just the plays from here on may count: the five refused ones are not kept for later, so a
  // single start is expected.
  manager.Play(rain, 0);
  manager.Play(rain, 0);
  QCOMPARE(rig.Starts().size(), size_t{1});
  QVERIFY(rig.Starts()[0].find("rain.wav gain 1 pan 0.5 loops -1") != std::string::npos);
  QVERIFY(manager.IsPlaying(rain));
  // A refresh halted the bed: the next Play starts it again.
  rig.backend->Finish(0);
  // The player shows as stopped without the event loop having run.
  QVERIFY(!manager.IsPlaying(rain));
  manager.Play(rain, 0);
  QCOMPARE(rig.Starts().size(), size_t{2});
  QVERIFY(manager.IsPlaying(rain));
}

// The rows share one setup and differ in which stop is called. Every voice has its own fade time,
// so a fade taken from the wrong player would show.
void TestEngine::managerStopsFadeTheirKindWithTheStoredFade_data() {
  QTest::addColumn<QString>("stop");
  QTest::addColumn<QStringList>("fadeouts");
  // Channels: 0 the bed, 1 the looping cue, 2 the one-shot.
  QTest::newRow("all") << "all" << QStringList{"fadeout 0 250", "fadeout 1 300", "fadeout 2 400"};
  QTest::newRow("primary") << "primary" << QStringList{"fadeout 1 300", "fadeout 2 400"};
  QTest::newRow("looping primary") << "looping" << QStringList{"fadeout 1 300"};
  QTest::newRow("ambient") << "ambient" << QStringList{"fadeout 0 250"};
}

void TestEngine::managerStopsFadeTheirKindWithTheStoredFade() {
  QFETCH(QString, stop);
  QFETCH(QStringList, fadeouts);
  Rig rig;
  rig.Refresh();
  SfxManager manager("");
  // Leaves the type unset; the rows expect such a cue to count as primary.
  const auto cue = [&](const char* id, const char* file, int repeats, uint16_t fadeOut) {
    return SfxDto::builder().eventId(id).effectPath(rig.File(file)).repeats(repeats).fadeOut(fadeOut).build();
  };
  const int bed = manager.AddPlayer(rig.Dto("amb.1", "rain.wav", 1.0f, 0.5f, -1, SfxType::Ambient));
  const int loop = manager.AddPlayer(cue("cue.loop", "bell.wav", -1, 300));
  // Two repeats come to an end, so the stop for looping effects has to leave this one alone.
  const int once = manager.AddPlayer(cue("cue.once", "knock.wav", 2, 400));
  ridu::audio::internal::Engine::Current()->WaitForLoads();
  // Played in this order so that the bed, the loop and the one-shot get channels 0, 1 and 2, the
  // numbers used in the rows.
  for (int id : {bed, loop, once}) manager.Play(id, 0);
  QCOMPARE(rig.Starts().size(), size_t{3});
  rig.backend->ClearCalls();
  if (stop == "all") manager.StopAllEffects();
  if (stop == "primary") manager.StopPrimaryEffects();
  if (stop == "looping") manager.StopLoopingPrimaryEffects();
  if (stop == "ambient") manager.StopAmbientEffects();
  QStringList calls;
  for (const std::string& call : rig.backend->Calls()) calls << QString::fromStdString(call);
  QCOMPARE(calls, fadeouts);
  // A stopped player is not playing; the others play on.
  QCOMPARE(manager.IsPlaying(loop), !fadeouts.contains("fadeout 1 300"));
  QCOMPARE(manager.IsPlaying(once), !fadeouts.contains("fadeout 2 400"));
}

// One line per event id that does not sound, saying why, until it sounds again.
void TestEngine::aStartThatDoesNotSoundSaysWhyOncePerEventId() {
  auto gate = std::make_shared<LoadGate>();
  auto gated = std::make_unique<GatedBackend>(gate);
  // Set before the backend moves into the rig. A small limit lets the test fill every channel
  // quickly.
  gated->SetChannelLimit(64);
  Rig rig({}, std::move(gated));
  const SfxDto loading = rig.Dto("cue.loading", "bell.wav");
  const SfxDto broken = rig.Dto("cue.broken", "broken.wav");
  const SfxDto knock = rig.Dto("cue.knock", "knock.wav");
  rig.repository->Set({loading, broken, knock});
  // The file exists, so the refusal comes from decoding and not from a lost file.
  std::ofstream(rig.File("broken.wav")) << "RIFF";
  rig.backend->SetFailingFiles({rig.File("broken.wav")});
  auto engine = ridu::audio::internal::Engine::Current();

  StderrCapture errors;
  // Before the output opens (a cue from another thread): no audio output.
  uint64_t early = 1;
  // No refresh has run yet, so the output is closed, and this call does not open it. early starts
  // at 1 so that a call that returned nothing would fail the comparison.
  std::thread([&] { early = engine->StartVoice(knock, 0); }).join();
  QCOMPARE(early, uint64_t{0});
  // Does the first two steps of Refresh by hand, because waiting for loads behind the closed gate
  // would block.
  SfxPlayerConnectionMediator::instance()->onSoundEffectsChanged();
  QCoreApplication::processEvents();
  QVERIFY(gate->WaitUntil([](const LoadGate& g) { return g.waiting == 1; }));
  // Three failures with the same reason, of which one line is expected.
  for (int call = 0; call < 3; ++call) QCOMPARE(engine->StartVoice(loading, 0), uint64_t{0});
  gate->Open();
  engine->WaitForLoads();
  QCOMPARE(engine->StartVoice(broken, 0), uint64_t{0});
  QCOMPARE(engine->StartVoice(broken, 0), uint64_t{0});
  // Sounding clears the report: the next failure of that id is told again.
  QVERIFY(engine->StartVoice(knock, 0) != 0);
  // The knock holds channel 0, so these 63 voices fill the rest of the 64. They also show that the
  // cue that was loading before now sounds.
  for (int channel = 1; channel < 64; ++channel) QVERIFY(engine->StartVoice(loading, 0) != 0);
  QCOMPARE(engine->StartVoice(knock, 0), uint64_t{0});
  QCOMPARE(engine->StartVoice(knock, 0), uint64_t{0});
  const std::vector<std::string> lines = errors.LinesWith("did not sound");
  // Eight starts failed and four lines remain. cue.knock appears twice because it sounded in
  // between, which cleared its first report.
  const std::vector<std::string> expected = {
      "Sound effect \"cue.knock\" did not sound: there is no audio output.",
      "Sound effect \"cue.loading\" did not sound: its file " + rig.File("bell.wav") + " is still loading.",
      "Sound effect \"cue.broken\" did not sound: its file " + rig.File("broken.wav") + " could not be loaded.",
      "Sound effect \"cue.knock\" did not sound: every channel is busy.",
  };
  QCOMPARE(lines, expected);
}

// A file being decoded at shutdown: Shutdown returns without waiting for it, and the loader closes the backend
// once the file is done.
void TestEngine::shutdownDoesNotWaitForAFileBeingDecoded() {
  // The gate is shared with the backend, so it can still be read after the backend is gone.
  auto gate = std::make_shared<LoadGate>();
  Rig rig({}, std::make_unique<GatedBackend>(gate));
  rig.repository->Set({rig.Dto("amb.1", "rain.wav")});
  SfxPlayerConnectionMediator::instance()->onSoundEffectsChanged();
  QCoreApplication::processEvents();
  // Makes sure the loader is inside the file before the owner goes; otherwise shutdown would have
  // nothing to wait for and the test would prove nothing.
  QVERIFY(gate->WaitUntil([](const LoadGate& g) { return g.waiting == 1; }));
  rig.owner.reset();
  // From here the loader decides when the backend ends, so the pointer must not be used.
  rig.backend = nullptr;
  {
    // The loader thread works on the gate too, so its fields are read under its mutex. The file is
    // still waiting and the backend still open, which shows that the shutdown returned without
    // them.
    std::lock_guard lock(gate->mutex);
    QCOMPARE(gate->waiting, 1);
    QVERIFY(!gate->closed);
  }
  gate->Open();
  // Waits for the destruction, the last step, so that the closing can be tested afterwards.
  QVERIFY(gate->WaitUntil([](const LoadGate& g) { return g.destroyed; }));
  QVERIFY(gate->closed);
}

// Gives the program a main with a core application, which provides the event loop without needing
// a display.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"

// The recording backend's decoded size is the file's size: sparse files of 700 MB stand for long beds. In
// path order, the first two fit the budget together, the third would pass it and is left out with one line,
// and the small file after it still fits.
void TestEngine::filesBeyondTheCacheBudgetAreLeftOutOneLineEach() {
  Rig rig;
  constexpr uint64_t kBed = 700'000'000;
  // Stops the build if the budget changes so that two beds no longer fit or three do, since the
  // outcome below depends on both.
  static_assert(2 * kBed <= ridu::audio::internal::Engine::kMaxCachedBytes &&
                3 * kBed > ridu::audio::internal::Engine::kMaxCachedBytes);
  for (const char* name : {"bed_a.wav", "bed_b.wav", "bed_c.wav"}) {
    std::ofstream(rig.File(name)) << "RIFF";
    // Extends the file to its full length without writing the bytes, so file systems with sparse
    // files need little real space.
    std::filesystem::resize_file(rig.File(name), kBed);
  }
  rig.repository->Set({rig.Dto("cue.a", "bed_a.wav"), rig.Dto("cue.b", "bed_b.wav"), rig.Dto("cue.c", "bed_c.wav"),
                       rig.Dto("cue.knock", "knock.wav")});
  StderrCapture errors;
  rig.Refresh();
  auto engine = ridu::audio::internal::Engine::Current();
  QVERIFY(engine->IsLoaded(rig.File("bed_a.wav")));
  QVERIFY(engine->IsLoaded(rig.File("bed_b.wav")));
  QVERIFY(!engine->IsLoaded(rig.File("bed_c.wav")));
  // Being left out affects one file and does not end the loading: after 1400 MB a third bed would
  // make 2100, but this file adds 4 bytes.
  QVERIFY(engine->IsLoaded(rig.File("knock.wav")));
  const std::vector<std::string> expected = {
      "Sound effect " + rig.File("bed_c.wav") +
      " left out: it takes 700 MB decoded, and with the 1400 MB of the effects loaded before it that is more than "
      "the 2073 MB all effects may take together."};
  QCOMPARE(errors.LinesWith("left out"), expected);
  // A file left out behaves like any other that is not loaded: its cue starts nothing.
  QCOMPARE(engine->StartVoice(rig.Dto("cue.c", "bed_c.wav"), 0), uint64_t{0});
  QVERIFY(engine->StartVoice(rig.Dto("cue.a", "bed_a.wav"), 0) != 0);
}

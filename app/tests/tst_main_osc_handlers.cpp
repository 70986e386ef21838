// The OSC command handlers over the recording player, driven through the command processor with real
// addresses: show and song filters, song loads, fades, volume, event go-tos and sound-effect cues.
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "demo_show/demo_show.h"
#include "effekto/sfx_player_controller.h"
#include "main_test_support.h"
#include "osc/osc_command.h"
#include "osc/osc_error_lines.h"
#include "osc/ridu_osc_callbacks.h"
#include "recording_sfx_cue_target.h"
#include "test_support.h"

using Calls = std::vector<std::string>;

namespace {

// Made() keeps only the log entries for these calls, so the expected lists hold transport actions
// alone. LoadSong is not among them: a song load is checked through the current song number
// instead.
const std::vector<std::string> kTransport{"Play", "Pause", "Stop", "Continue", "NextSong", "Seek", "SetVolume"};

ridu::osc::OscMessage Message(const std::string& address, std::vector<float> floats = {}) {
  ridu::osc::OscMessage message;
  message.address = address;
  for (float value : floats) message.params.push_back(std::make_unique<ridu::osc::OscFloat32>(value));
  return message;
}

}  // namespace

class MainOscHandlersTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::shared_ptr<Interface> player_;
  // Borrowed: processor_ owns the callbacks, so this pointer is good only from init() until
  // cleanup() resets the processor. Tests need it to spy on the signals.
  ridu::RiduOscCallbacks* callbacks_ = nullptr;
  std::unique_ptr<ridu::osc::OscCommandProcessor> processor_;

  main_test::RecordingInterface& Player() { return *rig_.factory->player; }
  Calls Made() const { return rig_.factory->log->Only(kTransport); }
  void Process(const std::string& address, std::vector<float> floats = {}) {
    processor_->Process(Message(address, std::move(floats)));
  }

 private slots:
  void initTestCase() {
    rig_.Open();
    player_ = rig_.factory->createPlayer(QString::fromStdString(rig_.data->ShowFolder().string()), nullptr);
  }

  void init() {
    // Each test reads standard error from a fresh second of OSC error lines.
    ridu::osc::OscErrorLines::ProcessWide().Reset();
    auto callbacks = std::make_unique<ridu::RiduOscCallbacks>(player_, "Gala Night");
    callbacks_ = callbacks.get();
    processor_ = std::make_unique<ridu::osc::OscCommandProcessor>(std::move(callbacks));
    // One player serves all the tests, so each starts stopped in song 1. The log is cleared last
    // to keep these setup calls out of the expectations.
    Player().Stop();
    Player().LoadSong("1");
    rig_.factory->log->Clear();
  }

  void cleanup() { processor_.reset(); }

  void cleanupTestCase() {
    player_.reset();
    rig_.Close();
  }

  // Four messages give two calls. The show name "Gala Night" is matched as gala_night, while
  // Gala_Night is dropped; song 1 is current after init(), so the pause for song 2 is dropped too.
  void showAndSongFiltersPassOnlyThisShowAndSong() {
    Process("/ridu/show/gala_night/stop");
    Process("/ridu/show/Gala_Night/stop");
    Process("/ridu/show/gala_night/song/1/pause");
    Process("/ridu/song/2/pause");
    QCOMPARE(Made(), (Calls{"Stop", "Pause"}));
  }

  void playSongRestartsLoadsOrReports() {
    Process("/ridu/song/1/play");
    QCOMPARE(Made(), (Calls{"Stop", "Seek " + std::to_string(player_->GetCurrentStartTickIndex()), "Play"}));
    rig_.factory->log->Clear();
    // The spy starts after the restart of song 1, so it counts only the load of song 3; the failed
    // load of song 99 must leave the count at 1.
    QSignalSpy flush(callbacks_, &ridu::RiduOscCallbacks::RequestPlayQueudOscEvents);
    Process("/ridu/song/3/play");
    QCOMPARE(Player().GetCurrentSongNumber(), std::string("3"));
    QVERIFY(rig_.factory->log->Count("Play") == 1);
    QCOMPARE(flush.count(), 1);
    test_support::CerrCapture cerr;
    Process("/ridu/song/99/play");
    QVERIFY2(cerr.Text().contains(
                 "OSC was unable to load and play the specified song number: Song 99 does not exist."),
             qPrintable(cerr.Text()));
    QCOMPARE(flush.count(), 1);
  }

  // Seconds arrive and milliseconds leave: 30 is cut to 10 and gives 10000, 0.5 gives 500, and -2
  // is raised to 0. For fadeto the duration is the second parameter, so 12 also gives 10000.
  void fadesAreClampedToTenSeconds() {
    QSignalSpy fades(callbacks_, &ridu::RiduOscCallbacks::FadeRequested);
    QSignalSpy fadeTos(callbacks_, &ridu::RiduOscCallbacks::FadeToRequested);
    Process("/ridu/fadeout", {30});
    Process("/ridu/fadeout", {0.5F});
    Process("/ridu/fadeout", {-2});
    Process("/ridu/fadeto", {-6, 12});
    QCOMPARE(fades.count(), 3);
    QCOMPARE(fades.at(0).at(0).toFloat(), 10000.0F);
    QCOMPARE(fades.at(1).at(0).toFloat(), 500.0F);
    QCOMPARE(fades.at(2).at(0).toFloat(), 0.0F);
    QCOMPARE(fadeTos.count(), 1);
    QCOMPARE(fadeTos.at(0).at(0).toFloat(), 10000.0F);
  }

  // The level comes in decibels and reaches the player as a linear gain: 10^(-6/20) = 0.501187.
  void volumeSetsTheMasterLevel() {
    Process("/ridu/volume", {-6});
    QCOMPARE(Made(), Calls{"SetVolume 0.501187"});
  }

  // A go to an event at the current tick only continues; one 480 ticks ahead pauses, seeks and
  // then continues. An unknown id makes no transport call and, unlike an unknown song, prints
  // nothing.
  void eventGoContinuesOrMoves() {
    CL::Editor* editor = Player().GetChangeLogEditor();
    QVERIFY(editor != nullptr);
    editor->SelectSongLogForEditing(Player().GetCurrentSongNumber());
    const uint32_t tick = Player().GetTickIndex();
    const cmn::RiduEvent* here = editor->AddEvent(CL::Marker(tick, "here", ""));
    const cmn::RiduEvent* later = editor->AddEvent(CL::Marker(tick + 480, "later", ""));
    QVERIFY(here != nullptr && later != nullptr);
    const std::string hereId = here->EventId();
    const std::string laterId = later->EventId();
    QSignalSpy flush(callbacks_, &ridu::RiduOscCallbacks::RequestPlayQueudOscEvents);
    rig_.factory->log->Clear();
    Process("/ridu/event/" + hereId + "/go");
    QCOMPARE(Made(), Calls{"Continue"});
    QCOMPARE(flush.count(), 1);
    Player().Stop();
    rig_.factory->log->Clear();
    Process("/ridu/event/" + laterId + "/go");
    QCOMPARE(Made(), (Calls{"Pause", "Seek " + std::to_string(tick + 480), "Continue"}));
    QCOMPARE(flush.count(), 2);
    rig_.factory->log->Clear();
    test_support::CerrCapture cerr;
    Process("/ridu/event/NOPE/go");
    QVERIFY(Made().empty());
    QVERIFY(cerr.Text().isEmpty());
  }

  void soundEffectCuesReachTheCueTarget() {
    // S1 is the one cue given to the target. It records the failed request for S7 as well, and
    // that failure becomes the error line checked below.
    auto target = std::make_shared<ridu::audio::testing::RecordingSfxCueTarget>(std::map<std::string, uint64_t>{{"S1", 5}});
    ridu::audio::SfxPlayerController::InstallCueTarget(target);
    test_support::CerrCapture cerr;
    Process("/ridu/sfx/S1/play");
    Process("/ridu/sfx/S7/play");
    Process("/ridu/show/gala_night/sfx/S1/stop");
    Process("/ridu/show/other/sfx/S1/stop");
    Process("/ridu/show/other/stop");
    Process("/ridu/stop");
    // The installed target is static state, so it is removed before the comparisons: a failing
    // QCOMPARE returns from the test at once and would leave it installed.
    ridu::audio::SfxPlayerController::InstallCueTarget(nullptr);
    QCOMPARE(target->Calls(), (Calls{"Play S1", "Play S7", "Stop S1", "StopAll"}));
    QVERIFY2(cerr.Text().contains("Unable to process OSC command: Unable to play sfx cue with id S7"),
             qPrintable(cerr.Text()));
  }
};

QTEST_MAIN(MainOscHandlersTest)
#include "tst_main_osc_handlers.moc"

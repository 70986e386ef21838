/*
 * Runs the main window's transport slots against a player that logs its calls, and checks which
 * calls arrive and what the window answers with. The show and the QML engine stay open for the
 * whole run, while each case gets a new window controller. Cases that compare calls first bring
 * the player into a state, then clear the log, then invoke the slot, so the set-up does not count.
 * A fade outlasts the call that starts it: its end is posted from an engine thread and handled on
 * the GUI thread once the event loop runs. Failures are produced by naming a call in throwOn,
 * which the player then refuses.
 */
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include "dialog_controller.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "show_manager.h"
#include "test_support.h"

using ridu::qt::MusicalMainController;

using Calls = std::vector<std::string>;
// Lets a call list travel through QVariant, which addColumn and QFETCH need for the data tables.
Q_DECLARE_METATYPE(Calls)

namespace {

// The calls a transport action makes on the player (the engine's own inner calls, such as the seeks a
// marker jump makes, are left out).
const std::vector<std::string> kTransport{"Play",     "Pause",     "Stop",     "Continue",          "FlowControlExit",
                                          "NextSong", "PreviousSong", "Fade",  "CancelFade",        "SeekLeft",
                                          "SeekRight", "SeekToNextMeasure", "SeekToPreviousMeasure"};

}  // namespace

class MainTransportTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;

  // Looked up in the factory on each call, so no case holds on to the player of an earlier
  // controller.
  main_test::RecordingInterface& Player() { return *rig_.factory->player; }
  Calls Made() const { return rig_.factory->log->Only(kTransport); }
  void Forget() { rig_.factory->log->Clear(); }

  QString DialogTitle() const {
    auto* dialog = controller_->CurrentDialog();
    return dialog != nullptr ? dialog->GetQmlObject()->property("title").toString() : QString();
  }

  // A player that went silent with a fade that ended, then stopped: faded but not playing.
  void FadeOutAndStop() {
    Player().Play();
    // Sent straight to the player and not through Fade_(), whose completion would go on to the
    // next song and cancel the fade, leaving nothing faded.
    Player().Fade(nullptr, 0.0f);
    // The fade ends on another thread, so the state has to be waited for. Stop() comes after it,
    // which leaves the player both stopped and faded.
    QTRY_VERIFY(Player().GetIsFaded());
    Player().Stop();
  }

 private slots:
  // Once for all cases, so they share one show folder and one QML engine.
  void initTestCase() {
    rig_.Open();
  }

  void init() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    // Drops whatever building the window and loading the show wrote to the log.
    Forget();
  }

  // Posted events and deferred deletes of the old window run here, so they cannot reach into the
  // next case.
  void cleanup() {
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
  }

  void cleanupTestCase() {
    rig_.Close();
  }

  void pauseTogglesByThePlayersState_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<Calls>("calls");
    QTest::newRow("playing pauses") << "playing" << Calls{"Pause"};
    QTest::newRow("paused resumes") << "paused" << Calls{"Play"};
    QTest::newRow("stopped plays") << "stopped" << Calls{"Play"};
    // The odd row out: this player is stopped too, yet the toggle pauses. Being faded out decides
    // before being stopped does.
    QTest::newRow("faded out pauses") << "faded" << Calls{"Pause"};
  }

  void pauseTogglesByThePlayersState() {
    QFETCH(QString, state);
    QFETCH(Calls, calls);
    if (state == "playing" || state == "paused") Player().Play();
    if (state == "paused") Player().Pause(false);
    if (state == "faded") FadeOutAndStop();
    // Without this the set-up would be counted as well: the paused row would read Play, Pause,
    // Play where one Play is expected.
    Forget();
    controller_->PauseToggle_();
    QCOMPARE(Made(), calls);
  }

  void eachSlotMakesItsCall_data() {
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<Calls>("calls");
    QTest::newRow("play") << QByteArray("Play_") << false << Calls{"Play"};
    QTest::newRow("stop") << QByteArray("Stop_") << true << Calls{"Stop"};
    QTest::newRow("pause slot") << QByteArray("PauseToggleSlot_") << true << Calls{"Pause"};
    QTest::newRow("continue") << QByteArray("ContinuePlay_") << false << Calls{"Continue"};
    QTest::newRow("continue flow") << QByteArray("ContinueFlow_") << true << Calls{"FlowControlExit"};
    QTest::newRow("next song") << QByteArray("NextSong_") << false << Calls{"NextSong"};
    QTest::newRow("previous song") << QByteArray("PrevSong_") << false << Calls{"PreviousSong"};
    QTest::newRow("next bar") << QByteArray("SeekNextBarRequested_") << false << Calls{"SeekToNextMeasure"};
    QTest::newRow("previous bar") << QByteArray("SeekPrevBarRequested_") << false << Calls{"SeekToPreviousMeasure"};
    QTest::newRow("next marker") << QByteArray("SeekNextMarkerRequested_") << false << Calls{"SeekRight"};
    QTest::newRow("previous marker") << QByteArray("SeekPrevMarkerRequested_") << false << Calls{"SeekLeft"};
  }

  void eachSlotMakesItsCall() {
    QFETCH(QByteArray, slot);
    QFETCH(bool, playing);
    QFETCH(Calls, calls);
    if (playing) Player().Play();
    Forget();
    // Invoked by name so that one body serves the whole table. A name the controller does not have
    // makes invokeMethod return false, and the row fails.
    QVERIFY(QMetaObject::invokeMethod(controller_.get(), slot.constData()));
    Calls made = Made();
    // Song changes stop first on the engine's side; only the slot's own call is looked at.
    if (slot != "Stop_") made.erase(std::remove(made.begin(), made.end(), "Stop"), made.end());
    QCOMPARE(made, calls);
    QVERIFY(controller_->CurrentDialog() == nullptr);
  }

  void fadesTakeSecondsAndOnlyFadeOutNeedsPlayback_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("fade");
    QTest::addColumn<Calls>("calls");
    // The slots take milliseconds and the player takes seconds: 2500 becomes 2.5.
    QTest::newRow("fade while playing") << true << "fade" << Calls{"Fade 2.5"};
    // An empty list means the request is dropped before it reaches the player.
    QTest::newRow("fade while stopped") << false << "fade" << Calls{};
    QTest::newRow("fade to stop while stopped") << false << "fadeToStop" << Calls{};
    // Fading to a level is passed on even when stopped, with the target level as the second
    // number.
    QTest::newRow("fade to a level while stopped") << false << "fadeTo" << Calls{"FadeTo 2.5 0.5"};
  }

  void fadesTakeSecondsAndOnlyFadeOutNeedsPlayback() {
    QFETCH(bool, playing);
    QFETCH(QString, fade);
    QFETCH(Calls, calls);
    if (playing) Player().Play();
    Forget();
    if (fade == "fade") controller_->Fade_(2500);
    if (fade == "fadeToStop") controller_->FadeToStop_(2500);
    if (fade == "fadeTo") controller_->FadeTo_(2500, 0.5);
    // Filtering on "Fade" picks up "Fade 2.5" and "FadeTo 2.5 0.5" alike, so a request that
    // reached the player as the other kind of fade would show.
    QCOMPARE(rig_.factory->log->Only({"Fade"}), calls);
  }

  void aCompletedFadeIsHandledOnTheGuiThread_data() {
    QTest::addColumn<QString>("fade");
    QTest::addColumn<bool>("gotoNextSong");
    QTest::addColumn<QString>("song");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("fade out moves to the next song") << "fade" << true << "2" << true;
    // The signal carries false here, so the song stays 1 and playback goes on at the new level. In
    // the other two rows it carries true and the player ends stopped on song 2.
    QTest::newRow("fade to a level plays on") << "fadeTo" << false << "1" << false;
    QTest::newRow("fade to stop stops on the next song") << "fadeToStop" << true << "2" << true;
  }

  void aCompletedFadeIsHandledOnTheGuiThread() {
    QFETCH(QString, fade);
    QFETCH(bool, gotoNextSong);
    QFETCH(QString, song);
    QFETCH(bool, stopped);
    Player().Play();
    Forget();
    QSignalSpy completed(controller_.get(), &MusicalMainController::FadeComplete);
    QThread* guiThread = QThread::currentThread();
    QThread* completionThread = nullptr;
    // The direct connection is what makes this a check. It runs on whichever thread emits, whereas
    // an automatic one would be queued to this object's thread and would report the GUI thread in
    // any case.
    connect(controller_.get(), &MusicalMainController::FadeComplete, this,
            [&] { completionThread = QThread::currentThread(); }, Qt::DirectConnection);

    if (fade == "fade") controller_->Fade_(0);
    if (fade == "fadeTo") controller_->FadeTo_(0, 0.5);
    if (fade == "fadeToStop") controller_->FadeToStop_(0);
    // Waits with the event loop running, which the posted completion needs in order to be handled.
    QTRY_COMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toBool(), gotoNextSong);
    QCOMPARE(completionThread, guiThread);

    const Calls handled = rig_.factory->log->Only({"NextSong", "CancelFade"});
    // The order counts: the song changes first and the fade is cancelled after it. The cancel is
    // made in all three rows, and it is what clears the faded state checked at the end.
    QCOMPARE(handled, gotoNextSong ? (Calls{"NextSong", "CancelFade"}) : Calls{"CancelFade"});
    QCOMPARE(QString::fromStdString(Player().GetCurrentSongNumber()), song);
    QCOMPARE(Player().IsStopped(), stopped);
    QVERIFY(!Player().GetIsFaded());
  }

  void aFadeEndingAfterTheWindowWentIsDropped() {
    Player().Play();
    controller_->Fade_(0);
    // The fade ends on an engine thread, which posts the completion. Waiting without running the event loop
    // keeps that completion queued: run, it would clear the fade again before a check could see it.
    QDeadlineTimer deadline(10000);
    while (!Player().GetIsFaded() && !deadline.hasExpired()) QThread::msleep(1);
    // Proves that the fade has ended while its completion is still waiting, which is the moment
    // this case needs.
    QVERIFY(Player().GetIsFaded());
    // The completion is posted; the controller goes before the event loop runs it.
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    // A completion that still ran would have moved to the next song, as the completed-fade case
    // above shows.
    QCOMPARE(rig_.factory->log->Count("NextSong"), 0);
    // Shows that a new window can be built after the dropped completion, and gives cleanup() its
    // usual controller to take down.
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
  }

  void jumpingToABarAnswersWhetherItExists_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<bool>("found");
    QTest::newRow("a bar of the song") << "5" << true;
    QTest::newRow("a bar the song lacks") << "99" << false;
    QTest::newRow("nothing typed") << "" << false;
  }

  void jumpingToABarAnswersWhetherItExists() {
    QFETCH(QString, bar);
    QFETCH(bool, found);
    QSignalSpy result(controller_.get(), &MusicalMainController::JumpToBarResult);
    controller_->JumpToBar_(bar);
    // One request gives one answer, for an empty text and an unknown bar too.
    QCOMPARE(result.count(), 1);
    QCOMPARE(result.at(0).at(0).toBool(), found);
    const uint32_t tick = Player().GetTickIndex();
    // Both sides are booleans: for "5" the player must stand on bar 5's tick, and for "99" or no
    // text it must not.
    QCOMPARE(tick == ridu_demo::DemoBarTick("1", "5"), found);
  }

  void aFailingPlayerBecomesAnErrorDialog_data() {
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QByteArray>("slot");
    QTest::newRow("play") << "Play" << QByteArray("Play_");
    QTest::newRow("next song") << "NextSong" << QByteArray("NextSong_");
    // This slot is invoked directly with true, so NextSong goes through first and the refusal
    // comes at the second call, CancelFade.
    QTest::newRow("completion of a fade") << "CancelFade" << QByteArray("FadeComplete_");
  }

  void aFailingPlayerBecomesAnErrorDialog() {
    QFETCH(QString, refused);
    QFETCH(QByteArray, slot);
    Player().Recording().throwOn = refused.toStdString();
    if (slot == "FadeComplete_") {
      QVERIFY(QMetaObject::invokeMethod(controller_.get(), slot.constData(), Q_ARG(bool, true)));
    } else {
      QVERIFY(QMetaObject::invokeMethod(controller_.get(), slot.constData()));
    }
    // Cleared before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the refusal in place.
    Player().Recording().throwOn.clear();
    QCOMPARE(DialogTitle(), QString("Playback Error"));
    // The refusal's own text has to reach the user, for example "The player refused Play."
    QCOMPARE(controller_->CurrentDialog()->GetQmlObject()->property("text").toString(),
             QString("The player refused %1.").arg(refused));
  }

  // The jump prompt waits for an answer, so a refused seek must still emit the result, as not
  // found, besides opening the error dialog.
  void aFailingSeekAnswersNotFound() {
    QSignalSpy result(controller_.get(), &MusicalMainController::JumpToBarResult);
    Player().Recording().throwOn = "Seek";
    controller_->JumpToBar_("5");
    Player().Recording().throwOn.clear();
    QCOMPARE(result.count(), 1);
    QCOMPARE(result.at(0).at(0).toBool(), false);
    QCOMPARE(DialogTitle(), QString("Playback Error"));
  }

  void theMenuZoomsTheTimelineWithinItsLimits_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("scale");
    QTest::newRow("in") << QStringList{"in"} << 1.6;
    // Six steps in stop at 4.0 and two steps out stop at 0.15, the two ends of the range.
    QTest::newRow("in to the top") << QStringList{"in", "in", "in", "in", "in", "in"} << 4.0;
    QTest::newRow("out to the bottom") << QStringList{"out", "out"} << 0.15;
  }

  void theMenuZoomsTheTimelineWithinItsLimits() {
    QFETCH(QStringList, steps);
    QFETCH(double, scale);
    // The steps follow one another without the event loop running in between, so each has to build
    // on the scale being aimed for and not on the one shown so far.
    for (const QString& step : steps) {
      if (step == "in") controller_->ZoomInRequested_();
      if (step == "out") controller_->ZoomOutRequested_();
    }
    QObject* timeline = controller_->MainWindow()->property("timelineControl").value<QObject*>();
    // The menu's zoom animates (250 ms); quick steps add up.
    QTRY_COMPARE(timeline->property("viewScale").toDouble(), scale);
  }

  void theMenuOpensTheJumpPrompt() {
    QObject* prompt = controller_->MainWindow()->property("jumpToBarControl").value<QObject*>();
    QVERIFY(!prompt->property("opened").toBool());
    QObject* menu = controller_->MainWindow()->property("menu").value<QObject*>();
    // Sends the menu's own signal, so the connection from the menu to the prompt is tested along
    // with the prompt.
    QVERIFY(QMetaObject::invokeMethod(menu, "jumpToBarStart"));
    QTRY_VERIFY(prompt->property("opened").toBool());
  }

  // After the shutdown the slots must return quietly: no playback starts, and no error dialog
  // opens for a player that is gone on purpose.
  void shutDownPlayerIgnoresTransport() {
    controller_->GetShowManager()->Shutdown();
    Forget();
    controller_->Play_();
    controller_->NextSong_();
    controller_->Fade_(100);
    controller_->JumpToBar_("5");
    QVERIFY(!Player().GetIsPlaying());
    QVERIFY(controller_->CurrentDialog() == nullptr);
  }
};

QTEST_MAIN(MainTransportTest)
#include "tst_main_transport.moc"

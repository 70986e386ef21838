/*
 * Checks the application window through its own properties and the player's state after simulated
 * clicks and keys. One rig, with its engine and factory, serves the whole run, while each test
 * gets a fresh controller and with it a new window. A click goes through the window to the
 * controller, playback proceeds as Advance pulses the clock, and UpdateOnce followed by the event
 * loop brings the position back to the window. A test therefore acts, advances or polls, and only
 * then compares what is shown.
 */
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include "main_test_support.h"
#include "musical_main_controller.h"
#include "test_support.h"

using ridu::qt::MusicalMainController;

// The main window over the demo show, driven as the user drives it: clicks on the transport bar, the jump
// prompt typed into; the player runs on the manual clock and shows its position when polled.
class MainEndToEndTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;

  QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(controller_->MainWindow()); }
  QString Shown(const char* name) const { return Window()->property(name).toString(); }
  QQuickItem* Item(const char* name) const { return Window()->findChild<QQuickItem*>(name); }
  QObject* Controls() const { return Window()->property("playControl").value<QObject*>(); }
  bool Control(const char* name) const { return Controls()->property(name).toBool(); }

  // Aims at the middle of the item in scene coordinates, which are also the window's. The checks
  // return from this helper only: after a failure the calling test is marked failed but runs on.
  void Click(const char* name) {
    QQuickItem* item = Item(name);
    QVERIFY2(item != nullptr, name);
    QVERIFY2(item->isVisible() && item->isEnabled(), name);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }

  // Plays up to count MIDI clocks (fewer when playback stops), showing the position after each.
  void Advance(int count) {
    // The pulse moves the player and UpdateOnce shows the result, so both belong in each round.
    // The loop ends as soon as playback does, which makes count an upper limit.
    for (int i = 0; i < count && rig_.factory->player->GetIsPlaying(); ++i) {
      rig_.factory->rig.clock->Pulse(1);
      rig_.factory->player->UpdateOnce();
    }
    QCoreApplication::processEvents();
  }

  void Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(Window(), *c);
  }

  // What a player shows of its position without moving (a poll thread does it in the program).
  void Poll() {
    rig_.factory->player->UpdateOnce();
    QCoreApplication::processEvents();
  }

 private slots:
  void initTestCase() {
    rig_.Open();
  }

  void init() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    Poll();
  }

  // The controller goes first, then the events and deletions it left behind are worked off, so
  // that no old window is still there when the next test opens its own.
  void cleanup() {
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
  }

  void cleanupTestCase() {
    rig_.Close();
  }

  void playPauseAndStopFromTheTransportBar() {
    QCOMPARE(Shown("songTitle"), QString("Overture"));
    QVERIFY(!Control("pauseEnabled"));
    QVERIFY(!Control("fadeEnabled"));

    Click("playButton");
    // QTRY_ checks run the event loop until the condition holds or time runs out, since the button
    // state may follow the click by way of events. The plain checks after it rely on that wait.
    QTRY_VERIFY(Control("pauseEnabled"));
    QVERIFY(Control("stopToggled"));
    QVERIFY(Control("fadeEnabled"));
    QVERIFY(rig_.factory->player->GetIsPlaying());

    // The pickup is one beat (480 ticks), bars are 1920 ticks: 200 clocks of 20 ticks end in bar 2, beat 4.
    Advance(200);
    // 4000 ticks less the pickup's 480 and bar 1's 1920 leave 1600 ticks in bar 2, and 1600 / 480
    // is 3.33, so three beats are over and the fourth is running.
    QTRY_COMPARE(Shown("measure"), QString("0002"));
    QCOMPARE(Shown("beat"), QString("04"));
    QCOMPARE(Shown("meter"), QString("4/4"));
    QCOMPARE(Shown("tempo"), QString("120"));

    Click("pauseButton");
    QTRY_VERIFY(Control("pauseToggled"));
    QVERIFY(!Control("fadeEnabled"));
    QVERIFY(rig_.factory->player->GetIsPaused());

    Click("pauseButton");
    QTRY_VERIFY(!Control("pauseToggled"));
    QVERIFY(rig_.factory->player->GetIsPlaying());

    Click("stopButton");
    QTRY_VERIFY(!Control("pauseEnabled"));
    QVERIFY(!Control("stopToggled"));
    QVERIFY(!Control("fadeEnabled"));
    QVERIFY(rig_.factory->player->IsStopped());
  }

  void nextAndPreviousChangeTheSong() {
    Click("nextButton");
    Poll();
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
    Click("nextButton");
    Poll();
    QTRY_COMPARE(Shown("songTitle"), QString("Ballad"));
    QCOMPARE(Shown("meter"), QString("6/8"));
    Click("prevButton");
    Poll();
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
  }

  void theLastSongEndsStopped() {
    QSignalSpy stopped(Window(), SIGNAL(stopped()));
    for (int i = 0; i < 3; ++i) Click("nextButton");
    Poll();
    QTRY_COMPARE(Shown("songTitle"), QString("Bows"));
    Click("playButton");
    QTRY_VERIFY(Control("pauseEnabled"));
    // Drops any signal from before this point, so the count of one belongs to the end of the song.
    stopped.clear();
    Advance(2000);
    QTRY_COMPARE(stopped.count(), 1);
    QVERIFY(!Control("pauseEnabled"));
    QVERIFY(rig_.factory->player->IsStopped());
  }

  void jumpingToABarThroughThePrompt() {
    QObject* prompt = Window()->property("jumpToBarControl").value<QObject*>();
    QObject* field = prompt->property("field").value<QObject*>();

    Click("barBeatArea");
    QTRY_VERIFY(prompt->property("opened").toBool());
    Type("5");
    QTest::keyClick(Window(), Qt::Key_Return);
    QTRY_VERIFY(!prompt->property("opened").toBool());
    Poll();
    QTRY_COMPARE(Shown("measure"), QString("0005"));

    Click("barBeatArea");
    QTRY_VERIFY(prompt->property("opened").toBool());
    Type("99");
    // Qt reports Enter on the keypad as a key of its own, apart from Return, so both ways of
    // confirming are covered. The refused bar leaves the prompt open and the measure unchanged.
    QTest::keyClick(Window(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(field->property("text").toString(), QString("Bar not found!"));
    QCOMPARE(field->property("selectedText").toString(), QString("Bar not found!"));
    QVERIFY(prompt->property("opened").toBool());
    Poll();
    QCOMPARE(Shown("measure"), QString("0005"));

    // The message is still selected, so the first 7 replaces it and nothing has to be cleared by
    // hand.
    Type("77");
    Click("okButton");
    QTRY_VERIFY(!prompt->property("opened").toBool());
    QCOMPARE(field->property("text").toString(), QString());
  }

  void aFadeMovesToTheNextSong() {
    QVERIFY(Item("fadeButton")->isVisible());
    Click("playButton");
    QTRY_VERIFY(Control("fadeEnabled"));
    QVERIFY(QMetaObject::invokeMethod(Window(), "fade", Q_ARG(int, 0)));
    QTRY_COMPARE(QString::fromStdString(rig_.factory->player->GetCurrentSongNumber()), QString("2"));
    QTRY_VERIFY(!Control("fadeEnabled"));
    Poll();
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
    QVERIFY(!rig_.factory->player->GetIsFaded());
  }

  // Song 2 vamps over its bars 1 and 2. The "Exit Vamp" button glows while playback is in the vamp; Stop
  // inside it and a song change put the glow out (no "vamp off" follows either), and a glow that is out
  // draws nothing more.
  void theExitVampGlowGoesOutAtStopAndSongChange_data() {
    QTest::addColumn<QString>("leave");
    QTest::newRow("stop") << "stopButton";
    QTest::newRow("next song") << "nextButton";
  }

  void theExitVampGlowGoesOutAtStopAndSongChange() {
    QFETCH(QString, leave);
    QQuickItem* button = Item("exitVampButton");
    QObject* glow = button->findChild<QObject*>("glow");
    QObject* glowTimer = button->findChild<QObject*>("glowTimer");
    QVERIFY(glow != nullptr && glowTimer != nullptr);
    Click("nextButton");
    Poll();
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
    Click("playButton");
    QTRY_VERIFY(Control("pauseEnabled"));
    // At most 50 rounds of 10 clocks, so a vamp that does not come fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 50 && !Window()->property("highlightContinueButton").toBool(); ++i) Advance(10);
    QVERIFY(Window()->property("highlightContinueButton").toBool());
    QVERIFY(glow->property("visible").toBool());
    QVERIFY(glowTimer->property("running").toBool());

    Click(leave.toUtf8().constData());
    Poll();
    QTRY_VERIFY(!Window()->property("highlightContinueButton").toBool());
    QVERIFY(!glow->property("visible").toBool());
    QVERIFY(!glowTimer->property("running").toBool());
    if (leave == "nextButton") QTRY_COMPARE(Shown("songTitle"), QString("Ballad"));
  }

  void thePlusKeyZoomsTheTimelineIn() {
    QObject* timeline = Window()->property("timelineControl").value<QObject*>();
    QCOMPARE(timeline->property("viewScale").toDouble(), 1.0);
    QTest::keyClick(Window(), Qt::Key_Plus);
    QTRY_COMPARE(timeline->property("viewScale").toDouble(), 1.6);
  }

  void theProductWithoutFadesHidesTheButton() {
    controller_.reset();
    test_support::FlushDeletes();
    // The flag is read while the controller is built, so the old window goes first and the flag is
    // set before the new one. It is put back at once, ahead of the checks, because a failing check
    // returns and would leave the shared factory without fades.
    rig_.factory->SetShowFade(false);
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    rig_.factory->SetShowFade(true);
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    QVERIFY(!Item("fadeButton")->isVisible());
    QVERIFY(Item("playButton")->isVisible());
  }
};

QTEST_MAIN(MainEndToEndTest)
#include "tst_main_end_to_end.moc"

/*
 * Checks what the main window shows for each numbered display event, and how events behave when
 * they come through notify::guiDispatcher instead. The table test calls UpdateDisplay_ directly
 * and compares snapshots of the window taken before and after. The dispatcher tests send titles or
 * volumes and need the event loop to run before anything shows. One rig serves the whole class,
 * while each case and each table row gets a new controller and so a new window. The last test
 * searches the object tree for endless animations that run while the window is at rest.
 */
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <thread>

#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "test_support.h"

using ridu::qt::MusicalMainController;

namespace {

// The window properties the display writes.
const char* const kShown[] = {"key",        "tempo",
                              "meter",      "transpose",
                              "tempoScale", "beat",
                              "measure",    "songTitle",
                              "flowControlLabel", "flowControlValue",
                              "flowControlBackgroundColor", "volumeLevelPercent",
                              "highlightContinueButton"};

// Property values as text, colours as "#rrggbb".
QString Text(const QVariant& value) {
  // QColor::name() leaves out the alpha channel, so two colours that differ only in transparency
  // compare as equal.
  if (value.metaType().id() == QMetaType::QColor) return value.value<QColor>().name();
  return value.toString();
}

// Taking all the properties together lets a test notice an event that changes something it should
// not. A property that does not exist reads as empty text.
QMap<QString, QString> Snapshot(QObject* window) {
  QMap<QString, QString> shown;
  for (const char* name : kShown) shown[name] = Text(window->property(name));
  // The lamp belongs to the banner inside the window, so its colour is read from there and added
  // to the map under its own key.
  QObject* banner = window->property("statusBannerControl").value<QObject*>();
  shown["midiLampColor"] = Text(banner->property("midiLampColor"));
  return shown;
}

using Changes = QMap<QString, QString>;

}  // namespace

// Only private slots run as tests. The rig is opened once for all of them, whereas init and
// cleanup replace the controller around each case.
class MainDisplayTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;

  // Valid only while controller_ is set. The pointer must be fetched again after the controller is
  // replaced, since each controller has its own window.
  QObject* Window() const { return controller_->MainWindow(); }

 private slots:
  void initTestCase() {
    rig_.Open();
  }

  void init() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    // Whatever the player announced at opening is shown before each case starts.
    QCoreApplication::processEvents();
  }

  // Deferred deletes are flushed here so that the old window is gone before the next case builds
  // one on the same engine.
  void cleanup() {
    controller_.reset();
    test_support::FlushDeletes();
  }

  void cleanupTestCase() {
    rig_.Close();
  }

  // Kind, value and text are the arguments of UpdateDisplay_. The before column is written to the
  // window first, changes lists the only properties that may differ afterwards, and signal is the
  // one expected, or empty for none.
  void eachEventKindShowsWhatItSays_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Changes>("before");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("signal");

    const Changes none;
    QTest::newRow("0 playback started") << 0 << 0 << "" << none << none << "PlayStarted";
    // The highlight is lit beforehand because it would otherwise be false both before and after,
    // and the row would prove nothing.
    QTest::newRow("1 playback stopped clears the continue highlight")
        << 1 << 0 << "" << Changes{{"highlightContinueButton", "true"}} << Changes{{"highlightContinueButton", "false"}}
        << "Stopped";
    QTest::newRow("2 playback paused") << 2 << 0 << "" << none << none << "Paused";
    QTest::newRow("3 playback fading") << 3 << 0 << "" << none << none << "Fading";
    // The label's words choose the colour. This one contains both skip and vamp and must get
    // #6e3493, not the #00bfff of a vamp, so the test for skip has to win.
    QTest::newRow("4 skip named first wins over vamp")
        << 4 << 2 << "Skip into vamp" << none
        << Changes{{"flowControlLabel", "Skip into vamp"}, {"flowControlValue", "2"},
                   {"flowControlBackgroundColor", "#6e3493"}}
        << "";
    QTest::newRow("4 repeat") << 4 << 3 << "Repeat" << none
                              << Changes{{"flowControlLabel", "Repeat"}, {"flowControlValue", "3"},
                                         {"flowControlBackgroundColor", "#daa520"}}
                              << "";
    // Case is ignored when the colour is chosen, but the label is shown as it was sent.
    QTest::newRow("4 vamp in any case") << 4 << 1 << "VAMP" << none
                                        << Changes{{"flowControlLabel", "VAMP"}, {"flowControlValue", "1"},
                                                   {"flowControlBackgroundColor", "#00bfff"}}
                                        << "";
    // A value of 0 is shown as nothing, not as "0". The 9 set beforehand proves that the old value
    // is cleared.
    QTest::newRow("4 caesura with value 0 has no value")
        << 4 << 0 << "Caesura" << Changes{{"flowControlValue", "9"}}
        << Changes{{"flowControlLabel", "Caesura"}, {"flowControlValue", ""},
                   {"flowControlBackgroundColor", "#dc143c"}}
        << "";
    // A label that matches none of the known words gets the neutral #333333, the same colour a
    // cleared cell has.
    QTest::newRow("4 other flow control") << 4 << 5 << "Fermata" << none
                                          << Changes{{"flowControlLabel", "Fermata"}, {"flowControlValue", "5"},
                                                     {"flowControlBackgroundColor", "#333333"}}
                                          << "";
    // Here the text is a command and not a label: neither it nor the 7 may appear, and all three
    // properties of the cell are reset.
    QTest::newRow("4 ClearPickupBeat clears the cell")
        << 4 << 7 << "ClearPickupBeat"
        << Changes{{"flowControlLabel", "Vamp"}, {"flowControlValue", "2"}, {"flowControlBackgroundColor", "#00bfff"}}
        << Changes{{"flowControlLabel", ""}, {"flowControlValue", ""}, {"flowControlBackgroundColor", "#333333"}}
        << "";
    QTest::newRow("5 key") << 5 << 0 << "G major" << none << Changes{{"key", "G major"}} << "";
    QTest::newRow("6 tempo") << 6 << 0 << "140" << none << Changes{{"tempo", "140"}} << "";
    QTest::newRow("7 meter") << 7 << 0 << "3/4" << none << Changes{{"meter", "3/4"}} << "";
    // The number is shown and the text is not: -2 becomes "-2" and the word "ignored" must not
    // appear.
    QTest::newRow("8 transposition from the value") << 8 << -2 << "ignored" << none << Changes{{"transpose", "-2"}}
                                                    << "";
    QTest::newRow("9 tempo scale") << 9 << 0 << "1.25" << none << Changes{{"tempoScale", "1.25"}} << "";
    QTest::newRow("10 bar and beat") << 10 << 0 << "0012:03" << none
                                     << Changes{{"measure", "0012"}, {"beat", "03"}} << "";
    // With a colon the split follows its position, so "12345:02" keeps all five digits of the bar.
    QTest::newRow("10 a bar of five digits") << 10 << 0 << "12345:02" << none
                                             << Changes{{"measure", "12345"}, {"beat", "02"}} << "";
    // With no colon to split at, the six digits are cut into "0012" and "07".
    QTest::newRow("10 without a colon") << 10 << 0 << "001207" << none
                                        << Changes{{"measure", "0012"}, {"beat", "07"}} << "";
    // With no marker list to update, the event must pass without changing a property or emitting a
    // signal.
    QTest::newRow("11 marker without a marker list") << 11 << 1920 << "" << none << none << "";
    QTest::newRow("12 page (the score view's, not the banner's)") << 12 << 3 << "" << none << none << "";
    QTest::newRow("13 playhead without a timeline") << 13 << 4000 << "" << none << none << "";
    QTest::newRow("14 song title") << 14 << 0 << "Ballad" << none << Changes{{"songTitle", "Ballad"}} << "";
    // The "3" is not displayed anywhere. The request for a mixer is counted separately at the end
    // of the test.
    QTest::newRow("15 song loaded asks the factory for a mixer, clears the continue highlight")
        << 15 << 0 << "3" << Changes{{"highlightContinueButton", "true"}} << Changes{{"highlightContinueButton", "false"}}
        << "";
    // Three numbers are packed into one: the command 3 above bit 16, the MIDI status byte 0x91 in
    // the middle and the note 60 at the bottom. The status byte is split in turn, 0x90 giving 144
    // and the low four bits giving channel 1.
    QTest::newRow("16 learned MIDI command") << 16 << (3 << 16 | 0x91 << 8 | 60) << "" << none << none
                                             << "MidiLearned 3 144 1 60";
    QTest::newRow("17 MIDI command cancelled") << 17 << 5 << "" << none << none << "MidiUnlearned 5";
    QTest::newRow("18 MIDI notification lights the lamp") << 18 << 0 << "" << none
                                                          << Changes{{"midiLampColor", "#7cfc00"}} << "";
    // Stopped (no play event yet), nothing waits in the vamp: the glow stays out.
    QTest::newRow("19 vamp on while stopped") << 19 << 0 << "" << none << none << "";
    QTest::newRow("20 vamp off") << 20 << 0 << "" << Changes{{"highlightContinueButton", "true"}}
                                 << Changes{{"highlightContinueButton", "false"}} << "";
    // 734 divided by 1000 gives the 0.734 that the window stores.
    QTest::newRow("21 status volume in thousandths") << 21 << 734 << "" << none
                                                     << Changes{{"volumeLevelPercent", "0.734"}} << "";
    // The kinds handled run from 0 to 21. This row and the next lie just outside either end and
    // must change nothing.
    QTest::newRow("22 unknown kind") << 22 << 1 << "x" << none << none << "";
    QTest::newRow("-1 unknown kind") << -1 << 1 << "x" << none << none << "";
  }

  void eachEventKindShowsWhatItSays() {
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(Changes, before);
    QFETCH(Changes, changes);
    QFETCH(QString, signal);

    // The text "true" is passed as a bool; other values go in as text, which Qt converts for
    // properties of another type, such as colours.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      Window()->setProperty(it.key().toUtf8().constData(),
                            it.value() == "true" ? QVariant(true) : QVariant(it.value()));
    }
    QStringList emitted;
    MusicalMainController* c = controller_.get();
    // The emitter and the receiver share a thread, so these lambdas run inside UpdateDisplay_ and
    // the list is complete when it returns.
    connect(c, &MusicalMainController::PlayStarted, this, [&] { emitted << "PlayStarted"; });
    connect(c, &MusicalMainController::Stopped, this, [&] { emitted << "Stopped"; });
    connect(c, &MusicalMainController::Paused, this, [&] { emitted << "Paused"; });
    connect(c, &MusicalMainController::Fading, this, [&] { emitted << "Fading"; });
    connect(c, &MusicalMainController::MidiLearned, this, [&](int command, int status, int channel, int note) {
      emitted << QString("MidiLearned %1 %2 %3 %4").arg(command).arg(status).arg(channel).arg(note);
    });
    connect(c, &MusicalMainController::MidiUnlearned, this,
            [&](int command) { emitted << QString("MidiUnlearned %1").arg(command); });
    const int mixerRequests = rig_.factory->mixerRequests;

    // Taken after the before values are set and just ahead of the call. The expected state is this
    // snapshot with the listed changes laid over it, so an unlisted property that moves fails the
    // row.
    const QMap<QString, QString> start = Snapshot(Window());
    controller_->UpdateDisplay_(kind, value, text);
    QMap<QString, QString> expected = start;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) expected[it.key()] = it.value();

    QCOMPARE(Snapshot(Window()), expected);
    // An empty signal column demands that none of the six connected signals was emitted.
    QCOMPARE(emitted, signal.isEmpty() ? QStringList{} : QStringList{signal});
    // Only kind 15 may ask the factory for a mixer, and it must do so exactly once.
    QCOMPARE(rig_.factory->mixerRequests, mixerRequests + (kind == 15 ? 1 : 0));
  }

  void eventsFromAnEngineThreadArriveInOrderAndTrimmed() {
    QObject* window = Window();
    // The property is reached by name at run time, so its change signal has to be looked up
    // through the meta-object and connected as a QMetaMethod.
    const QMetaProperty volume =
        window->metaObject()->property(window->metaObject()->indexOfProperty("volumeLevelPercent"));
    QMetaObject::Connection link = connect(window, volume.notifySignal(), this,
                                           metaObject()->method(metaObject()->indexOfSlot("RecordVolume()")));
    QVERIFY(link);
    recordedVolumes_.clear();

    // The test thread waits in join while the sender runs, so the events pile up and are shown
    // only when the event loop runs afterwards. The title is sent last: once it shows, the volumes
    // sent before it should have been handled.
    std::thread engine([] {
      for (int i = 1; i <= 1000; ++i) notify::guiDispatcher.SendStatusVolume(i);
      notify::guiDispatcher.SendSongTitle("  Padded Title \n");
    });
    engine.join();
    // The spaces and the line break around the title must be gone by the time it is shown.
    QTRY_COMPARE(Window()->property("songTitle").toString(), QString("Padded Title"));
    disconnect(link);

    // Each volume sent differs from the one before, so each changes the property and is recorded.
    // A smaller count would mean that events were lost or merged.
    QCOMPARE(recordedVolumes_.size(), qsizetype(1000));
    // Position i holds the volume i + 1 in thousandths, for example 0.734 at position 733, which
    // also proves the order.
    for (int i = 0; i < 1000; ++i) QCOMPARE(recordedVolumes_[i], (i + 1) / 1000.0);
  }

  void anEventStillQueuedWhenTheWindowGoesIsDropped() {
    // The event loop does not run between this call and the reset below, so the title is still
    // waiting when the window is destroyed.
    notify::guiDispatcher.SendSongTitle("Too late");
    controller_.reset();
    test_support::FlushDeletes();
    QCoreApplication::processEvents();
    // A new window shows whether the waiting title was kept and handed to the next controller
    // instead of being dropped.
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QCoreApplication::processEvents();
    QVERIFY(Window()->property("songTitle").toString() != "Too late");
  }

  // A running animation makes the scene draw every frame: a window at rest keeps a core busy. Only what the
  // operator can see may move, and only while it shows; the Continue button's glow pulses in a few steps a
  // second (a timer), not at every frame, and stops with the glow.
  void aWindowAtRestRunsNoEndlessAnimation() {
    QCOMPARE(RunningEndlessAnimations(), QStringList());
    QObject* exitVamp = Window()->findChild<QObject*>("exitVampButton");
    QVERIFY(exitVamp != nullptr);
    QObject* glowTimer = exitVamp->findChild<QObject*>("glowTimer");
    QVERIFY(glowTimer != nullptr);
    QVERIFY(!glowTimer->property("running").toBool());
    // The timer's running state follows this property at once, so it is checked without processing
    // events.
    Window()->setProperty("highlightContinueButton", true);
    QCOMPARE(RunningEndlessAnimations(), QStringList());
    QVERIFY(glowTimer->property("running").toBool());
    // An interval of at least 100 milliseconds allows no more than ten steps a second.
    QVERIFY(glowTimer->property("interval").toInt() >= 100);
    Window()->setProperty("highlightContinueButton", false);
    QCOMPARE(RunningEndlessAnimations(), QStringList());
    QVERIFY(!glowTimer->property("running").toBool());
  }

 public slots:
  // Must be a slot, because the test finds it by its signature, and must stay out of the private
  // slots, because Qt Test would then run it as a test.
  void RecordVolume() { recordedVolumes_ << Window()->property("volumeLevelPercent").toDouble(); }

 private:
  // Every animation with endless loops that is running, anywhere under the window (items and their
  // attached objects), by object name or class.
  QStringList RunningEndlessAnimations() const {
    // Walks the tree with a list of pending objects instead of recursion. The seen set matters
    // because an item can be reached twice, as a QObject child and as a visual child.
    QStringList running;
    QList<QObject*> pending{Window()};
    if (auto* window = qobject_cast<QQuickWindow*>(Window())) pending << window->contentItem();
    QSet<QObject*> seen;
    while (!pending.isEmpty()) {
      QObject* object = pending.takeLast();
      if (object == nullptr || seen.contains(object)) continue;
      seen.insert(object);
      pending << object->children();
      // The visual parent of an item need not be its QObject parent, so both kinds of children are
      // followed; either alone could miss a part of the scene.
      if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) pending << child;
      }
      // An animation is recognised by having both properties, not by its type. A QML Timer has
      // running but no loops, so the glow timer is not reported.
      if (object->metaObject()->indexOfProperty("loops") < 0 || object->metaObject()->indexOfProperty("running") < 0) {
        continue;
      }
      // Endless looping reads as a negative count, while a finite animation has zero or more and
      // is passed over.
      if (object->property("loops").toInt() < 0 && object->property("running").toBool()) {
        running << (object->objectName().isEmpty() ? object->metaObject()->className() : object->objectName());
      }
    }
    return running;
  }

  // Filled by RecordVolume during the ordering test, which clears it before it starts the sender.
  QList<double> recordedVolumes_;
};

QTEST_MAIN(MainDisplayTest)
#include "tst_main_display.moc"

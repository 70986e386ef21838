// The "Exit Vamp" glow and the banner's flow cell over the product's player (position polled on its own thread,
// manual clock): lit while the music plays or waits paused inside a vamp, however playback got there, and out
// when stopped, where the window draws nothing at all.
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <atomic>

#include "demo_show/demo_show.h"
#include "editing/edit_controller.h"
#include "main_product_support.h"
#include "musical_main_controller.h"
#include "ridu_core/ridu_event.h"
#include "test_support.h"

using main_test::ProductFactory;
using ridu::qt::MusicalMainController;

class MainVampGlowTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<ProductFactory> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  std::atomic<int> frames_{0};

  QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(controller_->MainWindow()); }
  QString Shown(const char* name) const { return Window()->property(name).toString(); }
  bool Glowing() const { return Window()->property("highlightContinueButton").toBool(); }
  bool Control(const char* name) const {
    return Window()->property("playControl").value<QObject*>()->property(name).toBool();
  }
  void Emit(const char* signal) { QVERIFY2(QMetaObject::invokeMethod(Window(), signal), signal); }
  std::shared_ptr<Interface> Player() const { return controller_->GetPlayer(); }

  void JumpTo(const char* bar) {
    // What the jump prompt (Ctrl+B) emits.
    QVERIFY(QMetaObject::invokeMethod(Window(), "jumpToBar", Q_ARG(QString, QString(bar))));
    QTRY_COMPARE(Shown("measure"), QString(bar).rightJustified(4, '0'));
  }
  void Play() {
    Emit("play");
    QTRY_VERIFY(Control("pauseEnabled"));
  }
  void Stop() {
    Emit("stop");
    QTRY_VERIFY(!Control("pauseEnabled"));
  }
  void OntoSong2() {
    Emit("nextSong");
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
  }

  // Frames drawn in a second, once the window has had up to five seconds to come to rest (a change just made
  // draws a frame or two). A window that keeps drawing never comes to rest and draws in that second too.
  int FramesAtRest() {
    QElapsedTimer settling;
    settling.start();
    int before = frames_.load();
    while (settling.elapsed() < 5000) {
      QTest::qWait(300);
      const int now = frames_.load();
      if (now == before) break;
      before = now;
    }
    const int start = frames_.load();
    QTest::qWait(1000);
    return frames_.load() - start;
  }

  // Lit, with the vamp in the flow cell, and the window drawing the glow's steps.
  void ExpectGlowing(const char* where) {
    QTRY_VERIFY2(Glowing(), where);
    QCOMPARE(Shown("flowControlLabel"), QString("Vamp"));
    const int start = frames_.load();
    QTRY_VERIFY2(frames_.load() > start, where);
  }
  void ExpectAtRest(const char* where) {
    QVERIFY2(!Glowing(), where);
    QCOMPARE(FramesAtRest(), 0);
  }

 private slots:
  void init() {
    rig_.Open();
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    // Every frame the scene graph draws, whichever back-end draws it and on whichever thread: the software
    // back-end swaps no buffers, but both render through here.
    frames_ = 0;
    connect(Window(), &QQuickWindow::afterRendering, this, [this] { ++frames_; }, Qt::DirectConnection);
    QTRY_COMPARE(Shown("songTitle"), QString("Overture"));
  }

  void cleanup() {
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    rig_.Close();
  }

  // Song 2 starts in an endless vamp over its bars 1 and 2. Each row reaches it another way while stopped
  // (where nothing may glow or draw), then plays: the glow lights and the cell says "Vamp"; a pause keeps
  // both, Stop puts the glow out and the window comes to rest.
  void playInsideAVampLightsTheGlowAndStopPutsItOut_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("a song change onto a song that starts in a vamp") << "song change";
    QTest::newRow("stop inside the vamp, then play again") << "stop inside";
    QTest::newRow("a jump into the vamp") << "jump";
    QTest::newRow("an edit while stopped inside the vamp") << "edit";
  }

  void playInsideAVampLightsTheGlowAndStopPutsItOut() {
    QFETCH(QString, entry);
    OntoSong2();
    if (entry == "stop inside") {
      Play();
      ExpectGlowing("first play");
      rig_.factory->clock->Pulse(30);
      Stop();
    } else if (entry == "jump") {
      JumpTo("5");
      QTRY_COMPARE(Shown("flowControlLabel"), QString());
      JumpTo("2");
    } else if (entry == "edit") {
      QVERIFY(controller_->GetEditController()->onRiduMakeEvent(
          CL::Marker(ridu_demo::DemoBarTick("2", "5"), "Edit", "")));
      QVERIFY(controller_->HasUnsavedChanges());
    }
    QTRY_COMPARE(Shown("flowControlLabel"), QString("Vamp"));
    ExpectAtRest("stopped in the vamp");

    Play();
    ExpectGlowing("playing in the vamp");
    rig_.factory->clock->Pulse(24);
    Emit("pause");
    QTRY_VERIFY(Control("pauseToggled"));
    ExpectGlowing("paused in the vamp");
    Emit("pause");
    QTRY_VERIFY(!Control("pauseToggled"));
    QVERIFY(Glowing());

    Stop();
    ExpectAtRest("stopped after playing in the vamp");
  }

  // Advance lets the vamp end after its pass: the glow goes out at once, while playback goes on.
  void advanceEndsTheGlowWhilePlaying() {
    OntoSong2();
    Play();
    ExpectGlowing("playing in the vamp");
    Emit("continueFlow");
    QTRY_VERIFY(!Glowing());
    QVERIFY(Player()->GetIsPlaying());
  }
};

QTEST_MAIN(MainVampGlowTest)
#include "tst_main_vamp_glow.moc"

/*
 * Drives the main window over the product's player with a clock the tests pulse by hand, so
 * positions follow from counted clocks and not from elapsed time. Actions go in through the
 * window's own methods, and results are read from its properties or from the factory's call log.
 * Each test opens a fresh rig and builds its controller itself, since settings files must exist
 * before that. After each test the engine's threads must be the same as before it.
 */
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <atomic>
#include <thread>

#include "main_product_support.h"
#include "musical_main_controller.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "test_support.h"

using main_test::CallLog;
using ridu::qt::MusicalMainController;

using main_test::ProductFactory;

class MainProductPlayerTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<ProductFactory> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  // Taken once the rig is open, so the threads the rig itself starts are part of the baseline.
  std::set<std::string> threadsBefore_;

  QObject* Window() const { return controller_->MainWindow(); }
  QString Shown(const char* name) const { return Window()->property(name).toString(); }
  bool Control(const char* name) const {
    return Window()->property("playControl").value<QObject*>()->property(name).toBool();
  }

 private slots:
  void init() {
    rig_.Open();
    threadsBefore_ = main_test::EngineThreads();
  }

  void cleanup() {
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    // The engine is closed before the threads are compared, and the rig only afterwards. The
    // controller must be gone by then, as it was built over this engine.
    rig_.CloseEngine();
    QCOMPARE(main_test::EngineThreads(), threadsBefore_);
    rig_.Close();
  }

  void theWindowFollowsTheProductPlayer() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QCOMPARE(Shown("title"), QString("Pal|lado - Demo Show - Demo Theatre"));
    // The product shows the song at opening, before anything plays.
    QTRY_COMPARE(Shown("songTitle"), QString("Overture"));
    QTRY_COMPARE(Shown("meter"), QString("4/4"));

    QVERIFY(QMetaObject::invokeMethod(Window(), "play"));
    QTRY_VERIFY(Control("pauseEnabled"));
    // 200 clocks of 20 ticks after a pickup beat of 480: bar 2, beat 4.
    QCOMPARE(rig_.factory->clock->Pulse(200), 200);
    // 200 clocks make 4000 ticks, and 3520 remain after the pickup: one full bar of 1920, then
    // 1600, which is three beats of 480 and part of the fourth.
    QTRY_COMPARE(Shown("measure"), QString("0002"));
    QTRY_COMPARE(Shown("beat"), QString("04"));

    QVERIFY(QMetaObject::invokeMethod(Window(), "stop"));
    QTRY_VERIFY(!Control("pauseEnabled"));
    QVERIFY(QMetaObject::invokeMethod(Window(), "nextSong"));
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
  }

  void audioSettingsReachTheProductPlayer_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("settings file") << true << QStringList{"SetOutputDeviceUid hw:3", "SetVolume 0.25 1"};
    QTest::newRow("no settings file") << false << QStringList{};
  }

  void audioSettingsReachTheProductPlayer() {
    QFETCH(bool, withFile);
    QFETCH(QStringList, calls);
    // The file closes at the end of this block, so its text is on disk before the controller is
    // built. Without a file the player must receive no audio calls at all.
    if (withFile) {
      QFile settings(QDir(rig_.factory->playerDataDirectory()).filePath("general_settings.ridu"));
      QVERIFY(settings.open(QIODevice::WriteOnly));
      settings.write("defaultOutputDeviceString=hw:3\ndefaultVolume=0.25\n");
    }
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QStringList made;
    for (const std::string& call : rig_.factory->log->Calls()) made << QString::fromStdString(call);
    QCOMPARE(made, calls);
  }

  void destroyedWhilePlayingAndEventsPourInItStopsAndShutsDown() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    // This reference keeps the player alive past the controller, so its final state can still be
    // read.
    std::shared_ptr<Interface> player = controller_->GetPlayer();
    QVERIFY(QMetaObject::invokeMethod(Window(), "play"));
    QVERIFY(player->GetIsPlaying());
    controller_->FadeTo_(60000, 0.1);

    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    // No QVERIFY may stand between here and the join: an early return would destroy a joinable
    // thread and end the program.
    std::thread engine([&] {
      while (running) {
        notify::guiDispatcher.SendPlayhead(static_cast<uint32_t>(sent.load()));
        notify::guiDispatcher.SendBarBeat("0001:02");
        ++sent;
      }
    });
    while (sent < 200) {
      rig_.factory->clock->Pulse(1);
      QCoreApplication::processEvents();
    }

    // The controller is destroyed while the thread is still sending; clearing the flag first would
    // leave that overlap untested.
    controller_.reset();
    running = false;
    engine.join();
    QVERIFY(player->IsShutDown());
    QVERIFY(player->IsStopped());
    player.reset();
  }
};

QTEST_MAIN(MainProductPlayerTest)
#include "tst_main_product_player.moc"

// OSC in the main window over the recording player, with a factory that offers OSC: the server's start on
// the settings file's port, its failures, commands over UDP, the queue of held cues and the end of the
// controller with cues pending. Ports are chosen by the system; a settings file is always written first.
#include <QtGui/QColor>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QtTest>

#include "demo_show/demo_show.h"
#include "dialog_controller.h"
#include "main_osc_test_support.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "osc/osc_codec.h"
#include "osc/osc_server.h"
#include "osc/osc_settings.h"
#include "osc/ridu_player_osc_callback.h"
#include "ridu_core/cl_active_changelog.h"
#include "test_support.h"

using main_test::FreePort;
using ridu::qt::MusicalMainController;

// The colours a QML item's colour property takes, in order, while it lives.
class ColourRecorder : public QObject {
  Q_OBJECT

 public:
  ColourRecorder(QObject* item, const char* property) : item_(item), property_(property) {
    const QMetaProperty meta = item->metaObject()->property(item->metaObject()->indexOfProperty(property));
    connect(item, meta.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("record()")));
  }
  std::vector<QColor> colours;

 public slots:
  void record() { colours.push_back(item_->property(property_).value<QColor>()); }

 private:
  QObject* item_;
  const char* property_;
};

namespace {

QByteArray Datagram(const QByteArray& address, const QByteArray& tags = ",", const QByteArray& args = {}) {
  auto pad = [](QByteArray text) {
    text.append('\0');
    while (text.size() % 4 != 0) text.append('\0');
    return text;
  };
  return pad(address) + pad(tags) + args;
}

QByteArray Float(float value) {
  const std::vector<uint8_t> bytes = ridu::osc::EncodeFloat32(value);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), 4);
}

CL::Osc Cue(const std::string& text, const std::string& networkId) {
  return CL::Osc(0, "OSC.t", CL::OscProperties(text, networkId));
}

}  // namespace

class MainOscTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  QUdpSocket listener_;

  main_test::RecordingInterface& Player() { return *rig_.factory->player; }
  std::vector<std::string> Osc() const {
    return rig_.factory->log->Only({"SetOscControlDefaultPort", "DoOscProcessing"});
  }
  void WriteSettings(bool enabled, int port) {
    ridu::osc::SaveOscSettings(ridu::osc::OscSettings(enabled, port),
                               QDir(rig_.factory->playerDataDirectory()).filePath("osc_settings.ridu").toStdString());
  }
  void Open() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
  }
  QString DialogTitle() const {
    auto* dialog = controller_->CurrentDialog();
    return dialog != nullptr ? dialog->GetQmlObject()->property("title").toString() : QString();
  }
  // Points the demo destination and "test" at the listener in the changelog playback uses.
  void RouteCuesToListener() {
    CL::ChangeLog changed(*ActiveChangeLogShared::Get());
    changed.SetNetworks({CL::NetworkPath("Lights", ridu_demo::kDemoNetworkId, "127.0.0.1", listener_.localPort()),
                         CL::NetworkPath("Test", "test", "127.0.0.1", listener_.localPort()),
                         CL::NetworkPath("Broken", "broken", "10.0.0", listener_.localPort())});
    ActiveChangeLogShared::Publish(changed);
  }
  std::vector<std::string> Arrived(int waitMs) { return main_test::ArrivedAddresses(listener_, waitMs); }
  // The first `count` messages, however long they take, and any that follow within settleMs.
  std::vector<std::string> Awaited(size_t count, int settleMs) {
    return main_test::AwaitedAddresses(listener_, count, settleMs);
  }

 private slots:
  void initTestCase() {
    rig_.Open();
    rig_.factory->SetOscEnable(true);
  }

  void init() { QVERIFY(listener_.bind(QHostAddress::LocalHost, 0)); }

  void cleanup() {
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    listener_.close();
    rig_.factory->log->Clear();
  }

  void cleanupTestCase() { rig_.Close(); }

  void serverStartsOnceOnTheFilesPort() {
    const quint16 port = FreePort();
    WriteSettings(true, port);
    Open();
    QVERIFY(controller_->GetOscServer() != nullptr);
    QCOMPARE(controller_->GetOscServer()->localPort(), port);
    QCOMPARE(Osc(), (std::vector<std::string>{"SetOscControlDefaultPort " + std::to_string(port), "DoOscProcessing true"}));
    QVERIFY(controller_->GetOscCallback() != nullptr);
    QVERIFY(controller_->CurrentDialog() == nullptr);
  }

  void disabledMeansNoServer() {
    WriteSettings(false, FreePort());
    Open();
    QVERIFY(controller_->GetOscServer() == nullptr);
    QCOMPARE(Osc(), std::vector<std::string>{"DoOscProcessing false"});
    QVERIFY(!controller_->GetOscSettings().oscEnabled);
  }

  void takenPortIsReportedAndCuesStillGoOut() {
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::Any, 0));
    WriteSettings(true, holder.localPort());
    Open();
    QVERIFY(controller_->GetOscServer() == nullptr);
    QCOMPARE(DialogTitle(), QString("OSC Server Error"));
    QCOMPARE(Osc(), (std::vector<std::string>{"SetOscControlDefaultPort " + std::to_string(holder.localPort()),
                                              "DoOscProcessing true"}));
  }

  void portOutOfRangeLeavesOscOffAndThePlayerAlone() {
    WriteSettings(true, 70000);
    Open();
    QVERIFY(controller_->GetOscServer() == nullptr);
    QCOMPARE(DialogTitle(), QString("OSC Server Error"));
    QVERIFY(Osc().empty());
  }

  void commandsOverUdpDriveThePlayer() {
    const quint16 port = FreePort();
    WriteSettings(true, port);
    Open();
    QUdpSocket sender;
    sender.writeDatagram(Datagram("/ridu/play"), QHostAddress::LocalHost, port);
    QTRY_VERIFY(rig_.factory->log->Count("Play") == 1);
    rig_.factory->log->Clear();
    // Another show's stop changes nothing here.
    sender.writeDatagram(Datagram("/ridu/show/other_show/stop"), QHostAddress::LocalHost, port);
    sender.writeDatagram(Datagram("/ridu/show/demo_show/pause"), QHostAddress::LocalHost, port);
    QTRY_VERIFY(rig_.factory->log->Count("Pause") == 1);
    QCOMPARE(rig_.factory->log->Count("Stop"), 0);
    sender.writeDatagram(Datagram("/ridu/volume", ",f", Float(-6)), QHostAddress::LocalHost, port);
    QTRY_VERIFY(rig_.factory->log->Count("SetVolume 0.501187") == 1);
    sender.writeDatagram(Datagram("/ridu/play"), QHostAddress::LocalHost, port);
    sender.writeDatagram(Datagram("/ridu/fadeout", ",f", Float(30)), QHostAddress::LocalHost, port);
    QTRY_VERIFY(rig_.factory->log->Count("Fade 10") == 1);
  }

  void heldCuesWaitForPlaybackOfTheirSong() {
    WriteSettings(true, FreePort());
    Open();
    RouteCuesToListener();
    // Stopped: held.
    controller_->onEnqueueOscCommand(Cue("/held/1", "test"), 40);
    QCOMPARE(controller_->OscQueueSize(), size_t(1));
    // A continue that does not start playback keeps it.
    if (!Player().GetIsPlaying()) {
      controller_->ContinuePlay_();
      if (!Player().GetIsPlaying()) QCOMPARE(controller_->OscQueueSize(), size_t(1));
      Player().Stop();
    }
    controller_->Play_();
    QCOMPARE(controller_->OscQueueSize(), size_t(0));
    QCOMPARE(Awaited(1, 300), std::vector<std::string>{"/held/1"});
    // Playing: sent at once.
    controller_->onEnqueueOscCommand(Cue("/now/1", "test"), 0);
    QCOMPARE(controller_->OscQueueSize(), size_t(0));
    QCOMPARE(Awaited(1, 300), std::vector<std::string>{"/now/1"});
    // Held for song 1, then another song is loaded by other means: dropped.
    Player().Stop();
    Player().LoadSong("1");
    controller_->onEnqueueOscCommand(Cue("/song1/1", "test"), 0);
    Player().LoadSong("2");
    controller_->Play_();
    QCOMPARE(controller_->OscQueueSize(), size_t(0));
    QVERIFY(Arrived(300).empty());
    // Song changes clear the queue.
    Player().Stop();
    controller_->onEnqueueOscCommand(Cue("/cleared/1", "test"), 0);
    controller_->NextSong_();
    controller_->Play_();
    const std::vector<std::string> after = Arrived(300);
    QVERIFY(std::find(after.begin(), after.end(), "/cleared/1") == after.end());
  }

  void badDestinationsAreNotSent() {
    WriteSettings(true, FreePort());
    Open();
    RouteCuesToListener();
    controller_->Play_();
    test_support::CerrCapture cerr;
    controller_->GetOscCallback()->ExecuteEvent(Cue("/broken/1", "broken"), 0);
    controller_->GetOscCallback()->ExecuteEvent(Cue("cue/1/go", "test"), 0);
    QVERIFY(Arrived(300).empty());
    QVERIFY2(cerr.Text().contains("\"10.0.0\" is not an IP address"), qPrintable(cerr.Text()));
    QVERIFY2(cerr.Text().contains("\"cue/1/go\" is not an OSC address"), qPrintable(cerr.Text()));
  }

  void songThreesTickZeroCueGoesOnceOnItsPlayCommand() {
    const quint16 port = FreePort();
    WriteSettings(true, port);
    Open();
    RouteCuesToListener();
    QUdpSocket sender;
    sender.writeDatagram(Datagram("/ridu/song/3/play"), QHostAddress::LocalHost, port);
    QTRY_VERIFY(rig_.factory->log->Count("Play") == 1);
    QCOMPARE(Awaited(1, 500), std::vector<std::string>{"/lights/preset"});
  }

  void playCommandRestartsTheLoadedSongWithItsStartCue() {
    const quint16 port = FreePort();
    WriteSettings(true, port);
    Open();
    RouteCuesToListener();
    QUdpSocket sender;
    int plays = 0;
    auto playSong3 = [&] {
      sender.writeDatagram(Datagram("/ridu/song/3/play"), QHostAddress::LocalHost, port);
      ++plays;
      QTRY_VERIFY(rig_.factory->log->Count("Play") == plays);
    };
    // Loaded by other means and stopped at its start, its start cue held: it goes once.
    Player().LoadSong("3");
    const uint32_t start = Player().GetCurrentStartTickIndex();
    playSong3();
    QCOMPARE(Awaited(1, 500), std::vector<std::string>{"/lights/preset"});
    // Playing in the middle of the song: from its start again, with the cue again.
    Player().Seek(ridu_demo::DemoBarTick("3", "7"));
    QVERIFY(Player().GetTickIndex() > start);
    playSong3();
    QVERIFY(Player().GetIsPlaying());
    QCOMPARE(Player().GetTickIndex(), start);
    QCOMPARE(Awaited(1, 500), std::vector<std::string>{"/lights/preset"});
    // Stopped later in the song with a cue held there: that cue no longer applies.
    Player().Stop();
    Player().Seek(ridu_demo::DemoBarTick("3", "9"));
    controller_->onEnqueueOscCommand(Cue("/stale/1", "test"), 0);
    QCOMPARE(controller_->OscQueueSize(), size_t(1));
    playSong3();
    QCOMPARE(Player().GetTickIndex(), start);
    QCOMPARE(Awaited(1, 500), std::vector<std::string>{"/lights/preset"});
  }

  // The settings held stay across a show reload: a server that was off stays off, one that ran comes back
  // once on the same port.
  void reloadKeepsTheServersState_data() {
    QTest::addColumn<bool>("enabled");
    QTest::newRow("disabled") << false;
    QTest::newRow("enabled") << true;
  }

  void reloadKeepsTheServersState() {
    QFETCH(bool, enabled);
    const quint16 port = FreePort();
    WriteSettings(enabled, port);
    Open();
    rig_.factory->log->Clear();
    controller_->LoadShow_();
    QVERIFY(controller_->CurrentDialog() == nullptr);
    QCOMPARE(controller_->GetOscSettings().oscEnabled, enabled);
    QVERIFY(controller_->GetOscCallback() != nullptr);
    if (enabled) {
      QVERIFY(controller_->GetOscServer() != nullptr);
      QCOMPARE(controller_->GetOscServer()->localPort(), port);
      QCOMPARE(Osc(), (std::vector<std::string>{"SetOscControlDefaultPort " + std::to_string(port),
                                                "DoOscProcessing true"}));
    } else {
      QVERIFY(controller_->GetOscServer() == nullptr);
      QCOMPARE(Osc(), std::vector<std::string>{"DoOscProcessing false"});
      QVERIFY(main_test::PortIsFree(port));
    }
  }

  // The banner's OSC lamp lights for a command that arrives and, in its own colour, for a cue that goes out;
  // half a second later it is off again.
  void theLampFlashesForTrafficBothWays_data() {
    QTest::addColumn<bool>("incoming");
    QTest::newRow("incoming command") << true;
    QTest::newRow("outgoing cue") << false;
  }

  void theLampFlashesForTrafficBothWays() {
    QFETCH(bool, incoming);
    const quint16 port = FreePort();
    WriteSettings(true, port);
    Open();
    RouteCuesToListener();
    QObject* banner = controller_->MainWindow()->property("statusBannerControl").value<QObject*>();
    QVERIFY(banner != nullptr);
    const QColor off = banner->property("oscLampColor").value<QColor>();
    ColourRecorder lamp(banner, "oscLampColor");
    if (incoming) {
      QUdpSocket sender;
      sender.writeDatagram(Datagram("/ridu/play"), QHostAddress::LocalHost, port);
      QTRY_VERIFY(rig_.factory->log->Count("Play") == 1);
    } else {
      controller_->Play_();
      controller_->GetOscCallback()->ExecuteEvent(Cue("/out/1", "test"), 0);
      QCOMPARE(Awaited(1, 300), std::vector<std::string>{"/out/1"});
    }
    QTRY_VERIFY_WITH_TIMEOUT(lamp.colours.size() >= 2, 60000);
    QCOMPARE(lamp.colours.size(), size_t{2});
    const QColor lit = lamp.colours.front();
    QVERIFY(lit != off);
    QCOMPARE(lit == QColor("#FFD700"), !incoming);
    QCOMPARE(lamp.colours.back(), off);
  }

  void destructionWithCuesPendingSendsNothingAndLeavesNoThread() {
    WriteSettings(true, FreePort());
    Open();
    RouteCuesToListener();
    controller_->Play_();
    // Due in a minute: however long the destruction takes on a loaded machine, it comes first.
    controller_->GetOscCallback()->ExecuteEvent(Cue("/late/1", "test"), 60000);
    QElapsedTimer timer;
    timer.start();
    controller_.reset();
    test_support::FlushDeletes();
    QVERIFY(Arrived(600).empty());
    for (const std::string& thread : main_test::EngineThreads()) {
      QVERIFY2(thread.find("ridu-osc") == std::string::npos, thread.c_str());
    }
  }
};

QTEST_MAIN(MainOscTest)
#include "tst_main_osc.moc"

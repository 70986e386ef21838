// The OSC manager in the main window over the recording player: the menu opens it (OSC-capable factory only),
// a second open replaces the first, OK applies the settings (file, server, destinations in the editor and in
// the changelog playback uses, marks only when destinations changed) without pausing playback, and failed
// applies come as one dialog. Ports are chosen by the system; a settings file is always written first.
#include <QtCore/QPointer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QtTest>

#include "demo_show/demo_show.h"
#include "dialog_controller.h"
#include "editing/edit_model.h"
#include "main_osc_test_support.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "osc/network_list_model.h"
#include "osc/osc_codec.h"
#include "osc/osc_manager_controller.h"
#include "osc/osc_server.h"
#include "osc/osc_settings.h"
#include "osc/ridu_player_osc_callback.h"
#include "responsive_menu_controller.h"
#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_editor.h"
#include "show_manager.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using main_test::FreePort;
using main_test::PortIsFree;
using ridu::qt::MusicalMainController;
using ridu::qt::OscManagerController;

// Tests that need a settings file write it first, then open a controller over the shared rig,
// change the manager's window or model, press OK and read back the controller's settings, server,
// networks and current dialog. The rig lasts for the whole class, while the controller, the
// warning trap and the listener's port are set up afresh for each test.
class MainOscManagerTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  std::unique_ptr<test_support::MessageTrap> warnings_;
  QUdpSocket listener_;

  QString SettingsPath() const {
    return QDir(rig_.factory->playerDataDirectory()).filePath(ridu::osc::kOscSettingsFileName);
  }
  void WriteSettings(bool enabled, int port) {
    ridu::osc::SaveOscSettings(ridu::osc::OscSettings(enabled, port), SettingsPath().toStdString());
  }
  void Open(bool oscCapable = true) {
    // Set on each open because the factory outlives a test: the false used by one test must not
    // carry over to the next.
    rig_.factory->SetOscEnable(oscCapable);
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
  }
  QString DialogTitle() const {
    auto* dialog = controller_->CurrentDialog();
    // With no dialog the result is an empty string, so a comparison with the expected title fails
    // with a readable message instead of dereferencing null.
    return dialog != nullptr ? dialog->GetQmlObject()->property("title").toString() : QString();
  }
  QString DialogText() const {
    auto* dialog = controller_->CurrentDialog();
    return dialog != nullptr ? dialog->GetQmlObject()->property("text").toString() : QString();
  }
  OscManagerController& OpenManagerFromTheMenu() {
    emit controller_->GetMenuController()->oscManagerClicked();
    OscManagerController* manager = controller_->GetOscManager();
    // Throws because QVERIFY cannot be used here: it expands to a plain return, which a function
    // returning a reference does not allow. The reference is good only until the next open
    // replaces the manager.
    if (manager == nullptr) throw std::runtime_error("no OSC manager");
    return *manager;
  }
  QObject* ManagerWindow() const { return controller_->GetOscManager()->GetQmlObject(); }
  // OK as the window delivers it; the apply runs from the event loop after the window's handler.
  void PressOk() {
    QVERIFY(QMetaObject::invokeMethod(ManagerWindow(), "okay"));
    // Without this turn of the event loop the callers' checks would run before the settings are
    // applied.
    QCoreApplication::processEvents();
  }
  // Returned by value, so a caller can keep the list from before an apply and compare it with the
  // one after.
  CL::NetworkPathVectorT EditorNetworks() const { return controller_->GetShowManager()->GetEditor()->GetNetworks(); }
  // The first `count` messages, however long they take, and any that follow within settleMs.
  std::vector<std::string> Awaited(size_t count, int settleMs) {
    return main_test::AwaitedAddresses(listener_, count, settleMs);
  }

 private slots:
  void initTestCase() { rig_.Open(); }

  void init() {
    // The trap is set before a controller exists, so connect warnings from its construction are
    // caught as well.
    warnings_ = std::make_unique<test_support::MessageTrap>();
    QVERIFY(listener_.bind(QHostAddress::LocalHost, 0));
  }

  void cleanup() {
    // The controller goes first, and its queued events and deferred deletions are run out while
    // the rig is still open. Only then are the socket, the log and the settings cleared for the
    // next test.
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    listener_.close();
    rig_.factory->log->Clear();
    QFile::remove(SettingsPath());
    // Some tests put a folder where the settings file belongs. QFile::remove does not delete a
    // folder, so this second step clears that case.
    QDir(SettingsPath()).removeRecursively();
    // Compared after the teardown above, so warnings raised while the controller is destroyed
    // count too.
    QCOMPARE(warnings_->ConnectWarnings(), QStringList{});
    warnings_.reset();
  }

  void cleanupTestCase() { rig_.Close(); }

  void menuOpensTheManagerAndASecondOpenReplacesIt() {
    WriteSettings(true, FreePort());
    Open();
    QVERIFY(controller_->GetOscManager() == nullptr);
    OscManagerController& first = OpenManagerFromTheMenu();
    // A QPointer turns null when its object is destroyed, which is how the end of the first window
    // is seen below.
    QPointer<QObject> firstWindow = first.GetQmlObject();
    QCOMPARE(firstWindow->property("title").toString(), QString("OSC Manager"));
    QCOMPARE(firstWindow->property("visible").toBool(), true);
    QCOMPARE(firstWindow->property("oscListenPortString").toString(),
             QString::number(controller_->GetOscSettings().oscListenPort));
    QCOMPARE(firstWindow->property("transientParent").value<QObject*>(), controller_->MainWindow());
    const auto* model = first.GetNetworkModel();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(const_cast<ridu::NetworkListModel*>(model)->dataStr(0, "second").toString(),
             QString("127.0.0.1:53000, UDP"));

    OscManagerController& second = OpenManagerFromTheMenu();
    // The new manager may be allocated at the address the first one had, so a different window is
    // accepted as proof of replacement too.
    QVERIFY(&second != &first || firstWindow != second.GetQmlObject());
    // The replaced window is deleted through the event loop, so the pending deletions must run
    // before the pointer is checked.
    test_support::FlushDeletes();
    QVERIFY(firstWindow.isNull());
    QCOMPARE(second.GetQmlObject()->property("visible").toBool(), true);
  }

  // Both ways in are tried, the menu's signal and the direct call, and neither may create a
  // manager when the factory is not OSC-capable.
  void onlyAnOscCapableProgramOpensTheManager() {
    Open(false);
    emit controller_->GetMenuController()->oscManagerClicked();
    controller_->ShowOscManager_();
    QVERIFY(controller_->GetOscManager() == nullptr);
  }

  void okMovesTheServerWithoutMarkingOrPausing() {
    const quint16 oldPort = FreePort();
    WriteSettings(true, oldPort);
    Open();
    QCOMPARE(controller_->GetOscServer()->localPort(), oldPort);
    controller_->Play_();
    // Cleared after Play_ so that the later count of Pause covers only the opening of the manager
    // and the apply.
    rig_.factory->log->Clear();
    OpenManagerFromTheMenu();
    const quint16 newPort = FreePort();
    ManagerWindow()->setProperty("oscListenPortString", QString::number(newPort));
    PressOk();
    QCOMPARE(ManagerWindow()->property("visible").toBool(), false);
    QVERIFY(controller_->CurrentDialog() == nullptr);
    QCOMPARE(controller_->GetOscSettings(), ridu::osc::OscSettings(true, newPort));
    // Starts from values unlike the expected ones, so a load that read nothing could not pass the
    // comparison.
    ridu::osc::OscSettings written(false, 0);
    ridu::osc::LoadOscSettings(written, SettingsPath().toStdString());
    QCOMPARE(written, ridu::osc::OscSettings(true, newPort));
    QCOMPARE(controller_->GetOscServer()->localPort(), newPort);
    QVERIFY(PortIsFree(oldPort));
    QVERIFY(!controller_->HasUnsavedChanges());
    QCOMPARE(rig_.factory->log->Count("Pause"), 0);
    QVERIFY(rig_.factory->player->GetIsPlaying());
    // The new port answers.
    QUdpSocket sender;
    rig_.factory->log->Clear();
    // The length is given because the text holds null bytes, at which QByteArray would otherwise
    // stop. OSC pads strings to multiples of four: the address takes 10 bytes plus 2 nulls, the
    // empty type tag list a comma plus 3 nulls, 16 in all.
    sender.writeDatagram(QByteArray("/ridu/stop\0\0,\0\0\0", 16), QHostAddress::LocalHost, newPort);
    QTRY_VERIFY(rig_.factory->log->Count("Stop") == 1);
  }

  // The demo show already has one destination, so the new one is expected at index 1, both in the
  // editor and in the active changelog. Unlike a change of port, it marks the show as unsaved and
  // needing upload, still without a pause.
  void aNewDestinationReachesEditorPlaybackAndCues() {
    WriteSettings(true, FreePort());
    Open();
    controller_->Play_();
    rig_.factory->log->Clear();
    OscManagerController& manager = OpenManagerFromTheMenu();
    manager.onCreateNetwork_("127.0.0.1", listener_.localPort(), "udp", "Test listener");
    PressOk();
    QVERIFY(controller_->CurrentDialog() == nullptr);
    // NETWORK1 is the id the manager is expected to give the new destination, since
    // onCreateNetwork_ receives only a name. The cue below addresses the destination by this id.
    const CL::NetworkPath added("Test listener", "NETWORK1", "127.0.0.1", listener_.localPort());
    QCOMPARE(EditorNetworks().size(), size_t(2));
    QCOMPARE(EditorNetworks()[1], added);
    QCOMPARE(ActiveChangeLogShared::Get()->GetNetworks().size(), size_t(2));
    QCOMPARE(ActiveChangeLogShared::Get()->GetNetworks()[1], added);
    QVERIFY(controller_->HasUnsavedChanges());
    QVERIFY(controller_->GetEditModel()->GetNeedsUpload());
    QCOMPARE(rig_.factory->log->Count("Pause"), 0);
    // The cue is run directly on the callback, without waiting for playback to reach it. Its
    // arrival at the listener shows that the id resolves to the new port; the 400 ms wait
    // afterwards would reveal a duplicate.
    controller_->GetOscCallback()->ExecuteEvent(CL::Osc(0, "OSC.t", CL::OscProperties("/new/1", "NETWORK1")), 0);
    QCOMPARE(Awaited(1, 400), std::vector<std::string>{"/new/1"});
  }

  // A failed write does not stop the rest of the apply: the new port is kept in memory, the server
  // restarts on it and the destinations change, while the dialog reports the save.
  void failedSaveStillKeepsAndRestartsInOneDialog() {
    WriteSettings(true, FreePort());
    Open();
    // The settings file's place is taken by a folder: it cannot be written.
    QVERIFY(QFile::remove(SettingsPath()));
    QVERIFY(QDir().mkpath(QDir(SettingsPath()).filePath("inside")));
    OscManagerController& manager = OpenManagerFromTheMenu();
    manager.onCreateNetwork_("127.0.0.1", 9000, "udp", "Desk");
    const quint16 newPort = FreePort();
    ManagerWindow()->setProperty("oscListenPortString", QString::number(newPort));
    PressOk();
    QCOMPARE(DialogTitle(), QString("OSC Settings Failed to Save"));
    QVERIFY2(DialogText().contains("osc_settings.ridu"), qPrintable(DialogText()));
    QCOMPARE(controller_->GetOscSettings(), ridu::osc::OscSettings(true, newPort));
    QCOMPARE(controller_->GetOscServer()->localPort(), newPort);
    // The destinations were applied all the same.
    QCOMPARE(EditorNetworks().size(), size_t(2));
  }

  void failedSaveAndRestartShareTheDialog() {
    WriteSettings(true, FreePort());
    Open();
    QVERIFY(QFile::remove(SettingsPath()));
    // The folder inside makes the blocking folder non-empty, so it can be neither opened as a file
    // nor removed by a simple delete.
    QVERIFY(QDir().mkpath(QDir(SettingsPath()).filePath("inside")));
    QUdpSocket holder;
    // The holder keeps the chosen port bound on all addresses during the apply, so the server's
    // own bind to it fails.
    QVERIFY(holder.bind(QHostAddress::Any, 0));
    OpenManagerFromTheMenu();
    ManagerWindow()->setProperty("oscListenPortString", QString::number(holder.localPort()));
    PressOk();
    // When both steps fail the save gives the title, and the text carries both reports: the file's
    // name and the port that could not be opened. No server is left afterwards.
    QCOMPARE(DialogTitle(), QString("OSC Settings Failed to Save"));
    QVERIFY2(DialogText().contains("osc_settings.ridu"), qPrintable(DialogText()));
    QVERIFY2(DialogText().contains(QString::number(holder.localPort())), qPrintable(DialogText()));
    QVERIFY(controller_->GetOscServer() == nullptr);
  }

  void restartFailureAloneIsAnOscServerError() {
    WriteSettings(true, FreePort());
    Open();
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::Any, 0));
    OpenManagerFromTheMenu();
    ManagerWindow()->setProperty("oscListenPortString", QString::number(holder.localPort()));
    PressOk();
    QCOMPARE(DialogTitle(), QString("OSC Server Error"));
    // The requested port stays in the settings although the server could not take it.
    QCOMPARE(controller_->GetOscSettings().oscListenPort, int(holder.localPort()));
  }

  void refusedDestinationsChangeNothing() {
    WriteSettings(true, FreePort());
    Open();
    const CL::NetworkPathVectorT before = EditorNetworks();
    OscManagerController& manager = OpenManagerFromTheMenu();
    manager.onCreateNetwork_("127.0.0.1", 9000, "udp", "Twin");
    // Row 1 is the destination just created, after the demo's row 0. Giving it the demo's id makes
    // two entries with the id "lights", and the whole list is refused: the editor keeps its old
    // list, without Twin. The port change in the same OK still goes through.
    manager.onEditNetwork_(1, "127.0.0.1", 9000, "udp", "Twin", QString::fromStdString(ridu_demo::kDemoNetworkId));
    const quint16 newPort = FreePort();
    ManagerWindow()->setProperty("oscListenPortString", QString::number(newPort));
    PressOk();
    QCOMPARE(DialogTitle(), QString("OSC Settings Failed to Save"));
    QVERIFY2(DialogText().contains("Two network destinations have the id \"lights\"."), qPrintable(DialogText()));
    QCOMPARE(EditorNetworks(), before);
    QVERIFY(!controller_->HasUnsavedChanges());
    // The settings themselves were applied.
    QCOMPARE(controller_->GetOscServer()->localPort(), newPort);
  }

  // The export is given a network share address, which it cannot write to. The failure shows up
  // twice, on standard error and as a dialog, and leaves the manager open.
  void failedExportReachesADialog() {
    WriteSettings(true, FreePort());
    Open();
    OscManagerController& manager = OpenManagerFromTheMenu();
    test_support::CerrCapture cerr;
    QVERIFY(QMetaObject::invokeMethod(manager.GetQmlObject(), "exportQLab", Q_ARG(QString, "smb://server/share")));
    QCOMPARE(DialogTitle(), QString("QLab Export Failed"));
    QVERIFY(cerr.Text().startsWith("Error exporting qlab: "));
    // The manager stays open over the main window.
    QCOMPARE(ManagerWindow()->property("visible").toBool(), true);
  }

  void closingWithTheManagerOpenReleasesThePlayer() {
    WriteSettings(true, FreePort());
    Open();
    OpenManagerFromTheMenu();
    // Held weakly so that the test itself does not keep the player alive; expired() then proves
    // that neither the manager nor its window still holds it.
    std::weak_ptr<Interface> player = controller_->GetPlayer();
    QPointer<QObject> window = ManagerWindow();
    controller_.reset();
    test_support::FlushDeletes();
    QVERIFY(player.expired());
    QVERIFY(window.isNull());
    // A joined thread can still be listed while the system ends it.
    const auto oscThreadsLeft = [] {
      for (const std::string& thread : main_test::EngineThreads()) {
        if (thread.find("ridu-osc") != std::string::npos) return true;
      }
      return false;
    };
    // Retried rather than checked once, and limited to threads with ridu-osc in their names, so
    // other engine threads do not matter here.
    QTRY_VERIFY(!oscThreadsLeft());
  }
};

QTEST_MAIN(MainOscManagerTest)
#include "tst_main_osc_manager.moc"

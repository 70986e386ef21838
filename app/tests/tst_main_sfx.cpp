// The main window's sound-effect rows over the demo show, with the engine on its recording backend: the output
// opened once the window has drawn, the manager from the menu, the output paths window, paths reaching the player,
// the engine's routes and Save, and the instances changed in the manager's dialog reaching the edit side.
#include <QtGui/QWindow>
#include <QtQuick/QQuickWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <algorithm>
#include <atomic>

#include "demo_show/sfx_library.h"
#include "dialog_controller.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "effekto/internal/engine.h"
#include "effekto/recording_backend.h"
#include "effekto/sfx_player_controller.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "responsive_menu_controller.h"
#include "ridu_player_core/interface.h"
#include "sfx/output_paths_manager_controller.h"
#include "sfx/sfx_manager_tool_controller.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using ridu::qt::MusicalMainController;

// Cases invoke signals and slots on the menu, the paths window, the dialog or the controller, then
// compare what the player, the audio engine and the window hold. init() makes the audio engine,
// the show and the warning trap afresh but not the window, because what is true before the first
// frame is part of what is checked. A case calls Open() for that.
class MainSfxTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<ridu::audio::SfxPlayerController> engine_;
  // Not owned: init() moves the backend into engine_, so this pointer is good until cleanup()
  // resets engine_.
  ridu::audio::RecordingBackend* backend_ = nullptr;
  std::unique_ptr<test_support::MessageTrap> trap_;
  std::unique_ptr<MusicalMainController> controller_;

  // The returned reference is good until cleanup() resets controller_. The manager is still null
  // at this point; it appears once the event loop has run, hence WaitForSfxManager().
  MusicalMainController& Open() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    return *controller_;
  }
  // The manager and its windows are made once the main window has drawn its first frame.
  ridu::qt::SfxManagerToolController* WaitForSfxManager() const {
    // qWaitFor runs the event loop while it waits, which is what lets the frame be drawn. A
    // timeout gives null, so the caller's QVERIFY reports it.
    if (!QTest::qWaitFor([this] { return controller_->GetSfxManager() != nullptr; })) return nullptr;
    return controller_->GetSfxManager();
  }
  QObject* Menu() const { return controller_->GetMenuController()->GetQmlObject(); }
  // Empty when no dialog is open, which is how the cases below state that nothing failed.
  QString DialogTitle() const {
    const auto* dialog = controller_->CurrentDialog();
    return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
  }
  // Looked up through the window on each call. A bar or button that cannot be found reads as
  // disabled.
  bool SaveEnabled() const {
    QObject* bar = controller_->MainWindow()->findChild<QObject*>("editBar");
    QObject* save = bar != nullptr ? bar->findChild<QObject*>("saveButton") : nullptr;
    return save != nullptr && save->property("enabled").toBool();
  }
  // Reads one role down the rows in model order, so a comparison with a list checks count, order
  // and text together.
  static QStringList Column(QAbstractItemModel& model, int role) {
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row) values << model.data(model.index(row, 0), role).toString();
    return values;
  }

 private slots:
  // The pointer is taken before the move, and the device list is set before the engine is built
  // over the backend. The trap comes last, so it collects messages from after the rig was opened.
  void init() {
    auto backend = std::make_unique<ridu::audio::RecordingBackend>();
    backend_ = backend.get();
    backend_->SetDevices({{"USB Out", "hw:usb"}});
    engine_ = std::make_unique<ridu::audio::SfxPlayerController>(std::move(backend), nullptr);
    rig_.Open();
    trap_ = std::make_unique<test_support::MessageTrap>();
  }

  // The order matters. The controller goes first, while the QML engine and the audio engine still
  // exist; then posted events and deferred deletes run, so that warnings from the teardown are
  // still trapped. The audio engine goes last, after the windows and the player that used it.
  void cleanup() {
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    const QStringList warnings = trap_->ConnectWarnings();
    trap_.reset();
    rig_.CloseEngine();
    rig_.Close();
    engine_.reset();
    // Last on purpose: a failing QVERIFY2 returns from the function, and placed earlier it would
    // skip the rest of the teardown.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
  }

  void theMenuOpensTheManagerOverTheLibraryAndTheShowsInstances() {
    MusicalMainController& controller = Open();
    QCOMPARE(controller.GetSfxManager(), nullptr);
    ridu::qt::SfxManagerToolController* manager = WaitForSfxManager();
    QVERIFY(manager != nullptr);
    QCOMPARE(manager->Player(), controller.GetPlayer());
    QObject* window = manager->GetQmlObject();
    QVERIFY(window != nullptr);
    // The manager's window is built hidden, and the menu signal below only has to show it.
    QVERIFY(!window->property("visible").toBool());

    QVERIFY(QMetaObject::invokeMethod(Menu(), "sfxManagerClicked"));
    QVERIFY(window->property("visible").toBool());
    // The row for all instances comes first, followed by the four effects of the library in
    // alphabetical order.
    QCOMPARE(Column(manager->AvailableEffects(), SfxListModel::DisplayNameRole),
             QStringList({"View All Instances", "Bell", "Door Knock", "Rain", "Thunder Clap"}));
    QCOMPARE(Column(manager->Instances(), ridu::audio::SfxInstanceListModel::EventIdRole),
             QStringList({"sfx.1", "sfx.2"}));
    QCOMPARE(window->property("soundEffectInstancesModel").value<QObject*>(),
             static_cast<QObject*>(&manager->Instances()));
    // The dialog lists the show's paths (its own list stays hidden).
    QCOMPARE(manager->Dialog()->GetQmlObject()->property("outputPathsModel").value<QObject*>(),
             static_cast<QObject*>(controller.GetOutputPathsManager()->GetOutputPathsModel().get()));
  }

  void theOutputOpensOnceTheWindowHasDrawnItsFirstFrame() {
    // Searches the whole record of backend calls, so it stays true once the output has been
    // opened, whatever was called afterwards.
    const auto opened = [this] {
      const std::vector<std::string> calls = backend_->Calls();
      return std::find(calls.begin(), calls.end(), "open") != calls.end();
    };
    MusicalMainController& controller = Open();
    // What the backend had been asked when the first frame was drawn (on the render thread, where there is one).
    std::atomic<int> openAtFirstFrame{-1};
    // Declared after the atomic and therefore destroyed before it. That ends the connection while
    // the variables its lambda refers to are still alive.
    QObject context;
    // A direct connection runs the lambda at the moment of drawing, on the thread that draws. A
    // queued one would look later, when the output might already be open.
    connect(qobject_cast<QQuickWindow*>(controller.MainWindow()), &QQuickWindow::afterRendering, &context,
            [&] {
              int unknown = -1;
              // The exchange succeeds only from -1, so the first frame's answer stands: 0 for not
              // yet open, 1 for open. Later frames find 0 or 1 and change nothing.
              openAtFirstFrame.compare_exchange_strong(unknown, opened() ? 1 : 0);
            },
            Qt::DirectConnection);
    QTRY_VERIFY(openAtFirstFrame.load() >= 0);
    QCOMPARE(openAtFirstFrame.load(), 0);
    QTRY_VERIFY(opened());
  }

  void theToolsItemShowsTheShowsOutputPaths() {
    MusicalMainController& controller = Open();
    const auto paths = controller.GetOutputPathsManager();
    QVERIFY(paths != nullptr);
    QObject* window = paths->GetQmlObject();
    QVERIFY(!window->property("visible").toBool());
    // Listing the devices may start the audio system: not at the show's load, only for the window.
    QVERIFY(!paths->DevicesListed());
    QVERIFY(QMetaObject::invokeMethod(Menu(), "outputPaths"));
    QVERIFY(window->property("visible").toBool());
    QVERIFY(paths->DevicesListed());
    // value(0) gives an empty string for an empty list, so a missing device list fails the
    // comparison and does not stop the run.
    QCOMPARE(window->property("deviceList").toStringList().value(0), QString("(default)"));
    const auto model = paths->GetOutputPathsModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->PathName(0), QString(ridu_demo::kDemoStageLeftPathName));
    QCOMPARE(model->PathName(1), QString(ridu_demo::kDemoLobbyPathName));
    // Both on the default device (the demo's device file); the engine routes them there.
    QCOMPARE(model->PathDeviceId(0), QString());
    // Showing the window and listing the devices is not an edit: nothing is unsaved and Save stays
    // off.
    QVERIFY(!controller.HasUnsavedChanges());
    QVERIFY(!SaveEnabled());
  }

  void aNewPathReachesThePlayerWithoutItsDeviceAndEnablesSave() {
    MusicalMainController& controller = Open();
    QObject* window = controller.GetOutputPathsManager()->GetQmlObject();
    // Kept for comparison: a new path makes the show unsaved but must leave the upload flag as it
    // was, whichever value that is.
    const bool uploadBefore = controller.GetEditModel()->GetNeedsUpload();
    QVERIFY(QMetaObject::invokeMethod(window, "createPathRequest", Q_ARG(QString, "Lobby"),
                                      Q_ARG(QString, "(default)")));
    std::map<std::string, CL::OutputPath> held = controller.GetPlayer()->GetOutputPathMap();
    QCOMPARE(held.size(), size_t{3});
    // The new path's id is not known here, so the entry is found by name. The request for "Lobby"
    // ends up as "Lobby 2", next to the demo's two paths, which makes three.
    const auto added = std::find_if(held.begin(), held.end(), [](const auto& entry) { return entry.second.name == "Lobby 2"; });
    QVERIFY(added != held.end());
    QCOMPARE(added->second.deviceId, std::string());
    QCOMPARE(added->second.deviceName, std::string());
    QVERIFY(controller.HasUnsavedChanges());
    QVERIFY(SaveEnabled());
    QCOMPARE(controller.GetEditModel()->GetNeedsUpload(), uploadBefore);
    QVERIFY(QFile::exists(QString::fromStdString((rig_.data->ShowFolder() / "outputpathdevices.json").string())));

    // A path on a device of this machine: the player keeps id and name only, the engine routes it.
    controller.onAddOutputhPath(CL::OutputPath("path-usb", "Foyer", "hw:usb", "USB Out"));
    held = controller.GetPlayer()->GetOutputPathMap();
    QCOMPARE(held.at("path-usb"), CL::OutputPath("path-usb", "Foyer", "", ""));
    const auto engine = ridu::audio::internal::Engine::Current();
    QCOMPARE(engine->RouteOf("path-usb"), std::string("hw:usb"));
    // Removal has to undo both halves, the entry in the player's map and the route in the engine.
    // An empty route means the engine has none for that id.
    controller.onRemoveOutputhPath(CL::OutputPath("path-usb", "Foyer", "hw:usb", "USB Out"));
    QCOMPARE(controller.GetPlayer()->GetOutputPathMap().count("path-usb"), size_t{0});
    QCOMPARE(engine->RouteOf("path-usb"), std::string());
    QVERIFY(DialogTitle().isEmpty());
  }

  // An empty id is refused. The refusal ends in a dialog, not in an exception leaving the slot,
  // and the demo's two paths stay as they were.
  void aRefusedPathIsAnEditFailure() {
    MusicalMainController& controller = Open();
    controller.onAddOutputhPath(CL::OutputPath("", "No Id", "", ""));
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QCOMPARE(controller.GetPlayer()->GetOutputPathMap().size(), size_t{2});
  }

  void aReloadKeepsOneManagerWithTheNewPlayer() {
    MusicalMainController& controller = Open();
    ridu::qt::SfxManagerToolController* manager = WaitForSfxManager();
    QVERIFY(manager != nullptr);
    // Holding the old player keeps its address in use, so the new player cannot land on the same
    // one and the inequality below is a real check.
    const std::shared_ptr<Interface> first = controller.GetPlayer();
    const auto firstPaths = controller.GetOutputPathsManager();
    QVERIFY(QMetaObject::invokeMethod(Menu(), "sfxManagerClicked"));
    controller.LoadShow_();
    QCOMPARE(controller.GetSfxManager(), manager);
    QVERIFY(controller.GetPlayer() != first);
    QCOMPARE(manager->Player(), controller.GetPlayer());
    QVERIFY(controller.GetOutputPathsManager() != firstPaths);
    // The dialog outlives the reload, so it has to be given the new path manager's model in place
    // of the old one.
    QCOMPARE(manager->Dialog()->GetQmlObject()->property("outputPathsModel").value<QObject*>(),
             static_cast<QObject*>(controller.GetOutputPathsManager()->GetOutputPathsModel().get()));
    // Still two: the reload replaces the show's instances and does not append them a second time.
    QCOMPARE(manager->Instances().rowCount(), 2);
    // The new show's paths reach the new player and the menu still opens the one manager.
    QVERIFY(QMetaObject::invokeMethod(controller.GetOutputPathsManager()->GetQmlObject(), "createPathRequest",
                                      Q_ARG(QString, "Foyer"), Q_ARG(QString, "(default)")));
    QCOMPARE(controller.GetPlayer()->GetOutputPathMap().size(), size_t{3});
    QVERIFY(DialogTitle().isEmpty());
  }

  void anInstanceMadeInTheManagerReachesTheEditSide() {
    MusicalMainController& controller = Open();
    ridu::qt::SfxManagerToolController* manager = WaitForSfxManager();
    QVERIFY(manager != nullptr);
    // Attached before the request, since a spy counts only what is emitted after it was made. One
    // creation must give one signal.
    QSignalSpy updated(manager, &ridu::qt::SfxManagerToolController::soundEffectsUpdated);
    manager->Dialog()->onCreationRequest("Thunder", "", -1, ridu_demo::kDemoThunderEffectId, 2, 1.0, 50, 0, 0, 0, 0);
    QCOMPARE(updated.size(), 1);
    QVERIFY(controller.HasUnsavedChanges());
    QVERIFY(SaveEnabled());
    // The new instance is listed after the existing two and takes the next number, sfx.3.
    QCOMPARE(Column(manager->Instances(), ridu::audio::SfxInstanceListModel::EventIdRole),
             QStringList({"sfx.1", "sfx.2", "sfx.3"}));
    QVERIFY(DialogTitle().isEmpty());
  }
};

// Makes the main() that runs the slots. The moc file included after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MainSfxTest)
#include "tst_main_sfx.moc"

/*
 * Opens a MusicalMainController on a prepared show folder and checks the outcome in the properties
 * of its QML window, in its signals, in files and in the call log kept by the factory. Init opens
 * the rig but no controller, so a test can first change the show or the settings and then call
 * Open. What a test drives through the window, the menu or the controller comes back as log
 * entries or properties. Cleanup destroys the controller before the engine it was given, then
 * requires that no connection warnings and no additional engine threads remain.
 */
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app_settings.h"
#include "dialog_controller.h"
#include "editing/edit_controller.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "responsive_menu_controller.h"
#include "ridu_core/cl_errors.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "show_manager.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using ridu::qt::MusicalMainController;

namespace {

// Compared word for word with the dialog's text, so a change of wording in the application has to
// be repeated here.
const char* const kUpgradeToEdit =
    "This show's data needs a newer version of Pal|lado. You can still play the music, but editing is not "
    "possible until you upgrade the application.";

// A property the window does not have reads as an empty string, so a misspelt name shows up as a
// failed comparison and not as an error.
QString WindowText(MusicalMainController& controller, const char* name) {
  return controller.MainWindow()->property(name).toString();
}

QObject* Menu(MusicalMainController& controller) {
  return controller.MainWindow()->property("menu").value<QObject*>();
}

// Hidden windows do not count, so a window that was created but not shown goes unnoticed here.
int VisibleWindows() {
  int count = 0;
  for (QWindow* window : QGuiApplication::topLevelWindows()) count += window->isVisible() ? 1 : 0;
  return count;
}

}  // namespace

// Qt Test runs init and cleanup around each test slot, and around each row when a slot has a
// matching _data function, so tests share no controller.
class MainControllerTest : public QObject {
  Q_OBJECT

 private:
  // Declared before controller_, and therefore destroyed after it: the controller is handed raw
  // pointers to the rig's engine and factory.
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  // Taken after the rig is open and before a controller exists, so that the comparison in cleanup
  // shows threads the controller left running.
  std::set<std::string> threadsBefore_;
  std::unique_ptr<test_support::MessageTrap> warnings_;

  // If the constructor throws, controller_ stays empty and Close has nothing to destroy. The
  // returned reference is good only until Close.
  MusicalMainController& Open() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    return *controller_;
  }

  // Objects released with deleteLater go away only when deferred deletes are handled, hence the
  // flush after the reset. A second call is harmless, which matters because a test may close the
  // controller before cleanup does.
  void Close() {
    controller_.reset();
    test_support::FlushDeletes();
  }

  QString SettingsPath() const {
    return QDir(rig_.factory->playerDataDirectory()).filePath("general_settings.ridu");
  }

 private slots:
  void init() {
    rig_.Open();
    threadsBefore_ = main_test::EngineThreads();
    warnings_ = std::make_unique<test_support::MessageTrap>();
  }

  // The order matters: the controller closes first so that warnings from its teardown are still
  // trapped, and the threads are counted once the engine is gone too. The rig's remaining parts
  // close last.
  void cleanup() {
    Close();
    QCOMPARE(warnings_->ConnectWarnings(), QStringList{});
    warnings_.reset();
    rig_.CloseEngine();
    QCOMPARE(main_test::EngineThreads(), threadsBefore_);
    rig_.Close();
  }

  void theDataFoldersCoincide() {
    // The show records live in the application data folder, the settings in the player data folder; without
    // an organisation name the two are one folder on this platform.
    QVERIFY(QCoreApplication::organizationName().isEmpty());
    // Both sides must have the same spelling to compare equal; cleanPath removes doubled
    // separators and dot segments from the Qt path.
    QCOMPARE(QDir::cleanPath(rig_.factory->playerDataDirectory()),
             QString::fromStdString(rig_.factory->appDataDirectory()));
  }

  void opensTheShowInTheMainWindow() {
    MusicalMainController& controller = Open();
    QObject* window = controller.MainWindow();
    QVERIFY(window != nullptr);
    QVERIFY(qobject_cast<QQuickWindow*>(window)->isVisible());
    QCOMPARE(WindowText(controller, "title"), QString("Pal|lado - Demo Show - Demo Theatre"));
    QCOMPARE(controller.GetShowName(), QString("Demo Show"));
    QCOMPARE(controller.GetShowFolder(), rig_.data->ShowFolder().string());
    // Only keeps the log entries with the given call names, arguments included. Comparing with a
    // list of one entry therefore also proves that the player was created just once.
    QCOMPARE(rig_.factory->log->Only({"createPlayer"}),
             std::vector<std::string>{"createPlayer " + rig_.data->ShowFolder().string()});
    QVERIFY(controller.GetPlayer().get() == rig_.factory->player);
    QCOMPARE(controller.GetShowManager()->GetInterface(), controller.GetPlayer());
    QCOMPARE(controller.GetShowRecord().GetIdentifier(), rig_.data->Record().GetIdentifier());

    QCOMPARE(WindowText(controller, "cornerLogoSource"), QString("qrc:/images/pallado"));
    QCOMPARE(window->property("showMixer").toBool(), true);
    QCOMPARE(window->property("showScore").toBool(), true);
    QCOMPARE(window->property("showFade").toBool(), true);
    QCOMPARE(window->property("oscEnable").toBool(), false);
    QCOMPARE(window->property("sfxPermissions").toBool(), true);
    // The first flag goes with the menu's adminPermission: the read-only test below expects
    // {false, true} together with adminPermission false.
    QCOMPARE(controller.GetPermissions(), (ridu::qt::Permissions{true, true}));
    QCOMPARE(Menu(controller)->property("adminPermission").toBool(), true);
    QCOMPARE(Menu(controller)->property("appName").toString(), QString("Pal|lado"));
    QVERIFY(controller.GetMenuController()->HasAdminPermission());
    QVERIFY(controller.GetMenuController()->HasSfxPermission());
    // The About box is built with the menu, after the window's first frame, or when wanted sooner.
    QVERIFY(controller.GetAboutWindowController() == nullptr);
    // The call runs directly on this thread, so the About controller can be checked on the next
    // line. The result is false if the menu has no such method.
    QVERIFY(QMetaObject::invokeMethod(Menu(controller), "loadMenu"));
    QVERIFY(controller.GetAboutWindowController() != nullptr);
    QCOMPARE(controller.MainWindow()->property("aboutWindow").value<QObject*>()->property("version").toString(),
             QString("2.0.0"));
    QVERIFY(controller.CurrentDialog() == nullptr);
    QVERIFY(controller.GetAppSettings() != nullptr);

    // The song's display comes from the player's events.
    rig_.factory->player->UpdateOnce();
    // The title arrives through the event loop, which QTRY_COMPARE keeps running until the value
    // matches or its timeout ends.
    QTRY_COMPARE(WindowText(controller, "songTitle"), QString("Overture"));
    QCOMPARE(WindowText(controller, "measure"), QString("0000"));
    // Work deferred until the window has drawn (the synthesizer's soundfont) is started once.
    QTRY_COMPARE(rig_.factory->windowReadyCalls, 1);
  }

  // Art is expected only when the product flag is set and the file is there; each of the last two
  // rows takes away one of the two conditions.
  void albumArtIsShownWhenTheShowHasIt_data() {
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("shown");
    QTest::newRow("present") << true << true << true;
    QTest::newRow("missing") << true << false << false;
    QTest::newRow("product without album art") << false << true << false;
  }

  void albumArtIsShownWhenTheShowHasIt() {
    QFETCH(bool, flag);
    QFETCH(bool, present);
    QFETCH(bool, shown);
    rig_.factory->SetShowAlbumArtImage(flag);
    if (!present) rig_.data->RemoveFile("AlbumArtwork.jpg");
    MusicalMainController& controller = Open();
    const QString artwork = QString::fromStdString((rig_.data->ShowFolder() / "AlbumArtwork.jpg").string());
    // Without art the window must hold an empty URL, not the path of a file that it should not
    // show.
    const QUrl expected = shown ? QUrl::fromLocalFile(artwork) : QUrl();
    QCOMPARE(controller.MainWindow()->property("albumArtImageUrl").toUrl(), expected);
    QCOMPARE(controller.MainWindow()->property("showAlbumArtImage").toBool(), shown);
  }

  // The existence of the file decides, not its keys. With no file the player gets no calls at all;
  // with a file that has only a network group it still gets both calls, with an empty device and
  // volume 1.
  void audioSettingsReachThePlayerWhenTheFileExists_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("no settings file") << QString() << QStringList{};
    QTest::newRow("device and volume") << QString("defaultOutputDeviceString=hw:9\ndefaultVolume=0.5\n")
                                       << QStringList{"SetOutputDeviceUid hw:9", "SetVolume 0.5 1"};
    QTest::newRow("only the network group") << QString("[Network]\nwebApiBaseUrl=http://127.0.0.1:9/\n")
                                            << QStringList{"SetOutputDeviceUid ", "SetVolume 1 1"};
  }

  void audioSettingsReachThePlayerWhenTheFileExists() {
    QFETCH(QString, file);
    QFETCH(QStringList, calls);
    if (!file.isEmpty()) {
      // The file object lives only inside this block, so its destructor writes out and closes the
      // file before Open reads the settings.
      QFile settings(SettingsPath());
      QVERIFY(settings.open(QIODevice::WriteOnly));
      settings.write(file.toUtf8());
    }
    Open();
    QStringList made;
    for (const std::string& call : rig_.factory->log->Only({"SetOutputDeviceUid", "SetVolume"})) {
      made << QString::fromStdString(call);
    }
    QCOMPARE(made, calls);
    // Opening must not create a settings file as a side effect: where there was none before, there
    // is none afterwards.
    QCOMPARE(QFileInfo::exists(SettingsPath()), !file.isEmpty());
  }

  // Raising the second number leaves the show playable but not editable. Raising the first, as the
  // next test does, makes opening throw.
  void aReadOnlyChangelogPlaysButCannotBeEdited() {
    rig_.data->MakeChangelogNewer(0, 1);
    MusicalMainController& controller = Open();
    QCOMPARE(controller.GetPermissions(), (ridu::qt::Permissions{false, true}));
    QCOMPARE(Menu(controller)->property("adminPermission").toBool(), false);
    QVERIFY(controller.CurrentDialog() != nullptr);
    QObject* dialog = controller.CurrentDialog()->GetQmlObject();
    QCOMPARE(dialog->property("title").toString(), QString("Upgrade to Edit"));
    QCOMPARE(dialog->property("text").toString(), QString(kUpgradeToEdit));
    QCOMPARE(dialog->property("type").toString(), QString("error"));
    QVERIFY(dialog->property("visible").toBool());

    // Playing has to work while the error dialog is still up, since nothing has dismissed it.
    QMetaObject::invokeMethod(controller.MainWindow(), "play");
    QVERIFY(rig_.factory->player->GetIsPlaying());
  }

  void aChangelogOfANewerProgramLeavesNothingBehind() {
    rig_.data->MakeChangelogNewer(1, 0);
    // Compared with the count after the failure instead of with zero, so windows that were already
    // open do not matter.
    const int windowsBefore = VisibleWindows();
    QVERIFY_THROWS_EXCEPTION(CL::ChangeLogVersionError, Open());
    test_support::FlushDeletes();
    QCOMPARE(VisibleWindows(), windowsBefore);
    // A late player event finds no observer.
    notify::guiDispatcher.SendSongTitle("late");
    // Nothing is checked after this. The test passes if delivering the late title does not reach
    // an object destroyed by the failed opening.
    QCoreApplication::processEvents();
  }

  // A signal connected twice would log its call twice and one not connected would log nothing, so
  // comparing the whole ordered list catches both.
  void everySignalIsConnectedOnce() {
    MusicalMainController& controller = Open();
    // Drops whatever was logged during opening, leaving only the calls made by the invocations
    // below.
    rig_.factory->log->Clear();

    QMetaObject::invokeMethod(controller.MainWindow(), "play");
    QMetaObject::invokeMethod(Menu(controller), "stop");
    QMetaObject::invokeMethod(Menu(controller), "playPause");
    QMetaObject::invokeMethod(Menu(controller), "continuePlay");
    QMetaObject::invokeMethod(Menu(controller), "nextMarker");
    QMetaObject::invokeMethod(Menu(controller), "previousMarker");
    QMetaObject::invokeMethod(Menu(controller), "nextBar");
    QMetaObject::invokeMethod(Menu(controller), "previousBar");
    const std::vector<std::string> expected{"Play",     "Stop",      "Play",     "Continue",
                                            "SeekRight", "SeekLeft", "SeekToNextMeasure", "SeekToPreviousMeasure"};
    // The list includes Pause, although it is not expected, to pin down playPause: it comes right
    // after stop, so it must log Play, and a Pause in its place would fail the comparison.
    QCOMPARE(rig_.factory->log->Only({"Play", "Stop", "Continue", "SeekRight", "SeekLeft", "SeekToNextMeasure",
                                  "SeekToPreviousMeasure", "Pause"}),
             expected);
  }

  // The controller reports the request through Closing but the window stays visible; the owner
  // decides what happens next. Both can be checked at once because close() delivers its event
  // before it returns.
  void closingTheWindowIsLeftToTheOwner() {
    MusicalMainController& controller = Open();
    QSignalSpy closing(&controller, &MusicalMainController::Closing);
    auto* window = qobject_cast<QQuickWindow*>(controller.MainWindow());
    window->close();
    QCOMPARE(closing.count(), 1);
    QVERIFY(window->isVisible());
  }

  void aNewDialogReplacesTheCurrentOne_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("type");
    QTest::newRow("error") << true << "error";
    QTest::newRow("information") << false << "info";
  }

  void aNewDialogReplacesTheCurrentOne() {
    QFETCH(bool, error);
    QFETCH(QString, type);
    MusicalMainController& controller = Open();
    // Kind 1 appears as "warning", a type neither row uses, so the type checked at the end has to
    // come from the second dialog.
    controller.ShowDialog_("first", "First", 1);
    // A QPointer turns null when its object is deleted, which is how the test sees that the first
    // dialog is really gone and not just hidden.
    QPointer<QObject> first = controller.CurrentDialog()->GetQmlObject();
    QCOMPARE(first->property("type").toString(), QString("warning"));
    if (error) {
      // The message comes first and the title second: "second" ends up in the dialog's text and
      // "Second" in its title.
      controller.onError("second", "Second");
    } else {
      controller.onInformation("second", "Second");
    }
    test_support::FlushDeletes();
    QVERIFY(first.isNull());
    QObject* second = controller.CurrentDialog()->GetQmlObject();
    QCOMPARE(second->property("title").toString(), QString("Second"));
    QCOMPARE(second->property("text").toString(), QString("second"));
    QCOMPARE(second->property("type").toString(), type);
  }

  void savingWritesTheNextLocalVersion() {
    MusicalMainController& controller = Open();
    QSignalSpy saved(&controller, &MusicalMainController::SaveCompleted);
    // Saving is complete when this returns. The dialog, the signal and the file are checked
    // without running the event loop.
    controller.onSaveButton();
    QCOMPARE(controller.CurrentDialog()->GetQmlObject()->property("title").toString(), QString("Save Complete"));
    QCOMPARE(saved.count(), 1);
    QVERIFY(std::filesystem::is_regular_file(rig_.data->ShowFolder() / "changes-1.1.logdata"));
  }

  void unsavedChangesFollowTheEdits() {
    MusicalMainController& controller = Open();
    QVERIFY(!controller.HasUnsavedChanges());
    // The edit must be accepted, hence the check on its result; only then does the change of
    // HasUnsavedChanges mean anything.
    QVERIFY(controller.GetEditController()->onRiduMakeEvent(CL::Marker(ridu_demo::DemoBarTick("1", "3"), "C", "")));
    QVERIFY(controller.HasUnsavedChanges());
  }

  void touchingAFileMakesItNew() {
    MusicalMainController& controller = Open();
    const QString path = QDir(rig_.data->Home()).filePath("touched.logdata");
    // Touching a file that does not exist reports false.
    QVERIFY(!controller.TouchFile_(path));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("x");
      // Qt sets a file time only on an open file, so this has to happen inside the block, whose
      // end closes the file before TouchFile_ is given its path.
      QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    QVERIFY(controller.TouchFile_(path));
    QVERIFY(QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 3600);
  }

  void destructionStopsAndShutsDownWhileEventsPourIn() {
    MusicalMainController& controller = Open();
    QPointer<QObject> window = controller.MainWindow();
    QMetaObject::invokeMethod(window, "play");
    QVERIFY(rig_.factory->player->GetIsPlaying());
    rig_.factory->log->Clear();

    // Shared by the test thread and the sender, hence atomic. The counter also lets the test wait
    // until at least 200 rounds have been sent before it goes on.
    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    std::thread engine([&] {
      while (running) {
        notify::guiDispatcher.SendPlayhead(static_cast<uint32_t>(sent.load()));
        notify::guiDispatcher.SendBarBeat("0003:02");
        notify::guiDispatcher.SendStatusVolume(500);
        ++sent;
      }
    });
    while (sent < 200) QCoreApplication::processEvents();
    // A long fade runs on a thread of its own, which the shutdown must end.
    controller.Fade_(60000);
    // The set of threads has changed by now, and cleanup demands that it be back to what init
    // recorded.
    QVERIFY(main_test::EngineThreads() != threadsBefore_);

    // Destruction runs while the sender is still busy; running is cleared only afterwards.
    // Stopping the sender first would leave nothing to collide with the teardown.
    Close();
    running = false;
    // A std::thread that is still joinable when destroyed ends the program, so the join must come
    // before the end of the function. The events processed next may include some queued for the
    // window that is gone.
    engine.join();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();

    // Stopped first, then shut down (which may stop again on its own).
    const std::vector<std::string> calls = rig_.factory->log->Only({"Stop", "Shutdown"});
    // Guards front() and back(), which need a non-empty list. Both Stop, Shutdown and Stop, Stop,
    // Shutdown pass.
    QVERIFY(calls.size() >= 2);
    QCOMPARE(calls.front(), std::string("Stop"));
    QCOMPARE(calls.back(), std::string("Shutdown"));
    QCOMPARE(rig_.factory->log->Count("Shutdown"), 1);
    QVERIFY(window.isNull());
  }
};

// The include below is needed because the Q_OBJECT class is defined in a .cpp file, so the code
// moc generates for it must be compiled here.
QTEST_MAIN(MainControllerTest)
#include "tst_main_controller.moc"

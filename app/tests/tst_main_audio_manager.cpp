/*
 * Checks the audio settings window from two sides: AudioManagerController objects built directly
 * over a fixed device list, and the full path in which the main controller opens the window and OK
 * changes the player and the stored settings. The direct cases begin with Shared(), the others
 * with Own(), which stops a running rig and starts a new one. The shared_ flag tells cleanup()
 * whether the rig must survive the case. Effects on the player are read from its own state or from
 * the call log.
 */
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

#include "audio_manager_controller.h"
#include "main_managers_support.h"
#include "string_value_list_model.h"

using main_test::ManagedPlayer;
using main_test::ThreeDevices;
using ridu::audio::AudioDevice;
using ridu::qt::AudioManagerController;
using ridu::qt::MidiManagerCommandController;
using ridu::qt::MidiManagerController;
using ridu::qt::MusicalMainController;
using ridu_midi::MidiMessage;

// The controller-level cases share one main window (SharedWindow); the others open their own.
class MainAudioManagerTest : public QObject, public main_test::ManagersRig {
  Q_OBJECT

 private:
  // True while the running main window belongs to the sharing cases. Own() clears it after
  // stopping that rig, so a later Shared() opens a new window.
  bool shared_ = false;
  // The main window the controller-level cases share, opened by the first of them.
  void Shared() {
    // The player outlives each sharing case, so values written to it stay for the next one. A case
    // that depends on the device or the volume therefore sets it before building its manager.
    if (shared_) return;
    Start();
    Open();
    shared_ = true;
  }
  // Leaves the main window unopened, so that a case can still set up the factory, the starting
  // sources or the settings path before it calls Open().
  void Own() {
    if (rig_.engine) QCOMPARE(Stop(), QStringList());
    shared_ = false;
    Start();
  }

 private slots:
  void cleanupTestCase() {
    // cleanup() skips a shared rig, so one may still be running after the last case and is stopped
    // here.
    if (rig_.engine) QCOMPARE(Stop(), QStringList());
  }
  void cleanup() {
    if (!shared_ && rig_.engine) QCOMPARE(Stop(), QStringList());
  }

  // --- Audio manager ---

  void theAudioManagerKeepsTheChoice_data() {
    // shownIndex is what the window shows at first, and a chosenIndex of -1 leaves that selection
    // alone. With "hw:1" listed at places 1 and 3, the window shows 3. Index 9 lies past the last
    // place, 3, and must give the same result as picking index 0.
    QTest::addColumn<QString>("playerDevice");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("chosenIndex");
    QTest::addColumn<QString>("chosenId");
    QTest::newRow("player on the default") << "" << 0 << -1 << "";
    QTest::newRow("an unknown device shows the default") << "hw:9" << 0 << -1 << "";
    QTest::newRow("a device listed twice: its last place") << "hw:1" << 3 << -1 << "hw:1";
    QTest::newRow("another device chosen") << "" << 0 << 2 << "hw:2";
    QTest::newRow("the default chosen") << "hw:2" << 2 << 0 << "";
    QTest::newRow("an index past the list") << "hw:2" << 2 << 9 << "";
  }

  void theAudioManagerKeepsTheChoice() {
    QFETCH(QString, playerDevice);
    QFETCH(int, shownIndex);
    QFETCH(int, chosenIndex);
    QFETCH(QString, chosenId);
    Shared();
    // Set before the manager is built, because the window's first index has to come from the
    // player's device.
    player_->deviceUid = playerDevice.toStdString();
    AudioManagerController manager(rig_.engine.get(), controller_->GetPlayer(), controller_->MainWindow(), &ThreeDevices);
    QObject* window = manager.GetQmlObject();
    QCOMPARE(window->property("outputDeviceModel").toStringList(),
             (QStringList{"(default)", "Speakers", "Headphones", "Speakers again"}));
    QCOMPARE(window->property("outputDeviceIndex").toInt(), shownIndex);
    if (chosenIndex >= 0) window->setProperty("outputDeviceIndex", chosenIndex);

    QSignalSpy updated(&manager, &AudioManagerController::audioSettingsUpdated);
    // The window lives in this thread, so invokeMethod runs the handler before it returns and the
    // signal can be counted at once.
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(manager.GetOutputDeviceString(), chosenId);
    QCOMPARE(window->property("visible").toBool(), false);
  }

  // A volume the user did not move is the player's own, whatever the slider can show; a moved one is the
  // gain of the slider's reading.
  void theAudioManagerKeepsTheVolume_data() {
    // A player gain of 0.0 shows at the lowest slider level, about 0.0408, and must still come
    // back as 0.0 when the slider was not moved.
    QTest::addColumn<double>("playerVolume");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<double>("expected");
    QTest::newRow("unmoved 0") << 0.0 << false << 0.0;
    QTest::newRow("unmoved 1.5") << 1.5 << false << 1.5;
    QTest::newRow("unmoved 0.5") << 0.5 << false << 0.5;
    QTest::newRow("moved 1.0") << 1.0 << true << 1.0;
    QTest::newRow("moved 0.5") << 0.5 << true << 0.5;
    QTest::newRow("moved 0.01") << 0.01 << true << 0.01;
  }

  void theAudioManagerKeepsTheVolume() {
    QFETCH(double, playerVolume);
    QFETCH(bool, moved);
    QFETCH(double, expected);
    Shared();
    player_->volume = playerVolume;
    AudioManagerController manager(rig_.engine.get(), controller_->GetPlayer(), controller_->MainWindow(), &ThreeDevices);
    QObject* window = manager.GetQmlObject();
    QVERIFY(std::abs(window->property("outputVolume").toDouble() -
                     AudioManagerController::SliderLevelOfGain(playerVolume)) < 1e-9);
    // The slider went where the user left it (here: where the player's gain shows).
    if (moved) window->setProperty("volumeMoved", true);
    // For moved rows only the flag changes, not the level, so this is a round trip from gain to
    // level and back: 0.5 shows at about 0.785980 and must return as 0.5 within 1e-6.
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));
    QVERIFY2(std::abs(manager.GetOutputVolumeLinear() - expected) < 1e-6,
             qPrintable(QString::number(manager.GetOutputVolumeLinear(), 'g', 12)));
  }

  // Gains above 1.0 share the top level, while zero, negative gains and NaN share the lowest one,
  // so the slider always gets a usable number. QCOMPARE allows doubles to differ by only about one
  // part in 10^12, which is why lowest is written with so many digits. The level for 0.5 is
  // rounded to six decimals and gets a wider tolerance.
  void theSliderLevelOfAGain() {
    const double lowest = 0.04076220398;
    QCOMPARE(AudioManagerController::SliderLevelOfGain(1.0), 1.0);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(4.0), 1.0);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(0.0), lowest);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(-1.0), lowest);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(std::numeric_limits<double>::quiet_NaN()), lowest);
    QVERIFY(std::abs(AudioManagerController::SliderLevelOfGain(0.5) - 0.785980) < 1e-6);
  }

  void aWindowThatIsGoneReportsAndKeepsNothing() {
    Shared();
    AudioManagerController manager(rig_.engine.get(), controller_->GetPlayer(), controller_->MainWindow(), &ThreeDevices);
    QSignalSpy updated(&manager, &AudioManagerController::audioSettingsUpdated);
    std::vector<std::pair<std::string, std::string>> errors;
    connect(&manager, &AudioManagerController::error, this,
            [&errors](std::string message, std::string title) { errors.emplace_back(message, title); });
    // The window is deleted while its manager lives on. With no window left to press OK in, the
    // handler is called directly, and it must report the missing window instead of using a
    // dangling pointer or announcing new settings.
    delete manager.GetQmlObject();
    manager.onOkayClicked_();
    QCOMPARE(updated.count(), 0);
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].second, std::string("Error Configuring Audio"));
    QCOMPARE(errors[0].first, std::string("Cannot Set QML Object visible. Qml Object is null."));
  }

  void cancelAndCloseEmitNothing_data() {
    QTest::addColumn<bool>("viaCancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close button") << false;
  }

  void cancelAndCloseEmitNothing() {
    Own();
    QFETCH(bool, viaCancel);
    Open();
    controller_->ShowAudioManager_();
    AudioManagerController* manager = controller_->GetAudioManager();
    QVERIFY(manager != nullptr);
    auto* window = qobject_cast<QQuickWindow*>(manager->GetQmlObject());
    QVERIFY(window != nullptr && window->isVisible());
    QSignalSpy updated(manager, &AudioManagerController::audioSettingsUpdated);
    if (viaCancel) {
      QObject* cancel = window->findChild<QObject*>("cancelButton");
      // Invoking the clicked signal runs the button's handler without a simulated mouse event.
      QVERIFY(QMetaObject::invokeMethod(cancel, "clicked"));
    } else {
      window->close();
    }
    // The window is expected to be gone only after this call. The manager itself must remain,
    // since it is asked for its window afterwards.
    Flush();
    QCOMPARE(updated.count(), 0);
    QVERIFY(manager->GetQmlObject() == nullptr);
    QCOMPARE(Calls("SetVolume").size(), 0);
  }

  // The menu row opens the window; "OK" stops the player, gives it the choice and writes the settings.
  void okAppliesAndStoresTheAudioSettings() {
    Own();
    // Has to come before Open(), so that the menu entry is enabled when it is looked up. Without
    // this call the entry is disabled, as theProductsMenuEntryIsDisabled checks.
    rig_.factory->SetShowAudioManager(true);
    Open();
    player_->volume = 0.5;
    QVERIFY(QMetaObject::invokeMethod(controller_->MainWindow(), "play"));
    QVERIFY(controller_->GetPlayer()->GetIsPlaying());
    QCOMPARE(MenuItem()->findChild<QObject*>("audioManagerAction")->property("enabled").toBool(), true);
    // Drops the calls logged while opening and starting playback, so that the list compared below
    // holds only what OK caused.
    rig_.factory->log->Clear();

    QVERIFY(QMetaObject::invokeMethod(MenuItem(), "audioManagerClicked"));
    QObject* window = controller_->GetAudioManager()->GetQmlObject();
    QVERIFY(window->property("visible").toBool());
    window->setProperty("outputDeviceIndex", 2);
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));
    // The apply runs from the event loop, after the window's handler.
    QVERIFY(!controller_->GetPlayer()->IsStopped());
    QCoreApplication::processEvents();

    QVERIFY(controller_->GetPlayer()->IsStopped());
    // The order counts as well as the content: volume first, then device. The slider was not
    // moved, so the player's own 0.5 is both handed back and stored.
    QCOMPARE(Calls("Set"), (QStringList{"SetVolume 0.5 1", "SetOutputDeviceUid hw:2"}));
    QCOMPARE(Stored("defaultVolume").toDouble(), 0.5);
    QCOMPARE(Stored("defaultOutputDeviceString").toString(), QString("hw:2"));
    QVERIFY(controller_->CurrentDialog() == nullptr);
  }

  // The product keeps the entry disabled; the slot still opens a window for a test.
  void theProductsMenuEntryIsDisabled() {
    Own();
    Open();
    QCOMPARE(MenuItem()->findChild<QObject*>("audioManagerAction")->property("enabled").toBool(), false);
  }

  void aSettingsFileThatCannotBeWrittenIsReported() {
    Own();
    // A folder where the file should be: nothing can be written there.
    QVERIFY(QDir().mkpath(SettingsPath()));
    Open();
    controller_->ShowAudioManager_();
    QObject* window = controller_->GetAudioManager()->GetQmlObject();
    window->setProperty("outputDeviceIndex", 1);
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));
    // Applying the settings is queued, so neither the dialog nor the player's new device can be
    // checked until the event loop has run.
    QCoreApplication::processEvents();
    QCOMPARE(DialogTitle(), QString("Error Updating Audio Settings"));
    QCOMPARE(DialogText(), QString("The audio settings could not be written."));
    // The player keeps what it was given.
    QCOMPARE(controller_->GetPlayer()->GetOutputDeviceUid(), std::string("hw:1"));
  }

  void aFailingDeviceListIsReported() {
    Own();
    Open();
    // Replaced before the window is requested, because the list is fetched on opening. The
    // exception must end inside ShowAudioManager_(), leaving no manager behind and its text in the
    // dialog.
    controller_->SetOutputDeviceLister([]() -> std::vector<AudioDevice> {
      throw std::runtime_error("The audio outputs could not be listed: no such file");
    });
    controller_->ShowAudioManager_();
    QVERIFY(controller_->GetAudioManager() == nullptr);
    QCOMPARE(DialogTitle(), QString("Error Configuring Audio"));
    QCOMPARE(DialogText(), QString("The audio outputs could not be listed: no such file"));
  }

  // A second opening replaces the first window; closing the program with both managers open releases them
  // before the player (AddressSanitizer watches).
  void openingAgainReplacesTheWindow() {
    Own();
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowAudioManager_();
    // A QPointer turns null when its object is destroyed, so the old window's end can be checked
    // without touching freed memory.
    QPointer<QObject> firstAudio = controller_->GetAudioManager()->GetQmlObject();
    controller_->ShowMidiManager_();
    QPointer<QObject> firstMidi = MidiWindow();
    controller_->ShowAudioManager_();
    controller_->ShowMidiManager_();
    // The replaced windows are checked after this call, and the second pair must still be visible
    // then, so only the old ones may be released. Both managers stay open at the end on purpose:
    // cleanup() then stops the rig with them in place.
    Flush();
    QVERIFY(firstAudio.isNull());
    QVERIFY(firstMidi.isNull());
    QVERIFY(MidiWindow()->property("visible").toBool());
    QVERIFY(controller_->GetAudioManager()->GetQmlObject()->property("visible").toBool());
  }

};

QTEST_MAIN(MainAudioManagerTest)
#include "tst_main_audio_manager.moc"

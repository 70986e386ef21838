/*
 * Tests the audio and MIDI manager windows, from the menu entry or slot that opens them to the
 * player calls, stored settings and error dialogs that follow. A test that needs MIDI sources or a
 * settings file prepares them first and then calls Open, which builds the controller around a
 * player that logs its calls. It next invokes signals and functions on the QML objects and
 * compares the window's properties, the call log or the stored settings. Some tests also send MIDI
 * messages through the fake input. Cleanup fails a test that left connection warnings behind.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtGui/QColor>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "audio_manager_controller.h"
#include "dialog_controller.h"
#include "main_product_support.h"
#include "midi_manager_command_controller.h"
#include "midi_manager_controller.h"
#include "musical_main_controller.h"
#include "responsive_menu_controller.h"
#include "string_value_list_model.h"
#include "ridu_midi/midi_message.h"
#include "test_support.h"

using main_test::CallLog;
using main_test::ProductFactory;
using ridu::audio::AudioDevice;
using ridu::qt::AudioManagerController;
using ridu::qt::MidiManagerCommandController;
using ridu::qt::MidiManagerController;
using ridu::qt::MusicalMainController;
using ridu_midi::MidiMessage;

namespace {

// The product's player whose volume and device the test chooses, recording the sources it is asked to
// connect; SetMidiSource throws while throwOnSource is set.
class ManagedPlayer : public main_test::RecordingPallado2 {
 public:
  // The log is copied into the base and moved into log_ only afterwards; bases are built before
  // members, so the base does not receive an emptied pointer. Both write to the same log.
  ManagedPlayer(const std::string& show, const std::string& data, ridu::PlayerOptions options,
                std::shared_ptr<CallLog> log)
      : RecordingPallado2(show, data, std::move(options), log), log_(std::move(log)) {}

  using RecordingPallado2::GetVolume;
  // While one of these two is set, it wins over whatever the program gives the player through its
  // setters. A test that wants to read back a value the program has set must leave it unset.
  std::optional<double> volume;
  std::optional<std::string> deviceUid;
  bool throwOnSource = false;

  double GetVolume() override { return volume ? *volume : RecordingPallado2::GetVolume(); }
  std::string GetOutputDeviceUid() override { return deviceUid ? *deviceUid : RecordingPallado2::GetOutputDeviceUid(); }
  // Logs before it throws, so a failed attempt still counts as a call.
  void SetMidiSource(int index) override {
    log_->Add("SetMidiSource " + std::to_string(index));
    if (throwOnSource) throw std::runtime_error("The source went away.");
    RecordingPallado2::SetMidiSource(index);
  }

 private:
  std::shared_ptr<CallLog> log_;
};

// The first and the last entry share the id hw:1 on purpose, for the case of a device listed
// twice. With the "(default)" entry the window puts in front, the three stand at places 1, 2 and
// 3.
std::vector<AudioDevice> ThreeDevices() {
  return {{"Speakers", "hw:1"}, {"Headphones", "hw:2"}, {"Speakers again", "hw:1"}};
}

}  // namespace

class MainManagersTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<ProductFactory> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  // Not owned: the player belongs to whoever called makePlayer. It is null until Open has run, and
  // it must not be used once cleanup has released the controller.
  ManagedPlayer* player_ = nullptr;
  // Sources the fake MIDI input offers from the moment the player exists.
  QStringList sourcesAtStart_;
  // Holds the end points in the order of sourcesAtStart_, so with "Keys" and "Pads" sources_[1] is
  // "Pads". Inject needs them to name the sender.
  std::vector<ridu_midi::MidiEndPoint> sources_;
  std::unique_ptr<main_test::WarningTrap> warnings_;

  // The hook must be in place before the controller is built, because the player is made during
  // that construction. The sources are added inside the hook so that the start-up connection to
  // the stored source already finds them. The fixed device list replaces the machine's real
  // outputs, which would differ from one computer to the next.
  MusicalMainController& Open() {
    rig_.factory->makePlayer = [this](const std::string& show, const std::string& data, ridu::PlayerOptions options) {
      auto made = std::make_unique<ManagedPlayer>(show, data, std::move(options), rig_.factory->log);
      player_ = made.get();
      for (const QString& name : sourcesAtStart_) sources_.push_back(rig_.factory->input->AddSource(name.toStdString()));
      return made;
    };
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    controller_->SetOutputDeviceLister(&ThreeDevices);
    return *controller_;
  }
  QString SettingsPath() const { return QDir(rig_.factory->playerDataDirectory()).filePath("general_settings.ridu"); }
  // Has to run before Open, since the stored source is connected at start-up. Opening for writing
  // truncates an earlier file, and the text reaches the disk when the file object goes out of
  // scope and closes.
  void WriteSettings(const QString& text) const {
    QDir().mkpath(rig_.factory->playerDataDirectory());
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }
  // Gives an invalid QVariant for a key that is not there, which converts to an empty string or 0
  // in the comparisons.
  QVariant Stored(const char* key) const { return QSettings(SettingsPath(), QSettings::IniFormat).value(key); }
  // Keeps the order of the calls. A short prefix gathers several kinds: "Set" finds both SetVolume
  // and SetOutputDeviceUid.
  QStringList Calls(const std::string& prefix) const {
    QStringList calls;
    for (const std::string& call : rig_.factory->log->Only({prefix})) calls << QString::fromStdString(call);
    return calls;
  }
  // Gives an empty string when there is no dialog, so a missing dialog shows up as a failed
  // comparison and not as a crash.
  QString DialogTitle() const {
    const auto* dialog = controller_->CurrentDialog();
    return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
  }
  QString DialogText() const {
    const auto* dialog = controller_->CurrentDialog();
    return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("text").toString() : QString();
  }
  QObject* MenuItem() const { return controller_->GetMenuController()->GetQmlObject(); }
  QObject* MidiWindow() const { return controller_->GetMidiManager()->GetQmlObject(); }
  // Looks the row up afresh each time. A pointer from an earlier call belongs to the window of
  // that time and is of no use after the manager has been opened again.
  QObject* Row(int commandId) const {
    MidiManagerCommandController* row = controller_->GetMidiManager()->GetRow(commandId);
    return row ? row->GetQmlObject() : nullptr;
  }
  static void Flush() {
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
  }

 private slots:
  // The same test object serves all tests, so what an earlier one left in the members is cleared
  // here. The warning trap is set before the rig opens so that it hears the start-up too.
  void init() {
    warnings_ = std::make_unique<main_test::WarningTrap>();
    rig_.Open();
    sourcesAtStart_.clear();
    sources_.clear();
    player_ = nullptr;
  }

  // The controller goes before the rig whose engine and factory it was given. The warnings are
  // read only after the rig has closed, to include those of the shutdown, and the trap is removed
  // before the comparison, because a failing QCOMPARE returns at once.
  void cleanup() {
    controller_.reset();
    Flush();
    rig_.Close();
    const QStringList connectWarnings = warnings_->ConnectWarnings();
    warnings_.reset();
    QCOMPARE(connectWarnings, QStringList());
  }

  // --- Audio manager ---

  void theAudioManagerKeepsTheChoice_data() {
    // A chosenIndex of -1 means that the user leaves the selection alone and only presses OK.
    // chosenId is the device id the manager then reports, with an empty one for the default.
    QTest::addColumn<QString>("playerDevice");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("chosenIndex");
    QTest::addColumn<QString>("chosenId");
    QTest::newRow("player on the default") << "" << 0 << -1 << "";
    // The unknown id is not kept: the window falls back to place 0, and OK then reports the
    // default.
    QTest::newRow("an unknown device shows the default") << "hw:9" << 0 << -1 << "";
    // hw:1 stands at places 1 and 3 of the list, and the search settles on 3. Both places carry
    // the same id, so OK still reports hw:1.
    QTest::newRow("a device listed twice: its last place") << "hw:1" << 3 << -1 << "hw:1";
    QTest::newRow("another device chosen") << "" << 0 << 2 << "hw:2";
    QTest::newRow("the default chosen") << "hw:2" << 2 << 0 << "";
    // The list has four entries, so 9 points at none of them and counts as the default.
    QTest::newRow("an index past the list") << "hw:2" << 2 << 9 << "";
  }

  void theAudioManagerKeepsTheChoice() {
    QFETCH(QString, playerDevice);
    QFETCH(int, shownIndex);
    QFETCH(int, chosenIndex);
    QFETCH(QString, chosenId);
    Open();
    // Set before the manager is built, because the window takes its first selection from the
    // player. This manager stands alone, without the controller that would apply and store its
    // result.
    player_->deviceUid = playerDevice.toStdString();
    AudioManagerController manager(rig_.engine.get(), controller_->GetPlayer(), controller_->MainWindow(), &ThreeDevices);
    QObject* window = manager.GetQmlObject();
    QCOMPARE(window->property("outputDeviceModel").toStringList(),
             (QStringList{"(default)", "Speakers", "Headphones", "Speakers again"}));
    QCOMPARE(window->property("outputDeviceIndex").toInt(), shownIndex);
    if (chosenIndex >= 0) window->setProperty("outputDeviceIndex", chosenIndex);

    QSignalSpy updated(&manager, &AudioManagerController::audioSettingsUpdated);
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(manager.GetOutputDeviceString(), chosenId);
    QCOMPARE(window->property("visible").toBool(), false);
  }

  // A volume the user did not move is the player's own, whatever the slider can show; a moved one is the
  // gain of the slider's reading.
  void theAudioManagerKeepsTheVolume_data() {
    QTest::addColumn<double>("playerVolume");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<double>("expected");
    // The slider cannot show a gain of 0; it stands at its lowest level instead. Reading the
    // slider back would turn silence into a faint sound, so the unmoved case must give exactly the
    // player's value. The same holds for 1.5, which lies above the slider's top.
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
    Open();
    player_->volume = playerVolume;
    AudioManagerController manager(rig_.engine.get(), controller_->GetPlayer(), controller_->MainWindow(), &ThreeDevices);
    QObject* window = manager.GetQmlObject();
    // The expected level comes from the same conversion the window uses; its actual numbers are
    // checked separately in theSliderLevelOfAGain.
    QVERIFY(std::abs(window->property("outputVolume").toDouble() -
                     AudioManagerController::SliderLevelOfGain(playerVolume)) < 1e-9);
    // The slider went where the user left it (here: where the player's gain shows).
    if (moved) window->setProperty("volumeMoved", true);
    // In the moved cases the gain makes a round trip: 0.5 shows as about 0.785980 on the slider
    // and must come back as 0.5, within one millionth.
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));
    QVERIFY2(std::abs(manager.GetOutputVolumeLinear() - expected) < 1e-6,
             qPrintable(QString::number(manager.GetOutputVolumeLinear(), 'g', 12)));
  }

  void theSliderLevelOfAGain() {
    const double lowest = 0.04076220398;
    // Gains above 1 stop at the top of the slider, while zero, negative gains and not-a-number all
    // land on the lowest level. NaN needs a case of its own because comparisons with it are false,
    // so a plain range check would let it through.
    QCOMPARE(AudioManagerController::SliderLevelOfGain(1.0), 1.0);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(4.0), 1.0);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(0.0), lowest);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(-1.0), lowest);
    QCOMPARE(AudioManagerController::SliderLevelOfGain(std::numeric_limits<double>::quiet_NaN()), lowest);
    QVERIFY(std::abs(AudioManagerController::SliderLevelOfGain(0.5) - 0.785980) < 1e-6);
  }

  void aWindowThatIsGoneReportsAndKeepsNothing() {
    Open();
    AudioManagerController manager(rig_.engine.get(), controller_->GetPlayer(), controller_->MainWindow(), &ThreeDevices);
    QSignalSpy updated(&manager, &AudioManagerController::audioSettingsUpdated);
    std::vector<std::pair<std::string, std::string>> errors;
    // The signal passes the message first and the title second, and the pairs keep that order.
    connect(&manager, &AudioManagerController::error, this,
            [&errors](std::string message, std::string title) { errors.emplace_back(message, title); });
    delete manager.GetQmlObject();
    // With the window deleted there is nothing left to invoke "okay" on, so the slot is called
    // directly. The failure must come out as one error signal, with no settings signal beside it.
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
    QFETCH(bool, viaCancel);
    Open();
    // Goes through the slot, since the menu entry is disabled here.
    controller_->ShowAudioManager_();
    AudioManagerController* manager = controller_->GetAudioManager();
    QVERIFY(manager != nullptr);
    auto* window = qobject_cast<QQuickWindow*>(manager->GetQmlObject());
    QVERIFY(window != nullptr && window->isVisible());
    QSignalSpy updated(manager, &AudioManagerController::audioSettingsUpdated);
    if (viaCancel) {
      QObject* cancel = window->findChild<QObject*>("cancelButton");
      QVERIFY(QMetaObject::invokeMethod(cancel, "clicked"));
    } else {
      window->close();
    }
    // The window is deleted after it closes, so the pending deletions have to run before its
    // pointer can be expected to be null. The manager itself stays.
    Flush();
    QCOMPARE(updated.count(), 0);
    QVERIFY(manager->GetQmlObject() == nullptr);
    QCOMPARE(Calls("SetVolume").size(), 0);
  }

  // The menu row opens the window; "OK" stops the player, gives it the choice and writes the settings.
  void okAppliesAndStoresTheAudioSettings() {
    // Set before Open, because the controller builds the menu whose entry depends on it.
    rig_.factory->SetShowAudioManager(true);
    Open();
    player_->volume = 0.5;
    QVERIFY(QMetaObject::invokeMethod(controller_->MainWindow(), "play"));
    QVERIFY(controller_->GetPlayer()->GetIsPlaying());
    QCOMPARE(MenuItem()->findChild<QObject*>("audioManagerAction")->property("enabled").toBool(), true);
    // Drops the calls made at start-up and by play, so the comparison below sees just what OK
    // caused.
    rig_.factory->log->Clear();

    QVERIFY(QMetaObject::invokeMethod(MenuItem(), "audioManagerClicked"));
    QObject* window = controller_->GetAudioManager()->GetQmlObject();
    QVERIFY(window->property("visible").toBool());
    // Place 2 is "Headphones", hw:2. The volume is not touched, so OK passes on the player's own
    // 0.5.
    window->setProperty("outputDeviceIndex", 2);
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));

    QVERIFY(controller_->GetPlayer()->IsStopped());
    // The order counts as well: the volume is set first and the device second.
    QCOMPARE(Calls("Set"), (QStringList{"SetVolume 0.5 1", "SetOutputDeviceUid hw:2"}));
    QCOMPARE(Stored("defaultVolume").toDouble(), 0.5);
    QCOMPARE(Stored("defaultOutputDeviceString").toString(), QString("hw:2"));
    QVERIFY(controller_->CurrentDialog() == nullptr);
  }

  // The product keeps the entry disabled; the slot still opens a window for a test.
  void theProductsMenuEntryIsDisabled() {
    Open();
    QCOMPARE(MenuItem()->findChild<QObject*>("audioManagerAction")->property("enabled").toBool(), false);
  }

  void aSettingsFileThatCannotBeWrittenIsReported() {
    // A folder where the file should be: nothing can be written there.
    QVERIFY(QDir().mkpath(SettingsPath()));
    Open();
    controller_->ShowAudioManager_();
    QObject* window = controller_->GetAudioManager()->GetQmlObject();
    // Place 1 is "Speakers", hw:1. deviceUid is unset in this test, so the last check reads what
    // the player was really given.
    window->setProperty("outputDeviceIndex", 1);
    QVERIFY(QMetaObject::invokeMethod(window, "okay"));
    QCOMPARE(DialogTitle(), QString("Error Updating Audio Settings"));
    QCOMPARE(DialogText(), QString("The audio settings could not be written."));
    // The player keeps what it was given.
    QCOMPARE(controller_->GetPlayer()->GetOutputDeviceUid(), std::string("hw:1"));
  }

  void aFailingDeviceListIsReported() {
    Open();
    // Takes the place of the list that Open installed. The exception must not leave the slot: its
    // text becomes the dialog's text, and no half-built manager stays behind.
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
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowAudioManager_();
    // A QPointer turns null when its object is deleted, which is how the test sees that the first
    // windows are really gone and not just hidden.
    QPointer<QObject> firstAudio = controller_->GetAudioManager()->GetQmlObject();
    controller_->ShowMidiManager_();
    QPointer<QObject> firstMidi = MidiWindow();
    controller_->ShowAudioManager_();
    controller_->ShowMidiManager_();
    Flush();
    QVERIFY(firstAudio.isNull());
    QVERIFY(firstMidi.isNull());
    QVERIFY(MidiWindow()->property("visible").toBool());
    QVERIFY(controller_->GetAudioManager()->GetQmlObject()->property("visible").toBool());
  }

  // --- MIDI manager ---

  void theMenuOpensTheMidiManagerWithOneRowPerCommand() {
    sourcesAtStart_ = {"Keys", "Pads"};
    Open();
    QVERIFY(QMetaObject::invokeMethod(MenuItem(), "midiCommandsClicked"));
    MidiManagerController* manager = controller_->GetMidiManager();
    QVERIFY(manager != nullptr);
    QVERIFY(MidiWindow()->property("visible").toBool());
    QCOMPARE(MidiWindow()->property("title").toString(), QString("MIDI Manager"));
    QStringList names;
    for (const auto& row : manager->GetRows()) names << row->GetQmlObject()->property("commandName").toString();
    QCOMPARE(names, (QStringList{"Play", "Pause", "Stop", "Continue", "Next Song", "Previous Song", "Conduct Beat"}));
    // The rows stand in the window's command column.
    auto* column = qobject_cast<QQuickItem*>(MidiWindow()->property("commandColumnObject").value<QObject*>());
    QCOMPARE(column->childItems().size(), 7);
    QStringList statuses;
    // The order of this list matters beyond the display, because midiStatusIndex is a place in it:
    // Note On is 1 and Program Change is 3.
    auto* model = manager->GetRows().front()->GetStatusModel();
    for (int i = 0; i < model->rowCount(); ++i) statuses << model->data(model->index(i), Qt::DisplayRole).toString();
    QCOMPARE(statuses, (QStringList{"Note Off", "Note On", "Control Change", "Program Change"}));
  }

  void theSourceAtOpening_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("lamp");
    QTest::addColumn<QStringList>("calls");
    // Two calls, one from the start-up and one from opening the window. In the next two rows the
    // start-up finds no stored source, so only the window's fallback to place 0 connects.
    QTest::newRow("stored source") << QStringList{"Keys", "Pads"} << "Pads" << 1 << true
                                   << QStringList{"SetMidiSource 1", "SetMidiSource 1"};
    QTest::newRow("stored source gone: the first") << QStringList{"Keys", "Pads"} << "Drums" << 0 << true
                                                   << QStringList{"SetMidiSource 0"};
    QTest::newRow("nothing stored: the first") << QStringList{"Keys"} << "" << 0 << true
                                               << QStringList{"SetMidiSource 0"};
    // Without sources the index still reads 0, but nothing is connected and the lamp stays off.
    QTest::newRow("no sources") << QStringList{} << "Pads" << 0 << false << QStringList{};
  }

  // "calls" counts the start-up connection as well: only a stored source that exists is connected then.
  void theSourceAtOpening() {
    QFETCH(QStringList, sources);
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(bool, lamp);
    QFETCH(QStringList, calls);
    sourcesAtStart_ = sources;
    WriteSettings("currentMidiSourceName=" + stored + "\n");
    Open();
    controller_->ShowMidiManager_();
    QCOMPARE(MidiWindow()->property("sourceModel").toStringList(), sources);
    QCOMPARE(MidiWindow()->property("sourceIndex").toInt(), index);
    QCOMPARE(MidiWindow()->property("sourceStatus").toBool(), lamp);
    QCOMPARE(Calls("SetMidiSource"), calls);
    QCOMPARE(controller_->GetPlayer()->HasMidiSource(), lamp);
  }

  void aRestartReconnectsTheStoredSourceOnly_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("connected");
    QTest::newRow("stored and present") << "Pads" << QStringList{"SetMidiSource 1"} << "Pads";
    QTest::newRow("unknown name") << "Drums" << QStringList{} << "";
    // The name has to match exactly, so "pads" does not find "Pads".
    QTest::newRow("a name differing in case") << "pads" << QStringList{} << "";
    QTest::newRow("nothing stored") << "" << QStringList{} << "";
  }

  void aRestartReconnectsTheStoredSourceOnly() {
    QFETCH(QString, stored);
    QFETCH(QStringList, calls);
    QFETCH(QString, connected);
    sourcesAtStart_ = {"Keys", "Pads"};
    WriteSettings("currentMidiSourceName=" + stored + "\n");
    Open();
    QCOMPARE(Calls("SetMidiSource"), calls);
    const auto source = rig_.factory->input->GetConnectedSource();
    QCOMPARE(source ? QString::fromStdString(source->GetSourceName()) : QString(), connected);
    // Remote control works without opening the window.
    if (!connected.isEmpty()) {
      // Binds command 0 to a Note On for note 36 on the first channel, which counts as 0. The same
      // note from "Pads" must then start the player, though no manager window was ever opened.
      controller_->GetPlayer()->SetMidiCommand(0, 0x90, 0, 36);
      QVERIFY(rig_.factory->input->Inject(sources_[1], MidiMessage::NoteOn(0, 36, 100)));
      QTRY_VERIFY(controller_->GetPlayer()->GetIsPlaying());
    }
  }

  void escapeClosesTheMidiManager() {
    Open();
    controller_->ShowMidiManager_();
    auto* window = qobject_cast<QQuickWindow*>(MidiWindow());
    // A key press is handled as a shortcut only in an active window, so the test waits for the
    // activation before it sends Escape.
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(controller_->GetMidiManager()->GetQmlObject() == nullptr);
  }

  void oneSelectionConnectsAndStoresOnce() {
    sourcesAtStart_ = {"Keys", "Pads"};
    Open();
    controller_->ShowMidiManager_();
    // Opening the window has already connected "Keys", the first source. Without clearing the log
    // that call would be counted with the selection.
    rig_.factory->log->Clear();
    QVERIFY(QMetaObject::invokeMethod(MidiWindow(), "sourceSelected", Q_ARG(int, 1)));
    QCOMPARE(Calls("SetMidiSource"), QStringList{"SetMidiSource 1"});
    QCOMPARE(Stored("currentMidiSourceName").toString(), QString("Pads"));
    QCOMPARE(QString::fromStdString(rig_.factory->input->GetConnectedSource()->GetSourceName()), QString("Pads"));
    // A selection does not refresh the lamp.
    MidiWindow()->setProperty("sourceStatus", false);
    // The lamp was switched off by hand, so if a successful selection set it, it would now be on.
    QVERIFY(QMetaObject::invokeMethod(MidiWindow(), "sourceSelected", Q_ARG(int, 0)));
    QCOMPARE(MidiWindow()->property("sourceStatus").toBool(), false);
  }

  void aFailingSourceSelectionIsReported() {
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowMidiManager_();
    // Switched on only after the window is open, because opening connects the first source by
    // itself and would fail too early.
    player_->throwOnSource = true;
    QVERIFY(QMetaObject::invokeMethod(MidiWindow(), "sourceSelected", Q_ARG(int, 0)));
    QCOMPARE(DialogTitle(), QString("MIDI Manager Error"));
    QCOMPARE(DialogText(), QString("The source went away."));
  }

  // Learning: the row waits (controls off, sky-blue lamp); a Note On on channel 16 through the connected
  // source binds the command, which the row shows and the player keeps.
  void aLearnedCommandShowsOnItsRow() {
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowMidiManager_();
    QObject* row = Row(4);
    QVERIFY(QMetaObject::invokeMethod(row, "learnClicked"));
    QCOMPARE(row->property("learningCommand").toBool(), true);
    QCOMPARE(row->property("enabledCommand").toBool(), false);
    QCOMPARE(row->findChild<QObject*>("lamp")->property("lampColor").value<QColor>(), QColor("#87CEEB"));
    QVERIFY(controller_->GetPlayer()->IsMidiCommandLearning(4));

    // Channels count from 0 here, so 15 is channel 16. The message may be handled later through
    // the event loop, hence the waiting check; the other properties are expected to have changed
    // along with the first.
    QVERIFY(rig_.factory->input->Inject(sources_[0], MidiMessage::NoteOn(15, 61, 100)));
    QTRY_COMPARE(row->property("learnedCommand").toBool(), true);
    QCOMPARE(row->property("learningCommand").toBool(), false);
    QCOMPARE(row->property("enabledCommand").toBool(), true);
    QCOMPARE(row->property("channelIndex").toInt(), 15);
    QCOMPARE(row->property("midiNoteIndex").toInt(), 61);
    QCOMPARE(row->property("midiStatusIndex").toInt(), 1);
    QCOMPARE(row->findChild<QObject*>("lamp")->property("lampColor").value<QColor>(), QColor("lawngreen"));
    const auto learned = controller_->GetPlayer()->GetLearnedCommands();
    QVERIFY(learned.count(4) == 1);
    QCOMPARE(learned.at(4), (ridu_midi::LearnedCommand{0x90, 15, 61}));

    // A window opened again shows the command as learned.
    controller_->ShowMidiManager_();
    // The old row went with the replaced window, so the row is looked up again. The new one can
    // only have its values from the player.
    QCOMPARE(Row(4)->property("channelIndex").toInt(), 15);
    QCOMPARE(Row(4)->property("learnedCommand").toBool(), true);
  }

  void learningASecondRowCancelsTheFirst() {
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowMidiManager_();
    QVERIFY(QMetaObject::invokeMethod(Row(0), "learnClicked"));
    QVERIFY(QMetaObject::invokeMethod(Row(1), "learnClicked"));
    QTRY_COMPARE(Row(0)->property("learningCommand").toBool(), false);
    QCOMPARE(Row(0)->property("enabledCommand").toBool(), true);
    // -1 is the empty selection: the cancelled row goes back to having no command instead of
    // keeping part of one.
    QCOMPARE(Row(0)->property("channelIndex").toInt(), -1);
    QCOMPARE(Row(1)->property("learningCommand").toBool(), true);
    // Learning left running stays with the player: a new window shows it.
    controller_->ShowMidiManager_();
    QCOMPARE(Row(1)->property("learningCommand").toBool(), true);
    QCOMPARE(Row(1)->property("enabledCommand").toBool(), false);
  }

  // Nothing is bound until status, channel and note are all chosen; the third choice binds once.
  void aCommandIsBoundOnTheThirdChoice() {
    Open();
    controller_->ShowMidiManager_();
    QObject* row = Row(2);
    // Sets the combo box itself, so the choice travels through the row's own change handlers as a
    // user's would.
    const auto choose = [row](const char* combo, int index) {
      row->findChild<QObject*>(combo)->setProperty("currentIndex", index);
    };
    choose("noteCombo", 64);
    choose("channelCombo", 2);
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().count(2), size_t(0));
    // For note and channel the index is the value itself, but the status index is a place in the
    // list: 2 is Control Change, 0xB0. The order of the three choices is free; here the status
    // comes last.
    choose("statusCombo", 2);
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().at(2), (ridu_midi::LearnedCommand{0xB0, 2, 64}));
    MidiManagerCommandController* controller = controller_->GetMidiManager()->GetRow(2);
    QCOMPARE(controller->GetStatus(), 0xB0);
    QCOMPARE(controller->GetChannel(), 2);
    QCOMPARE(controller->GetNote(), 64);
    // One more choice binds the command again, to the new message.
    choose("noteCombo", 65);
    // Only the note was chosen again; status and channel are still remembered from before.
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().at(2).note, uint8_t(65));
  }

  void aRefusedBindingIsReported() {
    Open();
    controller_->ShowMidiManager_();
    QObject* row = Row(1);
    // The row's signals are invoked directly because its status list has no entry for pitch bend.
    // Channel and note come first, so that the status is the third choice and triggers the
    // binding.
    QVERIFY(QMetaObject::invokeMethod(row, "channelChanged", Q_ARG(int, 0)));
    QVERIFY(QMetaObject::invokeMethod(row, "noteChanged", Q_ARG(int, 1)));
    // Pitch bend cannot be bound.
    QVERIFY(QMetaObject::invokeMethod(row, "midiStatusChanged", Q_ARG(int, 0xE0)));
    QCOMPARE(DialogTitle(), QString("MIDI Manager Error"));
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().count(1), size_t(0));
  }

  // What the player reports reaches the row of that command only; a status the row does not offer selects
  // nothing (index -1, not an index past the list).
  void reportsReachTheirRows() {
    Open();
    controller_->ShowMidiManager_();
    MidiManagerController* manager = controller_->GetMidiManager();
    emit controller_->MidiLearned(3, 0xC0, 9, 5);
    QCOMPARE(Row(3)->property("midiStatusIndex").toInt(), 3);
    QCOMPARE(Row(3)->property("channelIndex").toInt(), 9);
    // Calls the manager directly, while the report before it came through the controller's signal.
    // The row counts as learned although its status has no entry to select.
    manager->MidiLearned(5, 0xE0, 1, 2);
    QCOMPARE(Row(5)->property("midiStatusIndex").toInt(), -1);
    QCOMPARE(Row(5)->property("learnedCommand").toBool(), true);
    // No row has the number 99, so this report must simply pass by.
    manager->MidiLearned(99, 0x90, 1, 2);
    emit controller_->MidiUnlearned(3);
    QCOMPARE(Row(3)->property("midiStatusIndex").toInt(), -1);
    QCOMPARE(Row(3)->property("channelIndex").toInt(), -1);
    QCOMPARE(Row(3)->property("midiNoteIndex").toInt(), -1);
    QCOMPARE(Row(3)->property("learnedCommand").toBool(), false);
    // The controller's updates are not reported back as choices.
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().size(), size_t(0));
  }

  void statusNames_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::newRow("note off") << 0x80 << "Note Off";
    QTest::newRow("note on") << 0x90 << "Note On";
    QTest::newRow("control change") << 0xB0 << "Control Change";
    QTest::newRow("program change") << 0xC0 << "Program Change";
    // Pitch bend has a name here although the rows do not offer it as a status.
    QTest::newRow("pitch bend") << 0xE0 << "Pitch Bend";
    // Values without a name are written in hex with two digits, so 5 becomes 0x05 and not 0x5.
    QTest::newRow("system") << 0xF0 << "Status 0xF0";
    QTest::newRow("a data byte") << 0x05 << "Status 0x05";
  }

  void statusNames() {
    QFETCH(int, status);
    QFETCH(QString, name);
    QCOMPARE(ridu::qt::MidiStatusName(status), name);
  }
};

QTEST_MAIN(MainManagersTest)
#include "tst_main_managers.moc"

#pragma once

// The audio and MIDI manager tests' rig: the main window over the product's player, whose volume and device
// the test chooses and whose fake MIDI input offers the sources the test names from the player's first moment.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QStringList>
#include <QtTest/QtTest>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "dialog_controller.h"
#include "effekto/audio_device.h"
#include "main_product_support.h"
#include "midi_manager_command_controller.h"
#include "midi_manager_controller.h"
#include "musical_main_controller.h"
#include "responsive_menu_controller.h"
#include "ridu_midi/midi_message.h"
#include "test_support.h"
#include "test_support/message_trap.h"

namespace main_test {

// The product's player whose volume and device the test chooses, recording the sources it is asked to
// connect; SetMidiSource throws while throwOnSource is set.
class ManagedPlayer : public RecordingPallado2 {
 public:
  ManagedPlayer(const std::string& show, const std::string& data, ridu::PlayerOptions options,
                std::shared_ptr<CallLog> log)
      : RecordingPallado2(show, data, std::move(options), log), log_(std::move(log)) {}

  using RecordingPallado2::GetVolume;
  std::optional<double> volume;
  std::optional<std::string> deviceUid;
  bool throwOnSource = false;

  double GetVolume() override { return volume ? *volume : RecordingPallado2::GetVolume(); }
  std::string GetOutputDeviceUid() override { return deviceUid ? *deviceUid : RecordingPallado2::GetOutputDeviceUid(); }
  void SetMidiSource(int index) override {
    log_->Add("SetMidiSource " + std::to_string(index));
    if (throwOnSource) throw std::runtime_error("The source went away.");
    RecordingPallado2::SetMidiSource(index);
  }

 private:
  std::shared_ptr<CallLog> log_;
};

inline std::vector<ridu::audio::AudioDevice> ThreeDevices() {
  return {{"Speakers", "hw:1"}, {"Headphones", "hw:2"}, {"Speakers again", "hw:1"}};
}

// A main window over the demo show, opened and closed by the test; connection warnings are collected from
// Start() to Stop().
struct ManagersRig {
  WindowRig<ProductFactory> rig_;
  std::unique_ptr<ridu::qt::MusicalMainController> controller_;
  ManagedPlayer* player_ = nullptr;
  // Sources the fake MIDI input offers from the moment the player exists.
  QStringList sourcesAtStart_;
  std::vector<ridu_midi::MidiEndPoint> sources_;
  std::unique_ptr<test_support::MessageTrap> warnings_;

  ridu::qt::MusicalMainController& Open() {
    rig_.factory->makePlayer = [this](const std::string& show, const std::string& data, ridu::PlayerOptions options) {
      auto made = std::make_unique<ManagedPlayer>(show, data, std::move(options), rig_.factory->log);
      player_ = made.get();
      for (const QString& name : sourcesAtStart_) sources_.push_back(rig_.factory->input->AddSource(name.toStdString()));
      return made;
    };
    controller_ = std::make_unique<ridu::qt::MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    controller_->SetOutputDeviceLister(&ThreeDevices);
    return *controller_;
  }
  QString SettingsPath() const { return QDir(rig_.factory->playerDataDirectory()).filePath("general_settings.ridu"); }
  void WriteSettings(const QString& text) const {
    QDir().mkpath(rig_.factory->playerDataDirectory());
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }
  QVariant Stored(const char* key) const { return QSettings(SettingsPath(), QSettings::IniFormat).value(key); }
  QStringList Calls(const std::string& prefix) const {
    QStringList calls;
    for (const std::string& call : rig_.factory->log->Only({prefix})) calls << QString::fromStdString(call);
    return calls;
  }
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
  QObject* Row(int commandId) const {
    ridu::qt::MidiManagerCommandController* row = controller_->GetMidiManager()->GetRow(commandId);
    return row ? row->GetQmlObject() : nullptr;
  }
  // Delivers a message from a source the way the sequencer does: on a thread of its own.
  bool InjectFromInputThread(const ridu_midi::MidiEndPoint& source, const ridu_midi::MidiMessage& message) {
    bool delivered = false;
    std::thread input([&] { delivered = rig_.factory->input->Inject(source, message); });
    input.join();
    return delivered;
  }
  static void Flush() {
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
  }

  void Start() {
    warnings_ = std::make_unique<test_support::MessageTrap>();
    rig_.Open();
    sourcesAtStart_.clear();
    sources_.clear();
    player_ = nullptr;
  }
  // The connection warnings since Start().
  QStringList Stop() {
    controller_.reset();
    Flush();
    rig_.Close();
    const QStringList connectWarnings = warnings_->ConnectWarnings();
    warnings_.reset();
    return connectWarnings;
  }
};

}  // namespace main_test

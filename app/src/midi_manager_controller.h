#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

#include "midi_manager_command_controller.h"
#include "qml_controller.h"

class QQmlEngine;

namespace ridu {
class AppSettings;
class ShowManager;
}  // namespace ridu

namespace ridu::qt {

// Drives the "MIDI Manager" window: the MIDI source the player takes its commands from (kept in the
// settings as "currentMidiSourceName") and one MidiManagerCommandController row per player command. Opening
// it connects the stored source again (the first source when the stored one is gone). The owner passes the
// player's learned and cancelled commands to MidiLearned and MidiUnlearned. Learning lasts only while the
// window is open: closing it (or deleting the controller) cancels it, so that no later message is bound to
// a command that nobody watches; the row resets through the player's cancelled event.
//
// GUI thread only. The rows go before the window. Player failures in the slots go to `error` as
// "MIDI Manager Error"; the constructor throws what the player throws.
class MidiManagerController : public QmlController {
  Q_OBJECT

 public:
  MidiManagerController(QQmlEngine* engine, std::shared_ptr<ridu::ShowManager> showManager,
                        std::shared_ptr<ridu::AppSettings> settings, QObject* parent);
  ~MidiManagerController() override;

  // The rows in command-id order.
  const std::vector<std::unique_ptr<MidiManagerCommandController>>& GetRows() const { return rows_; }
  // The row of a command; null when there is none.
  MidiManagerCommandController* GetRow(int commandId) const;
  const QStringList& GetSourceNames() const { return sourceNames_; }

 public slots:
  // Connects the source at index; a listed one is stored in the settings and the settings saved.
  void onSourceSelected_(int index);
  // The player learned a command, or cancelled its learning: the row of that id shows it; other ids are
  // ignored.
  void MidiLearned(int commandId, int midiStatus, int channel, int note);
  void MidiUnlearned(int commandId);

 private slots:
  void OnWindowClosing_();

 private:
  // Ends the player's learning, if any; failures go to standard error. Never throws.
  void CancelLearning_() noexcept;

  std::shared_ptr<ridu::ShowManager> showManager_;
  std::shared_ptr<ridu::AppSettings> settings_;
  QStringList sourceNames_;
  std::vector<std::unique_ptr<MidiManagerCommandController>> rows_;
};

}  // namespace ridu::qt

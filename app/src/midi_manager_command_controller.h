#pragma once

#include <QtCore/QString>

#include <memory>

#include "qml_controller.h"

class QQmlEngine;
class StringValueListModel;

namespace ridu {
class ShowManager;
}

namespace ridu::qt {

// The name shown for a MIDI status value (high nibble): the status-name table's, else "Status 0x" and two
// upper-case hex digits.
QString MidiStatusName(int status);

// One command row of the MIDI manager: a MidiManagerCommand item created in the manager's command column
// (the parent item) and owned here. The row binds its command by hand once status, channel and note are all
// chosen, or asks the player to learn it; the manager shows what the player reports (ShowLearnedCommand,
// ResetRow).
//
// GUI thread only. Player failures in the slots go to `error` as "MIDI Manager Error".
class MidiManagerCommandController : public QmlController {
  Q_OBJECT

 public:
  // status, channel and note: -1 when unset. Throws std::runtime_error when the row cannot be made.
  MidiManagerCommandController(QQmlEngine* engine, std::shared_ptr<ridu::ShowManager> showManager, int commandId,
                               QString name, bool learned, bool learning, int status, int channel, int note,
                               QObject* parentItem);
  ~MidiManagerCommandController() override;

  int GetCommandId() const { return commandId_; }
  int GetStatus() const { return status_; }
  int GetChannel() const { return channel_; }
  int GetNote() const { return note_; }
  StringValueListModel* GetStatusModel() const { return statusModel_.get(); }

  // The player learned the command: its values, enabled, lamp on.
  void ShowLearnedCommand(int status, int channel, int note);
  // Learning was cancelled: empty choices, enabled, lamp off.
  void ResetRow();

 public slots:
  void onLearnClicked_();
  void onMidiStatusChanged_(int status);
  void onChannelChanged_(int channel);
  void onNoteChanged_(int note);

 private:
  // Shows the values on the row with `initializing` set, so the row does not report them back.
  void ShowValues_(int channel, int note, int status, bool learned, bool learning);
  // Binds the command once channel, note and status are all chosen.
  void SendIfComplete_();

  std::shared_ptr<ridu::ShowManager> showManager_;
  int commandId_ = 0;
  int channel_ = -1;
  int note_ = -1;
  int status_ = -1;
  std::vector<int> allowedStatuses_;
  std::unique_ptr<StringValueListModel> statusModel_;
};

}  // namespace ridu::qt

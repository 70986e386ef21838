/*
 * Fills one QML row for a player command and turns the user's edits on it into player calls.
 * Values reach the row through ShowValues_, which the constructor, ShowLearnedCommand and ResetRow
 * share. Edits come back through the three change slots, each of which stores its value and ends
 * in SendIfComplete_. The constructor connects the row's signals last, so filling the row for the
 * first time runs none of these slots.
 */
#include "midi_manager_command_controller.h"

#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <algorithm>
#include <stdexcept>

#include "ridu_player_core/interface.h"
#include "ridu_player_core/status_names.h"
#include "show_manager.h"
#include "string_value_list_model.h"

namespace ridu::qt {

namespace {

const char* const kRowUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/MidiManagerCommand.qml";
const char* const kErrorTitle = "MIDI Manager Error";

// The reference does not keep the player alive: it holds only as long as the show manager or
// another owner does. Callers use it within one statement and do not store it.
Interface& PlayerOf(const std::shared_ptr<ridu::ShowManager>& showManager) {
  std::shared_ptr<Interface> player = showManager ? showManager->GetInterface() : nullptr;
  if (!player) throw std::logic_error("No show is open.");
  return *player;
}

// Checks before the cast, because a cast alone would wrap: 256 would become 0 and address another
// command.
uint8_t Byte(int value, int high, const char* what) {
  if (value < 0 || value > high) throw std::out_of_range(std::string("The ") + what + " is out of range.");
  return static_cast<uint8_t>(value);
}

}  // namespace

QString MidiStatusName(int status) {
  const auto& names = std_midi::sb::status_names;
  if (auto it = names.find(status); it != names.end()) return QString::fromStdString(it->second);
  // Only the low byte is shown, padded to two digits: 9 gives "Status 0x09". toUpper applies to
  // the digits alone, so the "0x" stays lower case.
  return QStringLiteral("Status 0x") + QStringLiteral("%1").arg(status & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

MidiManagerCommandController::MidiManagerCommandController(QQmlEngine* engine,
                                                           std::shared_ptr<ridu::ShowManager> showManager,
                                                           int commandId, QString name, bool learned,
                                                           bool learning, int status, int channel, int note,
                                                           QObject* parentItem)
    : QmlController(engine, QUrl(QString::fromLatin1(kRowUrl)), parentItem, true, {}),
      showManager_(std::move(showManager)),
      commandId_(commandId) {
  QObject* row = GetQmlObject();
  if (row == nullptr) throw std::runtime_error("A MIDI command row could not be made.");
  row->setProperty("commandName", name);

  allowedStatuses_ = PlayerOf(showManager_).GetAllowedCommandStatuses();
  statusModel_ = std::make_unique<StringValueListModel>();
  // The model keeps the order of allowedStatuses_, so an index found in that vector is also the
  // row in the model.
  for (int allowed : allowedStatuses_) statusModel_->Append({MidiStatusName(allowed), allowed});
  row->setProperty("midiStatusModel", QVariant::fromValue(static_cast<QObject*>(statusModel_.get())));

  // Comes after the model is set, since the status is selected by its index in that list.
  ShowValues_(channel, note, status, learned, learning);

  connect(row, SIGNAL(learnClicked()), this, SLOT(onLearnClicked_()));
  connect(row, SIGNAL(midiStatusChanged(int)), this, SLOT(onMidiStatusChanged_(int)));
  connect(row, SIGNAL(channelChanged(int)), this, SLOT(onChannelChanged_(int)));
  connect(row, SIGNAL(noteChanged(int)), this, SLOT(onNoteChanged_(int)));
}

MidiManagerCommandController::~MidiManagerCommandController() {
  // The item lets go of the model before the model goes.
  if (QObject* row = GetQmlObject()) row->setProperty("midiStatusModel", QVariant());
}

void MidiManagerCommandController::ShowValues_(int channel, int note, int status, bool learned, bool learning) {
  // Stored before the row is looked up, so the getters and SendIfComplete_ see the new values even
  // without a row.
  channel_ = channel;
  note_ = note;
  status_ = status;
  QObject* row = GetQmlObject();
  if (row == nullptr) return;
  // The row selects by index, not by status value: with allowed statuses 128, 144 and 176, status
  // 144 gives index 1.
  const auto found = std::find(allowedStatuses_.begin(), allowedStatuses_.end(), status);
  // An unknown status selects nothing: -1, not an index past the list.
  const int statusIndex = found == allowedStatuses_.end() ? -1 : static_cast<int>(found - allowedStatuses_.begin());
  row->setProperty("initializing", true);
  row->setProperty("channelIndex", channel);
  row->setProperty("midiNoteIndex", note);
  row->setProperty("learnedCommand", learned);
  row->setProperty("enabledCommand", !learning);
  row->setProperty("learningCommand", learning);
  row->setProperty("midiStatusIndex", statusIndex);
  row->setProperty("initializing", false);
}

// The argument order differs from that of ShowValues_ (channel, note, status). All are plain ints,
// so the compiler would not notice a swap.
void MidiManagerCommandController::ShowLearnedCommand(int status, int channel, int note) {
  ShowValues_(channel, note, status, true, false);
}

// With all three values back at -1, SendIfComplete_ sends nothing until each has been chosen
// again.
void MidiManagerCommandController::ResetRow() { ShowValues_(-1, -1, -1, false, false); }

void MidiManagerCommandController::onLearnClicked_() {
  try {
    if (QObject* row = GetQmlObject()) {
      // The row shows learning before the player is asked. On success it stays so until
      // ShowLearnedCommand or ResetRow; on failure the handler below puts it back.
      row->setProperty("learningCommand", true);
      row->setProperty("enabledCommand", false);
    }
    PlayerOf(showManager_).LearnMidiCommand(Byte(commandId_, 255, "command"));
  } catch (const std::exception& e) {
    if (QObject* row = GetQmlObject()) {
      row->setProperty("learningCommand", false);
      row->setProperty("enabledCommand", true);
    }
    ReportError_(e.what(), kErrorTitle);
  }
}

// The argument is kept as the status value itself, not as an index into allowedStatuses_.
void MidiManagerCommandController::onMidiStatusChanged_(int status) {
  status_ = status;
  SendIfComplete_();
}

void MidiManagerCommandController::onChannelChanged_(int channel) {
  channel_ = channel;
  SendIfComplete_();
}

void MidiManagerCommandController::onNoteChanged_(int note) {
  note_ = note;
  SendIfComplete_();
}

void MidiManagerCommandController::SendIfComplete_() {
  // Zero counts as chosen for each value; only negative values mean unset.
  if (channel_ < 0 || note_ < 0 || status_ < 0) return;
  try {
    // The ranges are checked while the arguments are built, so channel 16 or note 128 throws
    // before the player is called.
    PlayerOf(showManager_).SetMidiCommand(Byte(commandId_, 255, "command"), Byte(status_, 255, "MIDI status"),
                                          Byte(channel_, 15, "channel"), Byte(note_, 127, "note"));
  } catch (const std::exception& e) {
    ReportError_(e.what(), kErrorTitle);
  }
}

}  // namespace ridu::qt

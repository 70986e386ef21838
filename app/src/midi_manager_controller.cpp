/*
 * Builds the rows and the source list of the MIDI Manager window from the player's present state,
 * and passes the user's choice of source to the player and the settings. The constructor makes the
 * rows first, then connects the window, fills the source list and selects a source. Closing the
 * window and destroying the controller both end in CancelLearning_. The player's reports reach
 * their row through GetRow.
 */
#include "midi_manager_controller.h"

#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <iostream>
#include <stdexcept>

#include "app_settings.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace ridu::qt {

namespace {

const char* const kWindowUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/MidiManager.qml";
const char* const kErrorTitle = "MIDI Manager Error";

}  // namespace

MidiManagerController::MidiManagerController(QQmlEngine* engine, std::shared_ptr<ridu::ShowManager> showManager,
                                             std::shared_ptr<ridu::AppSettings> settings, QObject* parent)
    : QmlController(engine, QUrl(QString::fromLatin1(kWindowUrl)), parent, true, {}),
      showManager_(std::move(showManager)),
      settings_(std::move(settings)) {
  QObject* window = GetQmlObject();
  if (window == nullptr) throw std::runtime_error("The MIDI Manager window could not be made.");
  std::shared_ptr<Interface> player = showManager_ ? showManager_->GetInterface() : nullptr;
  if (!player) throw std::invalid_argument("The MIDI Manager needs an open show.");

  const std::map<uint8_t, std::string> names = player->GetCommandNames();
  const std::map<uint8_t, ridu_midi::LearnedCommand> learned = player->GetLearnedCommands();
  auto* column = window->property("commandColumnObject").value<QObject*>();
  if (column == nullptr) throw std::runtime_error("The MIDI Manager window has no command column.");
  rows_.clear();
  // The map is sorted by id, which gives the rows their order.
  for (const auto& [id, name] : names) {
    const auto found = learned.find(id);
    const bool isLearned = found != learned.end();
    // A command without a learned entry gets -1 for all three values, because 0 is a valid channel
    // and note.
    const int status = isLearned ? found->second.status : -1;
    const int channel = isLearned ? found->second.channel : -1;
    const int note = isLearned ? found->second.note : -1;
    rows_.push_back(std::make_unique<MidiManagerCommandController>(
        engine, showManager_, id, QString::fromStdString(name), isLearned, player->IsMidiCommandLearning(id),
        status, channel, note, column));
    // Failures of a row leave through this controller's own signal, so the owner has one
    // connection to make.
    connect(rows_.back().get(), &QmlController::error, this, &QmlController::error);
  }
  connect(window, SIGNAL(sourceSelected(int)), this, SLOT(onSourceSelected_(int)), Qt::UniqueConnection);
  // Slots run in the order they were connected, so learning is cancelled before Closing_ handles
  // the event.
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(OnWindowClosing_()));
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(Closing_(QQuickCloseEvent*)));

  // Every source is added, in the player's order, because a position in sourceNames_ is passed to
  // SetMidiSource as the source index.
  for (const ridu_midi::MidiEndPoint& source : player->GetMidiSources()) {
    sourceNames_ << QString::fromStdString(source.GetSourceName());
  }
  window->setProperty("sourceModel", sourceNames_);

  const QString stored = settings_ ? settings_->GetCurrentMidiSourceName() : QString();
  const qsizetype position = sourceNames_.indexOf(stored);
  // The name is matched, not a stored index, so a source is found again after its position
  // changed. With sources A and B, a stored B selects 1, while a stored C falls through to source
  // 0. For equal names the first one wins.
  if (!stored.isEmpty() && position >= 0) {
    window->setProperty("sourceIndex", static_cast<int>(position));
    player->SetMidiSource(static_cast<int>(position));
  } else if (!sourceNames_.isEmpty()) {
    window->setProperty("sourceIndex", 0);
    player->SetMidiSource(0);
  }
  // The player has the last word: its connected index replaces the one set above, and the status
  // is turned on only when it has a source.
  if (player->HasMidiSource()) {
    window->setProperty("sourceIndex", static_cast<int>(player->GetConnectedSourceIndex()));
    window->setProperty("sourceStatus", true);
  }
}

MidiManagerController::~MidiManagerController() {
  // Runs again here even if the window's closing has already cancelled learning, since the
  // controller can be deleted with the window still open.
  CancelLearning_();
  // The rows' items live in the window: they go first.
  rows_.clear();
}

void MidiManagerController::OnWindowClosing_() { CancelLearning_(); }

// The destructor calls this, so a failure is printed instead of thrown.
void MidiManagerController::CancelLearning_() noexcept {
  try {
    if (std::shared_ptr<Interface> player = showManager_ ? showManager_->GetInterface() : nullptr) {
      player->CancelMidiCommandLearning();
    }
  } catch (const std::exception& e) {
    std::cerr << "MIDI learning could not be cancelled: " << e.what() << '\n';
  }
}

MidiManagerCommandController* MidiManagerController::GetRow(int commandId) const {
  for (const auto& row : rows_) {
    if (row->GetCommandId() == commandId) return row.get();
  }
  return nullptr;
}

void MidiManagerController::onSourceSelected_(int index) {
  try {
    std::shared_ptr<Interface> player = showManager_ ? showManager_->GetInterface() : nullptr;
    if (!player) throw std::logic_error("No show is open.");
    // The player goes first: if it refuses the source, the settings keep the earlier name. An
    // index outside the list still reaches the player but is not stored.
    player->SetMidiSource(index);
    if (index >= 0 && index < sourceNames_.size() && settings_) {
      settings_->SetCurrentMidiSourceName(sourceNames_.at(index));
      settings_->Save();
    }
  } catch (const std::exception& e) {
    ReportError_(e.what(), kErrorTitle);
  }
}

void MidiManagerController::MidiLearned(int commandId, int midiStatus, int channel, int note) {
  if (MidiManagerCommandController* row = GetRow(commandId)) row->ShowLearnedCommand(midiStatus, channel, note);
}

void MidiManagerController::MidiUnlearned(int commandId) {
  if (MidiManagerCommandController* row = GetRow(commandId)) row->ResetRow();
}

}  // namespace ridu::qt

/*
 * Builds the playlist's rows from the player's songs, hands the model to the QML list item and
 * then listens to that item. A chosen row goes to the player as a song load, while an icon click
 * steps only the model's state and leaves as a signal.
 */
#include "editing/song_list_controller.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>


#include "ridu_player_core/interface.h"

namespace ridu::qt {

SongListController::SongListController(QQuickItem* listItem, Interface* player)
    : QmlController(listItem, qmlEngine(listItem)), player_(player) {
  std::vector<SongListModel::Row> rows;
  for (const auto& [number, name] : player_->GetSongNamesBySongNumber()) {
    rows.push_back({number, name, player_->GetAttacca(number)});
  }
  model_ = std::make_unique<SongListModel>(std::move(rows));
  if (QObject* item = GetQmlObject()) {
    // The model is set before the connections are made, so a current-item signal sent while it is
    // set loads no song.
    item->setProperty("model", QVariant::fromValue<QObject*>(model_.get()));
    connect(item, SIGNAL(currentItemChanged(int)), this, SLOT(CurrentItemChanged_(int)));
    connect(item, SIGNAL(attaccaStateChanged(QString)), this, SLOT(AttaccaStateChanged_(QString)));
  }
}

SongListController::~SongListController() {
  if (QObject* item = GetQmlObject()) {
    // Disconnecting first keeps the item from calling back while its model is taken away; model_
    // is destroyed after this body.
    disconnect(item, nullptr, this, nullptr);
    item->setProperty("model", QVariant::fromValue<QObject*>(nullptr));
  }
}

void SongListController::SelectSong(const std::string& songNumber) {
  QObject* item = GetQmlObject();
  if (item == nullptr) return;
  const int row = model_->RowOf(songNumber);
  if (item->property("currentIndex").toInt() != row) item->setProperty("currentIndex", row);
}

void SongListController::RefreshAttaccaStates() {
  std::vector<uint8_t> states;
  // States are matched to rows by position, so this loop must run in the same order as the
  // constructor's.
  for (const auto& entry : player_->GetSongNamesBySongNumber()) states.push_back(player_->GetAttacca(entry.first));
  model_->UpdateStates(states);
}

void SongListController::CurrentItemChanged_(int index) {
  if (index < 0 || index >= model_->rowCount()) return;
  try {
    const std::string& number = model_->Rows()[static_cast<size_t>(index)].songNumber;
    if (player_->GetCurrentSongNumber() != number) player_->LoadSong(number);
  } catch (const std::exception& e) {
    ReportError_(std::string("The song could not be loaded: ") + e.what(), "Playback Error");
  }
}

void SongListController::AttaccaStateChanged_(QString songNumber) {
  const std::string number = songNumber.toStdString();
  const uint8_t state = model_->AdvanceAttaccaState(number);
  emit AttaccaStateChanged(number, state);
}

}  // namespace ridu::qt

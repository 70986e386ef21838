#pragma once

#include <QtCore/QString>

#include <memory>
#include <string>

#include "editing/song_list_model.h"
#include "qml_controller.h"
#include "ridu_core/qt_metatypes.h"

class Interface;
class QQuickItem;

namespace ridu::qt {

// Drives the playlist (SongListView): one row per song of the player with its attacca state. Choosing a row
// loads that song unless it is the player's current one; clicking a row's state icon steps its attacca state
// and reports it (AttaccaStateChanged), which the main window applies to the player.
//
// GUI thread only. Wraps the list item (never deletes it); the player is lent and outlives the controller.
class SongListController : public QmlController {
  Q_OBJECT

 public:
  SongListController(QQuickItem* listItem, Interface* player);
  ~SongListController() override;

  // Makes the song's row current (nothing is loaded: the player is on that song already).
  void SelectSong(const std::string& songNumber);
  // Reads every song's attacca state from the player; rows that differ are updated.
  void RefreshAttaccaStates();
  SongListModel* Model() const { return model_.get(); }

 signals:
  void AttaccaStateChanged(std::string songNum, UInt8 state);

 public slots:
  void CurrentItemChanged_(int index);
  void AttaccaStateChanged_(QString songNumber);

 private:
  Interface* player_ = nullptr;
  std::unique_ptr<SongListModel> model_;
};

}  // namespace ridu::qt

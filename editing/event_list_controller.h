#pragma once

#include <QtCore/QString>

#include <memory>

#include "editing/event_list_model.h"
#include "editing/info_items.h"
#include "qml_controller.h"

class QQuickItem;

namespace ridu::qt {

class EditModel;

// Drives the event list (EventListView): the current song's changelog events as rows (sound-effect cues left
// out when showSoundEffectEvents is false). A chosen row is published on the bus (EVT_CHANGE_LOG_PANEL_SELECTED,
// payload int*: the index of its event among the edit model's panel events) and reported as
// CurrentItemChangedSignal; a double click asks for the event's tool (EditSelectedItem).
//
// GUI thread only. Wraps the list item; the edit model is lent and outlives the controller.
class EventListController : public QmlController {
  Q_OBJECT

 public:
  EventListController(QQuickItem* listItem, EditModel* editModel, bool showSoundEffectEvents);
  ~EventListController() override;

  // Rows from the edit model's panel events (replacing them); no row stays current. Signals blocked.
  void Refresh();
  // Makes the first row equal to the event's item current, or none. Signals blocked.
  void SelectEvent(const cmn::RiduEvent& event);
  void ClearSelection();
  EventListModel* Model() const { return model_.get(); }

  static QString DescribeOscCue(QString message);

 signals:
  void CurrentItemChangedSignal(EventInfoItem item);
  void EditSelectedItem();

 public slots:
  void CurrentItemChanged(int index);
  void EditSelectedItem_();

 private:
  void SetCurrentIndex_(int index);

  EditModel* editModel_ = nullptr;
  std::unique_ptr<EventListModel> model_;
  bool showSoundEffectEvents_ = true;
};

}  // namespace ridu::qt

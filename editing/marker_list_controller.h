#pragma once

#include <cstdint>
#include <memory>

#include "editing/info_items.h"
#include "editing/marker_list_model.h"
#include "qml_controller.h"

class QQuickItem;

namespace ridu::qt {

class EditModel;

// Drives the marker list (MarkerListView): the current song's markers with their bar labels in time order,
// and the last marker the playhead passed (passedIndex). A chosen row is published on the bus
// (EVT_MARKER_PANEL_SELECTED, payload int* row) and reported as CurrentItemChangedSignal.
//
// GUI thread only. Wraps the list item; the edit model is lent and outlives the controller.
class MarkerListController : public QmlController {
  Q_OBJECT
  Q_PROPERTY(int passedIndex READ GetPassedIndex WRITE SetPassedIndex)

 public:
  MarkerListController(QQuickItem* listItem, EditModel* editModel);
  ~MarkerListController() override;

  // Rows from the edit model's markers; no row stays current. Signals blocked.
  void Refresh();
  // Makes the first row with the marker's text and tick current, or none. Signals blocked.
  void SelectMarker(const cmn::RiduEvent& marker);
  // The row of the marker at this position of the edit model's markers becomes current (-1: none).
  void SelectMarkerPosition(int position);
  void ClearSelection();
  int PassedIndex(uint32_t tick) const { return model_->PassedIndex(tick); }
  int GetPassedIndex() const { return passedIndex_; }
  // Writes the item's passedIndex only when it changes.
  void SetPassedIndex(int index);
  MarkerListModel* Model() const { return model_.get(); }

 signals:
  void CurrentItemChangedSignal(MarkerInfoItem item);

 public slots:
  void CurrentItemChanged_(int index);

 private:
  void SetCurrentIndex_(int index);

  EditModel* editModel_ = nullptr;
  std::unique_ptr<MarkerListModel> model_;
  int passedIndex_ = -1;
};

}  // namespace ridu::qt

/*
 * Shows the edit model's markers in a QML list and converts between two numberings: rows, which
 * the list model sorts by tick, and positions in the edit model's own order. Refresh hands each
 * marker's position to the model; a chosen row is converted to a position for the bus, and
 * SelectMarkerPosition converts the other way. The last passed marker is tracked apart from the
 * chosen one.
 */
#include "editing/marker_list_controller.h"

#include <QtCore/QSignalBlocker>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "editing/edit_model.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"

namespace ridu::qt {

MarkerListController::MarkerListController(QQuickItem* listItem, EditModel* editModel)
    : QmlController(listItem, qmlEngine(listItem)), editModel_(editModel), model_(std::make_unique<MarkerListModel>()) {
  Refresh();
  if (QObject* item = GetQmlObject()) {
    item->setProperty("model", QVariant::fromValue<QObject*>(model_.get()));
    connect(item, SIGNAL(currentItemChanged(int)), this, SLOT(CurrentItemChanged_(int)));
  }
}

MarkerListController::~MarkerListController() {
  // The item must let go of the model before model_ is destroyed with this object.
  if (QObject* item = GetQmlObject()) {
    disconnect(item, nullptr, this, nullptr);
    item->setProperty("model", QVariant::fromValue<QObject*>(nullptr));
  }
}

void MarkerListController::Refresh() {
  const QSignalBlocker blocker(this);
  std::vector<MarkerInfoItem> items;
  std::vector<size_t> positions;
  for (const auto& [marker, bar] : editModel_->GetMarkers()) {
    // The size before the push is the marker's index in the edit model's order: 0, 1, 2 and so on.
    positions.push_back(items.size());
    items.push_back({marker->value(), bar, marker->abs_time()});
  }
  SetCurrentIndex_(-1);
  model_->Reset(std::move(items), std::move(positions));
  SetCurrentIndex_(-1);
}

void MarkerListController::SelectMarker(const cmn::RiduEvent& marker) {
  const QSignalBlocker blocker(this);
  int row = -1;
  const auto& items = model_->Items();
  for (size_t i = 0; i < items.size(); ++i) {
    // Rows carry no event id, so text and tick identify the marker; of two identical ones the
    // first row wins.
    if (items[i].name == marker.value() && items[i].tick == marker.abs_time()) {
      row = static_cast<int>(i);
      break;
    }
  }
  SetCurrentIndex_(row);
}

void MarkerListController::SelectMarkerPosition(int position) {
  // A negative position is caught before the cast, which would turn it into a huge unsigned
  // number.
  SetCurrentIndex_(position < 0 ? -1 : model_->RowOfMarkerPosition(static_cast<size_t>(position)));
}

void MarkerListController::ClearSelection() { SetCurrentIndex_(-1); }

void MarkerListController::SetPassedIndex(int index) {
  // An unchanged row skips the QML property write, so repeated calls cost little.
  if (index == passedIndex_) return;
  passedIndex_ = index;
  if (QObject* item = GetQmlObject()) item->setProperty("passedIndex", index);
}

void MarkerListController::CurrentItemChanged_(int index) {
  if (index == -1) return;
  // The edit model counts markers in the player's order; the bus carries that position.
  int position = model_->MarkerPositionOfRow(index);
  // A row the model cannot map is published under its own number.
  if (position < 0) position = index;
  notify::callbackDispatcher.Notify(notify::names::EVT_MARKER_PANEL_SELECTED, &position);
  const auto& items = model_->Items();
  emit CurrentItemChangedSignal(index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)]
                                                                                     : MarkerInfoItem{});
}

void MarkerListController::SetCurrentIndex_(int index) {
  if (QObject* item = GetQmlObject()) item->setProperty("currentIndex", index);
}

}  // namespace ridu::qt

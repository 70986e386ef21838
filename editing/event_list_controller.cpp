/*
 * Fills a QML list with the edit model's panel events and reports the row a user picks. Refresh
 * builds the rows together with each event's index among the panel events, so a row number can be
 * turned back into that index after filtering. A choice arrives through a string-based connection
 * to the list item, goes out on the callback bus and is then emitted as a Qt signal. Selection
 * from code writes the item's currentIndex property.
 */
#include "editing/event_list_controller.h"

#include <QtCore/QSignalBlocker>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "editing/edit_model.h"
#include "editing/edit_texts.h"
#include "ridu_core/codes.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"

namespace ridu::qt {

EventListController::EventListController(QQuickItem* listItem, EditModel* editModel, bool showSoundEffectEvents)
    : QmlController(listItem, qmlEngine(listItem)),
      editModel_(editModel),
      model_(std::make_unique<EventListModel>(editModel)),
      showSoundEffectEvents_(showSoundEffectEvents) {
  Refresh();
  if (QObject* item = GetQmlObject()) {
    item->setProperty("model", QVariant::fromValue<QObject*>(model_.get()));
    connect(item, SIGNAL(currentItemChanged(int)), this, SLOT(CurrentItemChanged(int)));
    connect(item, SIGNAL(editSelectedItem()), this, SLOT(EditSelectedItem_()));
  }
}

EventListController::~EventListController() {
  // The list item holds a bare pointer to the model, which is destroyed right after this body, so
  // the pointer is withdrawn while it is still valid.
  if (QObject* item = GetQmlObject()) {
    disconnect(item, nullptr, this, nullptr);
    item->setProperty("model", QVariant::fromValue<QObject*>(nullptr));
  }
}

void EventListController::Refresh() {
  const QSignalBlocker blocker(this);
  const EditModel::PanelEvents& events = editModel_->GetChangeLogPanelEvents();
  std::vector<EventInfoItem> items;
  std::vector<size_t> indices;
  for (size_t i = 0; i < events.size(); ++i) {
    const uint8_t code = events[i]->code();
    // A skipped event leaves a gap in indices: if the second of three events is a hidden sound
    // cue, rows 0 and 1 map to panel indices 0 and 2.
    if (!showSoundEffectEvents_ && (code == codes::kSfx || code == codes::kSfxAmbient)) continue;
    items.push_back(EventInfoItem::FromEvent(*events[i]));
    indices.push_back(i);
  }
  SetCurrentIndex_(-1);
  model_->Reset(std::move(items), std::move(indices));
  // Repeated after the reset in case the view takes up a row of its own when the model changes.
  SetCurrentIndex_(-1);
}

void EventListController::SelectEvent(const cmn::RiduEvent& event) {
  const QSignalBlocker blocker(this);
  const EventInfoItem wanted = EventInfoItem::FromEvent(event);
  const auto& items = model_->Items();
  int row = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == wanted) {
      row = static_cast<int>(i);
      break;
    }
  }
  SetCurrentIndex_(row);
}

void EventListController::ClearSelection() { SetCurrentIndex_(-1); }

QString EventListController::DescribeOscCue(QString message) {
  return QString::fromStdString(ridu::qt::DescribeOscCue(message.toStdString()));
}

void EventListController::CurrentItemChanged(int index) {
  // -1 is what clearing the selection writes; it is no choice, so nothing is published.
  if (index == -1) return;
  int panelIndex = model_->PanelIndexOfRow(index);
  if (panelIndex >= 0) notify::callbackDispatcher.Notify(notify::names::EVT_CHANGE_LOG_PANEL_SELECTED, &panelIndex);
  const auto& items = model_->Items();
  emit CurrentItemChangedSignal(index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)]
                                                                                     : EventInfoItem{});
}

void EventListController::EditSelectedItem_() { emit EditSelectedItem(); }

void EventListController::SetCurrentIndex_(int index) {
  if (QObject* item = GetQmlObject()) item->setProperty("currentIndex", index);
}

}  // namespace ridu::qt

/*
 * Serves event rows to QML as role-based values, asking the edit model for bar labels each time a
 * cell is read instead of storing them. Reset swaps in the rows and their parallel panel indices
 * as one model reset, and PanelIndexOfRow reads that mapping afterwards.
 */
#include "editing/event_list_model.h"

#include "editing/edit_model.h"
#include "editing/edit_texts.h"

namespace ridu::qt {

EventListModel::EventListModel(EditModel* editModel, QObject* parent)
    : QAbstractListModel(parent), editModel_(editModel) {}

int EventListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const EventInfoItem& item = items_[static_cast<size_t>(index.row())];
  // An exception must not travel up into the Qt view code that asks for the cell, so a failed
  // label becomes an empty value.
  try {
    switch (role) {
      case InRole: return QString::fromStdString(editModel_->GetBarString(item.start));
      case OutRole: return item.paired ? QString::fromStdString(editModel_->GetBarString(item.end)) : QStringLiteral("-");
      case TypeRole: return QString::fromStdString(EventTypeName(item.code));
      case CountRole: return item.count;
      default: return {};
    }
  } catch (const std::exception&) {
    return {};
  }
}

QHash<int, QByteArray> EventListModel::roleNames() const {
  return {{InRole, "in"}, {OutRole, "out"}, {TypeRole, "type"}, {CountRole, "count"}};
}

void EventListModel::Reset(std::vector<EventInfoItem> items, std::vector<size_t> panelIndices) {
  beginResetModel();
  items_ = std::move(items);
  panelIndices_ = std::move(panelIndices);
  endResetModel();
}

int EventListModel::PanelIndexOfRow(int row) const {
  // The last check covers a Reset that was given fewer indices than rows.
  if (row < 0 || row >= rowCount() || static_cast<size_t>(row) >= panelIndices_.size()) return -1;
  return static_cast<int>(panelIndices_[static_cast<size_t>(row)]);
}

}  // namespace ridu::qt

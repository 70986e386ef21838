#pragma once

#include <QtCore/QAbstractListModel>

#include <vector>

#include "editing/info_items.h"

namespace ridu::qt {

class EditModel;

// The event list's rows, in the player's order, each with the index of its event among the edit model's panel
// events (sound-effect rows may be hidden, so the two differ). Roles 257 "in" (bar label of the start), 258
// "out" (bar label of the end for a span, else "-"), 259 "type" (EventTypeName), 260 "count". GUI thread only.
class EventListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { InRole = Qt::UserRole + 1, OutRole, TypeRole, CountRole };

  explicit EventListModel(EditModel* editModel, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void Reset(std::vector<EventInfoItem> items, std::vector<size_t> panelIndices);
  const std::vector<EventInfoItem>& Items() const { return items_; }
  // The panel-event index of a row, or -1 outside the rows.
  int PanelIndexOfRow(int row) const;

 private:
  EditModel* editModel_ = nullptr;
  std::vector<EventInfoItem> items_;
  std::vector<size_t> panelIndices_;
};

}  // namespace ridu::qt

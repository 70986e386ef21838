#pragma once

#include <QtCore/QAbstractListModel>

#include <cstdint>
#include <vector>

#include "editing/info_items.h"

namespace ridu::qt {

// The marker list's rows, sorted by tick (stable: markers at one tick keep the player's order), each with the
// position of its marker in the edit model's marker list. Roles 257 "name", 258 "location". GUI thread only.
class MarkerListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { NameRole = Qt::UserRole + 1, LocationRole };

  explicit MarkerListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Rows in player order; markerPositions[i] is row i's position in that order (normally i).
  void Reset(std::vector<MarkerInfoItem> items, std::vector<size_t> markerPositions);
  const std::vector<MarkerInfoItem>& Items() const { return items_; }
  // The row's position in the edit model's markers, and back; -1 / nullopt-like -1 when out of range.
  int MarkerPositionOfRow(int row) const;
  int RowOfMarkerPosition(size_t position) const;
  // The last row whose tick is at or before tick; -1 when none is (or there are no rows).
  int PassedIndex(uint32_t tick) const;

 private:
  std::vector<MarkerInfoItem> items_;
  std::vector<uint32_t> ticks_;
  std::vector<size_t> positions_;
};

}  // namespace ridu::qt

/*
 * Keeps marker rows sorted by tick in three parallel vectors: items, ticks and positions in the
 * caller's order. Reset is their only writer and fills them in one pass, which keeps them aligned;
 * the lookups between row and position and the search for the passed marker depend on that.
 */
#include "editing/marker_list_model.h"

#include <algorithm>
#include <numeric>

namespace ridu::qt {

MarkerListModel::MarkerListModel(QObject* parent) : QAbstractListModel(parent) {}

int MarkerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant MarkerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const MarkerInfoItem& item = items_[static_cast<size_t>(index.row())];
  switch (role) {
    case NameRole: return QString::fromStdString(item.name);
    case LocationRole: return QString::fromStdString(item.location);
    default: return {};
  }
}

QHash<int, QByteArray> MarkerListModel::roleNames() const { return {{NameRole, "name"}, {LocationRole, "location"}}; }

void MarkerListModel::Reset(std::vector<MarkerInfoItem> items, std::vector<size_t> markerPositions) {
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorting indices leaves the input order readable for the positions. Ticks 480, 0, 480 give the
  // order 1, 0, 2, so row 0 is the marker at position 1.
  std::stable_sort(order.begin(), order.end(), [&items](size_t a, size_t b) { return items[a].tick < items[b].tick; });
  beginResetModel();
  items_.clear();
  ticks_.clear();
  positions_.clear();
  for (size_t i : order) {
    items_.push_back(items[i]);
    ticks_.push_back(items[i].tick);
    positions_.push_back(i < markerPositions.size() ? markerPositions[i] : i);
  }
  endResetModel();
}

int MarkerListModel::MarkerPositionOfRow(int row) const {
  if (row < 0 || row >= rowCount()) return -1;
  return static_cast<int>(positions_[static_cast<size_t>(row)]);
}

int MarkerListModel::RowOfMarkerPosition(size_t position) const {
  // positions_ follows tick order and need not be ascending, hence the linear search.
  const auto found = std::find(positions_.begin(), positions_.end(), position);
  return found == positions_.end() ? -1 : static_cast<int>(found - positions_.begin());
}

int MarkerListModel::PassedIndex(uint32_t tick) const {
  if (ticks_.empty()) return -1;
  // Finds the first row after tick and steps back one. With ticks 100, 480, 960, tick 480 gives
  // row 1 and tick 50 gives -1.
  const auto after = std::upper_bound(ticks_.begin(), ticks_.end(), tick);
  return static_cast<int>(after - ticks_.begin()) - 1;
}

}  // namespace ridu::qt

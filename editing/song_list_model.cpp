/*
 * Holds the playlist's rows and answers QML's role queries from them. The rows are fixed at
 * construction; afterwards only their states change, either one step for a named song or in bulk
 * by row position, and each change is announced for its own row.
 */
#include "editing/song_list_model.h"

#include <iostream>

namespace ridu::qt {

namespace {

QVariant StatusText(uint8_t status) {
  switch (status) {
    case 0: return QStringLiteral("plays");
    case 1: return QStringLiteral("continue");
    case 2: return QStringLiteral("x");
    default: return {};
  }
}

}  // namespace

SongListModel::SongListModel(std::vector<Row> rows, QObject* parent)
    : QAbstractListModel(parent), rows_(std::move(rows)) {}

int SongListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SongListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case SongNumberRole: return QString::fromStdString(row.songNumber);
    case StatusRole: return StatusText(row.status);
    case SongNameRole: return QString::fromStdString(row.songName);
    default: return {};
  }
}

QHash<int, QByteArray> SongListModel::roleNames() const {
  // The base class's names are left out, so delegates see just these three roles.
  return {{SongNumberRole, "song_number"}, {StatusRole, "status"}, {SongNameRole, "song_name"}};
}

// A linear search; with duplicate numbers the first row wins.
int SongListModel::RowOf(const std::string& songNumber) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].songNumber == songNumber) return static_cast<int>(i);
  }
  return -1;
}

uint8_t SongListModel::AdvanceAttaccaState(const std::string& songNumber) {
  const int row = RowOf(songNumber);
  if (row < 0) {
    std::cerr << "Invalid index for attacca state change." << std::endl;
    return 0;
  }
  Row& entry = rows_[static_cast<size_t>(row)];
  // State 2 wraps to 0, since (2 + 1) % 3 is 0. The sum is an int, so it cannot overflow the byte.
  entry.status = static_cast<uint8_t>((entry.status + 1) % 3);
  emit dataChanged(index(row), index(row));
  return entry.status;
}

void SongListModel::UpdateStates(const std::vector<uint8_t>& states) {
  // Stops at the shorter list: rows without a state keep theirs, and surplus states are ignored.
  for (size_t i = 0; i < rows_.size() && i < states.size(); ++i) {
    if (rows_[i].status == states[i]) continue;
    rows_[i].status = states[i];
    const int row = static_cast<int>(i);
    emit dataChanged(index(row), index(row));
  }
}

}  // namespace ridu::qt

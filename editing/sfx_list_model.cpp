/*
 * Keeps the offered effects in a vector and shows them to QML as a flat list, with each change to
 * the vector wrapped in the model's begin and end calls so that attached views stay in step.
 */
#include "editing/sfx_list_model.h"

SfxListModel::SfxListModel(QObject* parent) : QAbstractListModel(parent) {}

int SfxListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant SfxListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Entry& entry = entries_[static_cast<size_t>(index.row())];
  switch (role) {
    case SfxIdRole:
      return entry.id;
    case DisplayNameRole:
    case Qt::DisplayRole:
      return entry.displayName;
    default:
      return {};
  }
}

QHash<int, QByteArray> SfxListModel::roleNames() const {
  // Starting from the base names keeps "display" usable in delegates beside the two added roles.
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(SfxIdRole, "sfxid");
  names.insert(DisplayNameRole, "displayname");
  return names;
}

void SfxListModel::AddSfx(const QString& displayName, const QString& id) {
  const int row = rowCount();
  // The new row's index is the old size: with three rows it is 3.
  beginInsertRows(QModelIndex(), row, row);
  entries_.push_back(Entry{displayName, id});
  endInsertRows();
}

void SfxListModel::Clear() {
  beginResetModel();
  entries_.clear();
  endResetModel();
}

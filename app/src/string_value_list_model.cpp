/*
 * Serves an append-only vector of text and number pairs to views, with data answering by row under
 * the roles that roleNames exposes to QML.
 */
#include "string_value_list_model.h"

StringValueListModel::StringValueListModel(QObject* parent) : QAbstractListModel(parent) {
  // Models travel to QML as pointers inside QVariant properties.
  static const int registered = qRegisterMetaType<StringValueListModel*>();
  (void)registered;
}

StringValueListModel::~StringValueListModel() = default;

void StringValueListModel::Append(const StringValueItem& item) {
  const int row = static_cast<int>(items_.size());
  // Must precede the push so that views see the old count until endInsertRows; with two items
  // stored, first and last are both 2.
  beginInsertRows(QModelIndex(), row, row);
  items_.push_back(item);
  endInsertRows();
}

int StringValueListModel::rowCount(const QModelIndex&) const { return static_cast<int>(items_.size()); }

QVariant StringValueListModel::data(const QModelIndex& index, int role) const {
  const int row = index.row();
  // An invalid index has row -1, which the size_t cast below would turn into a huge subscript.
  if (row < 0 || row >= rowCount()) return {};
  const StringValueItem& item = items_[static_cast<size_t>(row)];
  switch (role) {
    case ValueRole:
      return QVariant(static_cast<int>(item.value));
    case DisplayNameRole:
    case Qt::DisplayRole:
      return QVariant(item.displayName);
    default:
      return {};
  }
}

QHash<int, QByteArray> StringValueListModel::roleNames() const {
  return {{ValueRole, "value"}, {DisplayNameRole, "displayname"}};
}

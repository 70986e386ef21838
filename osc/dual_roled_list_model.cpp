/*
 * Serves a list of shared two-text rows to QML, by role number or by role name. Reads go through
 * the items' virtual first() and second(), so a subclass can compose its texts, while writes go to
 * the plain fields. Lookups by row share one bounds check, and changes to the list sit between the
 * begin and end calls that keep attached views in step.
 */
#include "osc/dual_roled_list_model.h"

DualRoleItem::~DualRoleItem() = default;

QString DualRoleItem::first() { return firstText; }

QString DualRoleItem::second() { return secondText; }

DualRoledListModel::DualRoledListModel(QObject* parent) : QAbstractListModel(parent) {}

DualRoledListModel::~DualRoledListModel() = default;

void DualRoledListModel::Append(std::shared_ptr<DualRoleItem> item) {
  const int row = static_cast<int>(items_.size());
  beginInsertRows(QModelIndex(), row, row);
  items_.append(std::move(item));
  endInsertRows();
}

int DualRoledListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

std::shared_ptr<DualRoleItem> DualRoledListModel::ItemAt_(int row) const {
  // An invalid QModelIndex has row -1, so it ends here as null too.
  if (row < 0 || row >= items_.size()) return nullptr;
  return items_.at(row);
}

QVariant DualRoledListModel::data(const QModelIndex& index, int role) const {
  const std::shared_ptr<DualRoleItem> item = ItemAt_(index.row());
  if (!item || index.column() != 0) return {};
  switch (role) {
    case ValueRole:
      return item->value;
    case FirstRole:
    case Qt::DisplayRole:
      return item->first();
    case SecondRole:
      return item->second();
    default:
      return {};
  }
}

bool DualRoledListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const std::shared_ptr<DualRoleItem> item = ItemAt_(index.row());
  if (!item || index.column() != 0) return false;
  switch (role) {
    case FirstRole:
      item->firstText = value.toString();
      break;
    case SecondRole:
      item->secondText = value.toString();
      break;
    case ValueRole:
      item->value = value.toInt();
      break;
    default:
      return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

QHash<int, QByteArray> DualRoledListModel::roleNames() const {
  return {{ValueRole, "value"}, {FirstRole, "first"}, {SecondRole, "second"}};
}

bool DualRoledListModel::removeRows(int row, int count, const QModelIndex& parent) {
  // Subtracting keeps row + count from overflowing. With 5 items, row 3 and count 2 pass (3 > 3 is
  // false); row 4 and count 2 fail.
  if (parent.isValid() || row < 0 || count < 1 || row > items_.size() - count) return false;
  beginRemoveRows(QModelIndex(), row, row + count - 1);
  items_.remove(row, count);
  endRemoveRows();
  return true;
}

QVariant DualRoledListModel::dataStr(int index, QString role) {
  const QByteArray name = role.toUtf8();
  // roleNames() and data() are virtual, so role names added by a subclass work here as well. An
  // index outside the list becomes an invalid QModelIndex and gives an empty value.
  const QHash<int, QByteArray> roles = roleNames();
  int number = Qt::DisplayRole;
  for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
    if (it.value() == name) {
      number = it.key();
      break;
    }
  }
  return data(this->index(index, 0), number);
}

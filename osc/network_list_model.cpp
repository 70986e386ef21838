/*
 * Presents network records as editable rows. The constructor copies each record's fields into an
 * item, so later edits change the items and leave the records alone. Reads and writes of the
 * network roles are handled here, and other roles fall through to the base model, whose two
 * display texts are composed from the same fields.
 */
#include "osc/network_list_model.h"

namespace ridu {

NetworkItem::~NetworkItem() = default;

QString NetworkItem::first() { return name; }

QString NetworkItem::second() { return ipAddress + ":" + QString::number(port) + ", " + mode.toUpper(); }

NetworkListModel::NetworkListModel(const CL::NetworkPathVectorT& networks) {
  for (const CL::NetworkPath& network : networks) {
    auto item = std::make_shared<NetworkItem>();
    item->name = QString::fromStdString(network.Name());
    item->ipAddress = QString::fromStdString(network.IpAddress());
    item->port = network.Port();
    item->networkId = QString::fromStdString(network.NetworkId());
    // The mode is not taken from the record; the item keeps its default.
    Append(item);
  }
}

NetworkListModel::~NetworkListModel() = default;

QVariant NetworkListModel::data(const QModelIndex& index, int role) const {
  // The network roles are consecutive and start right after the base model's three, so one range
  // test separates them. A new role has to stay between NameRole and PortRole to reach the switch
  // below.
  if (role < NameRole || role > PortRole) return DualRoledListModel::data(index, role);
  const auto item = std::dynamic_pointer_cast<NetworkItem>(ItemAt_(index.row()));
  if (!item || index.column() != 0) return {};
  switch (role) {
    case NameRole:
      return item->name;
    case IpAddressRole:
      return item->ipAddress;
    case NetworkIdRole:
      return item->networkId;
    case ModeRole:
      return item->mode;
    // The range test leaves only PortRole for this branch.
    default:
      return item->port;
  }
}

bool NetworkListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role < NameRole || role > PortRole) return DualRoledListModel::setData(index, value, role);
  const auto item = std::dynamic_pointer_cast<NetworkItem>(ItemAt_(index.row()));
  if (!item || index.column() != 0) return false;
  switch (role) {
    case NameRole:
      item->name = value.toString();
      break;
    case IpAddressRole:
      item->ipAddress = value.toString();
      break;
    case NetworkIdRole:
      item->networkId = value.toString();
      break;
    case ModeRole:
      item->mode = value.toString();
      break;
    default:
      item->port = value.toInt();
  }
  emit dataChanged(index, index, {role});
  return true;
}

QHash<int, QByteArray> NetworkListModel::roleNames() const {
  QHash<int, QByteArray> roles = DualRoledListModel::roleNames();
  roles.insert(NameRole, "name");
  roles.insert(IpAddressRole, "ipAddress");
  roles.insert(NetworkIdRole, "networkId");
  roles.insert(ModeRole, "mode");
  roles.insert(PortRole, "port");
  return roles;
}

void NetworkListModel::AddNetwork(std::shared_ptr<NetworkItem> item) { Append(std::move(item)); }

void NetworkListModel::RefreshRow(int row) {
  if (row < 0 || row >= items_.size()) return;
  const QModelIndex at = index(row, 0);
  // An empty role list stands for every role, so the composed texts are read again too after an
  // item was changed directly.
  emit dataChanged(at, at, {});
}

QString NetworkListModel::NextNetworkId() const {
  // Ends because the rows are finite. With two rows, NETWORK0 and NETWORK2, n starts at 2, finds
  // it taken and gives NETWORK3; the free NETWORK1 is not considered.
  for (qsizetype n = items_.size();; ++n) {
    const QString candidate = "NETWORK" + QString::number(n);
    bool used = false;
    for (const auto& item : items_) {
      const auto network = std::dynamic_pointer_cast<NetworkItem>(item);
      if (network && network->networkId == candidate) {
        used = true;
        break;
      }
    }
    if (!used) return candidate;
  }
}

}  // namespace ridu

#pragma once

// The show's OSC network destinations as a list model for QML: one NetworkItem per CL::NetworkPath. Every
// row is a NetworkItem. GUI thread only.

#include <QtCore/QString>

#include <memory>

#include "osc/dual_roled_list_model.h"
#include "ridu_core/cl_records.h"

namespace ridu {

class NetworkItem : public DualRoleItem {
 public:
  ~NetworkItem() override;
  // name
  QString first() override;
  // "<ipAddress>:<port>, <MODE>", e.g. "127.0.0.1:8001, UDP".
  QString second() override;

  int32_t port = 8001;
  QString name = "Network Destination";
  QString ipAddress = "127.0.0.1";
  QString networkId;
  // Cues go over UDP only: every record reads "udp".
  QString mode = "udp";
};

class NetworkListModel : public DualRoledListModel {
  Q_OBJECT

 public:
  enum NetworkRoles { NameRole = Qt::UserRole + 4, IpAddressRole, NetworkIdRole, ModeRole, PortRole };

  explicit NetworkListModel(const CL::NetworkPathVectorT& networks);
  ~NetworkListModel() override;

  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

  void AddNetwork(std::shared_ptr<NetworkItem> item);
  // dataChanged for every role of the row; nothing for a row outside the list.
  void RefreshRow(int row);
  // "NETWORK<n>" for the first n from the row count on that no row uses.
  QString NextNetworkId() const;
};

}  // namespace ridu

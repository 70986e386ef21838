#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include <cstddef>
#include <string>
#include <vector>

#include "ridu_core/cl_records.h"

namespace ridu::qt {

// The show's output paths, one row per path in the order they were added: id, name, and the device of this
// machine that plays it (id and name; empty for the default device). Roles 257 "path_name", 258 "path_id",
// 259 "path_device_name", 260 "path_device_id"; any other role gives an invalid QVariant. Handed to QML as a
// "ridu::qt::OutputPathsModel*". GUI thread only.
//
// AddOutputPathSignal tells of a path added or replaced through setData (the player should hold it);
// RemoveOutputPathSignal of a path about to be removed.
class OutputPathsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { PathNameRole = Qt::UserRole + 1, PathIdRole, PathDeviceNameRole, PathDeviceIdRole };

  explicit OutputPathsModel(QObject* parent = nullptr);
  ~OutputPathsModel() override;

  // A field of a row; of an empty path for an index beyond the rows.
  Q_INVOKABLE QString PathName(size_t index) const;
  Q_INVOKABLE QString PathId(size_t index) const;
  Q_INVOKABLE QString PathDeviceName(size_t index) const;
  Q_INVOKABLE QString PathDeviceId(size_t index) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Any role: a row inside the list becomes the CL::OutputPath that value holds, AddOutputPathSignal is
  // emitted with it and the result is true (no dataChanged: the caller announces it). Outside: false.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QHash<int, QByteArray> roleNames() const override;

  // A row with the path's id is replaced (dataChanged for it, no signal); otherwise the path is appended and
  // AddOutputPathSignal emitted.
  void AddOrUpdate(const CL::OutputPath& path);
  // Emits RemoveOutputPathSignal with the row's path, then removes the row. Nothing outside the list.
  void RemoveAt(int row);
  // A copy of the row's path; an empty path outside the list.
  CL::OutputPath PathAt(int row) const;
  std::string GetId(int row) const;
  const std::vector<CL::OutputPath>& Paths() const { return paths_; }

 signals:
  void AddOutputPathSignal(const CL::OutputPath& path);
  void RemoveOutputPathSignal(const CL::OutputPath& path);

 private:
  const CL::OutputPath& At_(size_t index) const;

  std::vector<CL::OutputPath> paths_;
};

// Registers the meta types that the sound-effect windows' signals and properties carry: CL::OutputPath,
// "ridu::qt::OutputPathsModel*" and the instance dialog's controller pointer. Idempotent; GUI thread.
void RegisterSfxMetaTypes();

}  // namespace ridu::qt

/*
 * Holds the output paths in a vector and presents them to Qt views as a flat list. The two ways to
 * write a row tell different listeners: AddOrUpdate notifies views and signals only a new path,
 * while setData signals the path and leaves the view notice to its caller. Reads outside the list
 * give empty values instead of failing.
 */
#include "sfx/output_paths_model.h"

#include <QtCore/QMetaType>

namespace ridu::qt {

namespace {

const CL::OutputPath& EmptyPath() {
  // Static, since At_ returns a reference that must outlive the call.
  static const CL::OutputPath empty;
  return empty;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

OutputPathsModel::OutputPathsModel(QObject* parent) : QAbstractListModel(parent) { RegisterSfxMetaTypes(); }

OutputPathsModel::~OutputPathsModel() = default;

const CL::OutputPath& OutputPathsModel::At_(size_t index) const {
  return index < paths_.size() ? paths_[index] : EmptyPath();
}

QString OutputPathsModel::PathName(size_t index) const { return Text(At_(index).name); }
QString OutputPathsModel::PathId(size_t index) const { return Text(At_(index).id); }
QString OutputPathsModel::PathDeviceName(size_t index) const { return Text(At_(index).deviceName); }
QString OutputPathsModel::PathDeviceId(size_t index) const { return Text(At_(index).deviceId); }

int OutputPathsModel::rowCount(const QModelIndex& parent) const {
  // List rows have no children, so a valid parent has none to count.
  return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant OutputPathsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= paths_.size()) return {};
  const CL::OutputPath& path = paths_[static_cast<size_t>(index.row())];
  switch (role) {
    case PathNameRole:
      return Text(path.name);
    case PathIdRole:
      return Text(path.id);
    case PathDeviceNameRole:
      return Text(path.deviceName);
    case PathDeviceIdRole:
      return Text(path.deviceId);
    default:
      return {};
  }
}

bool OutputPathsModel::setData(const QModelIndex& index, const QVariant& value, int /*role*/) {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= paths_.size()) return false;
  // The value must hold a CL::OutputPath: QVariant::value gives a default-constructed one
  // otherwise, and the row would take it. The local copy keeps the signal's argument valid if a
  // receiver changes the list.
  const CL::OutputPath path = value.value<CL::OutputPath>();
  paths_[static_cast<size_t>(index.row())] = path;
  emit AddOutputPathSignal(path);
  return true;
}

QHash<int, QByteArray> OutputPathsModel::roleNames() const {
  return {{PathNameRole, "path_name"},
          {PathIdRole, "path_id"},
          {PathDeviceNameRole, "path_device_name"},
          {PathDeviceIdRole, "path_device_id"}};
}

void OutputPathsModel::AddOrUpdate(const CL::OutputPath& path) {
  for (size_t row = 0; row < paths_.size(); ++row) {
    // The id alone decides, so adding the same id twice leaves one row with the later values.
    if (paths_[row].id == path.id) {
      paths_[row] = path;
      const QModelIndex changed = index(static_cast<int>(row));
      emit dataChanged(changed, changed, {PathNameRole, PathIdRole, PathDeviceNameRole, PathDeviceIdRole});
      return;
    }
  }
  const int row = static_cast<int>(paths_.size());
  // Views need the begin and end calls around the change to keep their indexes right. With three
  // rows the new one is row 3. The signal waits until the insertion is complete, so receivers find
  // the path in the list.
  beginInsertRows(QModelIndex(), row, row);
  paths_.push_back(path);
  endInsertRows();
  emit AddOutputPathSignal(path);
}

void OutputPathsModel::RemoveAt(int row) {
  if (row < 0 || static_cast<size_t>(row) >= paths_.size()) return;
  // A copy, because a reference into the vector could dangle once a receiver changes the list.
  const CL::OutputPath removed = paths_[static_cast<size_t>(row)];
  emit RemoveOutputPathSignal(removed);
  // A receiver may have changed the list; remove the path where it is now.
  for (size_t at = 0; at < paths_.size(); ++at) {
    // Compares the whole path, not just its id; if no row equals the copy any more, nothing is
    // removed.
    if (paths_[at] == removed) {
      beginRemoveRows(QModelIndex(), static_cast<int>(at), static_cast<int>(at));
      paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(at));
      endRemoveRows();
      return;
    }
  }
}

CL::OutputPath OutputPathsModel::PathAt(int row) const {
  return row < 0 ? CL::OutputPath() : At_(static_cast<size_t>(row));
}

std::string OutputPathsModel::GetId(int row) const { return PathAt(row).id; }

}  // namespace ridu::qt

/*
 * Fills the window's list from the paths it is given, overlays the device ids stored in the show
 * folder, and then serves the window's create, change, delete and close requests. Both
 * constructors end in Build_, which wires window and model before it loads the rows. Device names
 * come later: the first ListDevices call fetches the devices and ShowDevices_ writes their names
 * into the rows. Create and change requests set off that listing themselves, update the model,
 * then save the file. The model's add and remove signals are passed on as the controller's own.
 */
#include "sfx/output_paths_manager_controller.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtCore/QVariant>
#include <QtGui/QWindow>

#include <exception>

#include "effekto/sdl_output_devices.h"
#include "ridu_core/directories.h"
#include "sfx/output_path_devices.h"
#include "utilo/atomic_file.h"

namespace ridu::qt {

namespace {

const QUrl kWindowUrl(QStringLiteral("qrc:/qt/qml/com/tallyvane/musical_ui/qml/OutputPathsWindow.qml"));
constexpr char kNotSavedTitle[] = "Output Paths Not Saved";

}  // namespace

OutputPathsManagerController::OutputPathsManagerController(const std::map<std::string, CL::OutputPath>& paths,
                                                           QQmlEngine* engine, QObject* parent)
    : QmlController(engine, kWindowUrl, parent, true, {}), model_(std::make_shared<OutputPathsModel>()) {
  Build_(paths);
}

// With devicesListed_ already true, ListDevices returns at once, so SDL is not asked and the given
// devices stand; Build_ shows them before the constructor ends.
OutputPathsManagerController::OutputPathsManagerController(const std::map<std::string, CL::OutputPath>& paths,
                                                           QQmlEngine* engine, QObject* parent,
                                                           std::vector<audio::AudioDevice> devices)
    : QmlController(engine, kWindowUrl, parent, true, {}),
      model_(std::make_shared<OutputPathsModel>()),
      devices_(std::move(devices)),
      devicesListed_(true) {
  Build_(paths);
}

OutputPathsManagerController::~OutputPathsManagerController() {
  if (auto* window = qobject_cast<QWindow*>(GetQmlObject())) {
    window->close();
    // The window is deleted later; the list may go with this controller.
    window->setProperty("model", QVariant::fromValue<QObject*>(nullptr));
  }
}

void OutputPathsManagerController::Build_(const std::map<std::string, CL::OutputPath>& paths) {
  QObject* window = GetQmlObject();
  if (window != nullptr) {
    window->setProperty("model", QVariant::fromValue(static_cast<QObject*>(model_.get())));
    // The window's signals are declared in QML, so these connections match by text at run time. A
    // changed name or argument list on either side still compiles, but the request no longer
    // arrives.
    connect(window, SIGNAL(createPathRequest(QString,QString)), this, SLOT(onPathCreationRequest(QString,QString)));
    connect(window, SIGNAL(changePathRequest(QString,QString)), this, SLOT(onPathChangeRequest(QString,QString)));
    connect(window, SIGNAL(deleteOutputPath()), this, SLOT(onDeleteOutputPath()));
    connect(window, SIGNAL(closeWindow()), this, SLOT(onCloseWindow()));
  }
  connect(model_.get(), &OutputPathsModel::AddOutputPathSignal, this, &OutputPathsManagerController::AddOutputPathSignal);
  connect(model_.get(), &OutputPathsModel::RemoveOutputPathSignal, this,
          &OutputPathsManagerController::RemoveOutputPathSignal);

  for (const auto& [id, path] : paths) model_->AddOrUpdate(path);

  try {
    // The file is read in full before a row changes, so a failed read leaves the rows as loaded
    // and namesFromDevices_ false.
    const std::map<std::string, CL::OutputPath> stored = ReadDeviceFile_(DeviceFilePath_());
    int row = 0;
    // The rows were appended in this same map order, so counting along the map finds each path's
    // row, provided the path ids are distinct. A path without an entry in the file gets an empty
    // device id, the default device.
    for (const auto& [id, path] : paths) {
      const auto entry = stored.find(id);
      const std::string deviceId = entry != stored.end() ? entry->second.deviceId : std::string();
      model_->setData(model_->index(row), QVariant::fromValue(CL::OutputPath(path.id, path.name, deviceId, {})));
      ++row;
    }
    namesFromDevices_ = true;
  } catch (const std::exception&) {
    // No device file, or one that cannot be read: the paths keep the player's device ids.
  }

  if (window != nullptr && model_->rowCount() > 0) window->setProperty("currentIndex", 0);
  if (devicesListed_) ShowDevices_();
}

void OutputPathsManagerController::ListDevices() {
  if (devicesListed_) return;
  // Set before ShowDevices_, which comes back here through DeviceNameById_; with the flag still
  // false the two would call each other without end.
  devicesListed_ = true;
  devices_ = audio::SdlOutputDevices();
  ShowDevices_();
}

void OutputPathsManagerController::ShowDevices_() {
  QStringList deviceNames{QStringLiteral("(default)")};
  for (const audio::AudioDevice& device : devices_) deviceNames.append(QString::fromStdString(device.name));
  if (QObject* window = GetQmlObject()) window->setProperty("deviceList", deviceNames);
  // Each path's device by name, when the paths took their devices from the device file (else they keep the
  // player's names); the paths themselves do not change.
  if (!namesFromDevices_) return;
  // A copy, because AddOrUpdate writes to the model's own vector during the loop.
  const std::vector<CL::OutputPath> paths = model_->Paths();
  for (CL::OutputPath path : paths) {
    // An id that is not among the listed devices gets an empty name but stays in the row, so the
    // next save keeps the choice for a device that is absent now.
    path.deviceName = DeviceNameById_(path.deviceId);
    model_->AddOrUpdate(path);
  }
}

std::string OutputPathsManagerController::DeviceFilePath_() {
  return Directories::GetShowDirectory() + "/" + kOutputPathDevicesFileName;
}

std::map<std::string, CL::OutputPath> OutputPathsManagerController::ReadDeviceFile_(const std::string& path) {
  return ReadOutputPathDevices(path);
}

void OutputPathsManagerController::Save_() {
  utilo::WriteFileAtomically(DeviceFilePath_(), EncodeOutputPathDevices(model_->Paths()));
}

void OutputPathsManagerController::SaveOrReport_() {
  // Qt does not support exceptions leaving a slot, so the slots save through here. The change in
  // the list stays even when the write fails.
  try {
    Save_();
  } catch (const std::exception& failure) {
    ReportError_(failure.what(), kNotSavedTitle);
  }
}

std::string OutputPathsManagerController::DeviceNameById_(const std::string& id) {
  ListDevices();
  for (const audio::AudioDevice& device : devices_) {
    if (device.id == id) return device.name;
  }
  return {};
}

std::string OutputPathsManagerController::DeviceIdByName_(const std::string& name) {
  ListDevices();
  for (const audio::AudioDevice& device : devices_) {
    if (device.name == name) return device.id;
  }
  return {};
}

std::string OutputPathsManagerController::MakeUniqueName_(const std::string& name) const {
  return UniquePathName(model_->Paths(), name);
}

int OutputPathsManagerController::CurrentIndex_() const {
  // Without a window the result is -1, which the callers must reject as they do an unselected row.
  QObject* window = GetQmlObject();
  return window != nullptr ? window->property("currentIndex").toInt() : -1;
}

void OutputPathsManagerController::onPathCreationRequest(QString pathName, QString pathDevice) {
  const std::string deviceName = pathDevice.toStdString();
  const std::string deviceId = DeviceIdByName_(deviceName);
  const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // Taken before the new row is added, or the path would count against itself. With rows "Main"
  // and "Main 3", a request for "Main" gives "Main 4".
  const std::string name = MakeUniqueName_(pathName.toStdString());
  // The fresh id matches no row, so AddOrUpdate appends and AddOutputPathSignal goes out.
  model_->AddOrUpdate(CL::OutputPath(id, name, deviceId, deviceName));
  SaveOrReport_();
}

void OutputPathsManagerController::onPathChangeRequest(QString pathName, QString pathDeviceName) {
  const int row = CurrentIndex_();
  if (row < 0 || row >= model_->rowCount()) return;
  const std::string deviceName = pathDeviceName.toStdString();
  const CL::OutputPath path(model_->GetId(row), pathName.toStdString(), DeviceIdByName_(deviceName), deviceName);
  const QModelIndex index = model_->index(row);
  // Goes through setData rather than AddOrUpdate because only setData emits AddOutputPathSignal
  // for an existing row. It does not notify views, hence the dataChanged that follows.
  if (!model_->setData(index, QVariant::fromValue(path))) return;
  emit model_->dataChanged(index, index);
  SaveOrReport_();
}

void OutputPathsManagerController::onDeleteOutputPath() {
  const int row = CurrentIndex_();
  if (row >= 0) model_->RemoveAt(row);
}

void OutputPathsManagerController::onCloseWindow() {
  if (auto* window = qobject_cast<QWindow*>(GetQmlObject())) window->close();
}

}  // namespace ridu::qt

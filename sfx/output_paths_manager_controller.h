#pragma once

#include <QtCore/QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qml_controller.h"
#include "effekto/audio_device.h"
#include "ridu_core/cl_records.h"
#include "sfx/output_paths_model.h"

class QQmlEngine;

namespace ridu::qt {

// The controller of the "Output Paths" window (OutputPathsWindow.qml, hidden at start): owns the show's list
// of output paths, reads and writes the show folder's device file (outputpathdevices.json, through a
// temporary file and a rename) and passes every path added, changed or removed on through its signals. One
// per loaded show. GUI thread only.
//
// The device list is this machine's SDL playback devices, taken once at construction; the window offers
// "(default)" (empty device id) before them. A device file that is missing or unreadable is ignored: the paths
// keep the device ids the player gave.
class OutputPathsManagerController : public QmlController {
  Q_OBJECT

 public:
  // paths: the player's output paths by id (Interface::GetOutputPathMap()).
  OutputPathsManagerController(const std::map<std::string, CL::OutputPath>& paths, QQmlEngine* engine,
                               QObject* parent);
  // The same over a given device list (tests).
  OutputPathsManagerController(const std::map<std::string, CL::OutputPath>& paths, QQmlEngine* engine,
                               QObject* parent, std::vector<audio::AudioDevice> devices);
  ~OutputPathsManagerController() override;

  // The list the window shows; the cue tools read it too ("path_name"/"path_id").
  std::shared_ptr<OutputPathsModel> GetOutputPathsModel() const { return model_; }
  // Lists this machine's audio devices, once: the window's device choices and each path's device name. It
  // may start the audio system (tens of milliseconds), so a show's load leaves it to the window's first
  // showing or the first request that needs a device.
  void ListDevices();
  bool DevicesListed() const { return devicesListed_; }

  // The device file of the show folder (Directories::GetShowDirectory()).
  static std::string DeviceFilePath_();
  // Reads a device file (ReadOutputPathDevices); throws std::runtime_error.
  static std::map<std::string, CL::OutputPath> ReadDeviceFile_(const std::string& path);
  // Writes the device file from the list's rows; utilo::AtomicWriteError when it cannot (the old file stays).
  void Save_();
  // The first device with that id's name, or with that name's id; empty text when none.
  std::string DeviceNameById_(const std::string& id);
  std::string DeviceIdByName_(const std::string& name);
  // A name no path of the list holds yet (UniquePathName).
  std::string MakeUniqueName_(const std::string& name) const;

 signals:
  // Declared for the window's owner; never emitted here.
  void Closing();
  void AddOutputPathSignal(const CL::OutputPath& path);
  void RemoveOutputPathSignal(const CL::OutputPath& path);

 public slots:
  // A new path named after pathName (made unique) on the device named pathDevice ("(default)": none); the
  // device file is written. A failed write is reported as "Output Paths Not Saved".
  void onPathCreationRequest(QString pathName, QString pathDevice);
  // The window's selected row takes the name as typed and the device; the device file is written. Nothing
  // without a selected row.
  void onPathChangeRequest(QString pathName, QString pathDeviceName);
  // Removes the selected row; the device file is not rewritten.
  void onDeleteOutputPath();
  void onCloseWindow();

 private:
  void Build_(const std::map<std::string, CL::OutputPath>& paths);
  // The listed devices into the window's choices and the paths' device names.
  void ShowDevices_();
  int CurrentIndex_() const;
  // Save_, with a failure reported instead of thrown.
  void SaveOrReport_();

  std::shared_ptr<OutputPathsModel> model_;
  std::vector<audio::AudioDevice> devices_;
  bool devicesListed_ = false;
  bool namesFromDevices_ = false;  // the device file was read: each path's device name comes from the list
};

}  // namespace ridu::qt

#include "app_settings.h"

#include <QtCore/QStringList>

#include <iostream>

namespace ridu {

namespace {
const char* const kDialogsGroup = "Dialogs";
}

AppSettings::AppSettings(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)),
      defaultVolume_(defaultVolumeDefault_),
      clickVolumeLinear_(clickVolumeDefault_),
      defaultOutputDeviceString_(outputDeviceDefault_) {}

AppSettings::~AppSettings() = default;

bool AppSettings::Load() {
  defaultVolume_ = settings_->value("defaultVolume", defaultVolumeDefault_).toDouble();
  clickVolumeLinear_ = settings_->value("clickVolumeLinear", clickVolumeDefault_).toDouble();
  defaultOutputDeviceString_ = settings_->value("defaultOutputDeviceString", outputDeviceDefault_).toString();
  currentMidiSourceName_ = settings_->value("currentMidiSourceName", QString()).toString();
  return true;
}

bool AppSettings::Save() {
  settings_->setValue("defaultVolume", defaultVolume_);
  settings_->setValue("defaultOutputDeviceString", defaultOutputDeviceString_);
  settings_->setValue("clickVolumeLinear", clickVolumeLinear_);
  settings_->setValue("currentMidiSourceName", currentMidiSourceName_);
  settings_->sync();
  if (settings_->status() != QSettings::NoError) {
    std::cerr << "Could not write the settings file " << settings_->fileName().toStdString() << '\n';
    return false;
  }
  return true;
}

bool AppSettings::IsDialogEnabled(const QString& dialogKey) const {
  settings_->beginGroup(kDialogsGroup);
  const QStringList value = settings_->value(dialogKey).toStringList();
  settings_->endGroup();
  if (value.isEmpty()) return true;
  return QVariant(value.first()).toBool();
}

void AppSettings::SetDialogEnabled(const QString& dialogKey, bool show) {
  settings_->beginGroup(kDialogsGroup);
  settings_->setValue(dialogKey, QStringList{show ? "true" : "false"});
  settings_->endGroup();
  settings_->sync();
}

}  // namespace ridu

/*
 * Holds volumes, device and MIDI source in memory between Load and Save, so their setters alone
 * change nothing on disk. Dialog choices and the web address bypass those members and use the
 * QSettings store on each call. ApplyConfiguredWebApiBaseUrl relies on this: it reads the address
 * without calling Load.
 */
#include "app_settings.h"

#include <QtCore/QStringList>

#include <iostream>

#include "ridu_networking_http/api_config.h"

namespace ridu {

namespace {
const char* const kDialogsGroup = "Dialogs";
const char* const kWebApiBaseUrlKey = "Network/webApiBaseUrl";
}  // namespace

// Starts on the defaults, so the getters give usable values before Load. `settings` must not be
// null, as the methods use it unchecked.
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
  // setValue may only change memory; sync writes now, so that the status below reflects this save.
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
  // Each beginGroup needs its endGroup, or later keys would be looked up under "Dialogs/".
  settings_->endGroup();
  if (value.isEmpty()) return true;
  // A plain text and a list both arrive as a list: a stored "false" becomes {"false"}, and its
  // first text converts to false.
  return QVariant(value.first()).toBool();
}

void AppSettings::SetDialogEnabled(const QString& dialogKey, bool show) {
  settings_->beginGroup(kDialogsGroup);
  settings_->setValue(dialogKey, QStringList{show ? "true" : "false"});
  settings_->endGroup();
  settings_->sync();
}

std::optional<std::string> AppSettings::GetWebApiBaseUrl() const {
  const QVariant value = settings_->value(kWebApiBaseUrlKey);
  // An absent key is the normal case and stays silent; only a value that is present but refused is
  // logged.
  if (!value.isValid()) return std::nullopt;
  // An INI value with an unquoted comma reads as a list: that is no address either.
  const std::string text =
      value.typeId() == QMetaType::QString ? value.toString().trimmed().toStdString() : std::string();
  std::optional<std::string> url = ridu::networking::NormalizeApiBaseUrl(text);
  if (!url) {
    // Joining restores a value that was split at its commas, so "a,b" is logged as written.
    std::cerr << "Ignoring " << kWebApiBaseUrlKey << " \"" << value.toStringList().join(",").toStdString()
              << "\" in " << settings_->fileName().toStdString()
              << ": not an http or https address with a host; using " << ridu::networking::GetApiBaseUrl()
              << '\n';
  }
  return url;
}

void ApplyConfiguredWebApiBaseUrl(const QString& settingsPath) {
  const AppSettings settings(std::make_unique<QSettings>(settingsPath, QSettings::IniFormat));
  // Without a valid address the client keeps the one it has.
  if (std::optional<std::string> url = settings.GetWebApiBaseUrl()) ridu::networking::SetApiBaseUrl(*url);
}

}  // namespace ridu

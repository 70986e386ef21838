#pragma once

#include <QtCore/QObject>
#include <QtCore/QSettings>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <string>

namespace ridu {

// The settings that outlive a run, kept in an INI file ("general_settings.ridu" in the player data folder):
// default output volume, click volume (a linear gain), default output device (empty: the system's default),
// MIDI input source, and which informational dialogs the user chose not to see again (group "Dialogs").
// Shared by std::shared_ptr between the main window and its windows. GUI thread only.
class AppSettings : public QObject {
  Q_OBJECT

 public:
  explicit AppSettings(std::unique_ptr<QSettings> settings);
  ~AppSettings() override;

  // Reads the four values; absent keys give the defaults and values that do not convert give 0.0 or an
  // empty text. Always true.
  bool Load();
  // Writes the four values and flushes the file; false (with a line on standard error) when it could not be
  // written.
  bool Save();

  double GetDefaultVolume() const { return defaultVolume_; }
  void SetDefaultVolume(double volume) { defaultVolume_ = volume; }
  double GetClickVolumeLinear() const { return clickVolumeLinear_; }
  void SetClickVolumeLinear(double gain) { clickVolumeLinear_ = gain; }
  const QString& GetDefaultOutputDeviceString() const { return defaultOutputDeviceString_; }
  void SetDefaultOutputDeviceString(const QString& device) { defaultOutputDeviceString_ = device; }
  const QString& GetCurrentMidiSourceName() const { return currentMidiSourceName_; }
  void SetCurrentMidiSourceName(const QString& name) { currentMidiSourceName_ = name; }

  // Whether the dialog with this key may be shown: true when the key is absent, else the truth of its first
  // text ("false", "0" and the empty text, in any case, are false).
  bool IsDialogEnabled(const QString& dialogKey) const;
  // Records the choice at once (the file is flushed).
  void SetDialogEnabled(const QString& dialogKey, bool show);

  // The web service's base address from "webApiBaseUrl" in group "Network", an optional key written only by
  // hand: nullopt when it is absent. A value that is not an http or https address with a host (and no query
  // or fragment) is refused with one line on standard error and gives nullopt; one trailing "/" is removed.
  // Never written by this class (Save leaves unknown keys as they are).
  std::optional<std::string> GetWebApiBaseUrl() const;

 private:
  const double defaultVolumeDefault_ = 1.0;
  const double clickVolumeDefault_ = 1.0;
  const QString outputDeviceDefault_;
  std::unique_ptr<QSettings> settings_;
  double defaultVolume_ = 1.0;
  double clickVolumeLinear_ = 1.0;
  QString defaultOutputDeviceString_;
  QString currentMidiSourceName_;
};

// Start-up, after the QGuiApplication exists and before anything asks the web service: points the web API
// client at the base address configured in the settings file at `settingsPath`, when there is a valid one.
void ApplyConfiguredWebApiBaseUrl(const QString& settingsPath);

}  // namespace ridu

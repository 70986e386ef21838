#pragma once

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

#include "effekto/audio_device.h"
#include "qml_controller.h"

class Interface;
class QQmlEngine;

namespace ridu::qt {

// Drives the "Audio Manager" window: the player's output device, chosen from the machine's outputs, and its
// volume (a linear gain). "OK" keeps the choice and emits audioSettingsUpdated; the owner reads it with the
// getters and applies it. "Cancel" and the close button emit nothing.
//
// GUI thread only. The device list is read once, when the window is made.
class AudioManagerController : public QmlController {
  Q_OBJECT

 public:
  using OutputDeviceLister = std::function<std::vector<ridu::audio::AudioDevice>()>;

  // The machine's outputs as the player's sound engine opens them (ridu::audio::DeviceControlWin32).
  static std::vector<ridu::audio::AudioDevice> ListOutputDevices();

  // Creates the window (transient for parent's window) filled from the lister and the player: "(default)"
  // then the devices' names, the player's device selected (its last entry when listed twice, else
  // "(default)"), the slider at the player's volume. Throws what the lister or the player throw, and
  // std::runtime_error when the window cannot be made.
  AudioManagerController(QQmlEngine* engine, std::shared_ptr<Interface> player, QObject* parent,
                         OutputDeviceLister lister = &AudioManagerController::ListOutputDevices);
  ~AudioManagerController() override;

  // The chosen volume (linear gain) and device identifier (empty: the system's default), after "OK".
  double GetOutputVolumeLinear() const { return outputVolumeLinear_; }
  QString GetOutputDeviceString() const { return outputDeviceString_; }
  const std::vector<ridu::audio::AudioDevice>& GetDevices() const { return devices_; }

  // The slider's level for a linear gain: exp(20·log10(g) / 25) within the slider's range (-80 to 0 dB); the
  // lowest level for 0, a negative gain or NaN. Its inverse is the window's outputVolumeLinear.
  static double SliderLevelOfGain(double gain);

 signals:
  void audioSettingsUpdated();

 public slots:
  // Hides the window, keeps the choice and emits audioSettingsUpdated. A volume the user did not move stays
  // the player's own gain; a moved one below 2e-5 becomes 0. An index past the list is the default device.
  // Failures go to `error` as "Error Configuring Audio" and emit nothing.
  void onOkayClicked_();

 private:
  std::shared_ptr<Interface> player_;
  std::vector<ridu::audio::AudioDevice> devices_;
  // The player's gain when the window was made: what "OK" keeps when the slider was not moved.
  double playerVolume_ = 0.0;
  double outputVolumeLinear_ = 0.0;
  QString outputDeviceString_;
};

}  // namespace ridu::qt

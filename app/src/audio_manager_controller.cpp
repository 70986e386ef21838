/*
 * Shows the player's output device and volume in a window, and on OK turns the page's values back
 * into a device id and a linear gain. The player is only read here: the results are stored in
 * members and announced by audioSettingsUpdated. The page knows devices by row alone, so devices_
 * must keep the order in which the names were listed.
 */
#include "audio_manager_controller.h"

#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "effekto/device_control_win32.h"
#include "ridu_player_core/interface.h"

namespace ridu::qt {

namespace {

const char* const kWindowUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/AudioManager.qml";
const char* const kErrorTitle = "Error Configuring Audio";
// The slider's lowest level (-80 dB on its scale).
constexpr double kLowestLevel = 0.04076220398;
// Gains below this (about -94 dB) are silence.
constexpr double kSilentGain = 2e-5;

}  // namespace

std::vector<ridu::audio::AudioDevice> AudioManagerController::ListOutputDevices() {
  return ridu::audio::DeviceControlWin32().GetOutputDevices();
}

// The level is exp(dB / 25): gain 1 is 0 dB and gives 1.0, gain 0.1 is -20 dB and gives exp(-0.8),
// about 0.45. Gains above 1 stop at 1.0. NaN is caught first because clamp would let it through.
double AudioManagerController::SliderLevelOfGain(double gain) {
  if (std::isnan(gain) || gain <= 0.0) return kLowestLevel;
  return std::clamp(std::exp(20.0 * std::log10(gain) / 25.0), kLowestLevel, 1.0);
}

AudioManagerController::AudioManagerController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                               QObject* parent, OutputDeviceLister lister)
    : QmlController(engine, QUrl(QString::fromLatin1(kWindowUrl)), parent, true, {}), player_(std::move(player)) {
  QObject* window = GetQmlObject();
  if (window == nullptr) throw std::runtime_error("The Audio Manager window could not be made.");
  if (!player_) throw std::invalid_argument("The Audio Manager needs a player.");

  const std::string current = player_->GetOutputDeviceUid();
  devices_ = lister ? lister() : std::vector<ridu::audio::AudioDevice>{};

  QStringList names{QStringLiteral("(default)")};
  int selected = 0;
  for (size_t i = 0; i < devices_.size(); ++i) {
    names << QString::fromStdString(devices_[i].name);
    // Row 0 is "(default)", so device i sits at row i + 1. An empty or unlisted id leaves row 0
    // selected.
    if (!current.empty() && devices_[i].id == current) selected = static_cast<int>(i) + 1;
  }
  window->setProperty("outputDeviceModel", names);

  playerVolume_ = player_->GetVolume();
  window->setProperty("outputVolume", SliderLevelOfGain(playerVolume_));
  window->setProperty("outputDeviceIndex", selected);
  // Cleared after the volume is written, so that setting the start position does not count as a
  // move by the user.
  window->setProperty("volumeMoved", false);
  connect(window, SIGNAL(okay()), this, SLOT(onOkayClicked_()));
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(Closing_(QQuickCloseEvent*)));
}

AudioManagerController::~AudioManagerController() = default;

void AudioManagerController::onOkayClicked_() {
  try {
    // Throws when the window is gone, which also guards the unchecked uses of `window` below.
    SetVisible(false);
    QObject* window = GetQmlObject();
    if (window->property("volumeMoved").toBool()) {
      const double gain = window->property("outputVolumeLinear").toDouble();
      outputVolumeLinear_ = std::isfinite(gain) && gain >= kSilentGain ? gain : 0.0;
    } else {
      // An untouched slider keeps the player's exact gain; one of 1.5, shown as level 1.0, is not
      // lowered by pressing OK.
      outputVolumeLinear_ = playerVolume_;
    }
    const int index = window->property("outputDeviceIndex").toInt();
    // Undoes the row offset: row 3 is devices_[2], while row 0 or a row out of range gives an
    // empty id.
    outputDeviceString_ = index >= 1 && static_cast<size_t>(index) <= devices_.size()
                              ? QString::fromStdString(devices_[static_cast<size_t>(index) - 1].id)
                              : QString();
  } catch (const std::exception& e) {
    ReportError_(e.what(), kErrorTitle);
    // Leaves without the signal, so no receiver acts on half-read settings.
    return;
  }
  emit audioSettingsUpdated();
}

}  // namespace ridu::qt

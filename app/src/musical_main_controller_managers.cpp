// The main window controller's audio and MIDI manager windows and what they report.
#include <exception>
#include <iostream>
#include <stdexcept>

#include "app_settings.h"
#include "audio_manager_controller.h"
#include "midi_manager_controller.h"
#include "musical_main_controller.h"
#include "ridu_player_core/interface.h"
#include "ridu_player_core/volume_type.h"

namespace ridu::qt {

namespace {

const char* const kAudioManagerError = "Error Configuring Audio";
const char* const kMidiManagerError = "MIDI Manager Error";
const char* const kAudioSettingsError = "Error Updating Audio Settings";

}  // namespace

// Opening again replaces the window instead of reusing it: the old one is destroyed before the new
// one is built, so two never exist together. Without a player nothing opens.
void MusicalMainController::ShowAudioManager_() {
  if (!player_) return;
  try {
    audioManager_.reset();
    audioManager_ = std::make_unique<AudioManagerController>(Engine(), player_, GetQmlObject(), outputDeviceLister_);
    connect(audioManager_.get(), &QmlController::error, this, &MusicalMainController::onError);
    // OK arrives inside the window's button handler; applying stops the player, opens the output device and
    // may open an error window, so it runs once that handler has returned.
    connect(audioManager_.get(), &AudioManagerController::audioSettingsUpdated, this,
            &MusicalMainController::onAudioSettingsUpdated, Qt::QueuedConnection);
    audioManager_->SetVisible(true);
  } catch (const std::exception& e) {
    // A window that failed half way is dropped before the error is reported, so a non-null pointer
    // means one that was set up completely.
    audioManager_.reset();
    onError(e.what(), kAudioManagerError);
  }
}

void MusicalMainController::ShowMidiManager_() {
  if (!player_) return;
  try {
    midiManager_.reset();
    midiManager_ = std::make_unique<MidiManagerController>(Engine(), showManager_, appSettings_, GetQmlObject());
    MidiManagerController* manager = midiManager_.get();
    connect(manager, &QmlController::error, this, &MusicalMainController::onError);
    connect(manager, &QmlController::information, this, &MusicalMainController::onInformation);
    // UpdateDisplay_ emits these two signals on this object when the player reports a learned or
    // cancelled command. Qt ends the connections when the manager is destroyed, so reopening does
    // not deliver them twice.
    connect(this, &MusicalMainController::MidiLearned, manager, &MidiManagerController::MidiLearned);
    connect(this, &MusicalMainController::MidiUnlearned, manager, &MidiManagerController::MidiUnlearned);
    manager->SetVisible(true);
  } catch (const std::exception& e) {
    midiManager_.reset();
    onError(e.what(), kMidiManagerError);
  }
}

// The call is queued, so the window may be gone by the time it runs; hence the check of
// audioManager_.
void MusicalMainController::onAudioSettingsUpdated() {
  if (!player_ || !audioManager_) return;
  try {
    player_->Stop();
    const double volume = audioManager_->GetOutputVolumeLinear();
    const QString device = audioManager_->GetOutputDeviceString();
    player_->SetVolume(volume, ridu_audio::VolumeType::Linear);
    // The temporary string lives until the end of this statement, so the pointer is valid only
    // during the call.
    player_->SetOutputDeviceUid(device.toStdString().c_str());
    // The player already has the new volume and device here: a failure from now on reports an
    // error but does not undo them.
    if (!appSettings_) throw std::runtime_error("The audio settings could not be written.");
    appSettings_->SetDefaultVolume(volume);
    appSettings_->SetDefaultOutputDeviceString(device);
    if (!appSettings_->Save()) throw std::runtime_error("The audio settings could not be written.");
  } catch (const std::exception& e) {
    onError(e.what(), kAudioSettingsError);
  }
}

// The settings keep a name while the player takes an index, so the name is looked up in the
// current list. With sources A, B, B and B stored, index 1 is chosen; without a match the player's
// source is left as it is.
void MusicalMainController::ConnectStoredMidiSource_() {
  if (!player_ || !appSettings_) return;
  const std::string stored = appSettings_->GetCurrentMidiSourceName().toStdString();
  if (stored.empty()) return;
  try {
    const std::vector<ridu_midi::MidiEndPoint> sources = player_->GetMidiSources();
    for (size_t i = 0; i < sources.size(); ++i) {
      if (sources[i].GetSourceName() == stored) {
        player_->SetMidiSource(static_cast<int>(i));
        return;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "The stored MIDI source \"" << stored << "\" could not be connected: " << e.what() << '\n';
  }
}

void MusicalMainController::ReleaseManagers_() {
  audioManager_.reset();
  midiManager_.reset();
}

}  // namespace ridu::qt

// The main window's OSC manager (settings, destinations, QLab export) and what its OK applies. GUI thread.

#include <QtCore/QDir>
#include <QtCore/QMetaObject>
#include <QtQml/QQmlApplicationEngine>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "editing/edit_controller.h"
#include "musical_main_controller.h"
#include "osc/osc_manager_controller.h"
#include "osc/osc_settings.h"
#include "player_factory.h"
#include "responsive_menu_controller.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/codes.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace ridu::qt {

namespace {

const char* const kOscApplyFailedTitle = "OSC Settings Failed to Save";
const char* const kOscServerErrorTitle = "OSC Server Error";

std::string JoinLines(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += "\n\n";
    joined += part;
  }
  return joined;
}

}  // namespace

void MusicalMainController::WireOscManager_() {
  if (!menu_ || !factory_->oscEnable()) return;
  ConnectUnique_(menu_.get(), SIGNAL(oscManagerClicked()), this, SLOT(ShowOscManager_()));
}

void MusicalMainController::ReleaseOscManager_() {
  if (!oscManager_) return;
  oscManager_->disconnect(this);
  oscManager_.reset();
}

void MusicalMainController::ShowOscManager_() {
  if (!player_ || !factory_->oscEnable()) return;
  try {
    ReleaseOscManager_();
    auto* engine = qobject_cast<QQmlApplicationEngine*>(Engine());
    oscManager_ = std::make_unique<OscManagerController>(engine, oscSettings_, player_, GetQmlObject());
    // The destinations vector lives only during the emission: a direct call, never queued.
    connect(oscManager_.get(), &OscManagerController::oscSettingsUpdated, this,
            &MusicalMainController::onOscSettingsUpdated_, Qt::DirectConnection);
    connect(oscManager_.get(), &QmlController::error, this, &MusicalMainController::onError);
    connect(oscManager_.get(), &QmlController::information, this, &MusicalMainController::onInformation);
    oscManager_->SetVisible(true);
  } catch (const std::exception& e) {
    onError(e.what(), "OSC Manager Error");
  }
}

void MusicalMainController::onOscSettingsUpdated_(ridu::osc::OscSettings newSettings,
                                                  CL::NetworkPathVectorT& newNetworks) {
  QMetaObject::invokeMethod(
      this, [this, newSettings, networks = newNetworks] { ApplyOscSettings_(newSettings, networks); },
      Qt::QueuedConnection);
}

void MusicalMainController::ApplyOscSettings_(const ridu::osc::OscSettings& newSettings,
                                              const CL::NetworkPathVectorT& newNetworks) {
  if (!player_) return;
  std::vector<std::string> failures;
  try {
    const QString path = QDir(QString::fromStdString(dataFolder_)).filePath(ridu::osc::kOscSettingsFileName);
    ridu::osc::SaveOscSettings(newSettings, path.toStdString());
  } catch (const std::exception& e) {
    failures.push_back(e.what());
  }
  oscSettings_ = newSettings;

  // The listen port and the flag belong to this machine; only other destinations change the show's changelog.
  try {
    if (newNetworks != player_->GetNetworks()) {
      CL::Editor* editor = showManager_ ? showManager_->GetEditor() : nullptr;
      if (editor == nullptr) throw std::logic_error("The show has no changelog editor.");
      editor->UpdateNetworks(newNetworks);
      // The player plays on from the changed changelog (the cue sender reads destinations from it) and the
      // edits are marked as needing save and upload. The code is named: working it out would take the editor
      // through the pausing accessor, and an apply must not pause the show.
      if (editController_) {
        editController_->RefreshAfterEdit_({codes::kOsc});
      } else {
        player_->LoadNewChangeLog();
      }
    }
  } catch (const std::exception& e) {
    failures.push_back(e.what());
  }

  const std::string restartFailure = StartOscServer_();
  if (!failures.empty()) {
    if (!restartFailure.empty()) failures.push_back(restartFailure);
    onError(JoinLines(failures), kOscApplyFailedTitle);
  } else if (!restartFailure.empty()) {
    onError(restartFailure, kOscServerErrorTitle);
  }
}

}  // namespace ridu::qt

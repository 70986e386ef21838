// The main window's sound-effect rows: the sound-effect manager (made once, given each show's player), the
// output paths of the open show (their window, the player's paths, the engine's routes) and the wiring.

#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>

#include <exception>
#include <iostream>
#include <set>
#include <string>

#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "editing/timeline_edit_controller.h"
#include "effekto/sfx_player_controller.h"
#include "musical_main_controller.h"
#include "responsive_menu_controller.h"
#include "ridu_player_core/interface.h"
#include "sfx/output_paths_manager_controller.h"
#include "sfx/output_paths_model.h"
#include "sfx/sfx_manager_tool_controller.h"

namespace ridu::qt {

namespace {

const char* const kSfxManagerUrl = "qrc:/qt/qml/com/tallyvane/ridu_ui/qml/SfxManagerTool.qml";
constexpr char kEditFailedTitle[] = "Edit Failed";

// What the player keeps of a path: its id and name. The device is this machine's (outputpathdevices.json).
CL::OutputPath SharedPart(const CL::OutputPath& path) { return CL::OutputPath(path.id, path.name, "", ""); }

}  // namespace

void MusicalMainController::CreateSfxManager_() {
  RegisterSfxMetaTypes();
  // Without a player: the show's comes in AttachSfxPlayer_, which builds the manager's dialog for it.
  sfxManager_ = std::make_unique<SfxManagerToolController>(Engine(), QUrl(kSfxManagerUrl), nullptr, GetQmlObject(),
                                                           true);
  connect(sfxManager_.get(), &QmlController::error, this, &MusicalMainController::onError);
  connect(sfxManager_.get(), &QmlController::information, this, &MusicalMainController::onInformation);
}

void MusicalMainController::CreateSfxManagerAfterFirstFrame_() {
  if (sfxManager_) return;
  try {
    CreateSfxManager_();
    if (player_) AttachSfxPlayer_();
    if (outputPaths_) sfxManager_->SetOutputPathsModel(outputPaths_->GetOutputPathsModel());
    // Wired after the player is given: the dialog's first list is the show's own, not an edit to reload.
    WireSfx_();
  } catch (const std::exception& e) {
    onError(e.what(), "Error Setting Audio");
  }
}

void MusicalMainController::ReleaseSfxShow_() {
  outputPaths_.reset();
  if (sfxManager_) sfxManager_->ClearPlayer();
}

void MusicalMainController::AttachSfxPlayer_() {
  if (sfxManager_) sfxManager_->SetPlayer(player_);
}

void MusicalMainController::CreateOutputPaths_() {
  if (!player_) return;
  const std::map<std::string, CL::OutputPath> held = player_->GetOutputPathMap();
  outputPaths_ = std::make_shared<OutputPathsManagerController>(held, Engine(), GetQmlObject());
  connect(outputPaths_.get(), &QmlController::error, this, &MusicalMainController::onError);
  ConnectUnique_(outputPaths_.get(), SIGNAL(AddOutputPathSignal(const CL::OutputPath&)), this,
                 SLOT(onAddOutputhPath(const CL::OutputPath&)));
  ConnectUnique_(outputPaths_.get(), SIGNAL(RemoveOutputPathSignal(const CL::OutputPath&)), this,
                 SLOT(onRemoveOutputhPath(const CL::OutputPath&)));
  if (outputPaths_->GetQmlObject() != nullptr) outputPaths_->SetVisible(false);

  // The player's paths follow the window's list by id (they differ only when the list could not take one),
  // and every listed path is routed to its device on this machine. Nothing is marked changed.
  const std::shared_ptr<OutputPathsModel> model = outputPaths_->GetOutputPathsModel();
  std::set<std::string> listed;
  audio::SfxPlayerController engine;
  try {
    for (const CL::OutputPath& path : model->Paths()) {
      listed.insert(path.id);
      if (held.count(path.id) == 0) player_->onAddOutputhPath(SharedPart(path));
      engine.SetOutputPathDevice(path.id, path.deviceId);
    }
    for (const auto& [id, path] : held) {
      if (listed.count(id) == 0) player_->onRemoveOutputhPath(path);
    }
  } catch (const std::exception& e) {
    std::cerr << "The output paths could not be matched with the show's: " << e.what() << '\n';
  }
  if (sfxManager_) sfxManager_->SetOutputPathsModel(model);
}

void MusicalMainController::WireSfx_() {
  if (QObject* window = GetQmlObject()) {
    ConnectUnique_(window, SIGNAL(outputPathsOpened()), this, SLOT(ShowOutputPaths_()));
  }
  if (!sfxManager_) return;
  ConnectUnique_(sfxManager_.get(), SIGNAL(soundEffectsUpdated()), this, SLOT(OnSoundEffectsUpdated_()));
  if (menu_ && menu_->GetQmlObject() != nullptr) {
    ConnectUnique_(menu_.get(), SIGNAL(sfxManagerClicked()), this, SLOT(ShowSfxManager_()));
  }
}

void MusicalMainController::ShowOutputPaths_() {
  if (outputPaths_ && outputPaths_->GetQmlObject() != nullptr) {
    outputPaths_->ListDevices();
    outputPaths_->SetVisible(true);
  }
}

void MusicalMainController::ShowSfxManager_() {
  if (sfxManager_) sfxManager_->ShowWindow();
}

void MusicalMainController::OnSoundEffectsUpdated_() {
  if (!editController_) return;
  try {
    editController_->ReloadChangeLog_();
    editController_->RefreshAfterEdit_({});
  } catch (const std::exception& e) {
    onError(e.what(), kEditFailedTitle);
  }
}

void MusicalMainController::MarkPathsChanged_() {
  if (!editController_) return;
  if (TimelineEditController* editBar = editController_->GetEditBar()) editBar->SetSaveEnabled(true);
  editController_->GetEditModel().SetNeedsSave(true);
}

void MusicalMainController::onAddOutputhPath(const CL::OutputPath& path) {
  if (!player_) return;
  try {
    player_->onAddOutputhPath(SharedPart(path));
    audio::SfxPlayerController().SetOutputPathDevice(path.id, path.deviceId);
    MarkPathsChanged_();
  } catch (const std::exception& e) {
    onError(e.what(), kEditFailedTitle);
  }
}

void MusicalMainController::onRemoveOutputhPath(const CL::OutputPath& path) {
  if (!player_) return;
  try {
    player_->onRemoveOutputhPath(path);
    audio::SfxPlayerController().RemoveOutputPath(path.id);
    MarkPathsChanged_();
  } catch (const std::exception& e) {
    onError(e.what(), kEditFailedTitle);
  }
}

}  // namespace ridu::qt

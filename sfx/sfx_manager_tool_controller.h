#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editing/sfx_list_model.h"
#include "effekto/sfx_dto.h"
#include "qml_controller.h"
#include "sfx/sfx_instance_list_model.h"
#include "sfx/standalone_sfx_tool_controller.h"

class Interface;
class QQmlEngine;

namespace ridu::qt {

class OutputPathsModel;

// The controller of the "SFX Manager" window (SfxManagerTool.qml, hidden until ShowWindow): the effect
// library's catalogue ("View All Instances" first, then the effects sorted by name), the show's sound-effect
// instances (all, or those of the selected effect), previews through the engine, and the instance dialog
// (StandaloneSFXToolController, one per show) that creates, edits and deletes instances. GUI thread only; the
// engine's ready and finished notices arrive through automatic (queued) connections.
//
// An instance is listed only when the library has its effect; it holds the library's file and type. Null
// entries of the changelog's list (deleted instances) are skipped; an instance that cannot be built is skipped
// with one line on standard error.
class SfxManagerToolController : public QmlController {
  Q_OBJECT

 public:
  SfxManagerToolController(QQmlEngine* engine, const QUrl& url, std::shared_ptr<Interface> player, QObject* parent,
                           bool owns);
  ~SfxManagerToolController() override;

  // The new show's player: a new dialog for it, connected, then one refresh of the instances.
  void SetPlayer(std::shared_ptr<Interface> player);
  // Destroys the dialog and drops the player (before another show is loaded).
  void ClearPlayer();
  // Shows the window, schedules a refresh of the engine (files that failed or changed are read again), refreshes
  // the instances, then activates and raises the window.
  void ShowWindow();
  // The show's output paths, handed to the dialog (now and for the dialogs of later players).
  void SetOutputPathsModel(std::shared_ptr<OutputPathsModel> paths);

  const std::shared_ptr<Interface>& Player() const { return player_; }
  StandaloneSFXToolController* Dialog() const { return dialog_.get(); }
  audio::SfxInstanceListModel& Instances() { return instances_; }
  SfxListModel& AvailableEffects() { return available_; }
  const std::vector<std::shared_ptr<audio::sfx::SfxDto>>& HeldInstances() const { return held_; }

 signals:
  void deleteInstanceRequest(QString eventId);
  void editInstanceRequest(QString eventId);
  void soundEffectsUpdated();

 public slots:
  void onPlaySfx(QString eventId);
  void onStopSfx(QString eventId);
  void onSfxFinished(QString eventId);
  void onSoundEffectSelected(QVariant row);
  void onAddSoundEffectInstanceClicked(QString effectId);
  void onEditSoundEffectInstanceClicked(QString eventId);
  void onDeleteSoundEffectInstanceClicked(QString eventId);
  void onSfxListUpdate();
  void onSfxIsReady(QString effectPath);

 private:
  void Refresh_();
  void MakeDialog_();

  std::vector<std::shared_ptr<audio::sfx::SfxDto>> held_;
  audio::SfxInstanceListModel instances_;
  SfxListModel available_;
  std::optional<std::pair<std::string, std::string>> selected_;
  std::shared_ptr<Interface> player_;
  std::unique_ptr<StandaloneSFXToolController> dialog_;
  std::shared_ptr<OutputPathsModel> outputPaths_;
};

}  // namespace ridu::qt

/*
 * Drives the sound-effect manager window. The effect list is filled once from the catalogue, while
 * Refresh_ rebuilds the instance list from the player's changelog whenever the show, the selection
 * or an instance changes. Adding calls the dialog directly; editing and deleting reach it as
 * signals that SetPlayer connects, and its soundEffectsChanged comes back through onSfxListUpdate.
 * Previews go to the playback engine without the dialog. The rows of instances_ point weakly to
 * the objects owned by held_, so the two must be emptied and filled together.
 */
#include "sfx/sfx_manager_tool_controller.h"

#include <QtQuick/QQuickWindow>

#include <exception>
#include <iostream>

#include "effekto/sfx_manifest.h"
#include "effekto/sfx_player_connection_mediator.h"
#include "effekto/sfx_player_controller.h"
#include "effekto/sfx_player_controller_impl.h"
#include "effekto/sfx_player_interface.h"
#include "effekto/sfx_repository.h"
#include "ridu_core/ridu_event.h"
#include "ridu_player_core/interface.h"
#include "sfx/output_paths_model.h"
#include "sfx/sfx_catalogue.h"

namespace ridu::qt {

namespace {

// Must equal the first row that ReadSfxCatalogueBytes gives the Manager reader:
// onSoundEffectSelected recognises the row that lifts the filter by this text.
constexpr char kViewAll[] = "View All Instances";

}  // namespace

SfxManagerToolController::SfxManagerToolController(QQmlEngine* engine, const QUrl& url,
                                                   std::shared_ptr<Interface> player, QObject* parent, bool owns)
    // Hidden from the start: a window shown for an instant takes the focus from the main window.
    : QmlController(engine, url, parent, owns, {{QStringLiteral("visible"), false}}), player_(std::move(player)) {
  RegisterSfxMetaTypes();
  // Without a player there is nothing to edit: the dialog (a window of its own, costly to build) comes with
  // the player in SetPlayer, as after ClearPlayer.
  if (player_) MakeDialog_();

  if (QObject* window = GetQmlObject()) {
    // The window's signals are declared in QML and have no C++ member to name, so they are
    // connected by text. A signature that does not match shows up at run time, as a failed
    // connect, and not when compiling.
    connect(window, SIGNAL(playSfx(QString)), this, SLOT(onPlaySfx(QString)));
    connect(window, SIGNAL(stopSfx(QString)), this, SLOT(onStopSfx(QString)));
    connect(window, SIGNAL(soundEffectSelected(QVariant)), this, SLOT(onSoundEffectSelected(QVariant)));
    connect(window, SIGNAL(addSoundEffectInstanceClicked(QString)), this,
            SLOT(onAddSoundEffectInstanceClicked(QString)));
    connect(window, SIGNAL(deleteSoundEffectInstanceClicked(QString)), this,
            SLOT(onDeleteSoundEffectInstanceClicked(QString)));
    connect(window, SIGNAL(editSoundEffectInstanceClicked(QString)), this,
            SLOT(onEditSoundEffectInstanceClicked(QString)));
  }
  std::unique_ptr<audio::SfxRepository> repository = std::make_unique<audio::ChangeLogSfxRepository>();
  // Connected once here and not in SetPlayer: the ready notices do not depend on the show's player
  // and go on across a change of show.
  connect(audio::SfxPlayerControllerImpl::instance(repository), &audio::SfxPlayerControllerImpl::sfxIsReady, this,
          &SfxManagerToolController::onSfxIsReady);

  if (QObject* window = GetQmlObject()) window->setProperty("visible", false);

  const std::string catalogue = LocateSfxCatalogue();
  try {
    // Rows are added in catalogue order, so the row number the window sends back finds the same
    // effect. A failed read throws before the first AddSfx: the list then stays empty, without
    // even the first row, and construction goes on.
    for (const auto& [name, id] : ReadSfxCatalogue(CatalogueReader::Manager, catalogue)) {
      available_.AddSfx(QString::fromStdString(name), QString::fromStdString(id));
    }
  } catch (const std::exception& failure) {
    ReportSfxCatalogueFailure(catalogue, failure);
  }
  if (QObject* window = GetQmlObject()) {
    // Passed as a plain QObject pointer, a type QML reads without registration. The list remains a
    // member of this controller, which is why the destructor takes the pointer back from the
    // window.
    window->setProperty("availableSoundEffectsModel", QVariant::fromValue(static_cast<QObject*>(&available_)));
  }
}

SfxManagerToolController::~SfxManagerToolController() {
  // The dialog goes first: it shares the player, and its own window was created with this window
  // as parent.
  dialog_.reset();
  player_.reset();
  // The window is deleted later, the lists it shows now: it lets go of them first.
  if (QObject* window = GetQmlObject()) {
    window->setProperty("soundEffectInstancesModel", QVariant::fromValue<QObject*>(nullptr));
    window->setProperty("availableSoundEffectsModel", QVariant::fromValue<QObject*>(nullptr));
  }
  instances_.Clear();
  held_.clear();
  outputPaths_.reset();
}

void SfxManagerToolController::MakeDialog_() {
  // The old dialog is destroyed before the new one is built; the assignment alone would build the
  // second while the first still existed.
  dialog_.reset();
  dialog_ = std::make_unique<StandaloneSFXToolController>(Engine(), player_, GetQmlObject());
  // Hands over a path list that was set while no dialog existed, or that an earlier dialog had.
  if (outputPaths_) dialog_->SetOutputPathsModel(outputPaths_);
  connect(dialog_.get(), &QmlController::error, this, &QmlController::error);
  connect(dialog_.get(), &QmlController::information, this, &QmlController::information);
}

void SfxManagerToolController::SetPlayer(std::shared_ptr<Interface> player) {
  player_ = std::move(player);
  MakeDialog_();
  // The connections of the earlier dialog ended with it, so each new dialog needs these again.
  connect(dialog_.get(), &StandaloneSFXToolController::soundEffectsChanged, this,
          &SfxManagerToolController::onSfxListUpdate);
  connect(this, &SfxManagerToolController::deleteInstanceRequest, dialog_.get(),
          &StandaloneSFXToolController::onDeleteInstanceRequest);
  connect(this, &SfxManagerToolController::editInstanceRequest, dialog_.get(),
          &StandaloneSFXToolController::onEditInstanceRequest);
  // Emitted on the dialog instead of calling Refresh_, so that one signal reaches both
  // onSfxListUpdate here and the engine's mediator, which the dialog connected in its Setup_.
  emit dialog_->soundEffectsChanged();
}

void SfxManagerToolController::ClearPlayer() {
  // The instances already listed stay in held_ and in the rows until the next Refresh_.
  dialog_.reset();
  player_.reset();
  // The show's output paths go with it; the next show's come after its player.
  outputPaths_.reset();
}

void SfxManagerToolController::SetOutputPathsModel(std::shared_ptr<OutputPathsModel> paths) {
  // The list shown before lives until the dialog has let go of it.
  const std::shared_ptr<OutputPathsModel> previous = std::move(outputPaths_);
  outputPaths_ = std::move(paths);
  if (dialog_) dialog_->SetOutputPathsModel(outputPaths_);
}

void SfxManagerToolController::ShowWindow() {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  window->setProperty("visible", true);
  // The engine reads again the files that failed or changed on disk: an effect mended meanwhile plays.
  audio::SfxPlayerConnectionMediator::instance()->onSoundEffectsChanged();
  Refresh_();
  // The cast gives null when the QML root is not a window; it is then made visible but neither
  // activated nor raised.
  if (auto* quickWindow = qobject_cast<QQuickWindow*>(window)) {
    quickWindow->requestActivate();
    quickWindow->raise();
  }
}

// Builds the list anew from the changelog instead of patching single rows. What has to survive
// lies elsewhere: the chosen effect in selected_, the names and ready flags in the list model's
// own tables.
void SfxManagerToolController::Refresh_() {
  // The rows hold weak pointers: reset the list before the instances go.
  instances_.Clear();
  held_.clear();
  // Returns after the clearing, so without a player the list is empty and does not show the last
  // show's instances.
  if (!player_) return;

  const sfx::SfxManifest manifest;
  for (const auto& event : player_->GetChangeLogSoundEffects()) {
    if (!event) continue;
    const CL::SfxProperties& properties = event->sfx_properties();
    // Also guards the value() call on the path below, which would throw for an effect the library
    // does not have.
    if (!manifest.HasEffectId(properties.effectId)) continue;
    // The try stands inside the loop, so an instance that cannot be built costs its own row and
    // not the rest of the list.
    try {
      auto instance = std::make_shared<audio::sfx::SfxDto>(
          audio::sfx::SfxDto::builder()
              .name(properties.name)
              .effectId(properties.effectId)
              .effectPath(manifest.path(properties.effectId).value())
              .type(manifest.type(properties.effectId).value_or(audio::SfxType::Primary))
              .volume(properties.volume)
              .fadeIn(properties.fadeIn)
              .fadeOut(properties.fadeOut)
              .repeats(properties.repeats)
              .eventId(event->EventId())
              .pan(properties.pan)
              .reverb(properties.reverb)
              .build());
      // Held before the filter is applied. With effect "a" selected, an instance of effect "b" is
      // in held_ but gets no row, so held_ can be longer than the list.
      held_.push_back(instance);
      if (selected_ && selected_->second != properties.effectId) continue;
      instances_.Add(instance, manifest.displayName(properties.effectId).value_or(std::string()));
    } catch (const std::exception& failure) {
      std::cerr << "Sound effect " << event->EventId() << " is not listed: " << failure.what() << ".\n";
    }
  }
  if (QObject* window = GetQmlObject()) {
    window->setProperty("soundEffectInstancesModel", QVariant::fromValue(static_cast<QObject*>(&instances_)));
  }
}

void SfxManagerToolController::onPlaySfx(QString eventId) {
  try {
    const std::string id = eventId.toStdString();
    audio::SfxPlayerController controller;
    controller.play(id);
    const std::optional<audio::SfxPlayerInterface*> player = controller.GetPlayer(id);
    QObject* window = GetQmlObject();
    // Two things can be empty here, the optional and the pointer inside it; both are tested before
    // the connect.
    if (!player || *player == nullptr || window == nullptr) return;
    // Unique: a second preview of the same instance must not relay its end twice.
    connect(*player, SIGNAL(sfxFinished(QString)), window, SIGNAL(sfxFinished(QString)), Qt::UniqueConnection);
    connect(window, SIGNAL(sfxFinished(QString)), this, SLOT(onSfxFinished(QString)), Qt::UniqueConnection);
  } catch (const std::exception& failure) {
    std::cerr << "Preview of " << eventId.toStdString() << " failed: " << failure.what() << ".\n";
  }
}

void SfxManagerToolController::onStopSfx(QString eventId) {
  try {
    audio::SfxPlayerController().stop(eventId.toStdString());
  } catch (const std::exception& failure) {
    std::cerr << "Stopping " << eventId.toStdString() << " failed: " << failure.what() << ".\n";
  }
}

// Cuts the link from the engine's player to the window once a preview has ended. The link from the
// window to this slot stays; the next onPlaySfx makes the first one again.
void SfxManagerToolController::onSfxFinished(QString eventId) {
  const std::optional<audio::SfxPlayerInterface*> player =
      audio::SfxPlayerController().GetPlayer(eventId.toStdString());
  QObject* window = GetQmlObject();
  if (player && *player != nullptr && window != nullptr) {
    disconnect(*player, SIGNAL(sfxFinished(QString)), window, SIGNAL(sfxFinished(QString)));
  }
}

void SfxManagerToolController::onSoundEffectSelected(QVariant row) {
  // A value that is not a number reads as 0, the "View All Instances" row when the catalogue was
  // read.
  const QModelIndex index = available_.index(row.toInt());
  const QString name = available_.data(index, SfxListModel::DisplayNameRole).toString();
  const QString id = available_.data(index, SfxListModel::SfxIdRole).toString();
  if (name == QLatin1String(kViewAll)) {
    selected_.reset();
  } else {
    // Refresh_ filters by the id, the second value; the name plays no part there.
    selected_.emplace(name.toStdString(), id.toStdString());
  }
  Refresh_();
}

void SfxManagerToolController::onAddSoundEffectInstanceClicked(QString effectId) {
  // Without a player there is no dialog, and the click has no effect.
  if (dialog_) dialog_->OpenTool(effectId);
}

void SfxManagerToolController::onEditSoundEffectInstanceClicked(QString eventId) { emit editInstanceRequest(eventId); }

void SfxManagerToolController::onDeleteSoundEffectInstanceClicked(QString eventId) {
  emit deleteInstanceRequest(eventId);
}

void SfxManagerToolController::onSfxListUpdate() {
  // Sent before the rebuild, so a directly connected listener still sees the old rows.
  emit soundEffectsUpdated();
  Refresh_();
}

void SfxManagerToolController::onSfxIsReady(QString effectPath) {
  for (int row = 0; row < instances_.rowCount(); ++row) {
    const QModelIndex index = instances_.index(row);
    // Several instances can use the same file, and setData announces just the row it is given, so
    // the loop goes on after the first match.
    if (instances_.data(index, audio::SfxInstanceListModel::EffectPathRole).toString() == effectPath) {
      instances_.setData(index, true, audio::SfxInstanceListModel::IsReadyRole);
    }
  }
}

}  // namespace ridu::qt

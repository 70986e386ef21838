/*
 * Runs the dialog that creates, edits and deletes a show's sound-effect instances. OpenTool fills
 * the window with defaults, or with the values of edited_, the event that onEditInstanceRequest
 * picked; the window answers with a create or change request, whose values Properties converts to
 * the stored units. Creating and deleting go through the changelog's editor, while a change is
 * written straight into the edited event. The result is announced by soundEffectsChanged, which
 * also reaches the playback engine. edited_ does not own its event, so it must be dropped when
 * that event is deleted.
 */
#include "sfx/standalone_sfx_tool_controller.h"

#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "effekto/sfx_player_connection_mediator.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/ridu_event.h"
#include "ridu_player_core/interface.h"
#include "sfx/output_paths_model.h"
#include "sfx/sfx_catalogue.h"

namespace ridu::qt {

namespace {

const QUrl kWindowUrl(QStringLiteral("qrc:/qt/qml/com/tallyvane/ridu_ui/qml/StandaloneSfxTool.qml"));
constexpr char kEditFailedTitle[] = "Edit Failed";

// The 16-bit milliseconds of a fade, clamped (never wrapped).
uint16_t FadeMs(int ms) { return static_cast<uint16_t>(std::clamp(ms, 0, 65535)); }

// Converts the window's values to the stored ones. Pan and reverb come in percent and are stored
// as fractions, so a pan of 50 becomes 0.5; the volume is stored as it comes. Fades are limited to
// 16 bits: 70000 becomes 65535 and -5 becomes 0.
CL::SfxProperties Properties(const QString& name, const QString& outputPath, const QString& effectId,
                             int effectIdIndex, double volume, double pan, int reverb, int fadeIn, int fadeOut,
                             int repeats) {
  CL::SfxProperties properties;
  properties.name = name.toStdString();
  properties.outputPath = outputPath.toStdString();
  properties.effectId = effectId.toStdString();
  properties.effectIdIndex = effectIdIndex;
  properties.volume = static_cast<float>(volume);
  properties.pan = static_cast<float>(pan / 100.0);
  properties.reverb = static_cast<float>(reverb / 100.0);
  properties.fadeIn = FadeMs(fadeIn);
  properties.fadeOut = FadeMs(fadeOut);
  properties.repeats = repeats;
  return properties;
}

// Turns a missing player and a missing editor into one exception, so callers need a single failure
// path. They fetch the editor for each request and do not keep the reference.
CL::Editor& EditorOf(const std::shared_ptr<Interface>& player) {
  CL::Editor* editor = player ? player->GetChangeLogEditor() : nullptr;
  if (editor == nullptr) throw std::runtime_error("The show's changelog cannot be edited.");
  return *editor;
}

// 1500 gives "1.5" and the largest value, 65535, gives "65.535", so six digits lose nothing.
QString SecondsText(uint16_t ms) { return QString::number(ms / 1000.0, 'g', 6); }

}  // namespace

StandaloneSFXToolController::StandaloneSFXToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                                         QObject* windowParent)
    : QmlController(engine, kWindowUrl, windowParent, true, {}),
      windowParent_(windowParent),
      player_(std::move(player)) {
  Setup_();
}

// A window cannot be shared, so the copy builds its own under the same parent and reads the
// catalogue again. The edited event is not taken over.
StandaloneSFXToolController::StandaloneSFXToolController(const StandaloneSFXToolController& other)
    : QmlController(other.Engine(), kWindowUrl, other.windowParent_, true, {}),
      windowParent_(other.windowParent_),
      player_(other.player_),
      outputPaths_(other.outputPaths_) {
  Setup_();
}

// The source keeps its window but loses the player and the paths. Its edited event is dropped
// because that event was found through the player it no longer holds.
StandaloneSFXToolController::StandaloneSFXToolController(StandaloneSFXToolController&& other)
    : QmlController(other.Engine(), kWindowUrl, other.windowParent_, true, {}),
      windowParent_(other.windowParent_),
      player_(std::move(other.player_)),
      outputPaths_(std::move(other.outputPaths_)) {
  other.edited_ = nullptr;
  Setup_();
}

StandaloneSFXToolController::~StandaloneSFXToolController() {
  // The window is deleted later, the models it shows now: it lets go of them first.
  SetWindow_("effectModel", QVariant::fromValue<QObject*>(nullptr));
  SetWindow_("outputPathsModel", QVariant::fromValue<QObject*>(nullptr));
}

void StandaloneSFXToolController::Setup_() {
  RegisterSfxMetaTypes();
  const std::string catalogue = LocateSfxCatalogue();
  try {
    entries_ = ReadSfxCatalogue(CatalogueReader::InstanceDialog, catalogue);
  } catch (const std::exception& failure) {
    // An unreadable catalogue does not stop the dialog: both lists stay empty, and EffectRow_ then
    // finds no effect.
    entries_.clear();
    ReportSfxCatalogueFailure(catalogue, failure);
  }
  // Both lists are filled in the same order, so a row found in entries_ by EffectRow_ is also the
  // row in the window's effect list.
  for (const auto& [name, id] : entries_) effects_.AddSfx(QString::fromStdString(name), QString::fromStdString(id));
  SetWindow_("effectModel", QVariant::fromValue(static_cast<QObject*>(&effects_)));
  SetWindow_("outputPathsModel", QVariant::fromValue(static_cast<QObject*>(outputPaths_.get())));

  if (QObject* window = GetQmlObject()) {
    // The text must match the QML signal and the slot in number and order of types. Volume and pan
    // are both double, with volume first, so a swap of the two would pass this check unnoticed.
    connect(window, SIGNAL(createRequest(QString,QString,int,QString,int,double,double,int,int,int,int)), this,
            SLOT(onCreationRequest(QString,QString,int,QString,int,double,double,int,int,int,int)));
    connect(window, SIGNAL(changeRequest(QString,QString,int,QString,int,double,double,int,int,int,int)), this,
            SLOT(onChangeRequest(QString,QString,int,QString,int,double,double,int,int,int,int)));
    connect(window, SIGNAL(toolClosing()), this, SLOT(onToolClosing()));
  }
  connect(this, &StandaloneSFXToolController::soundEffectsChanged, audio::SfxPlayerConnectionMediator::instance(),
          &audio::SfxPlayerConnectionMediator::onSoundEffectsChanged);
}

void StandaloneSFXToolController::SetWindow_(const char* name, const QVariant& value) {
  if (QObject* window = GetQmlObject()) window->setProperty(name, value);
}

QVariantList StandaloneSFXToolController::soundEffects() const {
  QVariantList ids;
  for (const auto& entry : entries_) ids.append(QString::fromStdString(entry.second));
  return ids;
}

void StandaloneSFXToolController::SetOutputPathsModel(std::shared_ptr<OutputPathsModel> paths) {
  // The list shown before lives until the window has let go of it.
  const std::shared_ptr<OutputPathsModel> previous = std::move(outputPaths_);
  outputPaths_ = std::move(paths);
  SetWindow_("outputPathsModel", QVariant::fromValue(static_cast<QObject*>(outputPaths_.get())));
}

// Gives the first row with this id, or -1, which callers must test before they set an index.
int StandaloneSFXToolController::EffectRow_(const QString& effectId) const {
  const std::string id = effectId.toStdString();
  for (size_t row = 0; row < entries_.size(); ++row) {
    if (entries_[row].second == id) return static_cast<int>(row);
  }
  return -1;
}

// Maps a linear gain to the slider position as exp(dB / 25). A gain of 1 is 0 dB and gives 1.0;
// 0.5011872 is -6 dB and gives exp(-0.24), about 0.787. Zero, negative and non-finite gains give
// 0, since the logarithm has no usable value for them.
double StandaloneSFXToolController::GainToPosition(double gain) {
  if (!std::isfinite(gain) || gain <= 0.0) return 0.0;
  return std::exp(20.0 * std::log10(gain) / 25.0);
}

void StandaloneSFXToolController::OpenTool(QString effectId) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  // edited_ chooses the mode, not the argument: an event left there would make the next "add" open
  // as an edit, which is why onToolClosing clears it.
  if (edited_ == nullptr) {
    window->setProperty("isEdit", false);
    window->setProperty("pan", 50.0);
    window->setProperty("volume", GainToPosition(0.5011872));
    window->setProperty("reverb", 0.0);
    window->setProperty("fadeIn", QStringLiteral("0"));
    window->setProperty("fadeOut", QStringLiteral("0"));
    window->setProperty("loop", false);
    window->setProperty("outputPathIndex", -1);
    // No id selects the first effect; an id the catalogue lacks leaves the window's selection as
    // it was.
    if (effectId.isEmpty()) {
      window->setProperty("effectIdIndex", 0);
    } else if (const int row = EffectRow_(effectId); row >= 0) {
      window->setProperty("effectIdIndex", row);
    }
    try {
      // This id is for display; onCreationRequest asks the editor for its own when the event is
      // made. Without an editable changelog the dialog still opens, with the id blank.
      window->setProperty("eventId", QString::fromStdString(EditorOf(player_).PreviewNextSfxEventId()));
    } catch (const std::exception&) {
      window->setProperty("eventId", QString());
    }
    // The starting name is the window's own effectText, read after the effect row has been set.
    window->setProperty("name", window->property("effectText"));
  } else {
    const CL::SfxProperties& stored = edited_->sfx_properties();
    window->setProperty("isEdit", true);
    // The detour through six digits removes float noise: a stored 0.3 times 100 is about
    // 30.0000012 and is shown as 30.
    window->setProperty("pan", QString::number(stored.pan * 100.0, 'g', 6).toDouble());
    window->setProperty("reverb", QString::number(stored.reverb * 100.0, 'g', 6).toDouble());
    window->setProperty("fadeIn", SecondsText(stored.fadeIn));
    window->setProperty("fadeOut", SecondsText(stored.fadeOut));
    window->setProperty("volume", GainToPosition(stored.volume));
    window->setProperty("eventId", QString::fromStdString(edited_->EventId()));
    window->setProperty("loop", stored.repeats != 0);
    if (const int row = EffectRow_(effectId); row >= 0) window->setProperty("effectIdIndex", row);
    window->setProperty("name", QString::fromStdString(stored.name));
    // The path is found by name because the request slots store the name and ignore the index. The
    // argument is a QVariant, the type an untyped QML function parameter has.
    QMetaObject::invokeMethod(window, "setOutputPathIndexFromName",
                              Q_ARG(QVariant, QString::fromStdString(stored.outputPath)));
  }
  // Comes last, so the window appears with its fields already filled.
  window->setProperty("visible", true);
}

void StandaloneSFXToolController::onCreationRequest(QString name, QString outputPath, int /*outputPathIndex*/,
                                                    QString effectId, int effectIdIndex, double volume, double pan,
                                                    int reverb, int fadeIn, int fadeOut, int repeats) {
  try {
    CL::Editor& editor = EditorOf(player_);
    const CL::SfxProperties properties =
        Properties(name, outputPath, effectId, effectIdIndex, volume, pan, reverb, fadeIn, fadeOut, repeats);
    const std::string id = "sfx." + editor.GetNextSfxEventIdSuffix();
    editor.AddSoundEffect(CL::Sfx(0, id, properties));
  } catch (const std::exception& refusal) {
    ReportError_(refusal.what(), kEditFailedTitle);
  }
  // Also sent after a refusal, so the lists are read again in either case.
  emit soundEffectsChanged();
}

void StandaloneSFXToolController::onChangeRequest(QString name, QString outputPath, int /*outputPathIndex*/,
                                                  QString effectId, int effectIdIndex, double volume, double pan,
                                                  int reverb, int fadeIn, int fadeOut, int repeats) {
  if (edited_ == nullptr) return;
  CL::SfxProperties properties =
      Properties(name, outputPath, effectId, effectIdIndex, volume, pan, reverb, fadeIn, fadeOut, repeats);
  // Written as a negated comparison so that NaN becomes 0 too; 0.0001 becomes 0, while 0.0002 is
  // kept.
  if (!(volume >= 0.0002)) properties.volume = 0.0f;
  // The window's path list is hidden: a change that names no path keeps the one stored.
  if (properties.outputPath.empty()) properties.outputPath = edited_->sfx_properties().outputPath;
  // Stored before the signals go out, so a listener that reads the event at once gets the new
  // values.
  edited_->set_sfx_properties(std::move(properties));
  emit soundEffectEdited();
  SetWindow_("isEdit", false);
  emit soundEffectsChanged();
}

void StandaloneSFXToolController::onDeleteInstanceRequest(QString eventId) {
  const std::string id = eventId.toStdString();
  try {
    // Throws without a player, so the changelog below is reached with one present.
    CL::Editor& editor = EditorOf(player_);
    // The editor nulls deleted entries without shrinking the list, so the loop survives its own deletions.
    const auto& effects = player_->GetChangeLogSoundEffects();
    for (size_t i = 0; i < effects.size(); ++i) {
      if (effects[i] && effects[i]->EventId() == id) {
        // Compared before the deletion: afterwards the entry is null, the match would fail and
        // edited_ would point to a deleted event.
        if (edited_ == effects[i].get()) edited_ = nullptr;
        editor.DeleteSoundEffect(id);
      }
    }
  } catch (const std::exception& refusal) {
    ReportError_(refusal.what(), kEditFailedTitle);
  }
  emit soundEffectsChanged();
}

void StandaloneSFXToolController::onEditInstanceRequest(QString eventId) {
  if (!player_) return;
  const std::string id = eventId.toStdString();
  cmn::RiduEvent* found = nullptr;
  for (const auto& effect : player_->GetChangeLogSoundEffects()) {
    // There is no break, so if several events carry the id, the last one is edited.
    if (effect && effect->EventId() == id) found = effect.get();
  }
  if (found == nullptr) return;
  // Set before OpenTool, which reads it to choose between creating and editing.
  edited_ = found;
  OpenTool(QString::fromStdString(found->sfx_properties().effectId));
}

void StandaloneSFXToolController::onToolClosing() {
  emit toolClosing();
  edited_ = nullptr;
}

}  // namespace ridu::qt

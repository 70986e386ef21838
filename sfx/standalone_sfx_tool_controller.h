#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qml_controller.h"
#include "editing/sfx_list_model.h"

class Interface;
class QQmlEngine;

namespace cmn {
class RiduEvent;
}

namespace ridu::qt {

class OutputPathsModel;

// The controller of the sound-effect instance dialog (StandaloneSfxTool.qml, hidden until OpenTool): creates,
// changes and deletes the show's sound-effect instances in the player's changelog, and announces each change
// with soundEffectsChanged(), which also tells the engine to read the show's effects again. The effect list is
// the library's catalogue (primary effects first, then ambient ones, in file order). GUI thread only.
//
// Two states: creating (no edited event) and editing (an event of the changelog, not owned, held from
// onEditInstanceRequest until the window closes). Units from the window: volume a linear gain, pan and reverb
// 0..100, fades whole milliseconds (kept within 0..65535), repeats -1 (loop) or 0. A refusal of the changelog
// editor is reported through error() with the title "Edit Failed".
class StandaloneSFXToolController : public QmlController {
  Q_OBJECT
  Q_PROPERTY(QVariantList soundEffects READ soundEffects NOTIFY soundEffectsChanged)

 public:
  // windowParent: the QObject parent (and transient parent) of the window.
  StandaloneSFXToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, QObject* windowParent);
  // A new window on the other's engine, sharing its player and output paths, with the catalogue read again.
  StandaloneSFXToolController(const StandaloneSFXToolController& other);
  // The same, taking over the other's player and output paths.
  StandaloneSFXToolController(StandaloneSFXToolController&& other);
  StandaloneSFXToolController& operator=(const StandaloneSFXToolController&) = delete;
  StandaloneSFXToolController& operator=(StandaloneSFXToolController&&) = delete;
  ~StandaloneSFXToolController() override;

  // The effect ids of the effect list, in order.
  QVariantList soundEffects() const;
  // The show's output paths for the window's (hidden) path list; null: none.
  void SetOutputPathsModel(std::shared_ptr<OutputPathsModel> paths);

  // Fills the window for the edited event, else for a new instance of effectId (empty: the first effect), and
  // shows it.
  void OpenTool(QString effectId);

  const std::shared_ptr<Interface>& Player() const { return player_; }
  const SfxListModel& EffectModel() const { return effects_; }
  cmn::RiduEvent* EditedEvent() const { return edited_; }

  // The slider position of a linear gain: exp(20 log10(gain) / 25); 0 for a gain that is not positive and
  // finite.
  static double GainToPosition(double gain);

 signals:
  void toolClosing();
  void soundEffectsChanged();
  // Declared for the window's users; never emitted.
  void soundEffectsList(QVariantList soundEffects);
  void soundEffectEdited();

 public slots:
  void onCreationRequest(QString name, QString outputPath, int outputPathIndex, QString effectId, int effectIdIndex,
                         double volume, double pan, int reverb, int fadeIn, int fadeOut, int repeats);
  void onChangeRequest(QString name, QString outputPath, int outputPathIndex, QString effectId, int effectIdIndex,
                       double volume, double pan, int reverb, int fadeIn, int fadeOut, int repeats);
  void onDeleteInstanceRequest(QString eventId);
  void onEditInstanceRequest(QString eventId);
  void onToolClosing();

 private:
  void Setup_();
  void SetWindow_(const char* name, const QVariant& value);
  int EffectRow_(const QString& effectId) const;

  QObject* windowParent_ = nullptr;
  std::shared_ptr<Interface> player_;
  SfxListModel effects_;
  cmn::RiduEvent* edited_ = nullptr;
  std::shared_ptr<OutputPathsModel> outputPaths_;
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace ridu::qt

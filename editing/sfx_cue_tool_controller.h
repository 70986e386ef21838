#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editing/edit_tool_controller.h"
#include "editing/sfx_list_model.h"
#include "sfx/sfx_catalogue.h"

namespace ridu::qt {

class OutputPathsModel;

// What tells the primary and the ambient sound-effect tool apart: document, event code, the catalogue's
// reader, the window property that takes the effect list, the SIGNAL()/SLOT() texts of the create, change and
// closing connections, and whether the window has an out point.
struct SfxCueToolKind {
  const char* qmlFile;
  uint8_t code;
  CatalogueReader reader;
  const char* effectListProperty;
  const char* createSignal;
  const char* createSlot;
  const char* changeSignal;
  const char* changeSlot;
  const char* closingSignal;
  const char* closingSlot;
  bool span;
};

// What a sound-effect window's request carries besides the pickers' texts.
struct SfxCueRequest {
  QString name;
  QString outputPath;
  int outputPathIndex = -1;
  QString effectId;
  int effectIdIndex = -1;
  int volume = 0;
  int pan = 0;
  int reverb = 0;
};

// The shared behaviour of the two sound-effect cue tools: the catalogue's effects ("Effect") and the show's
// output paths ("Output") offered in the window, with name, volume, pan and reverb; the cue's CL::SfxProperties
// built from them. The windows suggest no event id: a new cue reaches the editor with an empty one.
//
// A change starts from the edited cue's stored record, so what the window does not show (fades, repeats) is
// kept; with no effect chosen (the stored id is not in the catalogue) the stored effect stays; a level the
// slider sends as it was opened (its whole part) keeps the stored level, so an OK without changes changes
// nothing: the editor is not called, no undo step is made and Save and Share stay as they were.
//
// The catalogue is read at construction; a catalogue that cannot be read throws std::runtime_error with the
// reader's text out of the constructor. GUI thread only.
class SfxCueToolController : public EditToolController {
  Q_OBJECT

 public:
  ~SfxCueToolController() override;

  const SfxCueToolKind& Kind() const { return kind_; }
  // (display name, effect id) pairs as read from the catalogue.
  const std::vector<std::pair<std::string, std::string>>& GetCatalogue() const { return catalogue_; }
  SfxListModel* GetEffectList() const { return effects_.get(); }
  const std::shared_ptr<OutputPathsModel>& GetOutputPaths() const { return outputPaths_; }
  // The catalogue's effect ids, in its order.
  QStringList EffectIds() const;

  // Window: create, change and closing signals to the tool's own slots; the panel's beat update requests to
  // the base (the in picker's only without an out point).
  void ConnectToolSignals() override;

 protected:
  // outputPaths may be null: the window then offers no output path.
  SfxCueToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                       std::shared_ptr<OutputPathsModel> outputPaths, QObject* transientParent,
                       const SfxCueToolKind& kind);

  void OpenForNew_(const TL::BarsBeats& in, const TL::BarsBeats& out);
  // Positions: the beat at or before each tick by the meter's beats, then the listed beat of that tick.
  void OpenOnEvent_(cmn::RiduEvent* event);
  void CreateRequested_(const SfxCueRequest& request);
  void ChangeRequested_(const SfxCueRequest& request);

 private:
  // The record of a request: from the stored one (a change) or the defaults (a create).
  CL::SfxProperties Record_(const SfxCueRequest& request, const CL::SfxProperties* stored) const;
  TL::BarsBeats PositionOf_(uint32_t tick);

  const SfxCueToolKind& kind_;
  std::vector<std::pair<std::string, std::string>> catalogue_;
  std::unique_ptr<SfxListModel> effects_;
  std::shared_ptr<OutputPathsModel> outputPaths_;
  // What the three sliders send when left as opened on a cue.
  int openedVolume_ = -1;
  int openedPan_ = -1;
  int openedReverb_ = -1;
};

// The primary sound-effect tool (code 81): one cue at one bar and beat. Its window is window-modal.
class PrimarySFXToolController : public SfxCueToolController {
  Q_OBJECT
  // The catalogue's effect ids; the list is fixed when the tool is made.
  Q_PROPERTY(QStringList soundEffects READ soundEffects NOTIFY soundEffectsChanged)

 public:
  PrimarySFXToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                           std::shared_ptr<OutputPathsModel> outputPaths, QObject* transientParent);

  QStringList soundEffects() const { return EffectIds(); }

 signals:
  void soundEffectsChanged();
  void soundEffectsList(QVariantList effectIds);
  void primarySFXToolClosing();

 public slots:
  void onPrimarySFXButtonClicked(TL::BarsBeats position) { OpenForNew_(position, position); }
  void onPrimarySFXButtonClicked() { OpenForNew_({}, {}); }
  void onPrimarySFXEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onPrimarySFXCreationRequest(QString bar, int beat, QString name, QString outputPath, int outputPathIndex,
                                   QString effectId, int effectIdIndex, int volume, int pan, int reverb);
  void onPrimarySFXChangeRequest(QString bar, int beat, QString name, QString outputPath, int outputPathIndex,
                                 QString effectId, int effectIdIndex, int volume, int pan, int reverb);
  void onPrimarySFXToolClosing() { emit primarySFXToolClosing(); }
};

// The ambient sound-effect tool (code 82): an effect from an in point to an out point. Its catalogue must list
// ambient effects ("No ambient effects available" otherwise).
class AmbientSFXToolController : public SfxCueToolController {
  Q_OBJECT

 public:
  AmbientSFXToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                           std::shared_ptr<OutputPathsModel> outputPaths, QObject* transientParent);

 signals:
  void ambientEffectsChanged();
  void ambientEffectsList(QVariantList effectIds);
  void ambientSFXToolClosing();

 public slots:
  void onAmbientSFXButtonClicked(TL::BarsBeats in, TL::BarsBeats out) { OpenForNew_(in, out); }
  void onAmbientSFXButtonClicked(TL::BarsBeats in) { OpenForNew_(in, in); }
  void onAmbientSFXButtonClicked() { OpenForNew_({}, {}); }
  void onAmbientSFXEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onAmbientSFXCreationRequest(QString inBar, int inBeat, QString outBar, int outBeat, QString name,
                                   QString outputPath, int outputPathIndex, QString effectId, int effectIdIndex,
                                   int volume, int pan, int reverb);
  void onAmbientSFXChangeRequest(QString inBar, int inBeat, QString outBar, int outBeat, QString name,
                                 QString outputPath, int outputPathIndex, QString effectId, int effectIdIndex,
                                 int volume, int pan, int reverb);
  void onAmbientSFXToolClosing() { emit ambientSFXToolClosing(); }
};

}  // namespace ridu::qt

/*
 * Runs the two tool windows that create and change sound-effect cues, one for a cue at a single
 * point and one for a cue over a span. A constant record per tool holds what differs, and the
 * shared class does the rest. On construction it reads the effect catalogue and hands the window
 * its list models. Opening an existing event fills the window and remembers the slider levels it
 * then shows. A request from the window comes in through a tool's slot, is packed into one struct,
 * becomes a property record in Record_, and goes to the base class to create or change the event.
 */
#include "editing/sfx_cue_tool_controller.h"

#include <QtCore/QVariant>

#include <cmath>
#include <exception>

#include "ridu_core/codes.h"
#include "ridu_player_core/interface.h"
#include "sfx/output_paths_model.h"

namespace ridu::qt {

namespace {

// The SIGNAL and SLOT texts are matched as strings at run time, so a change to an argument list
// has to be made in the QML signal, here and in the slot declaration together. The last field,
// false, marks a cue with one position.
const SfxCueToolKind kPrimary{
    "PrimarySFXTool.qml",
    codes::kSfx,
    CatalogueReader::PrimaryTool,
    "sfxListModel",
    SIGNAL(createPrimarySFXRequest(QString, int, QString, QString, int, QString, int, int, int, int)),
    SLOT(onPrimarySFXCreationRequest(QString, int, QString, QString, int, QString, int, int, int, int)),
    SIGNAL(changePrimarySFXRequest(QString, int, QString, QString, int, QString, int, int, int, int)),
    SLOT(onPrimarySFXChangeRequest(QString, int, QString, QString, int, QString, int, int, int, int)),
    SIGNAL(primarySFXToolClosing()),
    SLOT(onPrimarySFXToolClosing()),
    false};
// The argument lists begin with two (QString, int) pairs instead of one, as a span has two ends,
// and the last field, true, selects the span branches below.
const SfxCueToolKind kAmbient{
    "AmbientSFXTool.qml",
    codes::kSfxAmbient,
    CatalogueReader::AmbientTool,
    "ambientListModel",
    SIGNAL(createAmbientSFXRequest(QString, int, QString, int, QString, QString, int, QString, int, int, int, int)),
    SLOT(onAmbientSFXCreationRequest(QString, int, QString, int, QString, QString, int, QString, int, int, int, int)),
    SIGNAL(changeAmbientSFXRequest(QString, int, QString, int, QString, QString, int, QString, int, int, int, int)),
    SLOT(onAmbientSFXChangeRequest(QString, int, QString, int, QString, QString, int, QString, int, int, int, int)),
    SIGNAL(ambientSFXToolClosing()),
    SLOT(onAmbientSFXToolClosing()),
    true};

QUrl ToolUrl(const SfxCueToolKind& kind) { return QUrl(QString(EditToolController::kToolFolder) + kind.qmlFile); }

// What a slider sends for what the window was given: the whole part of the shown value.
int SentLevel(const QVariant& shown) { return static_cast<int>(std::trunc(shown.toDouble())); }

}  // namespace

SfxCueToolController::SfxCueToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                           EditController* editController,
                                           std::shared_ptr<OutputPathsModel> outputPaths, QObject* transientParent,
                                           const SfxCueToolKind& kind)
    : EditToolController(engine, ToolUrl(kind), editController, std::move(player), kind.code, transientParent, true),
      kind_(kind),
      catalogue_(ReadSfxCatalogue(kind.reader, LocateSfxCatalogue())),
      effects_(std::make_unique<SfxListModel>()),
      outputPaths_(std::move(outputPaths)) {
  // Rows are added in catalogue order, the same order EffectIds() returns, so an index means the
  // same effect in both.
  for (const auto& [name, id] : catalogue_) effects_->AddSfx(QString::fromStdString(name), QString::fromStdString(id));
  if (QObject* window = GetQmlObject()) {
    // The window gets bare pointers; the controller keeps its hold on both lists, which is why the
    // destructor has to take them back.
    window->setProperty(kind_.effectListProperty, QVariant::fromValue<QObject*>(effects_.get()));
    window->setProperty("outputPathsModel", QVariant::fromValue<QObject*>(outputPaths_.get()));
  }
}

SfxCueToolController::~SfxCueToolController() {
  // The combo boxes hold the lists as their models until the window goes.
  if (QObject* window = GetQmlObject()) {
    // Has to happen in the destructor body: effects_ is destroyed with the other members right
    // after it.
    window->setProperty(kind_.effectListProperty, QVariant());
    window->setProperty("outputPathsModel", QVariant());
  }
}

QStringList SfxCueToolController::EffectIds() const {
  QStringList ids;
  for (const auto& entry : catalogue_) ids << QString::fromStdString(entry.second);
  return ids;
}

void SfxCueToolController::ConnectToolSignals() {
  ConnectWindow_(kind_.createSignal, kind_.createSlot, kind_.changeSignal, kind_.changeSlot, kind_.closingSignal,
                 kind_.closingSlot, kind_.span);
}

// --- Opening ---

TL::BarsBeats SfxCueToolController::PositionOf_(uint32_t tick) {
  // The second lookup starts from the tick of the beat the first one found, not from the event's
  // own tick, and uses the call's default flags.
  const TL::BarsBeats meterBeat = Player_().GetBarBeatByTick(tick, false, true);
  return Player_().GetBarBeatByTick(meterBeat.tick());
}

void SfxCueToolController::OpenForNew_(const TL::BarsBeats& in, const TL::BarsBeats& out) { OpenNew_(in, out); }

void SfxCueToolController::OpenOnEvent_(cmn::RiduEvent* event) {
  QObject* window = GetQmlObject();
  if (event == nullptr || window == nullptr) return;
  // The steps below read this copy, not the caller's event. The lambda holds record by reference,
  // so it has to run before this method returns.
  const cmn::RiduEvent copy = *event;
  window->setProperty("isEdit", true);
  const CL::SfxProperties& record = copy.sfx_properties();
  // The property reads as invalid when the window does not declare it, and setting it then would
  // only add a dynamic property.
  if (window->property("effectText").isValid()) {
    // An id that is not in the catalogue leaves the text as it was; if an id occurs twice, the
    // later name wins.
    for (const auto& [name, id] : catalogue_) {
      if (id == record.effectId) window->setProperty("effectText", QString::fromStdString(name));
    }
  }
  const TL::BarsBeats in = PositionOf_(copy.start());
  const TL::BarsBeats out = kind_.span ? PositionOf_(copy.end()) : in;
  OpenExisting_(copy, in, out, [this, window, &record] {
    // The levels are read back only after the record is in the window, because they must be what
    // an untouched slider will send. A slider showing 75.5 is remembered as 75.
    SetSfxProperties(record);
    openedVolume_ = SentLevel(window->property("volume"));
    openedPan_ = SentLevel(window->property("pan"));
    openedReverb_ = SentLevel(window->property("reverb"));
  });
}

// --- Requests ---

CL::SfxProperties SfxCueToolController::Record_(const SfxCueRequest& request, const CL::SfxProperties* stored) const {
  // Starting from the stored record keeps the fields that the request does not set; a new cue
  // starts from the defaults.
  CL::SfxProperties record = stored != nullptr ? *stored : CL::SfxProperties{};
  record.name = request.name.toStdString();
  record.outputPath = request.outputPath.toStdString();
  // The stored effect stays, with its row, when nothing is chosen (an id the catalogue no longer has) or the
  // same effect is: its row may count in another list (the primary list's row of an ambient effect).
  const std::string effectId = request.effectId.toStdString();
  // A new cue takes the requested effect as it comes, even with a negative index.
  if (stored == nullptr || (request.effectIdIndex >= 0 && effectId != stored->effectId)) {
    record.effectId = effectId;
    record.effectIdIndex = request.effectIdIndex;
  }
  // Sliders send whole hundredths, so rewriting an untouched level could lose precision. With
  // 0.755 stored and 75 both remembered and sent, the result stays 0.755; sending 80 gives 0.8. A
  // slider moved away and back to 75 counts as untouched too.
  const auto level = [stored](int sent, int opened, float storedLevel) {
    return stored != nullptr && sent == opened ? storedLevel : static_cast<float>(sent) / 100.0f;
  };
  // The 0.0f is only a filler for a new cue: without a stored record the lambda does not use it.
  record.volume = level(request.volume, openedVolume_, stored != nullptr ? stored->volume : 0.0f);
  record.pan = level(request.pan, openedPan_, stored != nullptr ? stored->pan : 0.0f);
  record.reverb = level(request.reverb, openedReverb_, stored != nullptr ? stored->reverb : 0.0f);
  return record;
}

void SfxCueToolController::CreateRequested_(const SfxCueRequest& request) {
  try {
    const CL::SfxProperties record = Record_(request, nullptr);
    CreateEvent_(
        [this, &record](uint32_t start, uint32_t end, std::string id) -> cmn::RiduEvent {
          // Both kinds share one factory signature; a point cue simply ignores the end tick.
          if (kind_.span) return CL::SfxAmbient(start, end, std::move(id), record);
          return CL::Sfx(start, std::move(id), record);
        },
        kind_.span);
  } catch (const std::exception& e) {
    // This slot code is called by Qt, which does not support exceptions passing through its signal
    // delivery, so they have to end here.
    ReportEditFailure_(e.what());
  }
}

void SfxCueToolController::ChangeRequested_(const SfxCueRequest& request) {
  try {
    const cmn::RiduEvent* current = GetCurrentEvent();
    // With no event being edited the request is dropped without a message.
    if (current == nullptr) return;
    // Passing the stored properties lets untouched levels and an unchanged effect come out exactly
    // equal, which the comparison below depends on.
    const CL::SfxProperties record = Record_(request, &current->sfx_properties());
    // OK without a change reaches neither the editor nor the edit state: nothing is offered to save or share.
    if (record == current->sfx_properties() && PickersUnchanged_(true) && (!kind_.span || PickersUnchanged_(false))) {
      return;
    }
    // The record is complete by now, so the edit only writes it to the event that ChangeEvent_
    // hands over.
    ChangeEvent_([this, &record](cmn::RiduEvent* event) { return EditEventSFXPropertyValues(event, record); },
                 kind_.span);
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

// --- The two tools ---

PrimarySFXToolController::PrimarySFXToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                                   EditController* editController,
                                                   std::shared_ptr<OutputPathsModel> outputPaths,
                                                   QObject* transientParent)
    : SfxCueToolController(engine, std::move(player), editController, std::move(outputPaths), transientParent,
                           kPrimary) {}

void PrimarySFXToolController::onPrimarySFXCreationRequest(QString, int, QString name, QString outputPath,
                                                           int outputPathIndex, QString effectId, int effectIdIndex,
                                                           int volume, int pan, int reverb) {
  // The braces fill the request by position: name and path, or volume, pan and reverb, could be
  // swapped without a compile error. The first two arguments stay unnamed because CreateEvent_
  // supplies the ticks.
  CreateRequested_({name, outputPath, outputPathIndex, effectId, effectIdIndex, volume, pan, reverb});
}

void PrimarySFXToolController::onPrimarySFXChangeRequest(QString, int, QString name, QString outputPath,
                                                         int outputPathIndex, QString effectId, int effectIdIndex,
                                                         int volume, int pan, int reverb) {
  ChangeRequested_({name, outputPath, outputPathIndex, effectId, effectIdIndex, volume, pan, reverb});
}

AmbientSFXToolController::AmbientSFXToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                                   EditController* editController,
                                                   std::shared_ptr<OutputPathsModel> outputPaths,
                                                   QObject* transientParent)
    : SfxCueToolController(engine, std::move(player), editController, std::move(outputPaths), transientParent,
                           kAmbient) {}

void AmbientSFXToolController::onAmbientSFXCreationRequest(QString, int, QString, int, QString name,
                                                           QString outputPath, int outputPathIndex, QString effectId,
                                                           int effectIdIndex, int volume, int pan, int reverb) {
  // The four unnamed arguments are the two position pairs; after them the order is the same as for
  // the primary tool, so both fill the same struct.
  CreateRequested_({name, outputPath, outputPathIndex, effectId, effectIdIndex, volume, pan, reverb});
}

void AmbientSFXToolController::onAmbientSFXChangeRequest(QString, int, QString, int, QString name,
                                                         QString outputPath, int outputPathIndex, QString effectId,
                                                         int effectIdIndex, int volume, int pan, int reverb) {
  // Whether the positions moved is found out from the pickers in ChangeRequested_, not from the
  // arguments dropped here.
  ChangeRequested_({name, outputPath, outputPathIndex, effectId, effectIdIndex, volume, pan, reverb});
}

}  // namespace ridu::qt

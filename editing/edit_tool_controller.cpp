/*
 * Drives one edit window from opening to the finished request. Opening fills the bar and beat
 * pickers from the bar list, and for an existing event also stores a copy of it and a snapshot of
 * the pickers. On a request, RequestTicks_ turns picker indices back into ticks, and CreateEvent_
 * or ChangeEvent_ passes them through the virtual edit calls to the edit controller. The window is
 * reached by property and object names, so a missing window or child is tested for at each use.
 * The stored song number ties the ticks to the song they were picked in, and is checked before
 * ticks are resolved.
 */
#include "editing/edit_tool_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>

#include "editing/bar_list_model.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/qt_metatypes.h"
#include "ridu_player_core/interface.h"

namespace ridu::qt {

namespace {

const char* const kEditFailed = "Edit Failed";

// The numbers are stored as int in a QVariantList, a form QML accepts directly as a picker's
// model.
QVariantList NumberList(const std::vector<uint32_t>& values) {
  QVariantList list;
  for (uint32_t value : values) list.append(static_cast<int>(value));
  return list;
}

}  // namespace

// Without a player the bar list is still created, from a null sequence, so the other methods can
// use barList_ without a null check. The window's signals are connected last, when the bar list
// they lead to exists.
EditToolController::EditToolController(QQmlEngine* engine, const QUrl& url, EditController* editController,
                                       std::shared_ptr<Interface>&& player, uint8_t code, QObject* transientParent,
                                       bool barsBeatsFlag)
    : QmlController(engine, url, transientParent, true, {}), code_(code), player_(std::move(player)) {
  RegisterMetaTypes();
  if (player_) {
    songNumber_ = player_->GetCurrentSongNumber();
    const TL::TimelineSequence<TL::BarsBeats> sequence = player_->GetBarsBeats(songNumber_, barsBeatsFlag);
    barList_ = std::make_unique<BarListModel>(this, &sequence, player_->GetCurrentStartTickIndex());
  } else {
    barList_ = std::make_unique<BarListModel>(this, nullptr, 0);
  }
  editController_ = editController;
  if (QObject* window = GetQmlObject()) {
    connect(window, SIGNAL(inBarChanged()), this, SLOT(inBarBeatChanged_()));
    connect(window, SIGNAL(inBeatChanged()), this, SLOT(inBarBeatChanged_()));
  }
}

EditToolController::~EditToolController() {
  // The window may still emit while it waits for its deferred delete: nothing of it reaches this tool.
  if (QObject* window = GetQmlObject()) window->disconnect(this);
  if (QObject* panel = FindChild_("barAndBeatPanel")) panel->disconnect(this);
  // The pickers hold the bar list as their model until the window goes.
  for (const char* name : {"inBarInput", "outBarInput"}) {
    // An invalid QVariant resets the property. This has to happen in the destructor body, because
    // barList_ is destroyed with the members right after it.
    if (QObject* picker = FindChild_(name)) picker->setProperty("model", QVariant());
  }
}

// findChild searches the whole object tree below the window and gives null for an unknown name, so
// callers test the result.
QObject* EditToolController::FindChild_(const char* objectName) const {
  QObject* window = GetQmlObject();
  return window == nullptr ? nullptr : window->findChild<QObject*>(QString::fromLatin1(objectName));
}

// The signal and slot texts are resolved by Qt at run time, so a misspelt one fails with a warning
// instead of a compile error. A missing panel skips only the panel's connections; the closing
// signal is still connected.
void EditToolController::ConnectWindow_(const char* createSignal, const char* createSlot, const char* changeSignal,
                                       const char* changeSlot, const char* closingSignal, const char* closingSlot,
                                       bool outPicker) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  connect(window, createSignal, this, createSlot);
  connect(window, changeSignal, this, changeSlot);
  if (QObject* panel = FindChild_("barAndBeatPanel")) {
    connect(panel, SIGNAL(inBeatInputUpdateRequest(QVariant)), this, SLOT(onInBeatInputUpdateRequest(QVariant)));
    if (outPicker) {
      connect(panel, SIGNAL(outBeatInputUpdateRequest(QVariant)), this, SLOT(onOutBeatInputUpdateRequest(QVariant)));
    }
  }
  connect(window, closingSignal, this, closingSlot);
}

// --- Pickers ---

int EditToolController::FindBarRow(const TL::BarsBeats& position) const { return barList_->FindRow(position); }

void EditToolController::SetBarInputs(const TL::BarsBeats& in, const TL::BarsBeats& out) {
  QObject* inBar = FindChild_("inBarInput");
  QObject* outBar = FindChild_("outBarInput");
  // The model is handed over as a plain QObject pointer; barList_ keeps the ownership.
  const QVariant model = QVariant::fromValue<QObject*>(barList_.get());
  for (auto [picker, position] : {std::pair{inBar, &in}, std::pair{outBar, &out}}) {
    if (picker == nullptr) continue;
    picker->setProperty("model", model);
    // The index follows the model because it refers to a row of that model. FindBarRow's -1 for an
    // unknown position becomes row 0.
    picker->setProperty("currentIndex", std::max(0, FindBarRow(*position)));
  }
}

void EditToolController::SetBeatInput_(QObject* picker, const std::vector<uint32_t>& beats, int index) {
  if (picker == nullptr) return;
  picker->setProperty("model", NumberList(beats));
  picker->setProperty("currentIndex", index);
}

// Expects the same positions as SetBarInputs, so that each beat list belongs to the bar shown
// beside it. Both look the row up through FindBarRow.
void EditToolController::SetBeatInputs(const TL::BarsBeats& in, const TL::BarsBeats& out) {
  QObject* inBeat = FindChild_("inBeatInput");
  QObject* outBeat = FindChild_("outBeatInput");
  const int inRow = FindBarRow(in);
  const int outRow = FindBarRow(out);
  // The position of a beat number in a row's list; a number the row does not list takes its first beat.
  auto indexOf = [this](int row, uint32_t beat) { return std::max(0, barList_->BeatIndex(row, beat)); };
  // An unknown in point gets the beats of row 0, the row SetBarInputs falls back to for the in
  // bar.
  if (inRow < 0) {
    SetBeatInput_(inBeat, barList_->Beats(0), 0);
    SetBeatInput_(outBeat, barList_->Beats(0), 0);
    return;
  }
  SetBeatInput_(inBeat, barList_->Beats(inRow), indexOf(inRow, in.beat()));
  // An out point that is not found has row -1 and takes this path too, since inRow is at least 0
  // here.
  if (outRow < inRow) {
    // An out point before the in point: the out picker shows the in point.
    if (inBeat != nullptr && outBeat != nullptr) {
      outBeat->setProperty("model", inBeat->property("model"));
      outBeat->setProperty("currentIndex", inBeat->property("currentIndex"));
    }
    return;
  }
  SetBeatInput_(outBeat, barList_->Beats(outRow), indexOf(outRow, out.beat()));
}

// The window receives the number twice, once as an integer and once as text.
void EditToolController::SetIntValue(int value) {
  if (QObject* window = GetQmlObject()) {
    window->setProperty("intValue", value);
    window->setProperty("value", QString::number(value));
  }
}

void EditToolController::SetStringValue(const std::string& value) {
  if (QObject* window = GetQmlObject()) window->setProperty("strValue", QString::fromStdString(value));
}

void EditToolController::UpdateInShiftMinimum(uint32_t minStartTick) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  int64_t minimum = 0;
  if (barList_->HasFirstBeat()) {
    // Signed: a minimum before that beat needs no shift.
    const int64_t maximum = std::max<int64_t>(0, window->property("inShiftMax").toLongLong());
    // With the first beat at 960, a minStartTick of 1000 gives 40, or 30 when inShiftMax is 30; a
    // minStartTick of 900 gives -60, clamped to 0. The upper bound was raised to at least 0
    // because std::clamp is undefined when its bounds are reversed.
    minimum = std::clamp<int64_t>(int64_t{minStartTick} - int64_t{barList_->FirstBeatTick()}, 0, maximum);
  }
  window->setProperty("inShiftMin", static_cast<int>(minimum));
}

void EditToolController::SetSfxProperties(const CL::SfxProperties& properties) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  window->setProperty("name", QString::fromStdString(properties.name));
  // The level as the window shows it: x 100 in 6 significant digits (0.57 shows as 57, not 56.99999...).
  const auto shown = [](float level) {
    return QString::number(static_cast<double>(level) * 100.0, 'g', 6).toDouble();
  };
  window->setProperty("volume", shown(properties.volume));
  window->setProperty("pan", shown(properties.pan));
  window->setProperty("reverb", shown(properties.reverb));
  // Functions written in QML take their arguments as QVariant, hence the double wrapping. The
  // lookup is by name at run time, and the result of the call is not checked.
  QMetaObject::invokeMethod(window, "setEffectIndexFromId",
                            Q_ARG(QVariant, QVariant(QString::fromStdString(properties.effectId))));
  QMetaObject::invokeMethod(window, "setOutputPathIndexFromName",
                            Q_ARG(QVariant, QVariant(QString::fromStdString(properties.outputPath))));
}

void EditToolController::onInBeatInputUpdateRequest(QVariant index) {
  try {
    const int row = index.toInt();
    // The row is checked before the bar list is asked. An index that is not a number converts to 0
    // and so selects the first row. Only the model is replaced here; the picker's index is left
    // alone.
    if (QObject* picker = FindChild_("inBeatInput"); picker != nullptr && row >= 0 && row < barList_->rowCount()) {
      picker->setProperty("model", barList_->getBeats(row));
    }
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

// The out picker's counterpart. Exceptions are caught here as well, because Qt does not support
// throwing from a slot through signal delivery.
void EditToolController::onOutBeatInputUpdateRequest(QVariant index) {
  try {
    const int row = index.toInt();
    if (QObject* picker = FindChild_("outBeatInput"); picker != nullptr && row >= 0 && row < barList_->rowCount()) {
      picker->setProperty("model", barList_->getBeats(row));
    }
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

// The pair holds list indices, not bar or beat numbers. It is missing only when one of the two
// pickers does not exist; an index of -1 is passed on as it is.
std::optional<std::pair<int, int>> EditToolController::PickerPair_(bool in) const {
  QObject* bar = FindChild_(in ? "inBarInput" : "outBarInput");
  QObject* beat = FindChild_(in ? "inBeatInput" : "outBeatInput");
  if (bar == nullptr || beat == nullptr) return std::nullopt;
  return std::pair{bar->property("currentIndex").toInt(), beat->property("currentIndex").toInt()};
}

std::optional<uint32_t> EditToolController::PickedTick_(bool in) const {
  const auto pair = PickerPair_(in);
  if (!pair || pair->second < 0) return std::nullopt;
  // A beat list the pickers have not refilled yet (the panel's "Select All" moves the bar only) may be longer
  // than the row's: its last beat stands for the row's last one.
  const int beats = static_cast<int>(barList_->Beats(pair->first).size());
  // With beat index 3 left over and a row of 3 beats, min(3, 2) gives index 2, the last beat of
  // the row.
  return barList_->TickAt(pair->first, std::min(pair->second, beats - 1));
}

void EditToolController::inBarBeatChanged_() {
  try {
    QObject* window = GetQmlObject();
    QObject* inBar = FindChild_("inBarInput");
    // An empty display text means the in bar picker shows no bar yet, so there is no tick to work
    // from.
    if (window == nullptr || inBar == nullptr || inBar->property("displayText").toString().isEmpty()) return;
    const std::optional<uint32_t> tick = PickedTick_(true);
    if (!tick) return;
    // An existing event must keep its id, so a suggestion is made only for a new one. It depends
    // on the tick and is therefore renewed with each move of the in point. Without a player or
    // editor the window's id stays unchanged.
    if (!window->property("isEdit").toBool()) {
      CL::Editor* editor = player_ ? player_->GetChangeLogEditor() : nullptr;
      if (editor != nullptr) {
        window->setProperty("eventId", QString::fromStdString(editor->GetSuggestedEventIdAtTick(*tick, code_)));
      }
    }
    OnInBarBeatChanged();
  } catch (const std::exception& e) {
    std::cout << "Error: " << e.what() << '\n';
  }
}

void EditToolController::OnInBarBeatChanged() {}

// --- Opening ---

void EditToolController::RememberOpenedPickers_() {
  // Runs after the pickers are filled, so the snapshot holds what they really show, fallback rows
  // included. An event whose position was not found therefore still counts as unchanged until the
  // user moves a picker.
  openedIn_ = PickerPair_(true);
  openedOut_ = PickerPair_(false);
  QObject* window = GetQmlObject();
  // A window without this property returns an invalid QVariant, which converts to 0.
  openedInShift_ = window != nullptr ? window->property("inShift").toDouble() : 0.0;
}

bool EditToolController::PickersUnchanged_(bool in) const {
  const auto& opened = in ? openedIn_ : openedOut_;
  // Both the bar and the beat must match. A new event has no stored copy, so this is false for it
  // and the picked ticks are used.
  return currentEvent_ && opened && PickerPair_(in) == opened;
}

// The window is shown last, when the pickers and the tool's own values are in place. ownSteps may
// rely on the pickers being filled.
void EditToolController::OpenNew_(const TL::BarsBeats& in, const TL::BarsBeats& out,
                                  const std::function<void()>& ownSteps) {
  if (GetQmlObject() == nullptr) return;
  SetBarInputs(in, out);
  SetBeatInputs(in, out);
  if (ownSteps) ownSteps();
  SetVisible(true);
}

void EditToolController::OpenExisting_(const cmn::RiduEvent& event, const TL::BarsBeats& in, const TL::BarsBeats& out,
                                       const std::function<void()>& valueSteps) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  // Copied first: the steps below run QML signals, and the caller's event may belong to a list they refresh.
  cmn::RiduEvent copy = event;
  // Has to come before the pickers: moving them can run inBarBeatChanged_, which would otherwise
  // write a suggested id for a new event.
  window->setProperty("isEdit", true);
  SetBarInputs(in, out);
  SetBeatInputs(in, out);
  if (valueSteps) valueSteps();
  window->setProperty("eventId", QString::fromStdString(copy.EventId()));
  SetVisible(true);
  currentEvent_ = std::move(copy);
  // Replaces the player's song number taken in the constructor, since SongUnchanged_ compares with
  // the edit model's.
  if (editController_ != nullptr) songNumber_ = editController_->GetEditModel().GetSongNumber();
  RememberOpenedPickers_();
}

// --- Requests ---

void EditToolController::ReportEditFailure_(const std::string& message) { ReportError_(message, kEditFailed); }

// Without an edit controller there is no song to compare, so this passes; the edit call that
// follows then returns false.
bool EditToolController::SongUnchanged_() {
  if (editController_ == nullptr || editController_->GetEditModel().GetSongNumber() == songNumber_) return true;
  ReportEditFailure_("The song changed while the window was open; nothing was changed.");
  return false;
}

bool EditToolController::RequestTicks_(uint32_t& start, uint32_t& end, bool span, double inShift) {
  try {
    std::optional<uint32_t> in = PickedTick_(true);
    // A beat at 1920 with a shift of 2.9 gives 1922. The value is clamped before the cast because
    // converting an out-of-range double to an unsigned integer is undefined.
    if (in && inShift != 0.0) {
      // The shifted tick, truncated, within the ticks a song can have.
      const double shifted = std::trunc(static_cast<double>(*in) + inShift);
      in = static_cast<uint32_t>(std::clamp(shifted, 0.0, static_cast<double>(UINT32_MAX)));
    }
    std::optional<uint32_t> out = span ? PickedTick_(false) : in;
    if (currentEvent_) {
      // If an event starts at 1937 and the pickers show the beat at 1920, an untouched pair sends
      // 1937 instead of snapping the event to the beat. This also supplies a tick when the pickers
      // could not be resolved.
      if (PickersUnchanged_(true) && inShift == openedInShift_) in = currentEvent_->start();
      if (span && PickersUnchanged_(false)) out = currentEvent_->end();
      // Repeated because the line above may have replaced the in tick after out was copied from
      // it.
      if (!span) out = in;
    }
    if (!in || !out) {
      ReportEditFailure_("The chosen bar is not in this song.");
      return false;
    }
    start = std::max(*in, player_->GetCurrentStartTickIndex());
    // A point event's end follows the raised start: a pick at 0 with the song's first tick at 960
    // gives 960 for both.
    end = span ? *out : start;
    return true;
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
    return false;
  }
}

bool EditToolController::CreateEvent_(const std::function<cmn::RiduEvent(uint32_t, uint32_t, std::string)>& build,
                                      bool span, double inShift) {
  // Checked first, because the picker rows describe the song the tool was opened for and their
  // ticks would mean other places in another song.
  if (!SongUnchanged_()) return false;
  uint32_t start = 0;
  uint32_t end = 0;
  if (!RequestTicks_(start, end, span, inShift)) return false;
  QObject* window = GetQmlObject();
  const std::string id = window != nullptr ? window->property("eventId").toString().toStdString() : std::string();
  return AddEvent(build(start, end, id));
}

bool EditToolController::ChangeEvent_(const std::function<bool(cmn::RiduEvent*)>& valueChange, bool span,
                                      double inShift) {
  if (!currentEvent_ || !SongUnchanged_()) return false;
  uint32_t start = 0;
  uint32_t end = 0;
  if (!RequestTicks_(start, end, span, inShift)) return false;
  cmn::RiduEvent* event = &*currentEvent_;
  // The copy still carries its old times during this call, which the editor needs to find the
  // event. If the call is refused, the copy stays as it was and a later attempt can still match.
  if (!EditEventStartEndValues(event, start, end)) return false;
  // The editor finds the event by id and times: the value call names the moved event.
  event->set_start(start);
  event->set_end(end);
  // An empty valueChange counts as success. The signal below is sent even if the value was
  // refused, because the new times have already been accepted.
  const bool valueDone = !valueChange || valueChange(event);
  emit valuesUpdated();
  return valueDone;
}

// --- Calls into the edit controller ---

template <typename Call>
bool EditToolController::CallEditController_(const char* failurePrefix, Call call) {
  // Every edit call passes through here, so a null controller and a std::exception both end as
  // false. A refusal by the controller is returned unchanged.
  if (editController_ == nullptr) return false;
  try {
    return call(*editController_);
  } catch (const std::exception& e) {
    qDebug() << failurePrefix << e.what();
    return false;
  }
}

// The lambda may capture by reference because CallEditController_ runs it before returning.
bool EditToolController::AddEvent(const cmn::RiduEvent& event) {
  return CallEditController_("Error adding event:", [&](EditController& edit) { return edit.onRiduMakeEvent(event); });
}

// The event identifies what to change and the new times travel separately, so this method does not
// write them into the event itself; ChangeEvent_ does so after success.
bool EditToolController::EditEventStartEndValues(cmn::RiduEvent* event, uint32_t start, uint32_t end) {
  if (event == nullptr) return false;
  return CallEditController_("Error editing event:", [&](EditController& edit) {
    return edit.onRiduEditEventStartEndValues(*event, start, end);
  });
}

bool EditToolController::EditEventStringValue(cmn::RiduEvent* event, std::string value) {
  if (event == nullptr) return false;
  return CallEditController_("Error editing event:", [&](EditController& edit) {
    return edit.onRiduEditEventStringValues(*event, value);
  });
}

// Within ChangeEvent_ this is called through valueChange, when the event already carries its new
// times.
bool EditToolController::EditEventIntValue(cmn::RiduEvent* event, int value) {
  if (event == nullptr) return false;
  return CallEditController_("Error editing event:",
                             [&](EditController& edit) { return edit.onRiduEditEventIntValues(*event, value); });
}

bool EditToolController::EditEventFloatValue(cmn::RiduEvent* event, float value) {
  if (event == nullptr) return false;
  return CallEditController_("Error editing event:",
                             [&](EditController& edit) { return edit.onRiduEditEventFloatValues(*event, value); });
}

// The record is passed on whole, not field by field.
bool EditToolController::EditEventSFXPropertyValues(cmn::RiduEvent* event, CL::SfxProperties properties) {
  if (event == nullptr) return false;
  return CallEditController_("Error editing event: ", [&](EditController& edit) {
    return edit.EditEventSFXPropertyValues(*event, properties);
  });
}

// As in the other edit calls, a caught exception goes only to the debug log; the caller learns of
// it through the false result.
bool EditToolController::EditEventOscPropertyValues(cmn::RiduEvent* event, CL::OscProperties properties) {
  if (event == nullptr) return false;
  return CallEditController_("Error editing event: ", [&](EditController& edit) {
    return edit.EditEventOscPropertyValues(*event, properties);
  });
}

}  // namespace ridu::qt

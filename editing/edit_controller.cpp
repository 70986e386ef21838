/*
 * Passes edits from the tools, the edit bar and the panel on to the changelog editor and brings
 * the views back in step. An add, undo, redo or delete drops the timeline's regions, changes the
 * changelog and goes through RefreshAfterEdit_, while the move and value slots call the editor and
 * leave the refresh out. The edit model holds the selection: the list callbacks set it there, and
 * the model's own notice comes back here to align the marker row and the buttons. Editor
 * exceptions are caught in the slots and become error messages.
 */
#include "editing/edit_controller.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <iostream>

#include "editing/edit_model.h"
#include "editing/event_list_controller.h"
#include "editing/marker_list_controller.h"
#include "editing/song_list_controller.h"
#include "editing/timeline_controller.h"
#include "editing/timeline_edit_controller.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/codes.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace ridu::qt {

namespace {

const char* const kEditFailed = "Edit Failed";

// Gives null for a null object, for a property that does not exist and for a value that is not a
// QQuickItem.
QQuickItem* ItemProperty(QObject* object, const char* name) {
  return object == nullptr ? nullptr : qobject_cast<QQuickItem*>(object->property(name).value<QObject*>());
}

}  // namespace

EditController::EditController(QQmlEngine* engine, std::shared_ptr<ridu::ShowManager> showManager,
                               std::shared_ptr<EditModel> editModel, std::shared_ptr<Interface> player,
                               QQuickItem* editPanelItem, TimelineController& timeline, Permissions& permissions,
                               bool showSoundEffectEvents, bool enableOsc)
    : QmlController(editPanelItem, engine),
      permissions_(permissions),
      showManager_(std::move(showManager)),
      player_(std::move(player)),
      editModel_(std::move(editModel)),
      timeline_(timeline),
      enableOsc_(enableOsc) {
  RegisterEditingMetaTypes();
  QObject* panel = GetQmlObject();
  // Checked before any callback is registered, because a throwing constructor does not run the
  // destructor, which is where the callbacks are removed.
  if (panel == nullptr) throw std::invalid_argument("The edit panel is missing.");
  markerList_ = std::make_unique<MarkerListController>(ItemProperty(panel, "markerListControl"), editModel_.get());
  eventList_ = std::make_unique<EventListController>(ItemProperty(panel, "eventListControl"), editModel_.get(),
                                                     showSoundEffectEvents);
  songList_ = std::make_unique<SongListController>(ItemProperty(panel, "songListControl"), player_.get());
  editBar_ = std::make_unique<TimelineEditController>(editModel_.get(), ItemProperty(panel, "editBarControl"), engine,
                                                      permissions_.admin);

  // A timeline item was clicked (registered although nothing publishes it today).
  notify::callbackDispatcher.AddCallback(this, notify::names::riduEventWidgetSelected, [this](void* data) {
    {
      // The inner scope gives the lock back before the notice below goes out, so its listeners do
      // not run under this guard.
      std::lock_guard guard(lock_);
      editModel_->SetSelectedEvent(static_cast<const cmn::RiduEvent*>(data));
    }
    notify::callbackDispatcher.Notify(notify::names::editControllerShowEditor, nullptr);
  });
  notify::callbackDispatcher.AddCallback(this, notify::names::editModelUpdatedSelectedRiduEvent, [this](void*) {
    timeline_.PauseFollow_(250);
    OnUpdatedSelectedRiduEvent_();
  });
  notify::callbackDispatcher.AddCallback(this, notify::names::EVT_CHANGE_LOG_PANEL_SELECTED, [this](void* data) {
    if (!permissions_.admin || data == nullptr) return;
    const int index = *static_cast<const int*>(data);
    std::lock_guard guard(lock_);
    const auto& events = editModel_->GetPanelEvents();
    // With three events, 0 to 2 select, while -1 and 3 are ignored, so a row number that no longer
    // fits the list cannot index past its end.
    if (index >= 0 && static_cast<size_t>(index) < events.size()) editModel_->SetSelectedEvent(events[index].get());
  });
  notify::callbackDispatcher.AddCallback(this, notify::names::EVT_MARKER_PANEL_SELECTED, [this](void* data) {
    if (!permissions_.admin || data == nullptr) return;
    const int position = *static_cast<const int*>(data);
    std::lock_guard guard(lock_);
    const auto& markers = editModel_->GetMarkerList();
    if (position >= 0 && static_cast<size_t>(position) < markers.size()) {
      editModel_->SetSelectedEvent(markers[static_cast<size_t>(position)]);
    }
  });

  connect(editBar_.get(), &TimelineEditController::DeleteRequested, this, &EditController::DeleteRequested);
  connect(editBar_.get(), &TimelineEditController::UndoRequested, this, &EditController::UndoRequested);
  connect(editBar_.get(), &TimelineEditController::RedoRequested, this, &EditController::RedoRequested);
  connect(editBar_.get(), &TimelineEditController::UndoRedoStateUpdated, this, &EditController::UpdateUndoRedoState);
  connect(this, &EditController::AdminPermissionSet, editBar_.get(), &TimelineEditController::OnAdminPermissionSet);
  // The panel's signals are declared in QML and have no C++ member pointer, hence the string form.
  // Qt matches names and argument lists at run time, so renaming a slot here or a signal there
  // still compiles and then fails to connect with only a warning.
  connect(panel, SIGNAL(markerSelected(int)), this, SLOT(OnMarkerSelected_(int)));
  connect(panel, SIGNAL(editSelectedMarkerItem()), this, SLOT(onRiduEditSelectedEvent()));
  connect(panel, SIGNAL(editSelectedEventItem()), this, SLOT(onRiduEditSelectedEvent()));
  connect(songList_.get(), &SongListController::AttaccaStateChanged, this, &EditController::AttaccaStateChanged);
  connect(editBar_.get(), &TimelineEditController::EditButtonSignal, this, &EditController::EditButtonSignal);
  connect(eventList_.get(), &EventListController::CurrentItemChangedSignal, this, &EditController::EventItemChangedSignal);
  connect(eventList_.get(), &EventListController::EditSelectedItem, this, &EditController::onRiduEditSelectedEvent);
  connect(markerList_.get(), &MarkerListController::CurrentItemChangedSignal, this,
          &EditController::MarkerItemChangedSignal);
  // Refusals of the song list (a failed load) reach the same dialogs as this controller's.
  connect(songList_.get(), &QmlController::error, this, &QmlController::error);
}

EditController::~EditController() {
  // Callbacks go first: they capture this and use the child controllers, which are about to be
  // destroyed.
  notify::callbackDispatcher.RemoveCallbacksForTarget(this);
  if (QObject* panel = GetQmlObject()) disconnect(panel, nullptr, this, nullptr);
  editBar_.reset();
  eventList_.reset();
  markerList_.reset();
  songList_.reset();
}

// Throws when there is no editor, so a slot that calls this inside its try block reports that case
// just like a refused edit.
CL::Editor& EditController::Editor_() {
  CL::Editor* editor = showManager_->GetEditor();
  if (editor == nullptr) throw std::logic_error("The show has no changelog editor.");
  return *editor;
}

// The result tells only whether the editor took the event: a refresh that fails afterwards is
// reported, yet the method still returns true.
bool EditController::onRiduMakeEvent(cmn::RiduEvent event) {
  timeline_.PauseFollow_(250);
  bool made = true;
  try {
    timeline_.DeleteAllRegions_();
    Editor_().AddEvent(event);
  } catch (const std::exception& e) {
    made = false;
    emit error(std::string("The edit could not be made on this song. ") + e.what(), kEditFailed);
  }
  // Runs even after a refusal, since the regions were deleted before AddEvent and have to be built
  // again. The empty list lets RefreshAfterEdit_ work out the codes itself.
  try {
    RefreshAfterEdit_({});
  } catch (const std::exception& e) {
    ReportError_(std::string("The views could not be refreshed: ") + e.what(), kEditFailed);
  }
  return made;
}

// The editor call is the only work done here: unlike onRiduMakeEvent, a successful move does not
// lead into RefreshAfterEdit_, so that step is left to the caller.
bool EditController::onRiduMoveEvent(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue, bool adjustLeft,
                                     bool adjustRight) {
  try {
    Editor_().EditEventStartEndValues(event, startValue, endValue, adjustLeft, adjustRight);
    return true;
  } catch (const std::exception& e) {
    emit error(std::string("The edit could not be completed because: ") + e.what(), kEditFailed);
    return false;
  }
}

bool EditController::onRiduMoveEvent(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue, bool adjustLeft) {
  return onRiduMoveEvent(std::move(event), startValue, endValue, adjustLeft, false);
}

bool EditController::onRiduMoveEvent(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue) {
  return onRiduMoveEvent(std::move(event), startValue, endValue, false, false);
}

// Same editor call as a move with both adjust flags false; what differs is the message shown on
// refusal.
bool EditController::onRiduEditEventStartEndValues(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue) {
  try {
    Editor_().EditEventStartEndValues(event, startValue, endValue, false, false);
    return true;
  } catch (const std::exception& e) {
    emit error(std::string("A change to the start or end time could not be completed: ") + e.what(), kEditFailed);
    return false;
  }
}

// Runs one editor call under shared error handling. Editor_() is evaluated inside the try, so a
// missing editor is reported too, and the change is then not run.
template <typename Change>
bool EditController::ApplyValueChange_(Change change) {
  try {
    change(Editor_());
    return true;
  } catch (const std::exception& e) {
    emit error(std::string("The edit could not be completed because: ") + e.what(), kEditFailed);
    return false;
  }
}

bool EditController::onRiduEditEventStringValues(cmn::RiduEvent event, std::string value) {
  return ApplyValueChange_([&](CL::Editor& editor) { editor.EditEventStringValue(event, value); });
}

bool EditController::onRiduEditEventIntValues(cmn::RiduEvent event, int value) {
  return ApplyValueChange_([&](CL::Editor& editor) { editor.EditEventIntValue(event, value); });
}

bool EditController::onRiduEditEventFloatValues(cmn::RiduEvent event, float value) {
  // Widening keeps the float's rounding: 0.1f reaches the editor as about 0.1000000015, not as the
  // double 0.1.
  return ApplyValueChange_([&](CL::Editor& editor) { editor.EditEventFloatValue(event, static_cast<double>(value)); });
}

bool EditController::EditEventSFXPropertyValues(cmn::RiduEvent event, CL::SfxProperties properties) {
  return ApplyValueChange_([&](CL::Editor& editor) { editor.EditEventSFXPropertyValues(event, properties); });
}

bool EditController::EditEventOscPropertyValues(cmn::RiduEvent event, CL::OscProperties properties) {
  return ApplyValueChange_([&](CL::Editor& editor) { editor.EditEventOscPropertyValues(event, properties); });
}

// Goes through the event list instead of the edit model; the model learns of the choice from the
// row's bus notice.
void EditController::onRiduEditSelectedExternally(cmn::RiduEvent event) {
  try {
    eventList_->SelectEvent(event);
  } catch (const std::exception& e) {
    ReportError_(e.what(), kEditFailed);
  }
}

void EditController::onRiduMarkerSelectedExternally(cmn::RiduEvent event) {
  try {
    markerList_->SelectMarker(event);
  } catch (const std::exception& e) {
    ReportError_(e.what(), kEditFailed);
  }
}

void EditController::UndoRequested() { UndoOrRedo_(true); }

void EditController::RedoRequested() { UndoOrRedo_(false); }

void EditController::UndoOrRedo_(bool undo) {
  timeline_.PauseFollow_(100);
  try {
    CL::Editor& editor = Editor_();
    // Leaves before the regions are deleted, because without a step to take no refresh would
    // follow to rebuild them.
    if (undo ? !editor.CanUndo() : !editor.CanRedo()) return;
    timeline_.DeleteAllRegions_();
    const std::list<CL::HistoryItem> history = undo ? editor.Undo() : editor.Redo();
    // The codes come from the steps just undone or redone, so the refresh is limited to the kinds
    // of event they touched. Should the list be empty, RefreshAfterEdit_ falls back to asking the
    // editor.
    std::vector<int> codes = CL::GetAffectedCodes(history);
    editModel_->ClearSelection();
    RefreshAfterEdit_(std::move(codes));
  } catch (const std::exception& e) {
    ReportError_(std::string(undo ? "The undo failed: " : "The redo failed: ") + e.what(), kEditFailed);
  }
}

void EditController::DeleteRequested() {
  timeline_.PauseFollow_(250);
  if (editModel_->GetSelectedEvent() == nullptr) return;
  try {
    timeline_.DeleteAllRegions_();
    editModel_->DeleteSelectedEvent();
  } catch (const std::exception& e) {
    ReportError_(std::string("The event could not be deleted: ") + e.what(), kEditFailed);
  }
  // Needed whatever the delete did: the regions are gone by now, also when the model quietly
  // declines an OSC event or the editor throws.
  try {
    RefreshAfterEdit_({});
  } catch (const std::exception& e) {
    ReportError_(std::string("The views could not be refreshed: ") + e.what(), kEditFailed);
  }
}

void EditController::RefreshAfterEdit_(std::vector<int> codes) {
  editModel_->ClearSelection();
  if (codes.empty()) {
    try {
      codes = Editor_().GetEditedCodes();
    } catch (const CL::EditorHistoryNoActionError&) {
      // With no history there is no last step to narrow the work down, so each code of the name
      // table is listed instead.
      for (const auto& entry : codes::editNameByRiduEventCode) codes.push_back(entry.first);
    }
  }
  // Has to come before the rebuild: LoadBarsBeats takes its bars from the player, which needs the
  // edited changelog by then.
  ReloadChangeLog_();
  bool events = false;
  bool bars = false;
  bool markers = false;
  // Reduces the codes to three flags. A list of just 69 rebuilds the marker list but not the event
  // list, 76 sets both bars and events, and 69 with 76 sets all three.
  for (int code : codes) {
    events = events || code != codes::kMarker;
    bars = bars || code == codes::kClick;
    markers = markers || code == codes::kMarker;
  }
  {
    std::lock_guard guard(lock_);
    if (bars) editModel_->LoadBarsBeats();
    if (events) eventList_->Refresh();
    if (markers) markerList_->Refresh();
    timeline_.Refresh();
  }
  editBar_->RefreshButtons();
}

void EditController::ReloadChangeLog_() {
  // Goes first so that a load that throws leaves both flags as they were.
  player_->LoadNewChangeLog();
  editModel_->SetNeedsSave(true);
  editModel_->SetNeedsUpload(true);
}

void EditController::SetSong(const std::string& songNumber) {
  std::lock_guard guard(lock_);
  // The order matters: the selection goes while the old song's lists are still in place, the song
  // number is set before LoadBarsBeats reads it, and the log is selected before the lists refresh.
  editModel_->ClearSelection();
  editModel_->SetSongNumber(songNumber);
  showManager_->SelectSongLogForEditing(songNumber);
  editModel_->LoadBarsBeats();
  markerList_->Refresh();
  eventList_->Refresh();
  songList_->SelectSong(songNumber);
  editBar_->RefreshButtons();
  UpdateLogVersionText_();
}

void EditController::UpdatePassedMarker(uint32_t tick) { markerList_->SetPassedIndex(markerList_->PassedIndex(tick)); }

void EditController::OnChangeLogChanged() { editBar_->MarkChangeLogChanged(); }

void EditController::OnChangeLogSaved() {
  editBar_->MarkChangeLogSaved();
  UpdateLogVersionText_();
}

void EditController::OnChangeLogSavedAndUploaded() {
  editBar_->MarkChangeLogSavedAndUploaded();
  UpdateLogVersionText_();
}

void EditController::SetBusyText(const QString& text) {
  if (QObject* bar = editBar_->GetQmlObject()) bar->setProperty("busyText", text);
}

void EditController::UpdateLogVersionText_() {
  if (QObject* panel = GetQmlObject()) {
    panel->setProperty("logVersionText", QString::fromStdString("Log v" + player_->GetLogVersion()));
  }
}

void EditController::ClearEventListSelection() { eventList_->ClearSelection(); }

void EditController::ClearMarkerListSelection() { markerList_->ClearSelection(); }

void EditController::ForgetChangeLog_() {
  std::lock_guard guard(lock_);
  timeline_.DeleteAllRegions_();
  editModel_->ClearSelection();
  editModel_->GetMarkers();  // leaves no pointer to the old changelog's markers once the new one is read
}

void EditController::TriggerAttaccaUpdate() {
  try {
    songList_->RefreshAttaccaStates();
  } catch (const std::exception& e) {
    ReportError_(e.what(), kEditFailed);
  }
}

void EditController::OnMarkerSelected_(int index) {
  try {
    const auto& markers = editModel_->GetMarkerList();
    // A row of the panel is not a marker position, so the list's model translates it; a row that
    // gives no valid position is ignored without a seek.
    const int position = markerList_->Model()->MarkerPositionOfRow(index);
    if (position < 0 || static_cast<size_t>(position) >= markers.size()) return;
    const cmn::RiduEvent* marker = markers[static_cast<size_t>(position)];
    const uint32_t tick = marker->abs_time();
    player_->Seek(tick);
    // Seeking is always allowed; selecting is editing.
    if (permissions_.admin) {
      std::lock_guard guard(lock_);
      editModel_->SetSelectedEvent(marker);
    }
    // The struct lives on this stack frame: listeners must copy what they need during Notify and
    // not keep the pointer.
    notify::MarkerListSelection selection{tick, player_->GetIsPlaying()};
    notify::callbackDispatcher.Notify(notify::names::editControllerMarkerListSelected, &selection);
  } catch (const std::exception& e) {
    ReportError_(e.what(), kEditFailed);
  }
}

void EditController::OnUpdatedSelectedRiduEvent_() {
  const cmn::RiduEvent* selected = editModel_->GetSelectedEvent();
  // Only a marker moves the marker list's row; for other events and for no selection it stays
  // where it is. The row change may come back over the bus with the same marker, and
  // SetSelectedEvent ends that loop by returning when the pointer is unchanged.
  if (selected != nullptr && selected->code() == codes::kMarker) {
    const auto position = editModel_->MarkerPosition(selected);
    markerList_->SelectMarkerPosition(position ? static_cast<int>(*position) : -1);
  }
  editBar_->RefreshEditDeleteButtons();
}

// With nothing selected the signal carries null, which receivers have to expect.
void EditController::onRiduEditSelectedEvent() {
  // The tools take a mutable event by their connected signature; none of them changes it through this pointer.
  emit EditButtonSignal(const_cast<cmn::RiduEvent*>(editModel_->GetSelectedEvent()));
}

}  // namespace ridu::qt

#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "editing/info_items.h"
#include "permissions.h"
#include "qml_controller.h"
#include "ridu_core/cl_records.h"
#include "ridu_core/qt_metatypes.h"
#include "ridu_core/ridu_event.h"

class Interface;
class QQmlEngine;
class QQuickItem;

namespace CL {
class Editor;
}

namespace ridu {
class ShowManager;
}

namespace ridu::qt {

class EditModel;
class EventListController;
class MarkerListController;
class SongListController;
class TimelineController;
class TimelineEditController;

// The hub of editing: drives the edit panel (EditPanel.qml: playlist, marker list, event list, edit bar, the
// changelog version label), hands every change of an edit tool to the changelog editor, refreshes exactly the
// views a change touched, keeps the selection in step between the timeline and the two lists, and turns
// refusals into "Edit Failed" (signal error).
//
// Editor calls do not pause: playback goes on through every change, undo, redo and delete, and takes the new
// edits up from where it is heard (Interface::LoadNewChangeLog). The change slots return false when the editor
// refused (already reported).
//
// Selection: list rows reach the edit model through the bus (EVT_CHANGE_LOG_PANEL_SELECTED with the panel-event
// index, EVT_MARKER_PANEL_SELECTED with the marker's position in the edit model), only while the user may edit
// (permissions.admin, read live). The selection path re-enters on the same thread (timeline marker -> marker row
// -> bus -> here), so the lock is recursive.
//
// GUI thread only. Wraps the edit panel item (never deletes it). The timeline controller and the permissions
// are referenced and must outlive this controller (the main window releases this one first).
class EditController : public QmlController {
  Q_OBJECT
  Q_PROPERTY(bool enableOsc READ GetEnableOsc CONSTANT)

 public:
  EditController(QQmlEngine* engine, std::shared_ptr<ridu::ShowManager> showManager,
                 std::shared_ptr<EditModel> editModel, std::shared_ptr<Interface> player, QQuickItem* editPanelItem,
                 TimelineController& timeline, Permissions& permissions, bool showSoundEffectEvents = true,
                 bool enableOsc = true);
  ~EditController() override;

  // After a change: clears the selection, works out the codes when none are given (the editor's last step;
  // everything when there is no history), reloads the player's changelog (needsSave/needsUpload true), then
  // rebuilds the bars (code 76), the event list (any code but 69), the marker list (69) and always the
  // timeline, then the edit bar's buttons.
  void RefreshAfterEdit_(std::vector<int> codes);
  // The player plays on from the edited changelog; needsSave and needsUpload become true (each published).
  void ReloadChangeLog_();
  void SetSong(const std::string& songNumber);
  void UpdatePassedMarker(uint32_t tick);
  void OnChangeLogChanged();
  void OnChangeLogSaved();
  void OnChangeLogSavedAndUploaded();
  // The edit bar's note of a changelog operation that waits for the web service; empty: none runs.
  void SetBusyText(const QString& text);
  // "Log v" + the loaded changelog's version.
  void UpdateLogVersionText_();
  void ClearEventListSelection();
  void ClearMarkerListSelection();
  // Before the editor's changelog is replaced: every pointer into it goes (timeline items, the selection,
  // the marker pointers). The caller follows the load with SetSong(current song).
  void ForgetChangeLog_();

  bool GetEnableOsc() const { return enableOsc_; }
  EditModel& GetEditModel() const { return *editModel_; }
  TimelineEditController* GetEditBar() const { return editBar_.get(); }
  SongListController* GetSongList() const { return songList_.get(); }
  MarkerListController* GetMarkerList() const { return markerList_.get(); }
  EventListController* GetEventList() const { return eventList_.get(); }

 signals:
  void AttaccaStateChanged(std::string songNum, UInt8 status);
  void EditButtonSignal(cmn::RiduEvent* riduEvent);
  void EventItemChangedSignal(EventInfoItem item);
  void MarkerItemChangedSignal(MarkerInfoItem item);
  void UpdateUndoRedoState(bool canUndo, bool canRedo, bool canSave, bool canShare);
  void AdminPermissionSet(bool admin);

 public slots:
  bool onRiduMakeEvent(cmn::RiduEvent event);
  bool onRiduMoveEvent(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue, bool adjustLeft, bool adjustRight);
  bool onRiduMoveEvent(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue, bool adjustLeft);
  bool onRiduMoveEvent(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue);
  bool onRiduEditEventStartEndValues(cmn::RiduEvent event, UInt32 startValue, UInt32 endValue);
  bool onRiduEditEventStringValues(cmn::RiduEvent event, std::string value);
  bool onRiduEditEventIntValues(cmn::RiduEvent event, int value);
  bool onRiduEditEventFloatValues(cmn::RiduEvent event, float value);
  bool EditEventSFXPropertyValues(cmn::RiduEvent event, CL::SfxProperties properties);
  bool EditEventOscPropertyValues(cmn::RiduEvent event, CL::OscProperties properties);
  void onRiduEditSelectedExternally(cmn::RiduEvent event);
  void onRiduMarkerSelectedExternally(cmn::RiduEvent event);
  void UndoRequested();
  void RedoRequested();
  void DeleteRequested();
  void TriggerAttaccaUpdate();
  void OnMarkerSelected_(int index);
  void OnUpdatedSelectedRiduEvent_();
  void onRiduEditSelectedEvent();

 private:
  template <typename Change>
  bool ApplyValueChange_(Change change);
  void UndoOrRedo_(bool undo);
  CL::Editor& Editor_();

  std::recursive_mutex lock_;
  Permissions& permissions_;
  std::shared_ptr<ridu::ShowManager> showManager_;
  std::shared_ptr<Interface> player_;
  std::shared_ptr<EditModel> editModel_;
  std::unique_ptr<SongListController> songList_;
  std::unique_ptr<MarkerListController> markerList_;
  std::unique_ptr<EventListController> eventList_;
  std::unique_ptr<TimelineEditController> editBar_;
  TimelineController& timeline_;
  bool enableOsc_ = true;
};

}  // namespace ridu::qt

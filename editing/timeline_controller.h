#pragma once

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editing/info_items.h"
#include "qml_controller.h"
#include "ridu_core/ridu_event.h"

class Interface;
class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QTimer;

namespace ridu {
class ShowManager;
}

namespace ridu::qt {

class BarsBeatsViewController;
class EditModel;
class RiduEventController;
class TimeLineMarkerController;

// Drives the timeline (TimeLine.qml) of the song being edited: one item per changelog event of the song in its
// row (regions, caesuras, markers, sound-effect and OSC glyphs), the song's key, tempo and meter markers, the bar
// ruler, and the playhead, which the view follows during playback. Relays selection, double click and drag of
// items (EditSelectedSignal, EditDoubleClickedSignal, EditDraggedSignal, in ticks) and clicks on the timeline
// (a seek to the nearest bar or beat, and timelineClicked()).
//
// Positions: ticks; the QML side works in unscaled pixels of 25 ticks, drawn at × viewScale.
//
// The follow link (SetViewStart_ -> QML setViewStart) is cut for a while around edits (PauseFollow_) so that
// the view does not jump to the playhead; choosing a list row and zooming set the view start directly.
//
// GUI thread only. Wraps the TimeLine item (never deletes it). Item controllers are owned and deleted later
// (one may be inside its own signal when the timeline is rebuilt); event pointers in them point into the
// changelog editor's song log, so DeleteAllRegions_ must run before the editor changes the log.
class TimelineController : public QmlController {
  Q_OBJECT

 public:
  // editable: items may be dragged (the user's edit permission); enableOsc: OSC glyphs are active;
  // showAudioFade: the bar ruler shows the audio fade after the song's end.
  TimelineController(QQmlEngine* engine, QQuickItem* timelineItem, std::shared_ptr<Interface> player,
                     std::shared_ptr<ridu::ShowManager> showManager, std::shared_ptr<EditModel> editModel,
                     bool showAudioFade, bool editable, bool enableOsc);
  ~TimelineController() override;

  // On every song load: scale 1.0, view at the start, the song's log and bars selected, width set, rebuilt.
  void SetSong(const std::string& songNumber);
  // Rebuilds every item of the current song (after each edit, undo and redo).
  void Refresh();
  // Deletes every event item (later; they vanish now). Run before the editor changes the song log.
  void DeleteAllRegions_();
  // Cuts the follow link for ms milliseconds; a pause already running is not extended.
  void PauseFollow_(int ms);
  bool IsFollowing() const { return static_cast<bool>(followLink_); }
  void SetPlayheadPosition(int tick);
  void SelectEventItem(const EventInfoItem& item);
  void SelectMarkerItem(const MarkerInfoItem& item);
  void SetViewScale(double scale);
  double GetViewScale() const { return viewScale_; }
  // Content width: ticks / 25 + 200 unscaled pixels.
  void SetBaseWidth(int ticks);
  int GetViewStartTick() const;
  int GetViewEndTick() const;
  // Items take the flag now and on every rebuild.
  void SetEditable(bool editable);
  bool IsEditable() const { return editable_; }

  // For tests and benchmarks: the live item controllers of all seven lists, and the bar ruler.
  std::vector<RiduEventController*> AllItems() const;
  BarsBeatsViewController* BarsView() const { return barsView_.get(); }

 signals:
  void SetViewStart_(int val);
  void EditSelectedSignal(const cmn::RiduEvent* event);
  void EditDoubleClickedSignal();
  void EditDraggedSignal(const cmn::RiduEvent* event, int start, int end, bool adjustLeft, bool adjustRight);
  void timelineClicked();

 public slots:
  void ViewScaleChanged_(double val, bool initializing);
  void TimelineClicked_(int x);
  void onEditRegionSelected(const cmn::RiduEvent* event);
  void onEditRegionDoubleClicked();
  void onEditRegionDragged(const cmn::RiduEvent* event, int start, int end, bool adjustLeft, bool adjustRight);

 private:
  void Connect_();
  void Refresh_(bool initializing);
  void ConnectFollow_();
  void SetViewStartDirect_(int unscaledPixels);
  void DecideMarkerLabels_();
  QQmlComponent* Component_(const char* file);
  QQuickItem* Row_(const char* name) const;

  std::shared_ptr<Interface> player_;
  std::shared_ptr<ridu::ShowManager> showManager_;
  std::shared_ptr<EditModel> editModel_;
  QPointer<QQuickItem> barsRegion_, keyMarkersBar_, tempoMarkersBar_, meterMarkersBar_, markersBar_, editsBar_,
      sfxBar_, ambientSfxBar_, effectBar_;
  QPointer<QObject> playhead_;
  double viewScale_ = 1.0;
  bool editable_ = false;
  bool enableOsc_ = false;
  bool showAudioFade_ = false;
  std::vector<RiduEventController*> regions_, caesuras_, glyphs_;
  std::vector<TimeLineMarkerController*> markers_, keyMarkers_, tempoMarkers_, meterMarkers_;
  std::unique_ptr<BarsBeatsViewController> barsView_;
  QMetaObject::Connection followLink_;
  QPointer<QTimer> pauseTimer_;
  std::map<std::string, QQmlComponent*> components_;
};

}  // namespace ridu::qt

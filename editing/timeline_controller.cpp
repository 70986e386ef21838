/*
 * Builds the edited song's timeline items from the player's song log and timeline, and turns
 * clicks, selections and drags on them into seeks and signals. SetSong() resets the view, chooses
 * the song and sets the width, then ends in Refresh_(), which throws away the old item controllers
 * and creates new ones. Refresh_() finishes through ViewScaleChanged_(), the slot that QML zooming
 * also calls, so new and existing items get their scale the same way. viewScale_ is the shared
 * state that outlives a rebuild. View movement takes two paths: the follow link, which can be
 * paused, and SetViewStartDirect_(), which cannot.
 */
#include "editing/timeline_controller.h"

#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "editing/bars_beats_view_controller.h"
#include "editing/edit_model.h"
#include "editing/ridu_event_controller.h"
#include "editing/timeline_geometry.h"
#include "ridu_core/cl_song_log.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_core/tl_timeline.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace ridu::qt {

namespace {

// Component_() appends a bare file name, so the trailing slash has to stay.
const char* const kQmlFolder = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/";
constexpr double kTicks = timeline::kTicksPerPixel;

// The fraction is cut off: 110 ticks / 25 = 4.4 gives pixel 4, and converting that back yields 100
// ticks.
int ToPixels(uint32_t ticks) { return static_cast<int>(ticks / kTicks); }

// Ticks from unscaled pixels, signed: a drag into the padding before the song is negative, and whoever takes
// the ticks clamps them into the song.
int ToTicks(int pixels) {
  // The product is taken in 64 bits because it can leave the int range: 100000000 pixels make
  // 2500000000 ticks, which the clamp turns into INT32_MAX.
  const int64_t ticks = static_cast<int64_t>(pixels) * static_cast<int64_t>(kTicks);
  return static_cast<int>(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
}

// Disconnecting comes first because deleteLater() keeps the object alive until the event loop
// runs, and until then its signals would still reach this controller. Clearing the list takes the
// items out of AllItems() at once.
void DeleteLater(std::vector<RiduEventController*>& list) {
  for (RiduEventController* item : list) {
    item->disconnect();
    item->deleteLater();
  }
  list.clear();
}

// Serves the marker lists, whose elements are TimeLineMarkerController; for lists of
// RiduEventController the plain overload above is the better match.
template <typename T>
void DeleteLater(std::vector<T*>& list) {
  for (T* item : list) {
    item->disconnect();
    item->deleteLater();
  }
  list.clear();
}

}  // namespace

TimelineController::TimelineController(QQmlEngine* engine, QQuickItem* timelineItem, std::shared_ptr<Interface> player,
                                       std::shared_ptr<ridu::ShowManager> showManager,
                                       std::shared_ptr<EditModel> editModel, bool showAudioFade, bool editable,
                                       bool enableOsc)
    : QmlController(timelineItem, engine),
      player_(std::move(player)),
      showManager_(std::move(showManager)),
      editModel_(std::move(editModel)),
      editable_(editable),
      enableOsc_(enableOsc),
      showAudioFade_(showAudioFade) {
  Connect_();
}

TimelineController::~TimelineController() {
  // The marker-list callback captures this, so it must be gone before the members it uses are.
  notify::callbackDispatcher.RemoveCallbacksForTarget(this);
  if (QObject* item = GetQmlObject()) disconnect(item, nullptr, this, nullptr);
  DeleteAllRegions_();
  barsView_.reset();
}

void TimelineController::Connect_() {
  QObject* item = GetQmlObject();
  if (item == nullptr) return;
  // String-based connections are matched at run time: a signal renamed or given other parameter
  // types in the QML still compiles here, but the connection fails with only a warning.
  connect(item, SIGNAL(timelineScaleChanged(double, bool)), this, SLOT(ViewScaleChanged_(double, bool)));
  connect(item, SIGNAL(timelineClicked(int)), this, SLOT(TimelineClicked_(int)));
  ConnectFollow_();
  barsRegion_ = Row_("barsRegion");
  keyMarkersBar_ = Row_("keyMarkersBar");
  tempoMarkersBar_ = Row_("tempoMarkersBar");
  meterMarkersBar_ = Row_("meterMarkersBar");
  markersBar_ = Row_("markersBar");
  editsBar_ = Row_("editsBar");
  sfxBar_ = Row_("sfxBar");
  ambientSfxBar_ = Row_("ambientSfxBar");
  effectBar_ = Row_("effectBar");
  playhead_ = item->property("playheadItem").value<QObject*>();
  barsView_ = std::make_unique<BarsBeatsViewController>(barsRegion_, Engine(), editModel_, showAudioFade_);
  // The payload is untyped, so the cast must match what is sent under this name. A null payload is
  // ignored, and so is a selection made during playback. Registering under this is what lets the
  // destructor remove the callback.
  notify::callbackDispatcher.AddCallback(this, notify::names::editControllerMarkerListSelected, [this](void* data) {
    const auto* selection = static_cast<const notify::MarkerListSelection*>(data);
    if (selection != nullptr && !selection->isPlaying) SetPlayheadPosition(static_cast<int>(selection->tick));
  });
}

// Gives null when the timeline item is gone, the property does not exist, or its value is not a
// QQuickItem.
QQuickItem* TimelineController::Row_(const char* name) const {
  QObject* item = GetQmlObject();
  return item == nullptr ? nullptr : qobject_cast<QQuickItem*>(item->property(name).value<QObject*>());
}

// Loads each QML file once and keeps the component by file name, so rebuilds after every edit do
// not parse it again. A component that failed to load is kept too, so its error is printed once
// and the load is not retried. The controller is the parent and frees the components.
QQmlComponent* TimelineController::Component_(const char* file) {
  auto found = components_.find(file);
  if (found != components_.end()) return found->second;
  auto* component = new QQmlComponent(Engine(), QUrl(QString::fromLatin1(kQmlFolder) + QString::fromLatin1(file)),
                                      QQmlComponent::PreferSynchronous, this);
  if (component->isError()) std::cerr << component->errorString().toStdString() << '\n';
  components_.emplace(file, component);
  return component;
}

// Keeps the connection handle, because PauseFollow_() needs it to cut exactly this link and
// IsFollowing() reads it.
void TimelineController::ConnectFollow_() {
  if (QObject* item = GetQmlObject()) followLink_ = connect(this, SIGNAL(SetViewStart_(int)), item, SIGNAL(setViewStart(int)));
}

// The scale is reset before Refresh_(), which applies viewScale_ to whatever it creates. The song
// is chosen in the model and the show manager before the rebuild reads bars and log.
void TimelineController::SetSong(const std::string& songNumber) {
  SetViewScale(1.0);
  SetViewStartDirect_(0);
  editModel_->SetSongNumber(songNumber);
  showManager_->SelectSongLogForEditing(songNumber);
  editModel_->LoadBarsBeats();
  const int length = showManager_->GetSongLength(songNumber);
  // The audio end is unsigned; capping it before the cast keeps a huge value from turning
  // negative.
  const int audioEnd = static_cast<int>(std::min<uint32_t>(player_->GetSongAudioEndTick(songNumber), INT32_MAX));
  // The longer of song and audio sets the width, so audio past the song's end can still be
  // scrolled to. Length 10000 and audio end 12500 give 12500 / 25 + 200 = 700 pixels.
  SetBaseWidth(std::max(length, audioEnd));
  Refresh_(true);
}

void TimelineController::Refresh() { Refresh_(false); }

void TimelineController::DeleteAllRegions_() {
  DeleteLater(regions_);
  DeleteLater(caesuras_);
  DeleteLater(glyphs_);
  DeleteLater(markers_);
  DeleteLater(keyMarkers_);
  DeleteLater(tempoMarkers_);
  DeleteLater(meterMarkers_);
}

// The old controllers go first, because they hold pointers to log events. The bar ruler is rebuilt
// on its own, and the rows are then filled from the log and the timeline.
void TimelineController::Refresh_(bool initializing) {
  DeleteAllRegions_();
  SetViewScale(viewScale_);
  barsView_->Rebuild();
  const CL::SongLog* log = player_->GetSongLog();
  QQmlComponent* region = Component_("TimeRegion.qml");
  QQmlComponent* caesura = Component_("TimeLineCaesura.qml");
  QQmlComponent* marker = Component_("TimeLineMarker.qml");
  QQmlComponent* glyph = Component_("TimeLineGlyph.qml");
  // The type numbers passed below (0 to 6 and 8) are also the keys of the table in
  // timeline::RegionColor(). Start and length are cut to whole pixels separately: start 30 and
  // length 45 give 1 and 1.
  const auto addRegions = [&](const CL::SongLog::EventList& events, QQuickItem* row, int type) {
    for (const auto& event : events) {
      regions_.push_back(new TimeRegionController(event.get(), editable_, region, row, type, ToPixels(event->start()),
                                                  ToPixels(event->GetLengthTicks())));
    }
  };
  // Without a log the event rows stay empty, while the key, tempo and meter markers below are
  // still built, since they come from the timeline.
  if (log != nullptr) {
    addRegions(log->GetFermatas(), editsBar_, 1);
    addRegions(log->GetVamps(), editsBar_, 3);
    addRegions(log->GetCuts(), editsBar_, 0);
    addRegions(log->GetRepeats(), editsBar_, 2);
    for (const auto& event : log->GetDisplayCaesurasRef()) {
      caesuras_.push_back(
          new TimeLineCaesuraController(event.get(), editable_, caesura, editsBar_, ToPixels(event->start())));
    }
    for (const auto& event : log->GetMarkers()) {
      markers_.push_back(new TimeLineMarkerController(event.get(), editable_, marker, markersBar_,
                                                      " " + QString::fromStdString(event->value()),
                                                      ToPixels(event->start())));
    }
  }
  const TL::Timeline songTimeline = player_->GetTimeline();
  for (const TL::Keys& key : songTimeline.GetKeys().entries()) {
    // No log event stands behind key, tempo and meter markers, hence the null event and the fixed
    // false for editable. SetEditable() and the selection methods test for that null to pass them
    // over.
    keyMarkers_.push_back(new TimeLineMarkerController(
        nullptr, false, marker, keyMarkersBar_, " " + QString::fromStdString(TL::Keys::keyNameFromSig(key.sf(), key.mi())),
        ToPixels(key.tick())));
  }
  if (log != nullptr) addRegions(log->GetTranspositions(), keyMarkersBar_, 5);
  for (const TL::Tempo& tempo : songTimeline.GetTempos().entries()) {
    char text[32];
    // snprintf cuts the text to the buffer, terminator included; a tempo of 120 reads " 120.00".
    std::snprintf(text, sizeof text, " %.2f", tempo.bpm(24));
    tempoMarkers_.push_back(
        new TimeLineMarkerController(nullptr, false, marker, tempoMarkersBar_, QString::fromLatin1(text), ToPixels(tempo.tick())));
  }
  for (const TL::Meter& meter : songTimeline.GetMeters().entries()) {
    meterMarkers_.push_back(new TimeLineMarkerController(
        nullptr, false, marker, meterMarkersBar_,
        QStringLiteral(" %1/%2").arg(meter.numerator()).arg(meter.denominator()), ToPixels(meter.tick())));
  }
  if (log != nullptr) {
    addRegions(log->GetClicks(), meterMarkersBar_, 6);
    addRegions(log->GetTempoScales(), tempoMarkersBar_, 4);
    for (const auto& event : log->GetSfxs()) {
      glyphs_.push_back(new TimeLineGlyphController(event.get(), editable_, glyph, sfxBar_, ToPixels(event->start()),
                                                    enableOsc_, QString()));
    }
    addRegions(log->GetSfxAmbients(), ambientSfxBar_, 8);
    for (const auto& event : log->GetOscs()) {
      glyphs_.push_back(new TimeLineGlyphController(event.get(), editable_, glyph, effectBar_,
                                                    ToPixels(event->start()), enableOsc_,
                                                    QStringLiteral("qrc:/images/lan.svg")));
    }
  }
  // Only the lists built from log events are connected. Key, tempo and meter markers have nothing
  // to select or drag.
  const auto connectItem = [this](RiduEventController* item) {
    connect(item, &RiduEventController::SelectedSignal, this, &TimelineController::onEditRegionSelected);
    connect(item, &RiduEventController::DoubleClickedSignal, this, &TimelineController::onEditRegionDoubleClicked);
    connect(item, &RiduEventController::DraggedSignal, this, &TimelineController::onEditRegionDragged);
  };
  for (auto* item : regions_) connectItem(item);
  for (auto* item : caesuras_) connectItem(item);
  for (auto* item : markers_) connectItem(item);
  for (auto* item : glyphs_) connectItem(item);
  DecideMarkerLabels_();
  // Fresh items have not been given the zoom yet; this call applies it and puts the view start
  // back where it was.
  ViewScaleChanged_(viewScale_, initializing);
}

// Each row is judged by itself, so a tempo label never hides a key label.
void TimelineController::DecideMarkerLabels_() {
  for (auto* list : {&markers_, &keyMarkers_, &tempoMarkers_, &meterMarkers_}) {
    std::vector<timeline::LabelItem> items;
    for (TimeLineMarkerController* item : *list) items.push_back({item->ItemX(), item->LabelWidth()});
    const std::vector<bool> shown = timeline::MarkerLabelsShown(items, true);
    // The last item keeps its state: only the others are written.
    for (size_t i = 0; i + 1 < list->size(); ++i) (*list)[i]->SetShowLabel(shown[i]);
  }
}

// Leaves at once if the link is already cut, so there is never more than one timer waiting to
// reconnect, and the link is not made twice.
void TimelineController::PauseFollow_(int ms) {
  if (!followLink_) return;
  disconnect(followLink_);
  // The empty handle is what marks the pause for the check above and for IsFollowing().
  followLink_ = {};
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  pauseTimer_ = timer;
  connect(timer, &QTimer::timeout, this, [this, timer] {
    ConnectFollow_();
    timer->stop();
    timer->deleteLater();
  });
  timer->start(ms);
}

// The view moves only when the tick lies outside it. With 0 to 2500 visible, tick 5000 asks for
// view start 5000 / 25 = 200. The request travels over the follow link, so during a pause the
// playhead still moves but the view stays.
void TimelineController::SetPlayheadPosition(int tick) {
  if (playhead_ == nullptr) return;
  try {
    playhead_->setProperty("basePos", timeline::PlayheadBasePos(tick));
    if (tick < GetViewStartTick() || tick > GetViewEndTick()) emit SetViewStart_(static_cast<int>(tick / kTicks));
  } catch (const std::exception& e) {
    std::cerr << "Moving the playhead failed: " << e.what() << '\n';
  }
}

// Compares event contents, not pointers, so a list row still finds its item after a rebuild. Items
// that do not match are deselected. If several match, all are selected and the last one visited
// sets the view start.
void TimelineController::SelectEventItem(const EventInfoItem& item) {
  for (auto* list : {&regions_, &caesuras_, &glyphs_}) {
    for (RiduEventController* controller : *list) {
      const bool selected =
          controller->GetEvent() != nullptr && EventInfoItem::FromEvent(*controller->GetEvent()) == item;
      controller->SetSelected(selected);
      if (selected) SetViewStartDirect_(static_cast<int>(controller->GetEvent()->start() / kTicks));
    }
  }
  for (TimeLineMarkerController* controller : markers_) {
    const bool selected =
        controller->GetEvent() != nullptr && EventInfoItem::FromEvent(*controller->GetEvent()) == item;
    controller->SetSelected(selected);
    if (selected) SetViewStartDirect_(static_cast<int>(controller->GetEvent()->start() / kTicks));
  }
}

// Matches by name and tick together, since markers may share a name. Unlike SelectEventItem(), it
// leaves the view and the other lists alone.
void TimelineController::SelectMarkerItem(const MarkerInfoItem& item) {
  for (TimeLineMarkerController* controller : markers_) {
    const cmn::RiduEvent* event = controller->GetEvent();
    controller->SetSelected(event != nullptr && event->value() == item.name && event->abs_time() == item.tick);
  }
}

void TimelineController::SetViewScale(double scale) {
  viewScale_ = scale;
  if (QObject* item = GetQmlObject()) item->setProperty("viewScale", scale);
}

void TimelineController::SetBaseWidth(int ticks) {
  if (QObject* item = GetQmlObject()) item->setProperty("baseWidth", static_cast<int>(ticks / kTicks + 200.0));
}

// viewStart is in unscaled pixels, so the zoom does not enter the conversion.
int TimelineController::GetViewStartTick() const {
  QObject* item = GetQmlObject();
  return item == nullptr ? 0 : static_cast<int>(item->property("viewStart").toDouble() * kTicks);
}

int TimelineController::GetViewEndTick() const {
  QObject* item = GetQmlObject();
  return item == nullptr ? 0 : static_cast<int>(item->property("viewEnd").toDouble() * kTicks);
}

// Items without an event were created as not editable and stay so.
void TimelineController::SetEditable(bool editable) {
  editable_ = editable;
  for (RiduEventController* item : AllItems()) {
    if (item->GetEvent() != nullptr) item->SetEditable(editable);
  }
}

// Returns a new vector of borrowed pointers, good only until the next DeleteAllRegions_().
std::vector<RiduEventController*> TimelineController::AllItems() const {
  std::vector<RiduEventController*> all(regions_.begin(), regions_.end());
  all.insert(all.end(), caesuras_.begin(), caesuras_.end());
  all.insert(all.end(), glyphs_.begin(), glyphs_.end());
  for (const auto* list : {&markers_, &keyMarkers_, &tempoMarkers_, &meterMarkers_}) {
    all.insert(all.end(), list->begin(), list->end());
  }
  return all;
}

void TimelineController::ViewScaleChanged_(double val, bool initializing) {
  try {
    // The left edge's tick from before the change: the QML view keeps its start while the scale moves.
    const int startTick = GetViewStartTick();
    viewScale_ = val;
    for (RiduEventController* item : AllItems()) item->ApplyViewScale(val);
    // Labels are decided after the items have the new scale, because the decision reads position
    // and width from the items themselves.
    DecideMarkerLabels_();
    if (playhead_ != nullptr) playhead_->setProperty("viewScale", val);
    barsView_->SetViewScale(val, initializing);
    // The start goes through whole ticks and whole pixels: a view start of 10.5 becomes 262 ticks
    // and then pixel 10.
    SetViewStartDirect_(static_cast<int>(startTick / kTicks));
  } catch (const std::exception& e) {
    ReportError_(e.what(), "Edit Failed");
  }
}

// Calls the QML side by name and so bypasses the follow link; it works during a pause as well.
void TimelineController::SetViewStartDirect_(int unscaledPixels) {
  if (QObject* item = GetQmlObject()) QMetaObject::invokeMethod(item, "setViewStart", Q_ARG(int, unscaledPixels));
}

// timelineClicked() goes out before the seek, so listeners hear of the click even if the seek
// throws.
void TimelineController::TimelineClicked_(int x) {
  emit timelineClicked();
  try {
    const std::shared_ptr<const BarsBeatsEventSequence> barsBeats = editModel_->GetBarsBeats();
    const uint32_t tick = timeline::ClickTick(x, player_->GetSongLength(player_->GetCurrentSongNumber()));
    // Without loaded bars the seek goes to the clicked tick itself. The local shared pointer keeps
    // the sequence alive during the lookup.
    player_->Seek(barsBeats ? barsBeats->GetNearestTick(tick) : tick);
  } catch (const std::exception& e) {
    ReportError_(e.what(), "Edit Failed");
  }
}

// Compares by pointer, so exactly the clicked event's item ends up selected. A null event clears
// the selection, as items without an event are skipped.
void TimelineController::onEditRegionSelected(const cmn::RiduEvent* event) {
  for (RiduEventController* item : AllItems()) {
    if (item->GetEvent() != nullptr) item->SetSelected(item->GetEvent() == event);
  }
  emit EditSelectedSignal(event);
}

void TimelineController::onEditRegionDoubleClicked() { emit EditDoubleClickedSignal(); }

// Edges arrive in unscaled pixels and leave in ticks: a start of -4 is sent as -100. The event is
// not touched after the emit, because a listener may have changed the log it points into.
void TimelineController::onEditRegionDragged(const cmn::RiduEvent* event, int start, int end, bool adjustLeft,
                                             bool adjustRight) {
  try {
    emit EditDraggedSignal(event, ToTicks(start), ToTicks(end), adjustLeft, adjustRight);
  } catch (const std::exception& e) {
    ReportError_(e.what(), "Edit Failed");
  }
  // Runs after a failed drag too, as the exception has been handled above.
  PauseFollow_(100);
}

}  // namespace ridu::qt

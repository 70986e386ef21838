/*
 * Keeps a row of BarController lines in step with the edit model's bars and beats. Rebuild turns
 * the song into wanted lines, matches them by index with those in lines_, sets the audio areas and
 * then thins the labels. SetViewScale passes a new scale to the lines and thins again. Thinning
 * reads positions and visibility back from the items, so it has to come after the lines are
 * updated. lines_ holds plain pointers, and a line leaves it through deleteLater.
 */
#include "editing/bars_beats_view_controller.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

#include "editing/bar_controller.h"
#include "editing/edit_model.h"
#include "editing/timeline_geometry.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace ridu::qt {

namespace {
const char* const kTimeBarUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/TimeBar.qml";
}

BarsBeatsViewController::BarsBeatsViewController(QQuickItem* barRegion, QQmlEngine* engine,
                                                 std::shared_ptr<EditModel> editModel, bool showAudioFade)
    : barRegion_(barRegion), engine_(engine), editModel_(std::move(editModel)), showAudioFade_(showAudioFade) {
  if (barRegion_ != nullptr) audioFadeBox_ = barRegion_->property("audioFadeBoxControl").value<QObject*>();
  // One component serves all lines. It is loaded synchronously because Rebuild creates controllers
  // from it and measures their items in the same call.
  component_ = new QQmlComponent(engine_, QUrl(kTimeBarUrl), QQmlComponent::PreferSynchronous, this);
}

// Nothing else in this class releases the lines, as lines_ does not own what it points to.
BarsBeatsViewController::~BarsBeatsViewController() { Clear(); }

void BarsBeatsViewController::Clear() {
  for (BarController* line : lines_) line->deleteLater();
  // The controllers go later; their items vanish now (each hides its item when destroyed, so hide here).
  for (BarController* line : lines_) {
    if (QObject* item = line->GetQmlObject()) item->setProperty("visible", false);
  }
  lines_.clear();
}

void BarsBeatsViewController::Rebuild() {
  // The region is a guarded pointer that becomes null once the item is destroyed; without it there
  // is nowhere to put lines.
  if (barRegion_ == nullptr) {
    Clear();
    return;
  }
  auto showManager = editModel_->GetShowManager();
  const std::string song = editModel_->GetSongNumber();
  // A negative length must not reach the casts to uint32_t below, where -1 would become
  // 4294967295.
  const int songLength = std::max(showManager->GetSongLength(song), 0);
  const std::shared_ptr<const BarsBeatsEventSequence> barsBeats = editModel_->GetBarsBeats();
  const std::vector<timeline::BarLine> wanted =
      barsBeats ? timeline::BarLinesOf(*barsBeats, static_cast<uint32_t>(songLength)) : std::vector<timeline::BarLine>{};
  // Line i keeps its item (and its z, -i) from one rebuild to the next and is only told what changed: a rebuild
  // after an edit mostly finds the same ruler. Lines beyond the new count go; missing ones are made.
  for (size_t i = wanted.size(); i < lines_.size(); ++i) {
    if (QObject* item = lines_[i]->GetQmlObject()) item->setProperty("visible", false);
    lines_[i]->deleteLater();
  }
  if (lines_.size() > wanted.size()) lines_.resize(wanted.size());
  lines_.reserve(wanted.size());
  int z = 0;
  for (size_t i = 0; i < wanted.size(); ++i, --z) {
    const timeline::BarLine& line = wanted[i];
    const QString label = QString::fromStdString(line.label);
    // At 25 ticks to the pixel, tick 1200 lies at 48, before any view scale.
    const double position = line.tick / timeline::kTicksPerPixel;
    if (i < lines_.size()) {
      lines_[i]->Reuse(label, position, line.isBar, line.isEnd, viewScale_);
      continue;
    }
    auto* bar = new BarController(label, position, line.isBar, viewScale_, component_, barRegion_);
    bar->SetZ(z);
    if (line.isEnd) bar->SetIsEndBar(true);
    lines_.push_back(bar);
  }
  auto player = showManager->GetInterface();
  const timeline::AudioAreas areas = timeline::ComputeAudioAreas(
      static_cast<uint32_t>(songLength), player->GetSongAudioEndTick(song), player->GetCurrentStartTickIndex(),
      showAudioFade_);
  barRegion_->setProperty("audioFadeRegionWidth", areas.fadeWidth);
  barRegion_->setProperty("audioFadeRegionPos", areas.fadePos);
  barRegion_->setProperty("audioOutRegionWidth", areas.outWidth);
  barRegion_->setProperty("audioOutRegionPos", areas.outPos);
  barRegion_->setProperty("audioInRegionWidth", areas.inWidth);
  barRegion_->setProperty("audioInRegionPos", areas.inPos);
  // The loop leaves z at minus the line count, so the fade box goes below every line: three lines
  // use 0, -1 and -2, and the box gets -4.
  if (auto* fade = qobject_cast<QQuickItem*>(audioFadeBox_.data())) fade->setZ(z - 1);
  ThinLabels(true);
}

void BarsBeatsViewController::SetViewScale(double scale, bool immediate) {
  if (scale == viewScale_) return;
  // The new scale is stored first because ThinLabels reads it, and lines made by a later Rebuild
  // start from it.
  viewScale_ = scale;
  for (BarController* line : lines_) line->SetViewScale(scale, immediate);
  ThinLabels(immediate);
}

void BarsBeatsViewController::ThinLabels(bool immediate) {
  std::vector<timeline::ThinLine> thin;
  thin.reserve(lines_.size());
  for (BarController* line : lines_) {
    // Each pass starts with all labels wanted, so a label dropped at a smaller scale can come
    // back.
    thin.push_back({line->X(), line->LabelRight(), line->IsBar(), line->IsVisible(), true});
  }
  const std::vector<timeline::ThinLine> before = thin;
  timeline::ThinLabels(thin, viewScale_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    BarController* line = lines_[i];
    line->SetShowLabel(thin[i].showLabel);
    // A faded pass touches only lines whose visibility changes, so unchanged ones do not start a
    // new fade. An immediate pass applies the state to every line.
    if (thin[i].visible == before[i].visible && immediate == false) continue;
    if (thin[i].visible) {
      // During a faded pass, a beat line is shown here only from scale 1.0 up, the threshold below
      // which its own SetViewScale hides it.
      if (immediate || line->IsBar() || viewScale_ >= 1.0) line->Show(immediate);
    } else {
      line->Hide(immediate);
    }
  }
}

}  // namespace ridu::qt

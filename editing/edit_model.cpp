/*
 * Keeps the editing state of one song: cached markers and panel events, the bars, the selection
 * and the save and upload flags. SetSelectedEvent accepts only what it finds in the two caches, so
 * these must be filled from the show manager before a selection can succeed. Changes of the
 * selection and the flags go out over the bus; the selection notice carries no data, so listeners
 * read the model again.
 */
#include "editing/edit_model.h"

#include <algorithm>

#include "ridu_core/cl_editor.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace ridu::qt {

EditModel::EditModel(std::shared_ptr<ridu::ShowManager> showManager, bool enableOsc)
    : showManager_(std::move(showManager)) {
  if (!showManager_) throw std::invalid_argument("The edit model needs an open show.");
  songNumber_ = showManager_->GetCurrentSongNumber();
  showManager_->SelectSongLogForEditing(songNumber_);
  LoadBarsBeats();
  enableOsc_ = enableOsc;
  CL::Editor* editor = showManager_->GetEditor();
  // Judged by the minor version: 2.0 needs no upload, 2.3 does, and without an editor the flag is
  // false.
  needsUpload_ = editor != nullptr && editor->GetVersion().minor != 0;
  notify::callbackDispatcher.Notify(notify::names::editModelChangeLogNeedsUpload, &needsUpload_);
}

EditModel::~EditModel() = default;

std::vector<std::pair<const cmn::RiduEvent*, std::string>> EditModel::GetMarkers() {
  auto pairs = showManager_->GetMarkers();
  markers_.clear();
  markerIndexByTick_.clear();
  for (uint32_t i = 0; i < pairs.size(); ++i) {
    markers_.push_back(pairs[i].first);
    // When markers share a tick the last one wins: ticks 0, 480, 480 leave 480 mapped to index 2,
    // while markers_ keeps all three.
    markerIndexByTick_[pairs[i].first->abs_time()] = i;
  }
  return pairs;
}

const EditModel::PanelEvents& EditModel::GetChangeLogPanelEvents() {
  PanelEvents fresh = showManager_->GetChangeLogPanelEvents();
  // The selection is dropped before the assignment below lets go of the old events it may point
  // at. Only addresses are compared, so a selected marker stays selected.
  if (selected_ != nullptr) {
    const bool intoOld = std::any_of(panelEvents_.begin(), panelEvents_.end(),
                                     [this](const auto& event) { return event.get() == selected_; });
    if (intoOld) ClearSelection();
  }
  panelEvents_ = std::move(fresh);
  return panelEvents_;
}

std::optional<uint32_t> EditModel::MarkerIndexAtTick(uint32_t tick) const {
  const auto found = markerIndexByTick_.find(tick);
  if (found == markerIndexByTick_.end()) return std::nullopt;
  return found->second;
}

// Searches by address, so a copy of a marker with equal values is not found.
std::optional<size_t> EditModel::MarkerPosition(const cmn::RiduEvent* marker) const {
  const auto found = std::find(markers_.begin(), markers_.end(), marker);
  if (marker == nullptr || found == markers_.end()) return std::nullopt;
  return static_cast<size_t>(found - markers_.begin());
}

std::string EditModel::GetBarString(uint32_t tick) { return showManager_->GetBarString(tick); }

void EditModel::LoadBarsBeats() {
  auto player = showManager_->GetInterface();
  if (!player) throw std::logic_error("The show has no player.");
  barsBeats_ = std::make_shared<const BarsBeatsEventSequence>(player->GetBarsBeats(songNumber_));
}

void EditModel::SetSelectedEvent(const cmn::RiduEvent* event) {
  // Choosing the same pointer again publishes nothing, which stops the round trip between the
  // lists and the model.
  if (event == selected_) return;
  bool accepted = false;
  if (event != nullptr) {
    const bool oscRefused = event->code() == codes::kOsc && !enableOsc_;
    // Panel events match by value but markers by address. The pointer passed in is what gets
    // stored, so it must stay valid while selected. An event that matches neither clears the
    // previous selection.
    accepted = !oscRefused && std::any_of(panelEvents_.begin(), panelEvents_.end(),
                                          [event](const auto& panel) { return *panel == *event; });
    if (!accepted) accepted = std::find(markers_.begin(), markers_.end(), event) != markers_.end();
  }
  if (accepted) {
    selected_ = event;
    NotifySelection_();
  } else {
    ClearSelection();
  }
}

void EditModel::ClearSelection() {
  if (selected_ == nullptr) return;
  // Reset before the notice, so listeners that read the selection already see null.
  selected_ = nullptr;
  NotifySelection_();
}

void EditModel::DeleteSelectedEvent() {
  if (selected_ == nullptr) return;
  if (selected_->code() == codes::kOsc && !enableOsc_) return;
  // The copy outlives the editor's removal of the stored event, which the selection may point at.
  const std::shared_ptr<cmn::RiduEvent> copy = CL::CopyRiduEvent(*selected_);
  CL::Editor* editor = showManager_->GetEditor();
  if (editor == nullptr) throw std::logic_error("The show has no changelog editor.");
  editor->DeleteEvent(*copy);
  // Reached only when the editor did not throw; after a failed delete the event stays selected.
  ClearSelection();
}

// Publishes even when the value is unchanged, handing listeners the address of the member.
void EditModel::SetNeedsSave(bool value) {
  needsSave_ = value;
  notify::callbackDispatcher.Notify(notify::names::editModelChangeLogNeedsSave, &needsSave_);
}

void EditModel::SetNeedsUpload(bool value) {
  needsUpload_ = value;
  notify::callbackDispatcher.Notify(notify::names::editModelChangeLogNeedsUpload, &needsUpload_);
}

void EditModel::NotifySelection_() {
  notify::callbackDispatcher.Notify(notify::names::editModelUpdatedSelectedRiduEvent, nullptr);
}

}  // namespace ridu::qt

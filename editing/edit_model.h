#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editing/bars_beats_event_sequence.h"
#include "ridu_core/ridu_event.h"

namespace ridu {
class ShowManager;
}

namespace ridu::qt {

// The shared edit state of the open show: the selected changelog event, whether the changelog has changes not
// saved or not shared, the song being edited with its markers, its change-log events as the event list shows
// them, and its bars and beats. One per show load, shared by the edit controller, the edit bar and the
// timeline controller.
//
// Changes of the selection and of the two flags are announced on notify::callbackDispatcher
// (editModelUpdatedSelectedRiduEvent with a null payload; editModelChangeLogNeedsSave / ...NeedsUpload with a
// bool* to the new value).
//
// The selection is null, or equal (event equality) to one of the panel events, or one of the markers. It is
// non-owning: it may point into the panel events or into the changelog editor's song log; whoever replaces
// those (an edit, a list refresh, another changelog) clears it first. Marker pointers belong to the editor and
// are valid until the next edit.
//
// GUI thread only; no lock of its own (the edit controller serialises list rebuilds and selection).
class EditModel {
 public:
  using PanelEvents = std::vector<std::unique_ptr<cmn::RiduEvent>>;

  // Selects the player's current song for editing, loads its bars and beats, and reads the changelog's
  // version through the pausing editor accessor: a minor version other than 0 means local saves never shared
  // (needsUpload true). Publishes needsUpload once. Throws what the show manager throws.
  EditModel(std::shared_ptr<ridu::ShowManager> showManager, bool enableOsc);
  EditModel(const EditModel&) = delete;
  EditModel& operator=(const EditModel&) = delete;
  ~EditModel();

  // The current song's markers in the player's order with the bar text of each; rebuilds the marker list and
  // the tick map (a later marker at one tick wins).
  std::vector<std::pair<const cmn::RiduEvent*, std::string>> GetMarkers();
  // Replaces the panel events with the player's and returns them. A selection pointing into the old vector
  // is cleared (one notification) before they are freed.
  const PanelEvents& GetChangeLogPanelEvents();
  const PanelEvents& GetPanelEvents() const { return panelEvents_; }
  const std::vector<const cmn::RiduEvent*>& GetMarkerList() const { return markers_; }
  // Position in the marker list of the marker at tick (the later one of equal ticks), if any.
  std::optional<uint32_t> MarkerIndexAtTick(uint32_t tick) const;
  // Position of this marker object in the marker list, if it is one.
  std::optional<size_t> MarkerPosition(const cmn::RiduEvent* marker) const;

  std::string GetBarString(uint32_t tick);
  // A new sequence from the player's bars and beats of the current song number.
  void LoadBarsBeats();
  std::shared_ptr<const BarsBeatsEventSequence> GetBarsBeats() const { return barsBeats_; }

  // Same pointer: nothing. Accepted (equal to a panel event, an OSC cue only with enableOsc; or one of the
  // markers): selected and notified. Refused: a selection is cleared (notified); none, nothing.
  void SetSelectedEvent(const cmn::RiduEvent* event);
  // Clears the selection; notifies only when there was one.
  void ClearSelection();
  const cmn::RiduEvent* GetSelectedEvent() const { return selected_; }
  // Deletes the selected event through the pausing editor accessor (a copy is handed over), then clears the
  // selection. Nothing without a selection or for an OSC cue while OSC is off. Passes the editor's refusal on
  // (the selection is then left as it was).
  void DeleteSelectedEvent();

  bool GetNeedsSave() const { return needsSave_; }
  bool GetNeedsUpload() const { return needsUpload_; }
  // Each write publishes the new value, changed or not.
  void SetNeedsSave(bool value);
  void SetNeedsUpload(bool value);

  const std::string& GetSongNumber() const { return songNumber_; }
  void SetSongNumber(std::string songNumber) { songNumber_ = std::move(songNumber); }
  std::shared_ptr<ridu::ShowManager> GetShowManager() const { return showManager_; }
  bool GetEnableOsc() const { return enableOsc_; }

 private:
  void NotifySelection_();

  std::shared_ptr<ridu::ShowManager> showManager_;
  const cmn::RiduEvent* selected_ = nullptr;
  bool needsSave_ = false;
  bool needsUpload_ = false;
  std::string songNumber_;
  PanelEvents panelEvents_;
  std::vector<const cmn::RiduEvent*> markers_;
  std::unordered_map<uint32_t, uint32_t> markerIndexByTick_;
  std::shared_ptr<const BarsBeatsEventSequence> barsBeats_;
  bool enableOsc_ = false;
};

}  // namespace ridu::qt

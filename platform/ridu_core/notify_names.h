#pragma once

#include <cstdint>

// The names of the process-wide callback bus (notify::callbackDispatcher). Each text equals its identifier.
// The comment says who publishes, the payload, and the thread.
namespace notify::names {

// --- Engine ---
// A song was loaded for playing. Payload: none (null). Player control thread.
inline constexpr char songLoaded[] = "songLoaded";
// Playback reached a caesura. Payload: none. MIDI output thread.
inline constexpr char hit_caesura[] = "hit_caesura";
// A conductor beat arrived. Payload: none. MIDI input thread.
inline constexpr char statusPulse[] = "statusPulse";
// The conductor asked to jump past the pending caesura. Payload: none. MIDI input thread.
inline constexpr char jumpToCaesura[] = "jumpToCaesura";
// A MIDI command was learned. Payload: none. MIDI input thread.
inline constexpr char midiCommandLearned[] = "midiCommandLearned";
// The programs the player last sent. Payload: std::map<uint16_t, uint8_t>* (track -> program). Engine thread.
inline constexpr char currentProgramIds[] = "currentProgramIds";
// The measured tempo. Payload: double* (beats per minute). Engine thread.
inline constexpr char reportActualTempo[] = "reportActualTempo";
// The tempo the score asks for. Payload: double* (beats per minute). Engine thread.
inline constexpr char reportTargetTempo[] = "reportTargetTempo";
// Playback ran off the end of the song. Payload: none. MIDI output thread.
inline constexpr char stopped_at_end_of_song[] = "stopped_at_end_of_song";

// --- Editing (GUI thread) ---
// The edit model's selection changed. Payload: none.
inline constexpr char editModelUpdatedSelectedRiduEvent[] = "editModelUpdatedSelectedRiduEvent";
// The changelog's unsaved flag was written. Payload: bool* (the new value).
inline constexpr char editModelChangeLogNeedsSave[] = "editModelChangeLogNeedsSave";
// The changelog's unshared flag was written. Payload: bool* (the new value).
inline constexpr char editModelChangeLogNeedsUpload[] = "editModelChangeLogNeedsUpload";
// A timeline item was clicked. Payload: cmn::RiduEvent* (the item's event).
inline constexpr char riduEventWidgetSelected[] = "riduEventWidgetSelected";
// A row of the event list was chosen. Payload: int* (the row).
inline constexpr char EVT_CHANGE_LOG_PANEL_SELECTED[] = "EVT_CHANGE_LOG_PANEL_SELECTED";
// A row of the marker list was chosen. Payload: int* (the row).
inline constexpr char EVT_MARKER_PANEL_SELECTED[] = "EVT_MARKER_PANEL_SELECTED";
// The edit controller asks for the selected event's editor. Payload: none.
inline constexpr char editControllerShowEditor[] = "editControllerShowEditor";
// A marker was chosen in the marker list. Payload: MarkerListSelection* (below).
inline constexpr char editControllerMarkerListSelected[] = "editControllerMarkerListSelected";

}  // namespace notify::names

namespace notify {

// Payload of names::editControllerMarkerListSelected.
struct MarkerListSelection {
    uint32_t tick = 0;
    bool isPlaying = false;
};

}  // namespace notify

/*
 * Chooses the tick the GUI shows: a queued report first, then the player's output while it plays
 * unconducted, otherwise the last tick.
 */
#include "ridu_midi_app_core/midi_app_gui_update.h"

#include "ridu_midi_app_core/midi_player.h"

namespace gui {

MidiAppGuiUpdate::MidiAppGuiUpdate(MidiPlayer& player)
    : GuiUpdate(player, [this](uint32_t* tick) { return GetNextTickIndex(tick); }), player_(player) {}

// Polling ends here, before player_ and the position source go away.
MidiAppGuiUpdate::~MidiAppGuiUpdate() { Stop(); }

bool MidiAppGuiUpdate::GetNextTickIndex(uint32_t* tick) {
    if (TakeNewestQueuedTick(tick)) {
        return true;
    }
    if (!GetUseCurrentPosition()) {
        if (!player_.IsPlaying()) {
            *tick = GetLastTick();
            return false;
        }
        if (!player_.IsWaitingForConductor()) {
            *tick = player_.GetOutputTickIndex();
            return true;
        }
    }
    *tick = GetLastTick();
    return true;
}

}  // namespace gui

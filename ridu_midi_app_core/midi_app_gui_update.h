#pragma once

#include <cstdint>

#include "ridu_player_core/gui_update.h"

class MidiPlayer;

namespace gui {

// The GUI updater of a MIDI player: the position to show is the newest tick the output reported (the queue
// is drained at each poll, so a slow poll never lags); without a new report, the last tick while stopped or
// paused or after a seek, and the tick of the buffer the output plays while playing (unless the clock waits
// for the conductor).
//
// Threads: the poll thread or any caller of UpdateOnce; the position source takes no lock of the updater.
class MidiAppGuiUpdate : public GuiUpdate {
public:
    explicit MidiAppGuiUpdate(MidiPlayer& player);
    ~MidiAppGuiUpdate() override;

    // The position source: fills *tick; true when the position is to be shown as moved.
    bool GetNextTickIndex(uint32_t* tick);

private:
    MidiPlayer& player_;
};

}  // namespace gui

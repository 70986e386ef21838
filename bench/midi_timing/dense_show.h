#pragma once

#include <cstdint>
#include <string>

#include "ridu_core/show_record.h"

namespace midi_timing {

// The dense show: one song "1" of `bars` bars of 4/4 at `bpm`, 480 ticks per quarter, on the 15 song channels
// (0-14; 9 is a drum kit): each channel plays a 32nd note (60 ticks, sounding 30) all through the song, channel
// k offset by k ticks so that events lie inside MIDI clocks, not on their pulses.
inline constexpr uint16_t kTicksPerQuarter = 480;
inline constexpr int kChannels = 15;
inline constexpr uint32_t kNoteSpacing = 60;
inline constexpr uint32_t kNoteLength = 30;

// The tick of the index-th note-on of a channel.
inline uint32_t NoteOnTick(int channel, uint32_t index) { return uint32_t(channel) + kNoteSpacing * index; }

// A show record in dataFolder (made from the demo show, its songs replaced by the dense one); returns it.
ShowRecord CreateDenseShow(const std::string& dataFolder, double bpm, int bars);

}  // namespace midi_timing

#pragma once

#include <map>
#include <string>

namespace std_midi::sb {

// Display names of the MIDI channel-voice status values (high nibble, channel 0): 0x80 "Note Off" to
// 0xE0 "Pitch Bend". Look-ups of other values with at() throw std::out_of_range.
extern const std::map<int, std::string> status_names;

}  // namespace std_midi::sb

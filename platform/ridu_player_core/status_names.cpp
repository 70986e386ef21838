/*
 * Defines the shared name table; its keys carry channel 0, so 0x91 itself has no entry.
 */
#include "ridu_player_core/status_names.h"

namespace std_midi::sb {

const std::map<int, std::string> status_names = {
    {0x80, "Note Off"},       {0x90, "Note On"},        {0xA0, "Polyphonic Aftertouch"},
    {0xB0, "Control Change"}, {0xC0, "Program Change"}, {0xD0, "Channel Aftertouch"},
    {0xE0, "Pitch Bend"},
};

}  // namespace std_midi::sb

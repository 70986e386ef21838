#pragma once

#include <cstdint>
#include <string>

#include "ridu_core/ridu_event.h"

namespace ridu::qt {

// The texts the edit panel's lists show for changelog events. UTF-8. Pure functions, any thread.

// The value text of an event by its code: how often a vamp or repeat plays its bars ("∞" for the endless
// count 0, else "plays 3×" for a stored count of 2: the count is of extra passes), a transposition
// ("+2", "-3", "+0"), a tempo scale in whole percent (single precision, halves away from zero: 1.125 ->
// "113%"), a sound effect's name, an OSC cue's description (DescribeOscCue); empty for other codes.
std::string EventCountText(const cmn::RiduEvent& event);

// A short description of an OSC cue message, trimmed first: "/ridu/sfx/<id>/<verb> ..." gives the verb
// (play "▶", stop "⏹", fadeto "Fade", any other with its first letter upper-cased), a space and the id;
// "/ridu/volume..." gives "Volume Change"; "/ridu/fadeto..." gives "Fade To..."; anything else the trimmed
// message. A sound-effect message without the closing "/" writes one line to standard error and gives the
// trimmed message.
std::string DescribeOscCue(const std::string& message);

// The list's kind name: the code's edit name, "Fermata" shown as "Skip"; empty for an unknown code.
std::string EventTypeName(uint8_t code);

}  // namespace ridu::qt

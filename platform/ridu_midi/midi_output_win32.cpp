/*
 * Defines the destructor out of line; nothing beyond the base's cleanup runs.
 */
#include "ridu_midi/midi_output_win32.h"

namespace ridu_midi {

MidiOutputWin32::~MidiOutputWin32() = default;

}  // namespace ridu_midi

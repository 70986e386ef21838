#pragma once

#include "ridu_midi/smf_file.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace ridu_midi {

// Writes a Standard MIDI File: the header, then one "MTrk" chunk per track with its events in tick order
// (a stable sort of a copy, so equal ticks keep their order), running status for repeated channel statuses,
// and an end-of-track event at max(endTick, last event tick). Refuses with MidiError what ReadSmf would
// refuse: format above 2, format 0 with other than one track, no tracks, more than 65535 tracks, division 0
// or with bit 15 set, meta types above 127 or of invalid length, data longer than 0x0FFFFFFF.
// Any thread; no state.
std::vector<uint8_t> WriteSmf(const SmfFile& file);

// WriteSmf into a temporary file beside path, then renamed over it, so a failed write leaves the old file.
// Failures give utilo::IoError naming the file.
void WriteSmfFile(const std::filesystem::path& path, const SmfFile& file);

}  // namespace ridu_midi

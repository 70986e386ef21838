#pragma once

#include "ridu_midi/smf_file.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace ridu_midi {

// Reads a Standard MIDI File from bytes. Every length (chunk, variable-length quantity, meta and system
// exclusive data) is checked against the bytes that remain before it is used, so no input makes it read
// outside the span. Refused with SmfError (message and byte offset):
//   - a header that is not exactly "MThd", length 6, format 0-2 (format 0 with one track), at least one
//     track, metrical division above 0 (SMPTE division is refused);
//   - a chunk that runs past the end of the file, bytes after the last chunk that do not form a chunk, fewer
//     "MTrk" chunks than the header counts (chunks of other types are skipped, as the format asks);
//   - variable-length quantities longer than 4 bytes, ticks beyond 2^32 - 1;
//   - a data byte where no running status is in effect (at a track's start, after a meta or system exclusive
//     event), a data byte above 127 in a channel message, system common or real-time bytes in a track;
//   - meta events whose length is wrong for their type (end of track 0, tempo 3 and not 0, time signature 4
//     with a valid numerator and denominator, key signature 2 in range, channel prefix and port 1, sequence
//     number 0 or 2, SMPTE offset 5), meta types above 127, an event cut off by the end of its chunk;
//   - bytes after a track's end-of-track event.
// A track chunk that ends between events without an end-of-track event (an empty chunk too) ends at its last
// event, with SmfTrack::endOfTrackMissing set.
// Any thread; no state.
SmfFile ReadSmf(std::span<const uint8_t> bytes);

// Reads a file and parses it with ReadSmf. A file that cannot be read gives utilo::IoError naming it; a
// malformed one gives SmfError with the file name in front of the message.
SmfFile ReadSmfFile(const std::filesystem::path& path);

}  // namespace ridu_midi

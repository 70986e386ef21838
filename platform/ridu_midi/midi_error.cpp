/*
 * Builds the exception texts; file errors also keep detail and offset separately, so both can be
 * read without parsing the message.
 */
#include "ridu_midi/midi_error.h"

namespace ridu_midi {

MidiError::MidiError(const std::string& message) : std::runtime_error(message) {}
MidiError::~MidiError() = default;

SmfError::SmfError(const std::string& detail, size_t offset)
    : SmfError("Standard MIDI file", detail, offset) {}

// For example, "a.mid", "bad length" and 14 give "a.mid, byte 14: bad length".
SmfError::SmfError(const std::string& fileName, const std::string& detail, size_t offset)
    : MidiError(fileName + ", byte " + std::to_string(offset) + ": " + detail), detail_(detail), offset_(offset) {}
SmfError::~SmfError() = default;

SmfUnsupportedError::~SmfUnsupportedError() = default;

}  // namespace ridu_midi

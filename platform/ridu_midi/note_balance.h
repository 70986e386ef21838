#pragma once

#include "ridu_midi/midi_message.h"
#include "ridu_midi/midi_recording.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ridu_midi {

// Whether every note-on in a message sequence got a later note-off (same channel and note) and no note-off
// came without a sounding note. Overlapping note-ons of one note count: each needs its own note-off.
struct NoteBalance {
    struct Note {
        uint8_t channel = 0;
        uint8_t note = 0;
        friend bool operator==(const Note&, const Note&) = default;
    };
    std::vector<Note> stuckNotes;          // struck and never ended, once per missing note-off
    std::vector<Note> unmatchedNoteOffs;   // note-offs with nothing sounding
    bool IsBalanced() const { return stuckNotes.empty() && unmatchedNoteOffs.empty(); }
    // "stuck: ch 0 note 60; unmatched note-off: ch 1 note 62" (empty when balanced).
    std::string Describe() const;
};

NoteBalance CheckNoteBalance(std::span<const MidiMessage> messages);
NoteBalance CheckNoteBalance(std::span<const RecordedMidiMessage> messages);

}  // namespace ridu_midi

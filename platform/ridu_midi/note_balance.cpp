/*
 * Replays a message sequence through a counter per channel and note, then reports what does not
 * pair up. Both CheckNoteBalance overloads feed a fresh Balancer in sequence order and differ only
 * in how they reach the message. Unmatched note-offs are found during the replay, stuck notes only
 * at the end, when the counts left over are known.
 */
#include "ridu_midi/note_balance.h"

#include <array>

namespace ridu_midi {
namespace {

class Balancer {
public:
    // Order matters: a note-off ahead of its note-on is unmatched, and that note-on then counts as
    // stuck. Messages that are neither are ignored.
    void Add(const MidiMessage& message) {
        if (message.IsNoteOn()) {
            ++sounding_[message.Channel()][message.Data1()];
        } else if (message.IsNoteOff()) {
            int& count = sounding_[message.Channel()][message.Data1()];
            if (count > 0) {
                --count;
            } else {
                result_.unmatchedNoteOffs.push_back({message.Channel(), message.Data1()});
            }
        }
    }

    NoteBalance Finish() {
        for (uint8_t channel = 0; channel < 16; ++channel) {
            for (uint8_t note = 0; note < 128; ++note) {
                // Two note-ons and one note-off for a note leave a count of 1, so it is listed
                // once.
                for (int i = 0; i < sounding_[channel][note]; ++i) {
                    result_.stuckNotes.push_back({channel, note});
                }
            }
        }
        // Moves the result out, so a Balancer is good for one Finish.
        return std::move(result_);
    }

private:
    std::array<std::array<int, 128>, 16> sounding_{};
    NoteBalance result_;
};

}  // namespace

std::string NoteBalance::Describe() const {
    std::string text;
    auto append = [&](const char* what, const Note& note) {
        if (!text.empty()) {
            // The separator depends on the whole text so far, so it also falls between the last
            // stuck note and the first unmatched note-off.
            text += "; ";
        }
        text += std::string(what) + ": ch " + std::to_string(note.channel) + " note " + std::to_string(note.note);
    };
    for (const Note& note : stuckNotes) {
        append("stuck", note);
    }
    for (const Note& note : unmatchedNoteOffs) {
        append("unmatched note-off", note);
    }
    return text;
}

NoteBalance CheckNoteBalance(std::span<const MidiMessage> messages) {
    Balancer balancer;
    for (const MidiMessage& message : messages) {
        balancer.Add(message);
    }
    return balancer.Finish();
}

NoteBalance CheckNoteBalance(std::span<const RecordedMidiMessage> messages) {
    Balancer balancer;
    for (const RecordedMidiMessage& recorded : messages) {
        balancer.Add(recorded.message);
    }
    return balancer.Finish();
}

}  // namespace ridu_midi

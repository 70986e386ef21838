#pragma once

#include "ridu_midi/midi_stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ridu_midi {

// The MIDI streams of a show, by song number. Mutes and the program report apply to every stream (track ids
// mean the same in every song of a show), also to streams added later.
//
// Threads: any. Streams are added while the show loads, before any is played; a stream reference stays valid
// until the collection is destroyed or the song's stream is replaced (never replace one that may be playing).
class MidiStreamCollection {
public:
    MidiStreamCollection();
    MidiStreamCollection(const MidiStreamCollection&) = delete;
    MidiStreamCollection& operator=(const MidiStreamCollection&) = delete;
    ~MidiStreamCollection();

    // Takes ownership; replaces the song's previous stream. Throws std::invalid_argument for a null stream.
    MidiStream& AddStream(const std::string& songNumber, std::unique_ptr<MidiStream> stream);
    // Throws std::out_of_range naming the song when it has no stream.
    MidiStream& GetStream(const std::string& songNumber) const;
    bool HasStream(const std::string& songNumber) const;
    std::vector<std::string> GetSongNumbers() const;

    void SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack);
    void MuteTrack(uint16_t trackId);
    void UnmuteTrack(uint16_t trackId);
    void SetProgramReportCallback(MidiStream::ProgramReport report);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<MidiStream>> streams_;
    std::map<uint16_t, bool> muted_;
    MidiStream::ProgramReport report_;
};

}  // namespace ridu_midi

/*
 * Keeps one stream per song and holds the mutes and program report they share. Both settings are
 * stored here as well as passed on to the streams, so AddStream can give a later stream what
 * earlier ones already received. One mutex guards the map and the stored settings, and it stays
 * held during the calls into the streams.
 */
#include "ridu_midi/midi_stream_collection.h"

#include <stdexcept>

namespace ridu_midi {

MidiStreamCollection::MidiStreamCollection() = default;
MidiStreamCollection::~MidiStreamCollection() = default;

MidiStream& MidiStreamCollection::AddStream(const std::string& songNumber, std::unique_ptr<MidiStream> stream) {
    if (!stream) {
        throw std::invalid_argument("no MIDI stream given for song \"" + songNumber + "\"");
    }
    std::lock_guard lock(mutex_);
    // The stored settings go in before the stream enters the map, so no lookup can return it
    // unconfigured.
    stream->SetMutedTracks(muted_);
    stream->SetProgramReportCallback(report_);
    MidiStream& added = *stream;
    // Assigning destroys the song's previous stream, if any. The reference taken above refers to
    // the stream itself, so it survives the move of the pointer.
    streams_[songNumber] = std::move(stream);
    return added;
}

MidiStream& MidiStreamCollection::GetStream(const std::string& songNumber) const {
    std::lock_guard lock(mutex_);
    auto found = streams_.find(songNumber);
    if (found == streams_.end()) {
        throw std::out_of_range("no MIDI stream for song \"" + songNumber + "\"");
    }
    return *found->second;
}

bool MidiStreamCollection::HasStream(const std::string& songNumber) const {
    std::lock_guard lock(mutex_);
    return streams_.count(songNumber) > 0;
}

std::vector<std::string> MidiStreamCollection::GetSongNumbers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> songs;
    // Map order is text order: song "10" comes before song "2".
    for (const auto& entry : streams_) {
        songs.push_back(entry.first);
    }
    return songs;
}

void MidiStreamCollection::SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack) {
    std::lock_guard lock(mutex_);
    for (const auto& [trackId, muted] : mutedByTrack) {
        // Merges into the stored mutes: a track absent from the argument keeps its stored state.
        muted_[trackId] = muted;
    }
    for (auto& entry : streams_) {
        entry.second->SetMutedTracks(mutedByTrack);
    }
}

// Takes no lock here, because SetMutedTracks locks the mutex, which is not recursive.
void MidiStreamCollection::MuteTrack(uint16_t trackId) { SetMutedTracks({{trackId, true}}); }

void MidiStreamCollection::UnmuteTrack(uint16_t trackId) { SetMutedTracks({{trackId, false}}); }

void MidiStreamCollection::SetProgramReportCallback(MidiStream::ProgramReport report) {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
    for (auto& entry : streams_) {
        // Passes the stored copy, since the parameter has been moved from.
        entry.second->SetProgramReportCallback(report_);
    }
}

}  // namespace ridu_midi

/*
 * Holds a show's songs in memory and looks them up by number. Each song takes ownership of its
 * tracks, MIDI file and timeline, and its constructor scans the events once for the first note-on
 * and the last channel event. Lookups scan the songs in the order given: FindSong answers an
 * unknown number with null, while GetSong and GetSongIndex throw.
 */
#include "ridu_player_core/show_data.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ridu_midi {

VoiceTrack::VoiceTrack(uint16_t trackId, std::string trackName, uint8_t defaultProgram)
    : trackId_(trackId), trackName_(std::move(trackName)), defaultProgram_(defaultProgram) {}

SongData::SongData(Fields fields, std::vector<std::unique_ptr<VoiceTrack>> tracks, SmfFile smf,
                   TL::Timeline timeline)
    : fields_(std::move(fields)), smf_(std::move(smf)), timeline_(std::move(timeline)) {
    for (auto& track : tracks) {
        // Read before the move, because the error text still needs the id once track has been
        // given away.
        const uint16_t id = track->GetTrackId();
        if (!tracks_.insert(id, std::move(track)).second) {
            throw std::invalid_argument("Song " + fields_.number + " lists track " + std::to_string(id) + " twice.");
        }
    }
    uint32_t first = std::numeric_limits<uint32_t>::max();
    uint32_t last = 0;
    for (const SmfTrack& track : smf_.tracks) {
        for (const SmfEvent& event : track.events) {
            if (event.kind != SmfEvent::Kind::Channel) {
                continue;
            }
            if (event.message.IsNoteOn()) {
                first = std::min(first, event.tick);
            }
            last = std::max(last, event.tick);
        }
    }
    // An untouched maximum means no note-on was found, so the start falls back to 0. With a
    // program change at 0, a note-on at 480 and its note-off at 960, start is 480 and end 960.
    audioStart_ = first == std::numeric_limits<uint32_t>::max() ? 0 : first;
    audioEnd_ = last;
}

ShowData::ShowData(std::string title, uint16_t ticksPerQuarterNote, std::vector<std::unique_ptr<SongData>> songs,
                   int pageCount)
    : title_(std::move(title)),
      ticksPerQuarterNote_(ticksPerQuarterNote),
      songs_(std::move(songs)),
      pageCount_(pageCount),
      cueTargets_(std::make_unique<ridu_engine::CueTargets>()) {}

ShowData::~ShowData() = default;

const SongData* ShowData::FindSong(const std::string& number) const {
    // If two songs share a number, the earlier one wins, as in GetSongIndex.
    for (const auto& song : songs_) {
        if (song->GetSongNumber() == number) {
            return song.get();
        }
    }
    return nullptr;
}

const SongData& ShowData::GetSong(const std::string& number) const {
    const SongData* song = FindSong(number);
    if (!song) {
        throw std::out_of_range("Song " + number + " is not part of this show.");
    }
    return *song;
}

size_t ShowData::GetSongIndex(const std::string& number) const {
    for (size_t i = 0; i < songs_.size(); ++i) {
        if (songs_[i]->GetSongNumber() == number) {
            return i;
        }
    }
    throw std::out_of_range("Song " + number + " is not part of this show.");
}

}  // namespace ridu_midi

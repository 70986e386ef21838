#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ridu_core/tl_timeline.h"
#include "ridu_midi/clock_grid.h"
#include "ridu_midi/smf_file.h"
#include "ridu_player_core/cue_targets.h"
#include "utilo/ptr_map.h"

// The loaded show as the engine and the MIDI show-control core read it: the songs in show order, each with
// its tracks, bars, score pages, tempo, meter and key maps and its notes. Built once when a show folder is
// opened (ridu_engine::LoadShowFolder) and not changed afterwards, except the cue targets, which have their
// own lock; so any thread may read it while the player lives.
namespace ridu_midi {

// One instrument or vocal part of a song. The track id is the MIDI channel (0-15) its notes use; channel 15
// is the click track's and never a song track.
class VoiceTrack {
public:
    VoiceTrack(uint16_t trackId, std::string trackName, uint8_t defaultProgram);

    uint16_t GetTrackId() const { return trackId_; }
    uint8_t GetChannel() const { return static_cast<uint8_t>(trackId_); }
    const std::string& GetTrackName() const { return trackName_; }
    // The General MIDI program (0-127) the track starts with.
    uint8_t GetDefaultProgramChange() const { return defaultProgram_; }

private:
    uint16_t trackId_;
    std::string trackName_;
    uint8_t defaultProgram_;
};

// A bar line: the bar starts at tick and is labelled label (at most 8 bytes). firstBeat is the number of its
// first beat: 1 for a whole bar, more for a pickup that holds only the last beats of a bar.
struct BarLine {
    uint32_t tick = 0;
    std::string label;
    uint32_t firstBeat = 1;

    friend bool operator==(const BarLine&, const BarLine&) = default;
};

// A score page that starts in this song: page is its 1-based position in the score archive's page order.
struct PageStart {
    int page = 0;
    uint32_t tick = 0;

    friend bool operator==(const PageStart&, const PageStart&) = default;
};

class SongData {
public:
    struct Fields {
        std::string number;
        std::string title;
        uint8_t defaultAttacca = 0;  // 0 cued, 1 runs on into the next song, 2 skipped
        std::string midiFileName;
        uint32_t startTick = 0;   // where playback of the song starts; earlier ticks are lead-in
        uint32_t endTick = 0;     // the song's length: the end of its last bar
        std::vector<BarLine> bars;
        std::vector<PageStart> pages;
    };

    SongData(Fields fields, std::vector<std::unique_ptr<VoiceTrack>> tracks, SmfFile smf, TL::Timeline timeline);

    const std::string& GetSongNumber() const { return fields_.number; }
    const std::string& GetTitle() const { return fields_.title; }
    uint8_t GetDefaultAttacca() const { return fields_.defaultAttacca; }
    const std::string& GetMidiFileName() const { return fields_.midiFileName; }
    uint32_t GetStartTick() const { return fields_.startTick; }
    uint32_t GetEndTick() const { return fields_.endTick; }
    // First note-on and the last event of any track (note-offs included); 0 and 0 for a song without notes.
    uint32_t GetAudioStartTick() const { return audioStart_; }
    uint32_t GetAudioEndTick() const { return audioEnd_; }
    // Where playback ends: the larger of the song's length and its audio end.
    uint32_t GetPlaybackEndTick() const { return std::max(fields_.endTick, audioEnd_); }

    const utilo::ptr_map<uint16_t, VoiceTrack>& GetVoiceTracks() const { return tracks_; }
    const std::vector<BarLine>& GetBars() const { return fields_.bars; }
    const std::vector<PageStart>& GetPages() const { return fields_.pages; }
    // Tempo, key and meter maps from the MIDI file's meta events; each starts at tick 0 (defaults 120 bpm,
    // C major, 4/4 when the file has none there).
    const TL::Timeline& GetTimeline() const { return timeline_; }
    const SmfFile& GetSmf() const { return smf_; }

private:
    Fields fields_;
    utilo::ptr_map<uint16_t, VoiceTrack> tracks_;
    SmfFile smf_;
    TL::Timeline timeline_;
    uint32_t audioStart_ = 0;
    uint32_t audioEnd_ = 0;
};

class ShowData {
public:
    ShowData(std::string title, uint16_t ticksPerQuarterNote, std::vector<std::unique_ptr<SongData>> songs,
             int pageCount);
    ShowData(const ShowData&) = delete;
    ShowData& operator=(const ShowData&) = delete;
    ~ShowData();

    const std::string& GetTitle() const { return title_; }
    // One value for the whole show; every song's MIDI file has this division.
    uint16_t GetTicksPerQuarterNote() const { return ticksPerQuarterNote_; }
    // Ticks per MIDI clock (a 24th of a quarter note), integer division: 480 gives 20, 100 gives 4.
    uint32_t GetTicksPerClock() const { return ticksPerQuarterNote_ / 24u; }
    // The MIDI clock grid of the show's songs (exact at any ticks per quarter: at 100, clocks of 4 and 5 ticks).
    ClockGrid GetClockGrid() const { return ClockGrid(ticksPerQuarterNote_); }

    // In show order.
    const std::vector<std::unique_ptr<SongData>>& GetSongs() const { return songs_; }
    bool HasSong(const std::string& number) const { return FindSong(number) != nullptr; }
    // Exact match of the number; null when there is none.
    const SongData* FindSong(const std::string& number) const;
    // std::out_of_range naming the song when there is none.
    const SongData& GetSong(const std::string& number) const;
    // Position in show order; std::out_of_range when there is no such song.
    size_t GetSongIndex(const std::string& number) const;

    // Pages in the score archive.
    int GetPageCount() const { return pageCount_; }

    // Where the engine sends cues; owned by the show so that each player object reaches its own.
    ridu_engine::CueTargets& GetCueTargets() const { return *cueTargets_; }

private:
    std::string title_;
    uint16_t ticksPerQuarterNote_;
    std::vector<std::unique_ptr<SongData>> songs_;
    int pageCount_;
    std::unique_ptr<ridu_engine::CueTargets> cueTargets_;
};

}  // namespace ridu_midi

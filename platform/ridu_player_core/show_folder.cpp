/*
 * Turns a show folder into a LoadedShow in a fixed order: manifest text, parsed manifest, one
 * SongData per listed song, score archive, and last the ShowData that takes the songs over. The
 * manifest comes first because it names the other files and holds the values they are checked
 * against. Each song's MIDI file is compared with its manifest entry before anything is built from
 * it, and the page numbers wait until the archive has told its page count. Faults found here are
 * thrown as ShowLoadError, so no half-built show is returned; oddities that can be played around
 * become notices instead.
 */
#include "ridu_player_core/show_folder.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ridu_midi/midi_error.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_song_info.h"
#include "ridu_player_core/engine_errors.h"
#include "utilo/errors.h"
#include "utilo/path.h"

namespace ridu_engine {

namespace {

// 16 MiB, that is 16 * 1048576 = 16777216 bytes; a manifest of exactly that size is still read.
constexpr std::uintmax_t kMaxManifestBytes = 16u << 20;

std::string ReadManifestText(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw; it returns false on an error too, so a path that
    // cannot be examined is also reported as missing, as is a directory of that name.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw ShowLoadError("The show folder has no manifest: \"" + path + "\" is missing.");
    }
    const auto size = std::filesystem::file_size(path, ec);
    // ec is tested along with the size because a failed file_size returns the largest uintmax_t,
    // which would otherwise be reported as a file that is too large.
    if (ec || size > kMaxManifestBytes) {
        throw ShowLoadError("The manifest \"" + path + "\" cannot be read" + (ec ? "." : ": it is too large."));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ShowLoadError("The manifest \"" + path + "\" cannot be opened.");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw ShowLoadError("The manifest \"" + path + "\" cannot be read.");
    }
    return text.str();
}

// Judged by the message type alone, so a note-on with velocity 0 counts as a note too.
bool IsNoteMessage(const ridu_midi::MidiMessage& message) {
    return message.Type() == ridu_midi::MidiMessage::kNoteOn || message.Type() == ridu_midi::MidiMessage::kNoteOff;
}

// Takes the channel messages other than notes off the click's channel (a sequencer's set-up for a sixteenth
// part: programs, controllers, pitch bend); returns how many.
size_t LeaveOutClickChannelSetup(ridu_midi::SmfFile& smf) {
    size_t leftOut = 0;
    for (ridu_midi::SmfTrack& track : smf.tracks) {
        // erase_if keeps the order of the remaining events and returns the number removed, which
        // is summed over the tracks. The kind is tested first, so message is looked at only for
        // channel events.
        leftOut += std::erase_if(track.events, [](const ridu_midi::SmfEvent& event) {
            return event.kind == ridu_midi::SmfEvent::Kind::Channel && event.message.IsChannelMessage() &&
                   event.message.Channel() == kClickChannel && !IsNoteMessage(event.message);
        });
    }
    return leftOut;
}

// Loads one song and adds to notices, which the caller shares between all songs. The division is
// checked first, then the click channel is cleared of set-up messages, then the channels are
// compared with the manifest; the timeline is read while smf is still whole, since smf is moved
// away at the end.
std::unique_ptr<ridu_midi::SongData> LoadSong(const std::string& folder, const ManifestSong& song,
                                              uint16_t ticksPerQuarter, std::vector<std::string>& notices) {
    const std::string where = "Song " + song.number + ": ";
    const std::string path = utilo::path::Join(folder, song.midiFile);
    ridu_midi::SmfFile smf;
    try {
        smf = ridu_midi::ReadSmfFile(path);
    } catch (const ridu_midi::SmfUnsupportedError& e) {
        throw ShowLoadError(where + "the MIDI file \"" + song.midiFile + "\" cannot be played: " + e.GetDetail() +
                            ".");
    } catch (const ridu_midi::SmfError& e) {
        throw ShowLoadError(where + "the MIDI file is damaged: " + e.what());
    } catch (const utilo::IoError& e) {
        throw ShowLoadError(where + "the MIDI file cannot be read: " + e.what());
    }
    // Nothing is rescaled: the manifest's ticks and the file's ticks are used side by side, so in
    // a show of 480 a file of 96 would put each bar line at the wrong place in the music.
    if (smf.ticksPerQuarterNote != ticksPerQuarter) {
        throw ShowLoadError(where + "the MIDI file \"" + song.midiFile + "\" has " +
                            std::to_string(smf.ticksPerQuarterNote) + " ticks per quarter note; the show uses " +
                            std::to_string(ticksPerQuarter) + ".");
    }
    for (size_t i = 0; i < smf.tracks.size(); ++i) {
        if (smf.tracks[i].endOfTrackMissing) {
            notices.push_back(where + "track " + std::to_string(i + 1) + " of the MIDI file \"" + song.midiFile +
                              "\" ends without an end-of-track event; it ends after its last event.");
        }
    }
    // Must run before the channel check below, which takes whatever is still on the click's
    // channel for notes and refuses the song.
    if (const size_t leftOut = LeaveOutClickChannelSetup(smf); leftOut > 0) {
        notices.push_back(where + std::to_string(leftOut) + " set-up message" + (leftOut == 1 ? "" : "s") +
                          " on channel " + std::to_string(kClickChannel + 1) + " of the MIDI file \"" +
                          song.midiFile + "\" " + (leftOut == 1 ? "was" : "were") + " left out: the click uses it.");
    }
    // A track's id is its MIDI channel, so the ids can be compared with the channels of the
    // messages directly.
    std::set<uint16_t> listed;
    for (const ManifestTrack& t : song.tracks) {
        listed.insert(t.id);
    }
    for (const ridu_midi::SmfTrack& track : smf.tracks) {
        for (const ridu_midi::SmfEvent& event : track.events) {
            // The check goes one way: a listed track without events is accepted, but a single
            // message on an unlisted channel, even a program change, refuses the song.
            if (event.kind != ridu_midi::SmfEvent::Kind::Channel || !event.message.IsChannelMessage() ||
                listed.count(event.message.Channel())) {
                continue;
            }
            if (event.message.Channel() == kClickChannel) {
                // Only notes are left there (LeaveOutClickChannelSetup); no manifest can list the click's channel.
                throw ShowLoadError(where + "the MIDI file \"" + song.midiFile + "\" has notes on channel " +
                                    std::to_string(kClickChannel + 1) +
                                    ", which the click uses: move them to another channel.");
            }
            // Channels are stored from 0 and shown from 1: channel 3 in the file is reported as 4.
            throw ShowLoadError(where + "the MIDI file \"" + song.midiFile + "\" plays on channel " +
                                std::to_string(event.message.Channel() + 1) +
                                ", which the manifest does not list as a track.");
        }
    }
    TL::Timeline timeline;
    try {
        timeline = TimelineFromSmf(smf);
    } catch (const std::invalid_argument& e) {
        throw ShowLoadError(where + "the MIDI file \"" + song.midiFile + "\" has a value the player cannot use: " +
                            e.what());
    }
    std::vector<std::unique_ptr<ridu_midi::VoiceTrack>> tracks;
    for (const ManifestTrack& t : song.tracks) {
        tracks.push_back(std::make_unique<ridu_midi::VoiceTrack>(t.id, t.name, t.program));
    }
    // Copied, not moved, because the manifest stays in the LoadedShow with its own values.
    ridu_midi::SongData::Fields fields;
    fields.number = song.number;
    fields.title = song.title;
    fields.defaultAttacca = song.attacca;
    fields.midiFileName = song.midiFile;
    fields.startTick = song.startTick;
    fields.endTick = song.endTick;
    fields.bars = song.bars;
    fields.pages = song.pages;
    return std::make_unique<ridu_midi::SongData>(std::move(fields), std::move(tracks), std::move(smf),
                                                 std::move(timeline));
}

}  // namespace

TL::Timeline TimelineFromSmf(const ridu_midi::SmfFile& smf) {
    const ridu_midi::SmfSongInfo info = ridu_midi::ReadSongInfo(smf);
    TL::Timeline timeline;
    // Looking at the first entry alone relies on the tempos being in tick order. If the first is
    // at tick 960, the default covers 0 to 959: 500000 microseconds per quarter note is 60000000 /
    // 500000 = 120 bpm.
    if (info.tempos.empty() || info.tempos.front().tick > 0) {
        timeline.GetTempos().push_back(TL::Tempo(0, 500000));
    }
    for (const ridu_midi::SmfTempo& t : info.tempos) {
        timeline.GetTempos().push_back(TL::Tempo(t.tick, t.microsecondsPerQuarter));
    }
    if (info.meters.empty() || info.meters.front().tick > 0) {
        timeline.GetMeters().push_back(TL::Meter(0, 4, 4));
    }
    for (const ridu_midi::SmfMeter& m : info.meters) {
        timeline.GetMeters().push_back(TL::Meter(m.tick, m.numerator, m.denominator));
    }
    // No sharps or flats and mode 0, which is major; the loop below passes 1 for minor.
    if (info.keys.empty() || info.keys.front().tick > 0) {
        timeline.GetKeys().push_back(TL::Keys(0, 0, 0));
    }
    for (const ridu_midi::SmfKey& k : info.keys) {
        timeline.GetKeys().push_back(TL::Keys(k.tick, k.sharpsFlats, k.minor ? 1 : 0));
    }
    return timeline;
}

LoadedShow LoadShowFolder(const std::string& showDirectory, const ridu_sec::ShowKeyData& keys) {
    std::error_code ec;
    if (!std::filesystem::is_directory(showDirectory, ec)) {
        throw ShowLoadError("The show folder \"" + showDirectory + "\" does not exist.");
    }
    const std::string manifestPath = utilo::path::Join(showDirectory, kManifestFileName);
    LoadedShow show;
    // The whole path is handed over as the file name, so the parser's messages start with the path
    // and not just with "show.json".
    show.manifest = ParseShowManifest(ReadManifestText(manifestPath), manifestPath);

    std::vector<std::unique_ptr<ridu_midi::SongData>> songs;
    // Loading in manifest order makes that order the show order: songs[i] belongs to
    // manifest.songs[i], and the notices follow it too.
    for (const ManifestSong& song : show.manifest.songs) {
        songs.push_back(LoadSong(showDirectory, song, show.manifest.ticksPerQuarter, show.notices));
    }

    show.score = ReadScoreArchiveInfo(utilo::path::Join(showDirectory, show.manifest.scoreArchive), keys.first);
    for (const ManifestSong& song : show.manifest.songs) {
        for (const ridu_midi::PageStart& page : song.pages) {
            // The parser has already refused pages below 1, so only the upper end is left to
            // check: with 12 pages in the archive, 12 passes and 13 is refused.
            if (page.page > show.score.pageCount) {
                throw ShowLoadError("Song " + song.number + ": page " + std::to_string(page.page) +
                                    " is not in the score archive, which holds " +
                                    std::to_string(show.score.pageCount) + " pages.");
            }
        }
    }
    show.data = std::make_unique<ridu_midi::ShowData>(show.manifest.title, show.manifest.ticksPerQuarter,
                                                      std::move(songs), show.score.pageCount);
    return show;
}

}  // namespace ridu_engine

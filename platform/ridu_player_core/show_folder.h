#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ridu_player_core/score_archive.h"
#include "ridu_player_core/show_data.h"
#include "ridu_player_core/show_manifest.h"
#include "ridu_security/show_key_file.h"

// Opening a show folder: the manifest "show.json", one Standard MIDI File per song, the enciphered score
// archive. (The changelogs "*.logdata" and "AlbumArtwork.jpg" are read by their users.)
namespace ridu_engine {

inline constexpr char kAlbumArtworkFileName[] = "AlbumArtwork.jpg";
inline constexpr char kChangelogExtension[] = ".logdata";

struct LoadedShow {
    ShowManifest manifest;
    std::unique_ptr<ridu_midi::ShowData> data;
    ScoreArchiveInfo score;
    // What the user is told about the show as it loaded: one line each, starting with "Song <number>: ".
    std::vector<std::string> notices;
};

// Reads and checks everything; any fault throws ShowLoadError naming the file and the fault: a missing or
// unreadable file, a malformed manifest, a malformed or truncated MIDI file, a MIDI file whose division is
// not the show's, a song that plays on a channel its manifest entry does not list, notes on the click's channel
// (which no manifest can list), a score archive that does not open with keys.first, a page the archive does not
// have. Channel messages other than notes on the click's channel (a sequencer's set-up: programs, controllers,
// pitch bend) are left out of the song, with one notice per file that counts them; a track chunk that ends
// without an end-of-track event ends after its last event, with one notice naming the file and the track.
LoadedShow LoadShowFolder(const std::string& showDirectory, const ridu_sec::ShowKeyData& keys);

// The tempo, meter and key maps of a MIDI file, each starting at tick 0 (120 bpm, 4/4, C major are filled in
// where the file sets nothing at tick 0). std::invalid_argument for a value the timeline cannot hold.
TL::Timeline TimelineFromSmf(const ridu_midi::SmfFile& smf);

}  // namespace ridu_engine

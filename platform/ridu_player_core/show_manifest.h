#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ridu_player_core/show_data.h"

// The show folder's manifest "show.json": everything about the show that is not notes or pictures.
//
//   {
//     "format": 1,
//     "title": "Demo Show",
//     "ticksPerQuarter": 480,                      // 24 to 32767; one value for the show
//     "scoreArchive": "Demo Show.score",           // file in the folder
//     "changelogBaseName": "changes",              // "<base>-<major>.<minor>.logdata"; no '-' or '.'
//     "songs": [                                   // in show order
//       {
//         "number": "1", "title": "Overture",
//         "attacca": 0,                            // 0 cued, 1 runs on, 2 skipped
//         "midiFile": "song-1.mid",
//         "startTick": 480, "endTick": 46080,      // playback start (earlier ticks are lead-in), song length
//         "tracks": [ { "id": 0, "name": "Piano", "program": 0 } ],      // id = MIDI channel 0-14
//         "bars": [ { "tick": 0, "label": "0", "firstBeat": 4 }, { "tick": 480, "label": "1" } ],
//         "pages": [ { "page": 1, "tick": 0 } ]    // score pages that start in this song
//       }
//     ]
//   }
//
// Parsing checks every member's type and range before it is used and refuses unknown formats; tempo, meter
// and key maps are not here, they come from each song's MIDI file.
namespace ridu_engine {

inline constexpr char kManifestFileName[] = "show.json";
inline constexpr int kManifestFormat = 1;
// The click track's channel; no song track may use it.
inline constexpr uint16_t kClickChannel = 15;

struct ManifestTrack {
    uint16_t id = 0;
    std::string name;
    uint8_t program = 0;

    friend bool operator==(const ManifestTrack&, const ManifestTrack&) = default;
};

struct ManifestSong {
    std::string number;
    std::string title;
    uint8_t attacca = 0;
    std::string midiFile;
    uint32_t startTick = 0;
    uint32_t endTick = 0;
    std::vector<ManifestTrack> tracks;
    std::vector<ridu_midi::BarLine> bars;
    std::vector<ridu_midi::PageStart> pages;

    friend bool operator==(const ManifestSong&, const ManifestSong&) = default;
};

struct ShowManifest {
    int format = kManifestFormat;
    std::string title;
    uint16_t ticksPerQuarter = 480;
    std::string scoreArchive;
    std::string changelogBaseName;
    std::vector<ManifestSong> songs;

    friend bool operator==(const ShowManifest&, const ShowManifest&) = default;
};

// Parses and checks a manifest. Every fault throws ShowLoadError with a message that starts with fileName and
// names the member ("show.json: song 2: \"endTick\" must come after \"startTick\".").
ShowManifest ParseShowManifest(std::string_view json, const std::string& fileName = kManifestFileName);

// Pretty-printed JSON that ParseShowManifest reads back equal. Does not check the manifest.
std::string WriteShowManifest(const ShowManifest& manifest);

}  // namespace ridu_engine
